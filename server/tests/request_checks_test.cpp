// What every request must say before it is read: a JSON body says so (a page of another origin
// cannot send one without a preflight), and the Host names this service (against DNS rebinding).
#include <gtest/gtest.h>

#include "test_server.hpp"

namespace velmora::test {
namespace {

// Each case posts the same login body under a different Content-Type. The expectations show that
// application/json is matched case-insensitively and that parameters such as charset are ignored.
// Every other type, including an empty one, gets 415 with one fixed message.
TEST(RequestChecks, ABodyMustBeDeclaredJson) {
  auto c = TestServer::shared().client();
  Account account = empty_account(c);
  const std::string login = json({{"email", account.email}, {"password", account.password}}).dump();
  struct Case {
    const char* name;
    std::string content_type;
    std::string body;
    int status;
  };
  // The last case shows that the type is not searched for a substring: application/json inside a
  // parameter of text/plain is still refused.
  const Case cases[] = {
      {"json", "application/json", login, 200},
      {"json with a charset", "Application/JSON; charset=utf-8", login, 200},
      {"plain text", "text/plain", login, 415},
      {"a form", "application/x-www-form-urlencoded", "email=a%40b.c&password=x", 415},
      {"multipart", "multipart/form-data; boundary=x", login, 415},
      {"an empty type", "", login, 415},
      {"json elsewhere in the type", "text/plain; x=application/json", login, 415},
  };
  for (const auto& k : cases) {
    auto res = c.request("POST", "/api/auth/login/", k.body, {{"Content-Type", k.content_type}});
    EXPECT_EQ(res.status, k.status) << k.name << ": " << res.body;
    // Only refusals carry the fixed detail text; a successful login answers with tokens instead,
    // so its body is not checked here.
    if (k.status == 415)
      EXPECT_EQ(res.body_json()["detail"],
                "Send the request body as JSON, with the header Content-Type: application/json.")
          << k.name;
  }
  // No body, no type needed.
  auto stop = c.request("POST", "/api/time-tracking/stop/", std::nullopt,
                        {{"Authorization", "Bearer " + account.access}});
  // A POST with no body and no Content-Type passes the check, so the check applies only when a
  // body is sent. Stop answers 204 on this fresh account.
  EXPECT_EQ(stop.status, 204) << stop.body;
}

// Each Host is sent both to an ordinary endpoint and to the live-channel upgrade. A refused host
// gets 400 on both. An accepted one gets 200 and 401, the 401 coming from the invalid token "x",
// which shows the host check runs before authentication.
TEST(RequestChecks, TheHostMustNameThisService) {
  // site_url adds its own host and port to the names that are always accepted on loopback.
  TestServer server([](ServerConfig& c) { c.site_url = "http://velmora.test:8787"; });
  auto c = server.client();
  std::string port = std::to_string(server.port());
  struct Case {
    std::string host;
    bool served;
  };
  // Loopback names are accepted with or without the port, in any letter case, with a trailing dot,
  // as [::1] and as a subdomain of localhost. Names that only begin with an accepted name, such as
  // 127.0.0.1.evil.example, are refused, so the whole host is matched, not a prefix.
  const Case cases[] = {
      {"127.0.0.1:" + port, true},
      {"127.0.0.1", true},
      {"localhost:" + port, true},
      {"LOCALHOST.:" + port, true},
      {"[::1]:" + port, true},
      {"app.localhost:" + port, true},
      {"velmora.test:8787", true},  // the configured site
      {"evil.example:" + port, false},
      {"evil.example", false},
      {"127.0.0.1.evil.example:" + port, false},
      {"localhost.evil.example", false},
      {"velmora.test.evil.example", false},
  };
  for (const auto& k : cases) {
    auto res = c.request("GET", "/api/captcha/token/", std::nullopt, {{"Host", k.host}});
    EXPECT_EQ(res.status, k.served ? 200 : 400) << k.host << ": " << res.body;
    auto upgrade = c.request("GET", "/ws/time-tracking/?token=x", std::nullopt,
                             {{"Host", k.host},
                              {"Connection", "Upgrade"},
                              {"Upgrade", "websocket"},
                              {"Sec-WebSocket-Version", "13"},
                              {"Sec-WebSocket-Key", "dGhlIHNhbXBsZSBub25jZQ=="}});
    EXPECT_EQ(upgrade.status, k.served ? 401 : 400) << k.host << " (live channel)";
  }
  // The refusal quotes the rejected host back and names the --site-url option that would admit it.
  auto refused = c.request("GET", "/api/captcha/token/", std::nullopt, {{"Host", "evil.example"}});
  EXPECT_EQ(refused.body_json()["detail"],
            "This service answers only requests addressed to this machine, not to "
            "\"evil.example\". To reach it under that name, start it with --site-url naming it.");
}

}  // namespace
}  // namespace velmora::test
