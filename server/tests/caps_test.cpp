// Bounded resources: open connections, live sockets per account and in total, and zone names.
#include <gtest/gtest.h>

#include <boost/asio/ip/tcp.hpp>
#include <thread>

#include "test_server.hpp"
#include "ws_client.hpp"

namespace velmora::test {
namespace {

namespace net = boost::asio;
using tcp = net::ip::tcp;

int upgrade_status(unsigned short port, const std::string& token) {
  return HttpClient(port)
      .request("GET", "/ws/time-tracking/?token=" + token, std::nullopt,
               {{"Connection", "Upgrade"},
                {"Upgrade", "websocket"},
                {"Sec-WebSocket-Version", "13"},
                {"Sec-WebSocket-Key", "dGhlIHNhbXBsZSBub25jZQ=="}})
      .status;
}

// Retries while the service has not yet seen a closed connection go.
HttpResult get_when_free(const HttpClient& c, const std::string& path) {
  HttpResult res;
  for (int i = 0; i < 50; ++i) {
    res = c.get(path);
    if (res.status != 503) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return res;
}

TEST(Caps, ConnectionsLeftIdlePastTheCapAreRefusedInWordsAndTheRoomComesBack) {
  TestServer server([](ServerConfig& c) { c.max_connections = 6; });
  net::io_context ioc;
  std::vector<tcp::socket> idle;
  for (int i = 0; i < 6; ++i) {
    idle.emplace_back(ioc);
    idle.back().connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), server.port()));
  }
  // The sixth connection may still be on its way to being counted.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  auto refused = server.client().get("/api/captcha/token/");
  EXPECT_EQ(refused.status, 503);
  EXPECT_EQ(refused.header("retry-after"), "5");
  EXPECT_EQ(refused.body_json()["detail"],
            "The service has too many connections open. Try again in a few seconds.");
  for (auto& s : idle) s.close();
  EXPECT_EQ(get_when_free(server.client(), "/api/captcha/token/").status, 200);
}

TEST(Caps, LiveSocketsPerAccountAndInTotal) {
  TestServer server([](ServerConfig& c) {
    c.live_limits.per_account = 2;
    c.live_limits.total = 3;
  });
  auto c = server.client();
  Account first = empty_account(c), second = empty_account(c);
  auto a1 = std::make_unique<LiveClient>(server.port(), first.access);
  LiveClient a2(server.port(), first.access);
  ASSERT_TRUE(a1->open() && a2.open());
  EXPECT_EQ(upgrade_status(server.port(), first.access), 429) << "past the account's cap";
  LiveClient b1(server.port(), second.access);
  ASSERT_TRUE(b1.open());
  EXPECT_EQ(upgrade_status(server.port(), second.access), 503) << "past the service's cap";
  // A closed socket gives its seat back.
  a1.reset();
  bool reopened = false;
  for (int i = 0; i < 50 && !reopened; ++i) {
    reopened = LiveClient(server.port(), second.access).open();
    if (!reopened) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_TRUE(reopened);
}

TEST(Caps, ZoneNamesAreCheckedAndBounded) {
  auto c = TestServer::shared().client();
  Account account = empty_account(c);
  struct Case {
    const char* name;
    std::string zone;
    int status;
    std::string message;  // the first error of the field, when refused
  };
  const Case cases[] = {
      {"a known zone", "America/Argentina/ComodRivadavia", 200, ""},
      {"an unknown zone", "Mars/Olympus_Mons", 400, "Unknown time zone \"Mars/Olympus_Mons\"."},
      {"an unknown zone again", "Mars/Olympus_Mons", 400,
       "Unknown time zone \"Mars/Olympus_Mons\"."},
      {"65 characters", std::string(65, 'A'), 400, "A time zone name has at most 64 characters."},
      {"a megabyte", std::string(1000 * 1000, 'x'), 400,
       "A time zone name has at most 64 characters."},
  };
  for (const auto& k : cases) {
    auto res = c.patch("/api/auth/profile/", {{"timezone", k.zone}}, account.access);
    EXPECT_EQ(res.status, k.status) << k.name << ": " << res.body.substr(0, 200);
    if (!k.message.empty()) {
      EXPECT_EQ(res.body_json()["timezone"][0], k.message) << k.name;
    }
    EXPECT_LT(res.body.size(), 1000u) << k.name << ": the answer never echoes a long name";
  }
  // A sign-up with a name the system does not know starts in UTC.
  auto res = c.post("/api/auth/signup/", {{"email", unique_email()},
                                          {"password", "correct horse battery"},
                                          {"password_confirm", "correct horse battery"},
                                          {"turnstile_token", captcha_token(c)},
                                          {"timezone", std::string(100000, 'Z')}});
  ASSERT_EQ(res.status, 201) << res.body.substr(0, 200);
  EXPECT_EQ(res.body_json()["user"]["timezone"], "UTC");
}

}  // namespace
}  // namespace velmora::test
