// The stand-in Google and Apple providers: consent pages, their redirects and the token endpoint.
#include "auth/dev_identity.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "identity_support.hpp"

namespace velmora::test {
namespace {

TestServer& identity_server() {
  static TestServer server([](ServerConfig& c) {
    c.dev_identity = true;
    c.extra_origins = {"https://app.example"};
  });
  return server;
}

const std::map<std::string, std::string> kGoogleRequest = {
    {"client_id", "velmora-local-google"},
    {"redirect_uri", "http://localhost:5555"},
    {"response_type", "code"},
    {"scope", "openid email profile"},
    {"state", "st&te =?/%"},
    {"prompt", "select_account"},
    {"access_type", "offline"}};

TEST(DevIdentityPage, ShowsAFormThatCarriesTheRequest) {
  auto c = identity_server().client();
  for (std::string provider : {"google", "apple"}) {
    auto res = c.get("/dev-identity/" + provider + "/authorize?" + authorize_query(kGoogleRequest));
    ASSERT_EQ(res.status, 200) << provider << ": " << res.body;
    EXPECT_EQ(res.header("content-type"), "text/html; charset=utf-8");
    EXPECT_EQ(res.header("x-frame-options"), "DENY");
    std::string label = provider == "google" ? "Google" : "Apple";
    EXPECT_NE(res.body.find("<title>Sign in with " + label + " (local stand-in)</title>"),
              std::string::npos);
    for (const char* part : {"<label for=\"email\">Email</label>", "name=\"email\"",
                             "<label for=\"name\">Name</label>", "name=\"name\"",
                             ">Continue</button>", ">Cancel</button>",
                             // the state is carried, escaped for HTML
                             "name=\"state\" value=\"st&amp;te =?/%\"", "action=\"/dev-identity/"})
      EXPECT_NE(res.body.find(part), std::string::npos) << provider << ": " << part;
  }
}

TEST(DevIdentityPage, AnswersContinueAndCancelAtTheRedirectAddress) {
  auto c = identity_server().client();
  struct Case {
    const char* name;
    std::string provider;
    std::string action;
    std::optional<std::string> state;
    std::string redirect_uri;
    std::string expected_start;                   // where the redirect goes
    std::map<std::string, std::string> expected;  // members besides code
  };
  const Case cases[] = {
      {"google continue",
       "google",
       "continue",
       "st&te =?/%",
       "http://localhost:5555",
       "http://localhost:5555/?",
       {{"state", "st&te =?/%"}}},
      {"google continue without state",
       "google",
       "continue",
       std::nullopt,
       "http://127.0.0.1:4000/cb",
       "http://127.0.0.1:4000/cb?",
       {}},
      {"redirect with its own query",
       "google",
       "continue",
       "x",
       "http://[::1]:4000/cb?from=app",
       "http://[::1]:4000/cb?from=app&",
       {{"from", "app"}, {"state", "x"}}},
      {"allowed origin",
       "apple",
       "continue",
       "x",
       "https://app.example/signin",
       "https://app.example/signin?",
       {{"state", "x"}}},
      {"google cancel",
       "google",
       "cancel",
       "abc",
       "http://localhost:5555",
       "http://localhost:5555/?",
       {{"error", "access_denied"}, {"state", "abc"}}},
      {"apple cancel",
       "apple",
       "cancel",
       "abc",
       "http://localhost:5555/apple",
       "http://localhost:5555/apple?",
       {{"error", "user_cancelled_authorize"}, {"state", "abc"}}},
      {"cancel without an email",
       "google",
       "cancel",
       std::nullopt,
       "http://localhost:5555",
       "http://localhost:5555/?",
       {{"error", "access_denied"}}},
  };
  for (const auto& k : cases) {
    std::map<std::string, std::string> form = {{"client_id", "some-client"},
                                               {"redirect_uri", k.redirect_uri},
                                               {"response_type", "code"},
                                               {"action", k.action}};
    if (k.action == "continue") form["email"] = "ann@example.com";
    if (k.state) form["state"] = *k.state;
    auto res = submit_consent(c, k.provider, form);
    ASSERT_EQ(res.status, 302) << k.name << ": " << res.body;
    std::string location = res.header("location");
    EXPECT_EQ(location.rfind(k.expected_start, 0), 0u) << k.name << ": " << location;
    auto members = query_of(location);
    if (k.action == "continue") {
      EXPECT_GE(members["code"].size(), 40u) << k.name;
      members.erase("code");
    }
    EXPECT_EQ(members, k.expected) << k.name << ": " << location;
  }
}

TEST(DevIdentityPage, RefusesRedirectAddressesOutsideThisMachine) {
  auto c = identity_server().client();
  const char* refused[] = {
      "https://evil.example/cb",
      "http://evil.example:80/",
      "http://localhost/",  // no port
      "http://localhost:0/",
      "http://localhost:70000/",
      "http://127.0.0.1.evil.example:80/",
      "http://localhost:5555@evil.example/",
      "http://localhost:5555/#fragment",
      "http://localhost:5555/a b",
      "https://app.example.evil.example/",  // only the exact allowed origin
      "javascript:alert(1)",
      "",
  };
  for (const char* uri : refused) {
    auto query = kGoogleRequest;
    query["redirect_uri"] = uri;
    auto page = c.get("/dev-identity/google/authorize?" + authorize_query(query));
    EXPECT_EQ(page.status, 400) << uri;
    EXPECT_NE(page.body.find("redirect_uri"), std::string::npos) << uri << ": " << page.body;
    query["email"] = "ann@example.com";
    query["action"] = "continue";
    auto post = submit_consent(c, "google", query);
    EXPECT_EQ(post.status, 400) << uri;
    EXPECT_EQ(post.header("location"), "") << uri;
  }
}

TEST(DevIdentityPage, ShowsTheFormAgainForABadEmail) {
  auto c = identity_server().client();
  const std::pair<const char*, const char*> cases[] = {
      {"", "Enter an email address."},
      {"   ", "Enter an email address."},
      {"ann", "Enter a valid email address"},
      {"ann@example", "Enter a valid email address"},
      {"a b@example.com", "Enter a valid email address"},
      {"<b>@x", "Enter a valid email address"},
  };
  for (const auto& [email, message] : cases) {
    auto form = kGoogleRequest;
    form["email"] = email;
    form["action"] = "continue";
    auto res = submit_consent(c, "google", form);
    EXPECT_EQ(res.status, 400) << email;
    EXPECT_EQ(res.header("location"), "") << email;
    EXPECT_NE(res.body.find(message), std::string::npos) << email << ": " << res.body;
    EXPECT_NE(res.body.find(">Continue</button>"), std::string::npos) << email;
    EXPECT_EQ(res.body.find("<b>@"), std::string::npos) << "typed text is escaped";
  }
}

TEST(DevIdentityPage, IsServedOnlyWithTheOption) {
  auto c = TestServer::shared().client();
  auto res = c.get("/dev-identity/google/authorize?" + authorize_query(kGoogleRequest));
  EXPECT_EQ(res.status, 404);
}

TEST(DevIdentityToken, IssuesAnIdTokenForTheCode) {
  auto& server = identity_server();
  auto c = server.client();
  std::string code = consent_code(c, "google", "Ann@Example.com", "Ann Example");
  auto res = exchange(c, "google",
                      {{"grant_type", "authorization_code"},
                       {"code", code},
                       {"redirect_uri", "http://localhost:5555"},
                       {"client_id", "velmora-local-google"}});
  ASSERT_EQ(res.status, 200) << res.body;
  auto body = res.body_json();
  EXPECT_EQ(body["token_type"], "Bearer");
  EXPECT_EQ(body["expires_in"], 3600);
  EXPECT_FALSE(body["access_token"].get<std::string>().empty());
  auto claims = claims_of(body["id_token"]);
  EXPECT_EQ(claims["iss"],
            "http://127.0.0.1:" + std::to_string(server.port()) + "/dev-identity/google");
  EXPECT_EQ(claims["aud"], "velmora-local-google");
  EXPECT_EQ(claims["email"], "Ann@Example.com");
  EXPECT_EQ(claims["email_verified"], true);
  EXPECT_EQ(claims["name"], "Ann Example");
  EXPECT_EQ(claims["exp"].get<std::int64_t>() - claims["iat"].get<std::int64_t>(), 3600);

  // The subject stays with the address (in any letter case) and differs between people.
  auto subject_for = [&](const std::string& email) {
    auto again = exchange(c, "google",
                          {{"grant_type", "authorization_code"},
                           {"code", consent_code(c, "google", email)},
                           {"redirect_uri", "http://localhost:5555"},
                           {"client_id", "velmora-local-google"}});
    return claims_of(again.body_json()["id_token"])["sub"];
  };
  EXPECT_EQ(subject_for("ann@example.com"), claims["sub"]);
  EXPECT_NE(subject_for("bob@example.com"), claims["sub"]);
}

TEST(DevIdentityToken, RefusesCodesThatDoNotFit) {
  auto c = identity_server().client();
  const std::map<std::string, std::string> good = {{"grant_type", "authorization_code"},
                                                   {"redirect_uri", "http://localhost:5555"},
                                                   {"client_id", "velmora-local-google"}};
  struct Case {
    const char* name;
    std::string endpoint;
    std::map<std::string, std::string> changes;
    const char* error;
  };
  const Case cases[] = {
      {"another redirect_uri",
       "google",
       {{"redirect_uri", "http://localhost:5556"}},
       "invalid_grant"},
      {"another client_id", "google", {{"client_id", "someone-else"}}, "invalid_grant"},
      {"the other provider's endpoint", "apple", {}, "invalid_grant"},
      {"an unknown code", "google", {{"code", "made-up"}}, "invalid_grant"},
      {"no code", "google", {{"code", ""}}, "invalid_request"},
      {"another grant type", "google", {{"grant_type", "refresh_token"}}, "unsupported_grant_type"},
  };
  for (const auto& k : cases) {
    auto form = good;
    form["code"] = consent_code(c, "google", "ann@example.com");
    for (const auto& [key, value] : k.changes) form[key] = value;
    auto res = exchange(c, k.endpoint, form);
    EXPECT_EQ(res.status, 400) << k.name << ": " << res.body;
    EXPECT_EQ(res.body_json().value("error", ""), k.error) << k.name;
  }

  // A code works once, and a failed exchange spends it too.
  auto form = good;
  form["code"] = consent_code(c, "google", "ann@example.com");
  EXPECT_EQ(exchange(c, "google", form).status, 200);
  EXPECT_EQ(exchange(c, "google", form).body_json()["error"], "invalid_grant");
  form["code"] = consent_code(c, "google", "ann@example.com");
  auto wrong = form;
  wrong["redirect_uri"] = "http://localhost:1234";
  EXPECT_EQ(exchange(c, "google", wrong).status, 400);
  EXPECT_EQ(exchange(c, "google", form).body_json()["error"], "invalid_grant");
}

TEST(DevIdentityToken, RefusesAnExpiredCode) {
  TestServer server([](ServerConfig& c) {
    c.dev_identity = true;
    c.dev_identity_code_seconds = 1;
  });
  auto c = server.client();
  std::string code = consent_code(c, "apple", "ann@example.com");
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  auto res = exchange(c, "apple",
                      {{"grant_type", "authorization_code"},
                       {"code", code},
                       {"redirect_uri", "http://localhost:5555"},
                       {"client_id", "velmora-local-apple"}});
  EXPECT_EQ(res.status, 400);
  EXPECT_EQ(res.body_json()["error"], "invalid_grant");
}

TEST(DevIdentityRedirectRule, AcceptsLoopbackAddressesWithAPort) {
  for (const char* uri : {"http://localhost:1", "http://LOCALHOST:8787/x", "http://127.0.0.1:65535",
                          "http://[::1]:3002/signin?x=1", "https://app.example"})
    EXPECT_EQ(redirect_uri_problem(uri, {"https://app.example"}), std::nullopt) << uri;
}

}  // namespace
}  // namespace velmora::test
