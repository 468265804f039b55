// The loopback sign-in receiver over real sockets on 127.0.0.1. Most cases listen on a port
// the system picks, so they never collide with a running app; one checks the fixed port.
#include "app/oauth_server.hpp"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <thread>

#include "app/commands.hpp"
#include "app/oauth_request.hpp"
#include "fake_platform.hpp"

namespace velmora {
namespace {

using testing::FakePlatform;

// Opens a client connection to the loopback port with a five-second receive timeout, so a receiver
// that neither answers nor closes makes each recv in read_to_end give up instead of hanging the
// test. A failed connect is recorded as a test failure, but the socket is still returned, so the
// caller goes on and reads an empty reply.
UniqueFd connect_to(std::uint16_t port) {
  UniqueFd fd(::socket(AF_INET, SOCK_STREAM, 0));
  timeval timeout{5, 0};
  ::setsockopt(fd.get(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ADD_FAILURE() << "cannot connect to port " << port;
  }
  return fd;
}

// Everything the receiver wrote until it closed the connection.
std::string read_to_end(int fd) {
  std::string text;
  char buffer[4096];
  for (;;) {
    // A return of 0 means the receiver closed its side. A negative return is an error or the
    // receive timeout set in connect_to. Both end the loop, so a connection that gets no answer
    // yields "" rather than blocking.
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  return text;
}

// Filled from two threads: ok and text come from the command's callback on the loop, response from
// the browser thread. wait reads them only after the loop has quit and that thread has been
// joined.
struct Outcome {
  bool ok = false;
  std::string text;      // the result's JSON, or the failure
  std::string response;  // what the browser received
};

// The host's commands on a fake event loop, with the sign-in state registered.
struct Receiver {
  FakePlatform platform;
  // Held by pointer, so the registry manages the same object that the tests later inspect through
  // has_listener and serving.
  std::shared_ptr<OAuthState> state = std::make_shared<OAuthState>();
  CommandTable table;
  std::shared_ptr<CommandContext> context;

  // The registry gets the state and the table gets the host commands before the context is built,
  // so every invoke through this context can reach the sign-in state.
  Receiver() {
    auto registry = std::make_shared<StateRegistry>();
    EXPECT_TRUE(registry->manage(state));
    EXPECT_TRUE(register_host_commands(table));
    context = std::make_shared<CommandContext>(platform, registry);
  }
  // The destructor body runs before the members are destroyed, so the context is shut down while
  // platform and table still exist.
  ~Receiver() { context->shut_down(); }

  // Port 0 lets the system choose a free port. On failure the error is reported and 0 is returned,
  // so the test fails on connect instead of using an empty result.
  std::uint16_t start_on_any_port() {
    auto port = start_oauth_server(*state, 0);
    EXPECT_TRUE(port) << port.error();
    return port ? port.value() : 0;
  }

  // Waits for the callback on the loop while browser(port) plays the browser on its own thread.
  Outcome wait(const std::function<std::string()>& browser) {
    Outcome outcome;
    std::thread client;
    // The command is invoked inside the loop before the browser thread starts. The receiver is
    // therefore already waiting when the first bytes arrive.
    platform.run([&] {
      table.invoke("wait_for_oauth_callback", Json::object(), context, [&](CommandResult result) {
        outcome.ok = result.ok();
        outcome.text = result.ok() ? result.value().dump() : result.error();
        // Ends platform.run. The quit-code check after the run expects the 0 set here, so a loop
        // that ends any other way is reported as an unanswered wait.
        platform.quit(0);
      });
      // A null browser starts no thread. That case tests a wait that must end on its own.
      if (browser) client = std::thread([&] { outcome.response = browser(); });
    });
    // The thread's lambda writes outcome.response by reference, so it has to be joined before
    // outcome is returned.
    if (client.joinable()) client.join();
    EXPECT_EQ(platform.quit_code(), 0) << "the wait never answered";
    return outcome;
  }
};

// The port and request are captured by value because the lambda runs on another thread after this
// function has returned. An empty request connects without sending anything.
std::function<std::string()> browser_sending(std::uint16_t port, std::string request) {
  return [port, request] {
    UniqueFd fd = connect_to(port);
    // MSG_NOSIGNAL stops a send on a connection the receiver already closed from raising SIGPIPE
    // and killing the test process.
    if (!request.empty()) ::send(fd.get(), request.data(), request.size(), MSG_NOSIGNAL);
    return read_to_end(fd.get());
  };
}

// The Host header always names the same port, while most tests listen on a system-chosen one. The
// expected redirect_uri carries the listening port, so the rows show that the URI is not taken
// from Host.
std::string redirect(std::string_view query) {
  return "GET /?" + std::string(query) +
         " HTTP/1.1\r\nHost: localhost:21849\r\nUser-Agent: test\r\nAccept: text/html\r\n\r\n";
}

// The exact bytes a browser gets after a successful callback. Tests compare the whole response
// with it.
const std::string kSuccess = std::string(oauth::kResponseHead) + std::string(oauth::kSuccessBody);

// The shown text is inserted unchanged, so callers pass the already-escaped form they expect to
// appear in the page.
std::string failure(std::string_view shown) {
  return std::string(oauth::kResponseHead) +
         "<html><body style='font-family:system-ui;text-align:center;padding-top:50px'>"
         "<h2>Authentication failed</h2><p>" +
         std::string(shown) + "</p><p>You can close this tab.</p></body></html>";
}

// One parameterized row. name becomes the test's name suffix through the instantiation's name
// generator.
struct RedirectCase {
  const char* name;
  std::string request;
  bool ok;
  std::string result;    // JSON with PORT for the port, or the failure text
  std::string response;  // exact bytes the browser gets
};

class Redirect : public ::testing::TestWithParam<RedirectCase> {};

TEST_P(Redirect, IsAnsweredAndReportedToThePage) {
  Receiver receiver;
  const std::uint16_t port = receiver.start_on_any_port();
  Outcome outcome = receiver.wait(browser_sending(port, GetParam().request));

  std::string expected = GetParam().result;
  if (auto at = expected.find("PORT"); at != std::string::npos) {
    expected.replace(at, 4, std::to_string(port));
  }
  EXPECT_EQ(outcome.ok, GetParam().ok);
  EXPECT_EQ(outcome.text, expected);
  EXPECT_EQ(outcome.response, GetParam().response);
  // Once the wait has answered, the state holds no listener and is not serving. That lets a later
  // start_oauth_server call begin afresh.
  EXPECT_FALSE(receiver.state->has_listener());
  EXPECT_FALSE(receiver.state->serving());
}

// Traced from the rows: in "code=ab=cd" the value stops at the second '=', giving "ab". In
// "code=abc?state=s" the '?' ends the code and state stays null. "%4" cut off at the end becomes
// the character with value 4. An error beats a code that is also present. error_description
// replaces the error name in both the message and the page, with '+' read as a space. HTML in the
// description is escaped in the page only.
INSTANTIATE_TEST_SUITE_P(
    Requests, Redirect,
    ::testing::Values(
        RedirectCase{
            "code_with_escaped_slash_and_scope",
            redirect("state=st-1&code=4%2F0AeaYSH&scope=email%20profile%20openid"), true,
            R"({"code":"4/0AeaYSH","redirect_uri":"http://localhost:PORT","state":"st-1"})",
            kSuccess},
        RedirectCase{"error_only", redirect("error=access_denied"), false,
                     "OAuth error: access_denied", failure("access_denied")},
        RedirectCase{"error_with_description",
                     redirect("error=access_denied&error_description=The+user+said+no"), false,
                     "OAuth error: The user said no", failure("The user said no")},
        RedirectCase{"error_and_code", redirect("code=abc&error=server_error&state=s"), false,
                     "OAuth error: server_error", failure("server_error")},
        RedirectCase{"code_without_state", redirect("code=abc"), true,
                     R"({"code":"abc","redirect_uri":"http://localhost:PORT","state":null})",
                     kSuccess},
        RedirectCase{"equals_inside_a_value", redirect("code=ab=cd&state=s"), true,
                     R"({"code":"ab","redirect_uri":"http://localhost:PORT","state":"s"})",
                     kSuccess},
        RedirectCase{"question_mark_inside_the_query", redirect("code=abc?state=s"), true,
                     R"({"code":"abc","redirect_uri":"http://localhost:PORT","state":null})",
                     kSuccess},
        RedirectCase{
            "tag_in_the_description",
            redirect("error=x&error_description=%3Cimg+src%3Dx+onerror%3D%22alert(1)%22%3E"), false,
            R"x(OAuth error: <img src=x onerror="alert(1)">)x",
            failure("&lt;img src=x onerror=&quot;alert(1)&quot;&gt;")},
        RedirectCase{"escape_cut_at_the_end", redirect("code=abc%4"), true,
                     R"({"code":"abc\u0004","redirect_uri":"http://localhost:PORT","state":null})",
                     kSuccess},
        RedirectCase{"invalid_utf8", redirect("code=ab\xFF\xFE&state=%C3%A9t%C3%A9"), true,
                     "{\"code\":\"ab\xEF\xBF\xBD\xEF\xBF\xBD\",\"redirect_uri\":\"http://"
                     "localhost:PORT\",\"state\":\"\xC3\xA9t\xC3\xA9\"}",
                     kSuccess},
        RedirectCase{"plain_code", redirect("code=abc&state=s"), true,
                     R"({"code":"abc","redirect_uri":"http://localhost:PORT","state":"s"})",
                     kSuccess}),
    [](const auto& info) { return std::string(info.param.name); });

// What comes first on the port before the browser's real redirect: it must neither answer the
// wait nor hold it up.
struct StrayCase {
  const char* name;
  // Runs on the browser thread and returns the stray socket. The test keeps it open so the
  // receiver cannot learn anything from a client close.
  std::function<UniqueFd(std::uint16_t port)> before;  // the stray connection, kept open
};

class StrayFirst : public ::testing::TestWithParam<StrayCase> {};

// The stray connects before the real redirect, so the receiver sees it first and must pass over
// it.
TEST_P(StrayFirst, TheRedirectBehindItIsStillAnswered) {
  Receiver receiver;
  const std::uint16_t port = receiver.start_on_any_port();
  // Declared outside the lambda so the stray socket outlives the wait and can be read once it is
  // over.
  UniqueFd stray;
  Outcome outcome = receiver.wait([&] {
    stray = GetParam().before(port);
    return browser_sending(port, redirect("code=real&state=s"))();
  });
  EXPECT_TRUE(outcome.ok) << outcome.text;
  EXPECT_EQ(outcome.text, R"({"code":"real","redirect_uri":"http://localhost:)" +
                              std::to_string(port) + R"(","state":"s"})");
  EXPECT_EQ(outcome.response, kSuccess);
  // The stray got no answer and is closed now that the wait is over.
  EXPECT_EQ(read_to_end(stray.get()), "");
}

// Connects, sends the raw bytes and returns the open socket without reading. The receiver sees
// data while the client never closes its side.
UniqueFd sending(std::uint16_t port, std::string bytes) {
  UniqueFd fd = connect_to(port);
  ::send(fd.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
  return fd;
}

INSTANTIATE_TEST_SUITE_P(
    Connections, StrayFirst,
    ::testing::Values(
        // A browser's speculative connection that has not sent anything (yet).
        StrayCase{"idle", [](std::uint16_t port) { return connect_to(port); }},
        StrayCase{"favicon",
                  [](std::uint16_t port) {
                    return sending(port, "GET /favicon.ico HTTP/1.1\r\nHost: localhost\r\n\r\n");
                  }},
        StrayCase{"no_request_line", [](std::uint16_t port) { return sending(port, "\r\n\r\n"); }},
        StrayCase{"binary_garbage",
                  [](std::uint16_t port) {
                    // The explicit length keeps the bytes after the leading \x00. Without it the
                    // string would end at that zero byte and be empty.
                    return sending(port, std::string("\x00\x01\x02\xFF\x80?code=\n", 13));
                  }},
        // The parameters lie past what one read takes in.
        StrayCase{"request_line_longer_than_the_buffer",
                  [](std::uint16_t port) {
                    // "GET /?pad=" is 10 bytes, and 8200 padding bytes bring "&code=late" to
                    // offset 8210. That is past the 8192 bytes the receiver reads, so no parameter
                    // is seen and the connection counts as a stray.
                    return sending(port, "GET /?pad=" + std::string(8200, 'x') +
                                             "&code=late HTTP/1.1\r\n\r\n");
                  }},
        // Closed without a byte.
        StrayCase{"hung_up",
                  [](std::uint16_t port) {
                    // This first socket is destroyed at once, so its connection closes without
                    // sending a byte. The second is returned idle.
                    connect_to(port);
                    return connect_to(port);
                  }}),
    [](const auto& info) { return std::string(info.param.name); });

// The code sits in the request line, well inside the first 8192 bytes. The 20000 bytes of header
// that follow are never needed.
TEST(OAuthReceiver, ReadsOnlyTheFirst8192Bytes) {
  Receiver receiver;
  const std::uint16_t port = receiver.start_on_any_port();
  // The parameters are in the request line, long headers follow: the code is found.
  std::string request = redirect("code=early") + "X-Padding: " + std::string(20000, 'p') + "\r\n";
  Outcome outcome = receiver.wait(browser_sending(port, request));
  EXPECT_TRUE(outcome.ok) << outcome.text;
  EXPECT_EQ(outcome.text, R"({"code":"early","redirect_uri":"http://localhost:)" +
                              std::to_string(port) + R"(","state":null})");
}

// The receiver on its own thread with limits short enough for a test.
struct DirectWait {
  // Held by value because start_oauth_server needs an OAuthState, but nothing here goes through
  // the command table.
  OAuthState state;
  std::shared_ptr<OAuthListener> listener;
  std::future<Result<OAuthCallback>> result;

  explicit DirectWait(ReceiverLimits limits) {
    auto port = start_oauth_server(state, 0);
    EXPECT_TRUE(port) << port.error();
    // The listener is taken out of the state and handed straight to receive_oauth_callback, so the
    // limits can be set without the command.
    listener = state.take_listener();
    // The shared_ptr is copied into the task, so the listener stays alive on the worker thread
    // however the test ends.
    result = std::async(std::launch::async, [listener = listener, limits] {
      return receive_oauth_callback(listener, limits);
    });
  }
  std::uint16_t port() const { return listener->port(); }
  std::string outcome() {
    // A 20-second bound. If the wait is still pending, cancelling the listener lets result.get()
    // below return instead of blocking the test forever.
    if (result.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
      ADD_FAILURE() << "the wait did not end";
      listener->cancel();
    }
    auto answer = result.get();
    // Gives either the callback's JSON or the error text, so tests compare a single string.
    return answer ? answer.value().to_json().dump() : answer.error();
  }
};

TEST(OAuthReceiver, ASilentConnectionIsClosedAfterTheReadLimitAndTheWaitGoesOn) {
  // The read limit is 200 ms against a 30 s wait, so a silent connection is dropped long before
  // the wait could end.
  DirectWait wait({.wait = std::chrono::seconds(30), .read = std::chrono::milliseconds(200)});
  UniqueFd silent = connect_to(wait.port());
  // The receiver hangs up on it without an answer (read_to_end stops at that end of file).
  EXPECT_EQ(read_to_end(silent.get()), "");
  // A zero-length wait_for returning timeout shows the wait is still pending after the silent
  // connection was dropped.
  EXPECT_EQ(wait.result.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);

  // A slow sender whose first segment carries no parameters is a stray as well.
  UniqueFd slow = sending(wait.port(), "GET /?co");
  // Only "GET /?co" arrived before the receiver decided, so it hangs up. The rest of the request,
  // sent afterwards, no longer counts.
  EXPECT_EQ(read_to_end(slow.get()), "");
  ::send(slow.get(), "de=x HTTP/1.1\r\n\r\n", 18, MSG_NOSIGNAL);

  // The real redirect still gets the success page after both strays.
  EXPECT_EQ(browser_sending(wait.port(), redirect("code=after"))(), kSuccess);
  EXPECT_EQ(wait.outcome(), R"({"code":"after","redirect_uri":"http://localhost:)" +
                                std::to_string(wait.port()) + R"(","state":null})");
}

TEST(OAuthReceiver, AWaitThatNobodyAnswersEndsAfterTheWaitLimit) {
  // A 300 ms wait limit with a 5 s read limit, so the idle connection below is still open when the
  // wait itself gives up.
  DirectWait wait({.wait = std::chrono::milliseconds(300), .read = std::chrono::seconds(5)});
  UniqueFd idle = connect_to(wait.port());
  EXPECT_EQ(wait.outcome(), kSignInTimedOut);
  // The idle connection is closed when the wait ends, not left open.
  EXPECT_EQ(read_to_end(idle.get()), "");
  // The port is free for the next attempt.
  EXPECT_TRUE(start_oauth_server(wait.state, wait.port()));
}

TEST(OAuthReceiver, ManyConnectionsAtOnceDoNotCrowdOutTheRedirect) {
  // With .connections = 8, the 100 idle sockets and the 20 sockets sending 9000 bytes with no
  // request line far exceed the limit. The redirect after them must still be answered.
  DirectWait wait(
      {.wait = std::chrono::seconds(30), .read = std::chrono::seconds(10), .connections = 8});
  std::vector<UniqueFd> crowd;
  for (int i = 0; i < 100; ++i) crowd.push_back(connect_to(wait.port()));
  for (int i = 0; i < 20; ++i) crowd.push_back(sending(wait.port(), std::string(9000, 'g')));
  EXPECT_EQ(browser_sending(wait.port(), redirect("code=through"))(), kSuccess);
  EXPECT_EQ(wait.outcome(), R"({"code":"through","redirect_uri":"http://localhost:)" +
                                std::to_string(wait.port()) + R"(","state":null})");
}

// No start means no listener, so the wait fails at once. The null browser starts no thread.
TEST(OAuthReceiver, WaitingWithoutAStartFailsAtOnce) {
  Receiver receiver;
  Outcome outcome = receiver.wait(nullptr);
  EXPECT_FALSE(outcome.ok);
  EXPECT_EQ(outcome.text, "No OAuth server running");
}

// The first listener was never waited on. A second start on the same port succeeds, returns that
// port, and the new listener answers the redirect.
TEST(OAuthReceiver, ASecondStartReplacesAListenerNobodyWaitedFor) {
  Receiver receiver;
  const std::uint16_t port = receiver.start_on_any_port();
  auto second = start_oauth_server(*receiver.state, port);
  ASSERT_TRUE(second) << second.error();
  EXPECT_EQ(second.value(), port);
  Outcome outcome = receiver.wait(browser_sending(port, redirect("code=second")));
  EXPECT_TRUE(outcome.ok) << outcome.text;
}

TEST(OAuthReceiver, ASecondStartEndsAPendingWaitAndOnlyTheNewWaitGetsTheRedirect) {
  Receiver receiver;
  const std::uint16_t port = receiver.start_on_any_port();
  std::vector<std::string> answers;
  std::thread browser;
  std::function<void()> retry;
  // The expected order is: "started" from the retry, then kSignInReplaced from the first wait
  // being ended, then the new wait's callback.
  receiver.platform.run([&] {
    auto record = [&](CommandResult result) {
      answers.push_back(result.ok() ? result.value().dump() : result.error());
    };
    receiver.table.invoke("wait_for_oauth_callback", Json::object(), receiver.context,
                          [&, record](CommandResult result) {
                            record(std::move(result));
                            // The abandoned wait has ended; now the new attempt waits too.
                            receiver.table.invoke("wait_for_oauth_callback", Json::object(),
                                                  receiver.context, [&, record](CommandResult r) {
                                                    record(std::move(r));
                                                    receiver.platform.quit(0);
                                                  });
                            // The browser is started only after the second wait is invoked, so the
                            // redirect can reach only the new attempt.
                            browser = std::thread(browser_sending(port, redirect("code=new")));
                          });
    // The person gives up on the browser tab and tries again once the first wait is serving.
    retry = [&] {
      // The retry re-dispatches itself on the loop until the first wait is serving. This makes
      // sure the second start really interrupts a running wait.
      if (!receiver.state->serving()) return receiver.platform.dispatch(retry);
      auto again = start_oauth_server(*receiver.state, port);
      answers.push_back(again ? "started" : again.error());
    };
    receiver.platform.dispatch(retry);
  });
  if (browser.joinable()) browser.join();
  ASSERT_EQ(answers.size(), 3u);
  EXPECT_EQ(answers[0], "started");
  EXPECT_EQ(answers[1], kSignInReplaced);
  EXPECT_EQ(answers[2], R"({"code":"new","redirect_uri":"http://localhost:)" +
                            std::to_string(port) + R"(","state":null})");
}

TEST(OAuthReceiver, ASecondWaitDoesNotDisturbTheFirst) {
  Receiver receiver;
  const std::uint16_t port = receiver.start_on_any_port();
  std::vector<std::string> answers;
  std::thread browser;
  std::function<void()> second;
  receiver.platform.run([&] {
    auto record = [&](CommandResult result) {
      answers.push_back(result.ok() ? result.value().dump() : result.error());
      // The loop ends only after both waits have answered.
      if (answers.size() == 2) receiver.platform.quit(0);
    };
    receiver.table.invoke("wait_for_oauth_callback", Json::object(), receiver.context, record);
    // The second call comes once the first wait has taken the listener.
    second = [&, record] {
      // The retry re-dispatches until the first wait has taken the listener. The second wait then
      // finds none and fails at once, and its callback starts the browser for the first wait. So
      // answers[0] is the second wait's failure and answers[1] is the first wait's result.
      if (receiver.state->has_listener()) return receiver.platform.dispatch(second);
      receiver.table.invoke("wait_for_oauth_callback", Json::object(), receiver.context,
                            [&, record](CommandResult result) {
                              record(std::move(result));
                              browser = std::thread(browser_sending(port, redirect("code=ok")));
                            });
    };
    receiver.platform.dispatch(second);
  });
  if (browser.joinable()) browser.join();
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_EQ(answers[0], "No OAuth server running");
  EXPECT_EQ(answers[1], R"({"code":"ok","redirect_uri":"http://localhost:)" + std::to_string(port) +
                            R"(","state":null})");
}

// The retry on the same port must succeed while the answered connection is still in TIME_WAIT.
TEST(OAuthReceiver, ThePortIsFreeAgainRightAfterASignIn) {
  Receiver receiver;
  const std::uint16_t port = receiver.start_on_any_port();
  ASSERT_TRUE(receiver.wait(browser_sending(port, redirect("code=one"))).ok);
  // The answered connection lingers in TIME_WAIT; a retry must still be able to listen.
  auto retry = start_oauth_server(*receiver.state, port);
  ASSERT_TRUE(retry) << retry.error();
  EXPECT_EQ(retry.value(), port);
}

TEST(OAuthReceiver, TheCommandListensOnTheFixedLoopbackPort) {
  Receiver receiver;
  // Starts as a failure, so a callback that never runs leaves a result that fails the ASSERT
  // below.
  CommandResult started = fail("not called");
  receiver.platform.run([&] {
    receiver.table.invoke("start_oauth_server", Json::object(), receiver.context,
                          [&](CommandResult result) {
                            started = std::move(result);
                            receiver.platform.quit(0);
                          });
  });
  ASSERT_TRUE(started) << started.error();
  // The command, given no arguments, reports the fixed port 21849 as a JSON number.
  EXPECT_EQ(started.value(), Json(21849));
  std::shared_ptr<OAuthListener> listener = receiver.state->take_listener();
  ASSERT_TRUE(listener);
  sockaddr_in address{};
  socklen_t length = sizeof address;
  ASSERT_EQ(::getsockname(listener->poll_fd(), reinterpret_cast<sockaddr*>(&address), &length), 0);
  EXPECT_EQ(ntohs(address.sin_port), 21849);
  EXPECT_EQ(ntohl(address.sin_addr.s_addr), INADDR_LOOPBACK);
}

}  // namespace
}  // namespace velmora
