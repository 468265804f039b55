// The live channel: who may connect, what each change announces, and to whom.
#include <gtest/gtest.h>

#include <thread>

#include "domain/records.hpp"
#include "test_server.hpp"
#include "ws_client.hpp"

namespace velmora::test {
namespace {

// The status of an upgrade request, read as plain HTTP (a refusal is an ordinary answer).
int upgrade_status(unsigned short port, const std::string& token, const std::string& origin = "") {
  // The upgrade headers are written out by hand so that the request goes through the plain HTTP
  // client; a refused upgrade then comes back as an ordinary status code instead of a failed
  // socket open.
  Headers headers = {{"Connection", "Upgrade"},
                     {"Upgrade", "websocket"},
                     {"Sec-WebSocket-Version", "13"},
                     {"Sec-WebSocket-Key", "dGhlIHNhbXBsZSBub25jZQ=="}};
  // The Origin header is added only when one is given, so an empty origin means a request with no
  // Origin header at all.
  if (!origin.empty()) headers.emplace_back("Origin", origin);
  return HttpClient(port)
      .request("GET", "/ws/time-tracking/?token=" + token, std::nullopt, headers)
      .status;
}

// Takes each message's "type", or an empty string when a message has none, so that a whole stream
// can be checked against one expected list in a single assertion.
std::vector<std::string> types(const std::vector<json>& messages) {
  std::vector<std::string> out;
  for (const auto& m : messages) out.push_back(m.value("type", ""));
  return out;
}

// Each test gets two new accounts on the shared server: me_ owns the two activities, and other_
// owns nothing, so any message that reaches a socket of other_ has crossed between users.
class Live : public ::testing::Test {
 protected:
  void SetUp() override {
    c_ = std::make_unique<HttpClient>(TestServer::shared().client());
    me_ = empty_account(*c_);
    other_ = empty_account(*c_);
    // Two different activities are needed so that switching, splitting and replacing each have
    // another activity to move to.
    activity_ = c_->post("/api/activities/", {{"name", "Write"}}, me_.access).body_json()["id"];
    second_ = c_->post("/api/activities/", {{"name", "Read"}}, me_.access).body_json()["id"];
  }
  unsigned short port() const { return TestServer::shared().port(); }

  std::unique_ptr<HttpClient> c_;
  Account me_, other_;
  Id activity_ = 0, second_ = 0;
};

TEST_F(Live, EveryChangeReachesEachSocketOfTheUserInOrderAndNoOtherUser) {
  // Two sockets of one user check that a change reaches every socket of its owner; the stranger's
  // socket checks that it reaches no one else.
  LiveClient first(port(), me_.access), second(port(), me_.access), stranger(port(), other_.access);
  ASSERT_TRUE(first.open() && second.open() && stranger.open());
  // Joining completes before the first answer, so the drains make sure all three listen.
  first.drain();
  second.drain();
  stranger.drain();

  // Posts one time-tracking action as me_ and returns its JSON answer; a status of 300 or more
  // fails the test but does not stop it, so the message checks below still report.
  auto t = [&](const std::string& path, const json& body) {
    auto res = c_->post("/api/time-tracking/" + path, body, me_.access);
    EXPECT_LT(res.status, 300) << path << ": " << res.body;
    return res.body_json();
  };
  auto started = t("start/", {{"activity_id", activity_}});
  t("switch/", {{"activity_id", second_}});
  auto stopped = t("stop/", json::object());
  // A closed entry from 09:00 to 10:00, so that it can then be split at 09:30 and have its start
  // moved back to 08:00.
  auto created = t("create-entry/", {{"activity_id", activity_},
                                     {"start_time", "2025-01-01T09:00:00.000Z"},
                                     {"end_time", "2025-01-01T10:00:00.000Z"}});
  Id entry_id = created["entry"]["id"];
  t("split-entry/", {{"entry_id", entry_id},
                     {"split_time", "2025-01-01T09:30:00.000Z"},
                     {"new_activity_id", second_}});
  // The first part gets the same activity as the split's second part, and the answer reports that
  // one merged id (checked at got[5]).
  t("replace-activity/", {{"entry_id", entry_id}, {"new_activity_id", second_}});
  t("adjust-boundary/", {{"entry_id", entry_id},
                         {"boundary", "start"},
                         {"new_time", "2025-01-01T08:00:00.000Z"},
                         {"selected_date", "2025-01-01"}});
  // Deleting the entry is the eighth change, matching the last item of the expected list.
  EXPECT_EQ(
      c_->del("/api/time-tracking/entries/" + std::to_string(entry_id) + "/", me_.access).status,
      204);

  const std::vector<std::string> expected = {
      "tracking_started", "tracking_switched",       "tracking_stopped", "entry_created",
      "entry_split",      "entry_activity_replaced", "entries_adjusted", "entry_deleted"};
  // Both of me_'s sockets must receive the same eight messages, in the same order as the requests.
  for (LiveClient* socket : {&first, &second}) {
    auto got = socket->drain();
    EXPECT_EQ(types(got), expected);
    // The checks by index run only when the counts match, because got[7] would be out of range in
    // a shorter stream.
    if (got.size() == expected.size()) {
      // The announced entries must equal the bodies the HTTP calls returned for start and stop.
      EXPECT_EQ(got[0]["entry"], started);
      EXPECT_EQ(got[2]["entry"], stopped);
      EXPECT_EQ(got[5]["merged_entry_ids"].size(), 1u);  // the split's second part
      EXPECT_EQ(got[7]["entry_id"], entry_id);
    }
  }
  // None of the eight changes may reach the other user's socket.
  EXPECT_TRUE(stranger.drain().empty());
}

TEST_F(Live, AnswersStateAndPingAndShrugsOffBadFrames) {
  LiveClient socket(port(), me_.access), stranger(port(), other_.access);
  ASSERT_TRUE(socket.open() && stranger.open());
  // Before anything is tracked, current_state carries a null entry.
  socket.send({{"type", "get_current_state"}});
  EXPECT_EQ(socket.next(), json({{"type", "current_state"}, {"entry", nullptr}}));
  c_->post("/api/time-tracking/start/", {{"activity_id", activity_}}, me_.access);
  EXPECT_EQ(socket.next()["type"], "tracking_started");
  socket.send({{"type", "get_current_state"}});
  auto state = socket.next();
  EXPECT_EQ(state["entry"]["activity_id"], activity_);

  // A frame that is not JSON gets an error message, and the socket stays usable, as the later ping
  // shows.
  socket.send_text("not json");
  EXPECT_EQ(socket.next()["type"], "error");
  // An unknown type gets no answer, so the very next message has to be the pong.
  socket.send({{"type", "something_new"}});  // ignored: the next answer is the pong
  socket.send({{"type", "ping"}});
  EXPECT_EQ(socket.next(), json({{"type", "pong"}}));
  // The other user's socket is answered too: requests about the socket itself work for any
  // signed-in user.
  stranger.send({{"type", "ping"}});
  EXPECT_EQ(stranger.next(), json({{"type", "pong"}}));
}

TEST_F(Live, RefusesUpgradesWithoutAValidTokenOrFromForeignOrigins) {
  struct Case {
    const char* name;
    std::string token;
    std::string origin;
    unsigned status;
  };
  // Each case must fail both ways: the socket cannot open, and a raw upgrade gets 401 for a
  // missing, altered or refresh token, or 403 for a foreign origin even with a valid access token.
  for (const auto& tc : std::vector<Case>{
           {"no token", "", "", 401},
           {"forged token", me_.access + "x", "", 401},
           {"refresh token", me_.refresh, "", 401},
           {"foreign origin", me_.access, "http://evil.example", 403},
       }) {
    EXPECT_FALSE(LiveClient(port(), tc.token, tc.origin).open()) << tc.name;
    EXPECT_EQ(upgrade_status(port(), tc.token, tc.origin), int(tc.status)) << tc.name;
  }
  // A development origin with the same access token is accepted, so the 403 above comes from the
  // origin alone.
  LiveClient allowed(port(), me_.access, "http://localhost:3002");
  EXPECT_TRUE(allowed.open());
}

// A client that stops reading is cut off once its queue is full; the user's other socket keeps
// getting every message meanwhile.
TEST_F(Live, ASocketThatStopsReadingIsClosedWithoutHoldingUpTheOthers) {
  // Only slow gets the extra 4096 argument; slow is not read while the changes are made, so its
  // messages pile up.
  LiveClient slow(port(), me_.access, "", 4096), fast(port(), me_.access);
  ASSERT_TRUE(slow.open() && fast.open());
  slow.drain();
  fast.drain();
  // Long names make long messages, so the socket buffers fill after fewer changes.
  std::string long_name(200, 'x');
  Id big = c_->post("/api/activities/", {{"name", long_name}}, me_.access).body_json()["id"];
  const int changes = 1500;
  // Each request starts tracking again, alternating between the long-named activity and activity_,
  // so every one of the 1500 requests produces a message.
  for (int i = 0; i < changes; ++i) {
    auto res = c_->post("/api/time-tracking/start/", {{"activity_id", i % 2 ? activity_ : big}},
                        me_.access);
    ASSERT_EQ(res.status, 201) << res.body;
  }
  // fast must still get all 1500 messages although slow stopped reading.
  EXPECT_EQ(fast.drain().size(), std::size_t(changes));
  int received = 0;
  while (!slow.next().is_null()) ++received;
  // slow must have been cut off before all 1500 messages reached it; next() returning null ends
  // the count.
  EXPECT_LT(received, changes);
}

TEST(LiveTokens, AnExpiredTokenIsRefusedAndAFreshOneConnects) {
  // A server of its own with a one-second access token lifetime, so the shared server's settings
  // stay as they are.
  TestServer server([](ServerConfig& c) { c.access_ttl_seconds = 1; });
  auto c = server.client();
  auto account = empty_account(c);
  // 2.1 seconds is past the one-second lifetime with a margin.
  std::this_thread::sleep_for(std::chrono::milliseconds(2100));
  LiveClient expired(server.port(), account.access);
  EXPECT_FALSE(expired.open());
  EXPECT_EQ(upgrade_status(server.port(), account.access), 401);
  // The refresh token still works after the access token expired, and the new access token opens a
  // socket.
  auto fresh = c.post("/api/token/refresh/", {{"refresh", account.refresh}}).body_json();
  LiveClient again(server.port(), fresh["access"].get<std::string>());
  EXPECT_TRUE(again.open());
}

// After tracking starts, clearing all data is announced as a current_state with a null entry, so
// an open screen drops the running entry.
TEST_F(Live, ClearingAllDataTellsOpenScreens) {
  LiveClient socket(port(), me_.access);
  ASSERT_TRUE(socket.open());
  socket.drain();
  c_->post("/api/time-tracking/start/", {{"activity_id", activity_}}, me_.access);
  c_->post("/api/auth/clear-all-data/", {{"confirmation", "delete"}}, me_.access);
  auto got = socket.drain();
  ASSERT_EQ(types(got), (std::vector<std::string>{"tracking_started", "current_state"}));
  EXPECT_TRUE(got[1]["entry"].is_null());
}

// Forcing the deletion of the running activity removes its entries, and screens learn of it
// through a current_state with a null entry.
TEST_F(Live, DeletingAnActivityWithItsEntriesTellsOpenScreens) {
  LiveClient socket(port(), me_.access);
  ASSERT_TRUE(socket.open());
  socket.drain();
  c_->post("/api/time-tracking/start/", {{"activity_id", activity_}}, me_.access);
  EXPECT_EQ(
      c_->del("/api/activities/" + std::to_string(activity_) + "/?force=true", me_.access).status,
      204);
  auto got = socket.drain();
  ASSERT_EQ(types(got), (std::vector<std::string>{"tracking_started", "current_state"}));
  EXPECT_TRUE(got[1]["entry"].is_null());
}

}  // namespace
}  // namespace velmora::test
