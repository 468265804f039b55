// Google and Apple sign-in through auth/google/ and auth/apple/: codes exchanged at the stand-in
// or at a fake token endpoint, identity tokens sent by the client, and the accounts they reach.
#include <gtest/gtest.h>

#include <atomic>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <fstream>
#include <functional>
#include <mutex>
#include <thread>

#include "auth/crypto.hpp"
#include "identity_support.hpp"

namespace velmora::test {
namespace {

namespace beast = boost::beast;
namespace bhttp = beast::http;
namespace net = boost::asio;
using tcp = net::ip::tcp;

// Function-local static, built on first call and shared by every test that calls it, with
// dev_identity turned on. Accounts persist across those tests, which is why each test uses fresh
// unique emails.
TestServer& identity_server() {
  static TestServer server([](ServerConfig& c) { c.dev_identity = true; });
  return server;
}

// A token endpoint that answers every request with one canned answer, or never answers.
class FakeEndpoint {
 public:
  // Binding to port 0 lets the system choose a free port, which url() reads back. ioc_ is declared
  // before acceptor_ so it exists when acceptor_ is built. serve runs on its own thread from
  // construction until destruction.
  FakeEndpoint(int status, std::string body, bool silent = false)
      : acceptor_(ioc_, tcp::endpoint(net::ip::make_address("127.0.0.1"), 0)),
        status_(status),
        body_(std::move(body)),
        silent_(silent) {
    thread_ = std::thread([this] { serve(); });
  }
  // accept blocks, so setting stopping_ alone would not end serve. The destructor connects to its
  // own port to wake accept; serve then sees stopping_ and leaves its loop, and join can return.
  // Any connect error is ignored.
  ~FakeEndpoint() {
    stopping_ = true;
    beast::error_code ec;
    tcp::socket wake(ioc_);
    wake.connect(acceptor_.local_endpoint(), ec);
    thread_.join();
  }
  std::string url() const {
    return "http://127.0.0.1:" + std::to_string(acceptor_.local_endpoint().port()) + "/token";
  }
  // Body of the most recent request, read under mutex_ because serve writes it on the other
  // thread; empty before any request arrives.
  std::string last_body() {
    std::lock_guard lock(mutex_);
    return last_body_;
  }

 private:
  // Handles one connection at a time: it reads one request and records its body. It then either
  // answers with the canned status and body and shuts the socket down, or in silent mode keeps the
  // socket open with no reply, so the client waits until its own timeout.
  void serve() {
    // held lives until serve returns, so silent connections stay open until the endpoint is
    // destroyed.
    std::vector<tcp::socket> held;  // silent mode keeps connections open without answering
    while (!stopping_) {
      tcp::socket socket(ioc_);
      beast::error_code ec;
      acceptor_.accept(socket, ec);
      if (ec || stopping_) break;
      beast::flat_buffer buffer;
      bhttp::request<bhttp::string_body> req;
      bhttp::read(socket, buffer, req, ec);
      {
        std::lock_guard lock(mutex_);
        last_body_ = req.body();
      }
      if (silent_) {
        held.push_back(std::move(socket));
        continue;
      }
      // 11 is Beast's encoding of HTTP/1.1.
      bhttp::response<bhttp::string_body> res{bhttp::status(status_), 11};
      res.set(bhttp::field::content_type, "application/json");
      res.body() = body_;
      // prepare_payload sets Content-Length from the body, so the client knows where the answer
      // ends.
      res.prepare_payload();
      bhttp::write(socket, res, ec);
      socket.shutdown(tcp::socket::shutdown_both, ec);
    }
  }

  net::io_context ioc_;
  tcp::acceptor acceptor_;
  int status_;
  std::string body_;
  bool silent_;
  // Atomic because the destructor writes it on one thread while serve reads it on another.
  std::atomic<bool> stopping_{false};
  std::mutex mutex_;
  std::string last_body_;
  std::thread thread_;
};

// Builds a string shaped like a JWT: a header naming RS256 and key k1, the claims, and a third
// part that is only encoded text, not a signature. Tests return it from a fake token endpoint,
// where it is accepted, or send it directly from a client, where it is refused.
std::string unsigned_token(const json& claims) {
  return base64url_encode(R"({"alg":"RS256","kid":"k1"})") + "." + base64url_encode(claims.dump()) +
         "." + base64url_encode("not checked");
}

// Claims the server accepts for Google: the expected issuer and audience, a confirmed address and
// iat/exp around now. A negative exp_offset yields an expired token; -10 puts exp ten seconds in
// the past. Each call draws a new unique email.
json google_claims(std::int64_t exp_offset = 3600) {
  auto now = std::chrono::duration_cast<std::chrono::seconds>(
                 std::chrono::system_clock::now().time_since_epoch())
                 .count();
  return {{"iss", "https://accounts.google.com"},
          {"aud", "velmora-local-google"},
          {"sub", "1234567890"},
          {"email", unique_email("fake")},
          {"email_verified", true},
          {"name", "Fay Fake"},
          {"iat", now},
          {"exp", now + exp_offset}};
}

// The redirect_uri must equal the one the code was issued for. The default matches the redirect
// these tests use when making codes, so passing another tests the mismatch.
HttpResult google_with_code(const HttpClient& c, const std::string& code,
                            const std::string& redirect_uri = "http://localhost:5555") {
  return c.post("/api/auth/google/", {{"authorization_code", code},
                                      {"redirect_uri", redirect_uri},
                                      {"timezone", "Europe/Berlin"},
                                      {"registration_source", "linux"}});
}

// client_id must equal the Apple identifier the server expects, or the request is refused before
// any exchange, as RefusesCodesWithAMessage shows.
HttpResult apple_with_code(const HttpClient& c, const std::string& code) {
  return c.post("/api/auth/apple/", {{"authorization_code", code},
                                     {"redirect_uri", "http://localhost:5555"},
                                     {"client_id", "velmora-local-apple"},
                                     {"timezone", "UTC"},
                                     {"registration_source", "linux"}});
}

TEST(SocialSignIn, CreatesAnAccountOnceAndSignsTheSamePersonInAgain) {
  auto c = identity_server().client();
  struct Case {
    std::string provider;
    std::function<HttpResult(const std::string&)> sign_in;
  };
  const Case cases[] = {
      {"google", [&](const std::string& code) { return google_with_code(c, code); }},
      {"apple", [&](const std::string& code) { return apple_with_code(c, code); }},
  };
  for (const auto& k : cases) {
    std::string email = unique_email(k.provider);
    auto first = k.sign_in(consent_code(c, k.provider, email, "Ann Example"));
    ASSERT_EQ(first.status, 200) << k.provider << ": " << first.body;
    auto body = first.body_json();
    EXPECT_EQ(body["social_account"], json({{"provider", k.provider}, {"name", "Ann Example"}}));
    const auto& user = body["user"];
    EXPECT_EQ(user["email"], email);
    EXPECT_EQ(user["onboarding_completed"], false) << k.provider;
    EXPECT_EQ(user["has_password"], false);
    EXPECT_EQ(user["is_email_verified"], true);
    std::string access = body["tokens"]["access"];
    EXPECT_FALSE(body["tokens"]["refresh"].get<std::string>().empty());
    // A new account comes with sample data: five areas and at least one activity.
    EXPECT_EQ(c.get("/api/areas/", access).body_json().size(), 5u) << "sample data";
    EXPECT_FALSE(c.get("/api/activities/", access).body_json().empty()) << "sample data";

    // Later sign-ins reach the same account, even with another name at the provider.
    auto again = k.sign_in(consent_code(c, k.provider, email, "Ann E."));
    // The second sign-in reaches the same account id, and the stored provider name follows the
    // latest one given.
    ASSERT_EQ(again.status, 200) << again.body;
    EXPECT_EQ(again.body_json()["user"]["id"], user["id"]);
    EXPECT_EQ(again.body_json()["social_account"]["name"], "Ann E.");
  }
}

TEST(SocialSignIn, JoinsAnEmailAccountWhoseAddressTheProviderConfirms) {
  std::string email = unique_email("joined");
  auto claims = google_claims();
  claims["email"] = email;
  // The fake endpoint returns this token for any code, so the code "x" below is accepted. The
  // token's third part is no signature, so a 200 shows the server accepts a token that comes back
  // from its own token endpoint call without checking a signature.
  FakeEndpoint endpoint(200, json({{"id_token", unsigned_token(claims)}}).dump());
  TestServer server([&](ServerConfig& c) { c.google_token_endpoint = endpoint.url(); });
  auto c = server.client();
  auto signup = c.post("/api/auth/signup/", {{"email", email},
                                             {"password", "correct horse battery"},
                                             {"password_confirm", "correct horse battery"},
                                             {"turnstile_token", captcha_token(c)}});
  ASSERT_EQ(signup.status, 201) << signup.body;
  auto res = google_with_code(c, "x");
  ASSERT_EQ(res.status, 200) << res.body;
  EXPECT_EQ(res.body_json()["user"]["id"], signup.body_json()["user"]["id"]);
  // has_password stays true, which shows the existing email account was joined rather than a new
  // one made.
  EXPECT_EQ(res.body_json()["user"]["has_password"], true);
}

TEST(SocialSignIn, NeverJoinsAnAccountOnAnAddressTheProviderDidNotConfirm) {
  std::string email = unique_email("taken");
  auto claims = google_claims();
  claims["email"] = email;
  // Set to the string "false" rather than a boolean; the server must not take it as confirmation,
  // so the join is refused.
  claims["email_verified"] = "false";
  FakeEndpoint endpoint(200, json({{"id_token", unsigned_token(claims)}}).dump());
  TestServer server([&](ServerConfig& c) { c.google_token_endpoint = endpoint.url(); });
  auto c = server.client();
  auto signup = c.post("/api/auth/signup/", {{"email", email},
                                             {"password", "correct horse battery"},
                                             {"password_confirm", "correct horse battery"},
                                             {"turnstile_token", captcha_token(c)}});
  ASSERT_EQ(signup.status, 201) << signup.body;
  auto res = google_with_code(c, "x");
  EXPECT_EQ(res.status, 400) << res.body;
  EXPECT_EQ(res.body_json().value("error", ""),
            "Google sign-in failed: an account with " + email +
                " already exists and Google has not confirmed that this address is yours; sign "
                "in with your password");
}

// After deletion, the same provider identity makes a new account with a new id and onboarding not
// done, rather than reviving the deleted one.
TEST(SocialSignIn, ADeletedAccountIsMadeAfreshAtTheNextSignIn) {
  auto c = identity_server().client();
  std::string email = unique_email("gone");
  auto first = google_with_code(c, consent_code(c, "google", email));
  ASSERT_EQ(first.status, 200) << first.body;
  std::string access = first.body_json()["tokens"]["access"];
  ASSERT_EQ(c.post("/api/auth/delete-account/", {{"confirmation", "delete"}}, access).status, 204);
  auto again = google_with_code(c, consent_code(c, "google", email));
  ASSERT_EQ(again.status, 200) << again.body;
  EXPECT_NE(again.body_json()["user"]["id"], first.body_json()["user"]["id"]);
  EXPECT_EQ(again.body_json()["user"]["onboarding_completed"], false);
}

TEST(SocialSignIn, StillWorksWithASingleIoThread) {
  // The code is exchanged at this service's own stand-in: waiting for it on the only I/O thread
  // would never end.
  TestServer server([](ServerConfig& c) {
    c.dev_identity = true;
    c.io_threads = 1;
  });
  auto c = server.client();
  auto res = google_with_code(c, consent_code(c, "google", unique_email()));
  EXPECT_EQ(res.status, 200) << res.body;
}

TEST(SocialSignIn, RefusesCodesWithAMessage) {
  auto c = identity_server().client();
  struct Case {
    const char* name;
    std::function<HttpResult()> call;
    const char* message;
  };
  // The code is spent here, so the "used code" case below shows that a code works only once.
  std::string used = consent_code(c, "google", unique_email());
  ASSERT_EQ(google_with_code(c, used).status, 200);
  // Unknown, reused, wrong-redirect and wrong-client codes all share one message, so the answer
  // does not say which check failed. Missing fields and a wrong Apple identifier each get their
  // own message.
  const Case cases[] = {
      {"unknown code", [&] { return google_with_code(c, "made-up"); },
       "Google sign-in failed: the authorization code was not accepted"},
      {"used code", [&] { return google_with_code(c, used); },
       "Google sign-in failed: the authorization code was not accepted"},
      {"another redirect_uri",
       [&] {
         return google_with_code(c, consent_code(c, "google", unique_email()),
                                 "http://localhost:9999");
       },
       "Google sign-in failed: the authorization code was not accepted"},
      {"no redirect_uri",
       [&] {
         // "x" is no real code, yet the message is about redirect_uri, so a missing redirect_uri
         // is reported before the code is looked up.
         return c.post("/api/auth/google/", {{"authorization_code", "x"}});
       },
       "Google sign-in failed: the request has no redirect_uri"},
      {"nothing to sign in with", [&] { return c.post("/api/auth/apple/", json::object()); },
       "Apple sign-in failed: the request has neither an authorization code nor an identity "
       "token"},
      {"another Apple service id",
       [&] {
         return c.post("/api/auth/apple/", {{"authorization_code", "x"},
                                            {"redirect_uri", "http://localhost:5555"},
                                            {"client_id", "someone.else"}});
       },
       "Apple sign-in failed: the app identifier someone.else is not the one this service signs "
       "in with (velmora-local-apple)"},
      {"code issued to another client",
       [&] {
         return google_with_code(c, consent_code(c, "google", unique_email(), "A",
                                                 "http://localhost:5555", "someone-else"));
       },
       "Google sign-in failed: the authorization code was not accepted"},
  };
  for (const auto& k : cases) {
    auto res = k.call();
    EXPECT_EQ(res.status, 400) << k.name;
    EXPECT_EQ(res.body_json().value("error", ""), k.message) << k.name << ": " << res.body;
  }
}

TEST(SocialSignIn, ReportsATokenEndpointThatFailsOrLies) {
  struct Case {
    const char* name;
    int status;
    std::string body;
    bool silent;
    const char* message_part;
  };
  auto fresh = google_claims();
  // Each case gets its own FakeEndpoint and server. message_part only has to appear somewhere
  // after the fixed prefix.
  const Case cases[] = {
      {"server error", 500, R"({"error":"server_error"})", false,
       "answered with an error, HTTP 500 (server_error)"},
      {"not JSON", 200, "<html>hello</html>", false, "answer holds no identity token"},
      {"no id_token", 200, R"({"access_token":"x"})", false, "answer holds no identity token"},
      {"id_token not a token", 200, R"({"id_token":"garbage"})", false,
       "the identity token could not be read"},
      {"another app's token", 200,
       json({{"id_token", unsigned_token([&] {
                // Copies the valid claims and changes one field, so exactly one check fails.
                auto c = fresh;
                c["aud"] = "another-app";
                return c;
              }())}})
           .dump(),
       false, "the identity token was issued to another app, not to velmora-local-google"},
      {"unknown issuer", 200,
       json({{"id_token", unsigned_token([&] {
                auto c = fresh;
                c["iss"] = "https://issuer.example";
                return c;
              }())}})
           .dump(),
       false, "unknown issuer (https://issuer.example)"},
      {"expired", 200, json({{"id_token", unsigned_token(google_claims(-10))}}).dump(), false,
       "the identity token has expired"},
      {"no answer", 200, "", true, "did not answer in time (no answer within 0.300 seconds)"},
  };
  for (const auto& k : cases) {
    FakeEndpoint endpoint(k.status, k.body, k.silent);
    TestServer server([&](ServerConfig& c) {
      c.google_token_endpoint = endpoint.url();
      // The 300 ms limit shows in the message as 0.300 seconds; the silent endpoint accepts the
      // connection but never answers.
      c.provider_timeout_ms = 300;
    });
    auto res = google_with_code(server.client(), "some-code");
    EXPECT_EQ(res.status, 400) << k.name;
    std::string message = res.body_json().value("error", "");
    // rfind with position 0 returns 0 only when the message begins with the prefix.
    EXPECT_EQ(message.rfind("Google sign-in failed: ", 0), 0u) << k.name << ": " << message;
    EXPECT_NE(message.find(k.message_part), std::string::npos) << k.name << ": " << message;
  }
}

TEST(SocialSignIn, SendsTheConfiguredClientAndSecretAndTrustsTheBackChannelToken) {
  auto claims = google_claims();
  FakeEndpoint endpoint(200, json({{"id_token", unsigned_token(claims)}}).dump());
  TestServer server([&](ServerConfig& c) {
    c.google_token_endpoint = endpoint.url();
    // The secret holds & and =, which must be percent-encoded in the form body. The expected body
    // shows %26 and %3D, the space in the code as %20, and the redirect URI fully encoded.
    c.google_client_secret = "s3cret&=";
  });
  auto res = google_with_code(server.client(), "the code");
  ASSERT_EQ(res.status, 200) << res.body;
  EXPECT_EQ(res.body_json()["user"]["email"], claims["email"]);
  EXPECT_EQ(res.body_json()["social_account"]["name"], "Fay Fake");
  EXPECT_EQ(
      endpoint.last_body(),
      "grant_type=authorization_code&code=the%20code&redirect_uri=http%3A%2F%2Flocalhost%3A5555&"
      "client_id=velmora-local-google&client_secret=s3cret%26%3D");
}

TEST(SocialSignIn, ReportsAnUnreachableEndpoint) {
  std::string url;
  {
    // The endpoint is destroyed at the end of this block, so nothing listens on url any more when
    // the server later tries to connect.
    FakeEndpoint gone(200, "");
    url = gone.url();
  }  // nothing listens there any more
  TestServer server([&](ServerConfig& c) { c.apple_token_endpoint = url; });
  auto res = apple_with_code(server.client(), "x");
  EXPECT_EQ(res.status, 400);
  std::string message = res.body_json().value("error", "");
  EXPECT_EQ(message.rfind(
                "Apple sign-in failed: the sign-in service at " + url + " could not be reached", 0),
            0u)
      << message;
}

TEST(SocialSignIn, HttpsRefusesAPeerThatSpeaksNoTls) {
  FakeEndpoint plain(200, json({{"id_token", unsigned_token(google_claims())}}).dump());
  std::string url = "https://" + plain.url().substr(7);
  TestServer server([&](ServerConfig& c) { c.google_token_endpoint = url; });
  auto res = google_with_code(server.client(), "x");
  EXPECT_EQ(res.status, 400);
  std::string message = res.body_json().value("error", "");
  EXPECT_NE(message.find("could not be reached: could not make a secure connection"),
            std::string::npos)
      << message;
}

// Gets an identity token from the dev identity provider: a consent code issued for client_id and
// localhost:5555, then exchanged by the exchange helper. client_id defaults to the provider's
// configured id. The result is empty if the answer holds no id_token.
std::string stand_in_id_token(const HttpClient& c, const std::string& provider,
                              const std::string& email, const std::string& client_id = "") {
  std::string id = !client_id.empty()     ? client_id
                   : provider == "google" ? "velmora-local-google"
                                          : "velmora-local-apple";
  auto res =
      exchange(c, provider,
               {{"grant_type", "authorization_code"},
                {"code", consent_code(c, provider, email, "Ann", "http://localhost:5555", id)},
                {"redirect_uri", "http://localhost:5555"},
                {"client_id", id}});
  return res.body_json().value("id_token", "");
}

TEST(SocialSignIn, AcceptsIdentityTokensOfTheStandIn) {
  auto c = identity_server().client();
  std::string email = unique_email("token");
  auto google = c.post("/api/auth/google/",
                       {{"id_token", stand_in_id_token(c, "google", email)}, {"timezone", "UTC"}});
  ASSERT_EQ(google.status, 200) << google.body;
  EXPECT_EQ(google.body_json()["user"]["email"], email);

  // Apple gives the name to the client only; the client passes it on.
  auto apple = c.post("/api/auth/apple/", {{"identity_token", stand_in_id_token(c, "apple", email)},
                                           {"first_name", " Ann "},
                                           {"last_name", "Apple"}});
  // The same email reaches the account the Google sign-in made. The name is built from the
  // client's first_name and last_name, with surrounding spaces trimmed: " Ann " and "Apple" give
  // "Ann Apple".
  ASSERT_EQ(apple.status, 200) << apple.body;
  EXPECT_EQ(apple.body_json()["user"]["id"], google.body_json()["user"]["id"]);
  EXPECT_EQ(apple.body_json()["social_account"],
            json({{"provider", "apple"}, {"name", "Ann Apple"}}));
}

// Anyone can type any address into the stand-in's page, so it never reaches an account that
// has a password, however it signs in and however the account was made.
TEST(SocialSignIn, TheStandInNeverSignsInToAnAccountWithAPassword) {
  auto c = identity_server().client();
  struct Case {
    const char* name;
    std::function<std::string()> account;  // its address
    std::function<HttpResult(const std::string&)> sign_in;
  };
  // sign_up makes an email account that has a password from the start.
  auto with_password = [&] { return sign_up(c).email; };
  // Makes an account through the dev identity provider, then sets a password without
  // current_password, since the account had none.
  auto made_by_stand_in_then_given_a_password = [&] {
    std::string email = unique_email("later");
    auto first = google_with_code(c, consent_code(c, "google", email));
    std::string access = first.body_json()["tokens"]["access"];
    auto set = c.post(
        "/api/auth/change-password/",
        {{"new_password", "a new password"}, {"new_password_confirm", "a new password"}}, access);
    EXPECT_EQ(set.status, 200) << set.body;
    return email;
  };
  auto by_code = [&](const std::string& email) {
    return google_with_code(c, consent_code(c, "google", email));
  };
  auto by_token = [&](const std::string& email) {
    return c.post("/api/auth/google/", {{"id_token", stand_in_id_token(c, "google", email)}});
  };
  const Case cases[] = {
      {"code, email account", with_password, by_code},
      {"identity token, email account", with_password, by_token},
      {"code, its own account given a password", made_by_stand_in_then_given_a_password, by_code},
  };
  for (const auto& k : cases) {
    std::string email = k.account();
    auto res = k.sign_in(email);
    EXPECT_EQ(res.status, 400) << k.name << ": " << res.body;
    EXPECT_EQ(res.body_json().value("error", ""),
              "Google sign-in failed: the local stand-in cannot sign in to " + email +
                  ", which has a password; sign in with your password")
        << k.name;
  }
}

TEST(SocialSignIn, RefusesForgedIdentityTokens) {
  auto c = identity_server().client();
  auto claims = google_claims();
  claims["iss"] =
      "http://127.0.0.1:" + std::to_string(identity_server().port()) + "/dev-identity/google";
  // A signer with a different secret yields a well-formed token whose signature the server cannot
  // verify with its own key.
  TokenSigner stranger("another install's secret");
  std::string genuine = stand_in_id_token(c, "google", unique_email());
  std::string tampered = genuine;
  {
    // Same signature, a payload naming someone else.
    auto first = tampered.find('.'), second = tampered.find('.', first + 1);
    // Only the middle (payload) part is replaced; the header and the original signature are kept,
    // so the signature no longer matches the content.
    auto changed = claims_of(genuine);
    changed["email"] = "victim@example.com";
    tampered =
        genuine.substr(0, first) + "." + base64url_encode(changed.dump()) + genuine.substr(second);
  }
  auto none = claims;
  // Header alg none with an empty third part, so there is no signature at all.
  std::string unsigned_none =
      base64url_encode(R"({"alg":"none"})") + "." + base64url_encode(none.dump()) + ".";
  // Each of these must fail with the Google prefix, whatever the exact reason.
  const std::pair<const char*, std::string> cases[] = {
      {"signed with another key", stranger.sign(claims)},
      {"payload changed", tampered},
      {"alg none", unsigned_none},
      {"not a token", "garbage"},
      {"signed by the real provider", unsigned_token(claims)},
      {"stand-in token for another app", stand_in_id_token(c, "google", unique_email(), "other")},
  };
  for (const auto& [name, token] : cases) {
    auto res = c.post("/api/auth/google/", {{"id_token", token}});
    EXPECT_EQ(res.status, 400) << name;
    std::string message = res.body_json().value("error", "");
    EXPECT_EQ(message.rfind("Google sign-in failed: ", 0), 0u) << name << ": " << message;
  }
  auto real = c.post("/api/auth/google/", {{"id_token", unsigned_token(claims)}});
  EXPECT_EQ(real.body_json()["error"],
            "Google sign-in failed: this service cannot check identity tokens signed by Google "
            "itself; sign in with an authorization code instead");
}

// The shared server has neither dev_identity nor a Google token endpoint set, so no code can be
// exchanged, and the message names both start options.
TEST(SocialSignIn, WithoutAnEndpointSaysHowToConfigureOne) {
  auto c = TestServer::shared().client();
  auto res = google_with_code(c, "x");
  EXPECT_EQ(res.status, 400);
  EXPECT_EQ(res.body_json()["error"],
            "Google sign-in failed: this service has no token endpoint for it (start it with "
            "--dev-identity or --google-token-endpoint)");
}

}  // namespace
}  // namespace velmora::test
