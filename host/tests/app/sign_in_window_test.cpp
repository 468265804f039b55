/*
 * Exercises the open_oauth_webview command through a fake platform. Each Harness puts an
 * OAuthState in a registry, registers the host commands, invokes the command with a reply callback
 * and pumps the fake loop until that callback fires. The tests check the window's size and missing
 * bridge, that a label stays taken while its window is open, and which addresses are refused
 * before any window exists. They also check that the navigation watcher on the window stops a URL
 * starting with the redirect prefix, reports it to every listener, and then closes the window.
 */
#include "app/sign_in_window.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/absolute_url.hpp"
#include "app/commands.hpp"
#include "app/oauth_state.hpp"
#include "fake_platform.hpp"

namespace velmora {
namespace {

using ::testing::Contains;
using testing::FakePlatform;
using ::testing::Not;

// The query carries the redirect address percent-encoded, so this URL does not start with kPrefix
// and the watcher lets it load, as the redirect test checks.
constexpr std::string_view kAppleAuth =
    "https://appleid.example/auth/authorize?client_id=app&redirect_uri=https%3A%2F%2Fvelmora."
    "example&response_mode=fragment";
constexpr std::string_view kPrefix = "https://velmora.example";

struct Harness {
  FakePlatform platform;
  CommandTable table;
  std::shared_ptr<CommandContext> context;
  // Members are built in declaration order, so this initializer runs after platform exists. Moving
  // the line above platform would call add_window on an unbuilt object.
  testing::FakeWindow* main = platform.add_window("main");

  Harness() {
    auto registry = std::make_shared<StateRegistry>();
    EXPECT_TRUE(registry->manage(std::make_shared<OAuthState>()));
    EXPECT_TRUE(register_host_commands(table));
    context = std::make_shared<CommandContext>(platform, registry);
  }
  // The body runs before any member is destroyed, so the context is shut down while the platform
  // it was built on still exists.
  ~Harness() { context->shut_down(); }

  // The reply comes back through the callback, possibly later, so the loop is pumped until one is
  // stored. If pumping gives up, the EXPECT fails and a "no answer" failure is returned so callers
  // can still read error().
  CommandResult open(Json args) {
    std::optional<CommandResult> answer;
    table.invoke("open_oauth_webview", std::move(args), context,
                 [&](CommandResult result) { answer = std::move(result); });
    EXPECT_TRUE(platform.pump_until([&] { return answer.has_value(); }));
    return answer ? std::move(*answer) : CommandResult(fail("no answer"));
  }
  CommandResult open_apple(std::string_view url = kAppleAuth) {
    return open({{"url", url},
                 {"redirectPrefix", kPrefix},
                 {"label", "apple-auth"},
                 {"title", "Sign in with Apple"}});
  }
  // Lets queued work (a requested close, for one) happen.
  void settle() {
    bool done = false;
    // The harness relies on dispatched work running in order: once this marker has run, work
    // queued before it has run too.
    platform.dispatch([&] { done = true; });
    EXPECT_TRUE(platform.pump_until([&] { return done; }));
  }
};

// Success answers with JSON null. The window is 500 by 700, not centred, and has no bridge, so the
// sign-in page gets no channel to host commands.
TEST(SignInWindow, OpensA500By700WindowWithoutBridgeOnThePage) {
  Harness harness;
  CommandResult opened = harness.open_apple();
  ASSERT_TRUE(opened) << opened.error();
  EXPECT_EQ(opened.value(), Json(nullptr));
  testing::FakeWindow* window = harness.platform.window("apple-auth");
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->url(), kAppleAuth);
  EXPECT_EQ(window->title, "Sign in with Apple");
  EXPECT_EQ(window->width, 500);
  EXPECT_EQ(window->height, 700);
  EXPECT_FALSE(window->centered);
  EXPECT_TRUE(window->visible());
  EXPECT_FALSE(window->bridge);
}

// The refused second open leaves the first window's address untouched. Only after user_closes
// frees the label does the same call succeed.
TEST(SignInWindow, TheLabelStaysTakenUntilTheWindowCloses) {
  Harness harness;
  ASSERT_TRUE(harness.open_apple());
  CommandResult again = harness.open_apple("https://appleid.example/other");
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error(), "a window labelled \"apple-auth\" is open");
  EXPECT_EQ(harness.platform.window("apple-auth")->url(), kAppleAuth);

  harness.platform.user_closes("apple-auth");
  EXPECT_TRUE(harness.open_apple("https://appleid.example/other"));
}

TEST(SignInWindow, RefusesAddressesItMustNotLoadWithoutOpeningAnything) {
  struct Case {
    std::string url;
    std::string error;
  };
  const std::string only_https =
      " was not opened: the sign-in window loads only https addresses, or http ones on this "
      "computer";
  Harness harness;
  for (const Case& c : std::initializer_list<Case>{
           {"", "the address is empty"},
           {"/auth/authorize?x=1",
            "\"/auth/authorize?x=1\" is not an absolute URL: it has no scheme such as \"https:\""},
           {"appleid.example/auth",
            "\"appleid.example/auth\" is not an absolute URL: it has no scheme such as "
            "\"https:\""},
           {"https://", "\"https://\" is not a valid URL: no host"},
           {"https://apple id.example/",
            "\"https://apple id.example/\" is not a valid URL: unexpected character at position "
            "14"},
           {"ht tp://x/", "\"ht tp://x/\" is not a valid URL: unexpected character at position 3"},
           {"https://appleid.example/\r\nx", "the address contains a control character"},
           {std::string("https://appleid.example/\0x", 26),
            "the address contains a control character"},
           {"http://appleid.example/auth", "\"http://appleid.example/auth\"" + only_https},
           {"http://localhost.attacker.test/", "\"http://localhost.attacker.test/\"" + only_https},
           {"file:///etc/passwd", "\"file:///etc/passwd\"" + only_https},
           {"javascript:alert(1)", "\"javascript:alert(1)\"" + only_https},
           {"velmora://localhost/index.html", "\"velmora://localhost/index.html\"" + only_https},
           {"data:text/html,%3Cp%3E", "\"data:text/html,%3Cp%3E\"" + only_https},
       }) {
    CommandResult opened = harness.open_apple(c.url);
    ASSERT_FALSE(opened) << c.url;
    EXPECT_EQ(opened.error(), c.error);
  }
  // A valid URL does not save an empty prefix, which would match every navigation as a text
  // prefix.
  CommandResult no_prefix = harness.open({{"url", kAppleAuth},
                                          {"redirectPrefix", ""},
                                          {"label", "apple-auth"},
                                          {"title", "Sign in with Apple"}});
  ASSERT_FALSE(no_prefix);
  EXPECT_EQ(no_prefix.error(), "the redirect prefix is empty: it must name where the sign-in ends");
  // No refused call got as far as creating the window.
  EXPECT_THAT(harness.platform.log(), Not(Contains("window apple-auth")));
}

// Scheme and host checks ignore case, and any 127.x.y.z address or [::1] counts as this computer.
// Each URL gets a fresh harness because a successful open keeps the label taken.
TEST(SignInWindow, LoadsHttpsAndPlainHttpOnlyOnThisComputer) {
  for (std::string url :
       {"https://appleid.example/auth", "HTTPS://appleid.example/",
        "http://127.0.0.1:8787/dev-identity/apple/authorize?x=1", "http://127.1.2.3/",
        "http://localhost:8787/", "http://LOCALHOST/", "http://[::1]:8787/"}) {
    Harness harness;
    CommandResult opened = harness.open_apple(url);
    EXPECT_TRUE(opened) << url << ": " << opened.error();
  }
}

// title is omitted too, yet the expected error names redirectPrefix alone.
TEST(SignInWindow, NamesAMissingArgument) {
  Harness harness;
  CommandResult opened = harness.open({{"url", kAppleAuth}, {"label", "apple-auth"}});
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.error(), "missing argument \"redirectPrefix\" (a string)");
}

TEST(SignInWindow, TheRedirectIsReportedToEveryListenerAndNeverLoaded) {
  Harness harness;
  testing::FakeWindow* other = harness.platform.add_window("settings");
  EventHub& events = *harness.context->events;
  // Two windows subscribe with different handler ids (4 and 9) so the test can tell their
  // deliveries apart.
  ASSERT_TRUE(events.listen("main", "oauth-webview-callback", 4));
  ASSERT_TRUE(events.listen("settings", "oauth-webview-callback", 9));
  ASSERT_TRUE(harness.open_apple());
  const platform::NavigationWatcher& watch = harness.platform.window("apple-auth")->watcher;
  ASSERT_TRUE(watch);

  // The provider's own pages load normally.
  EXPECT_TRUE(watch({kAppleAuth}));
  EXPECT_TRUE(watch({"https://appleid.example/auth/signin?lang=en"}));
  EXPECT_TRUE(watch({"HTTPS://velmora.example/"}));  // the comparison is case-sensitive
  // Asked again when an answer arrives: already judged when it started.
  EXPECT_TRUE(
      watch({"https://appleid.example/auth", false, platform::Navigation::Stage::main_document}));
  EXPECT_TRUE(harness.main->delivered.empty());

  const std::string redirect = "https://velmora.example/?code=c.0-1&state=xyz";
  // Returning false stops the load. The URL becomes the payload of one message per listener, each
  // carrying its own handler id.
  EXPECT_FALSE(watch({redirect}));
  ASSERT_EQ(harness.main->delivered.size(), 1u);
  EXPECT_EQ(Json::parse(harness.main->delivered[0])["payload"], redirect);
  EXPECT_EQ(Json::parse(harness.main->delivered[0])["event"], "oauth-webview-callback");
  ASSERT_EQ(other->delivered.size(), 1u);
  EXPECT_EQ(Json::parse(other->delivered[0])["handler"], 9);

  // The close is queued rather than done inside the watcher, so the window is gone only after
  // settle. The main window stays.
  harness.settle();
  EXPECT_EQ(harness.platform.window("apple-auth"), nullptr);
  EXPECT_NE(harness.platform.window("main"), nullptr);
}

TEST(SignInWindow, ClosingItBeforeTheRedirectIsReportedOnce) {
  Harness harness;
  EventHub& events = *harness.context->events;
  ASSERT_TRUE(events.listen("main", "oauth-webview-closed", 5));
  ASSERT_TRUE(harness.open_apple());
  EXPECT_TRUE(harness.platform.window("apple-auth")->watcher({"https://appleid.example/step"}));
  harness.platform.user_closes("apple-auth");
  ASSERT_EQ(harness.main->delivered.size(), 1u);
  const Json message = Json::parse(harness.main->delivered[0]);
  EXPECT_EQ(message["event"], "oauth-webview-closed");
  EXPECT_EQ(message["payload"], "apple-auth");

  // A window that closes because the redirect came reports the redirect alone.
  ASSERT_TRUE(events.listen("main", "oauth-webview-callback", 6));
  ASSERT_TRUE(harness.open_apple());
  EXPECT_FALSE(harness.platform.window("apple-auth")->watcher({"https://velmora.example/?code=1"}));
  harness.settle();
  EXPECT_EQ(harness.platform.window("apple-auth"), nullptr);
  // Still two messages in all: the close that followed the redirect added no closed event.
  ASSERT_EQ(harness.main->delivered.size(), 2u);
  EXPECT_EQ(Json::parse(harness.main->delivered[1])["event"], "oauth-webview-callback");
}

// A plain string prefix test: a longer host starting with the prefix matches, while a shorter host
// or another scheme does not.
TEST(SignInWindow, ThePrefixIsText) {
  EXPECT_TRUE(matches_redirect_prefix("https://velmora.example.attacker.test/?code=1", kPrefix));
  EXPECT_TRUE(matches_redirect_prefix("https://velmora.example", kPrefix));
  EXPECT_FALSE(matches_redirect_prefix("https://velmora.exampl", kPrefix));
  EXPECT_FALSE(matches_redirect_prefix("http://velmora.example/", kPrefix));
}

}  // namespace
}  // namespace velmora
