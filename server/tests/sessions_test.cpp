// Ending a session reaches everything it opened: its access tokens are refused from then on and
// its live sockets close at once, before any later change could reach them.
#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "domain/records.hpp"
#include "test_server.hpp"
#include "ws_client.hpp"

namespace velmora::test {
namespace {

// Access and refresh tokens of one sign-in; two of these for the same account are two separate
// sessions.
struct Session {
  std::string access;
  std::string refresh;
};

// Logs in again with the account's credentials, which opens a new session beside the one
// empty_account made. A failed login is recorded as a test failure, but the token fields are still
// read.
Session sign_in(const HttpClient& c, const Account& account) {
  auto res = c.post("/api/auth/login/", {{"email", account.email}, {"password", account.password}});
  EXPECT_EQ(res.status, 200) << res.body;
  auto tokens = res.body_json()["tokens"];
  return {tokens["access"], tokens["refresh"]};
}

// Uses the profile endpoint as a probe. A refusal counts only when the status is 401 and the code
// is token_not_valid, so any other status or 401 reason returns false.
bool refused(const HttpClient& c, const std::string& access) {
  auto res = c.get("/api/auth/profile/", access);
  return res.status == 401 && res.body_json().value("code", "") == "token_not_valid";
}

// `ended` is the session the case ends; `other` is a second session of the same account, which
// the case either leaves standing or ends too. Both have a live socket open.
TEST(SessionEnd, RefusesTheTokensAndClosesTheSocketsOfEverySessionItEnds) {
  // All cases share one server; each case makes its own empty account below, so sessions ended in
  // one case cannot touch the next.
  auto& server = TestServer::shared();
  auto c = server.client();
  struct Case {
    const char* name;
    std::function<void(const Account&, const Session& ended, const Session& other)> end;
    bool other_survives;
  };
  // other_survives is true where only the ended session should end (logout, refresh reuse, a
  // password change made from other) and false where every session of the account ends (reset,
  // deletion).
  const Case cases[] = {
      {"logout",
       [&](const Account&, const Session& ended, const Session&) {
         EXPECT_EQ(c.post("/api/auth/logout/", json::object(), ended.access).status, 204);
       },
       true},
      {"a spent refresh token presented again",
       [&](const Account&, const Session& ended, const Session&) {
         // The first refresh spends the token and succeeds. Presenting the same token again is
         // answered 401, and the session it belongs to is ended, so ended.access is refused
         // afterwards.
         EXPECT_EQ(c.post("/api/token/refresh/", {{"refresh", ended.refresh}}).status, 200);
         EXPECT_EQ(c.post("/api/token/refresh/", {{"refresh", ended.refresh}}).status, 401);
       },
       true},
      {"a password change in the other session",
       [&](const Account& account, const Session&, const Session& other) {
         // The change is made with other's token, so other stays valid while the account's
         // original session, ended, is ended.
         auto res = c.post("/api/auth/change-password/",
                           {{"current_password", account.password},
                            {"new_password", "a new password"},
                            {"new_password_confirm", "a new password"}},
                           other.access);
         EXPECT_EQ(res.status, 200) << res.body;
       },
       true},
      {"a password reset",
       [&](const Account& account, const Session&, const Session&) {
         EXPECT_EQ(c.post("/api/auth/forgot-password/", {{"email", account.email}}).status, 200);
         // The reset token is the last path segment of the mailed link, the text after its final
         // slash.
         std::string link = mailed_link(server, account.email);
         auto res =
             c.post("/api/auth/reset-password/", {{"token", link.substr(link.rfind('/') + 1)},
                                                  {"new_password", "a new password"},
                                                  {"new_password_confirm", "a new password"}});
         EXPECT_EQ(res.status, 200) << res.body;
       },
       false},
      {"account deletion",
       [&](const Account&, const Session&, const Session& other) {
         EXPECT_EQ(
             c.post("/api/auth/delete-account/", {{"confirmation", "delete"}}, other.access).status,
             204);
       },
       false},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    Account account = empty_account(c);
    Session ended{account.access, account.refresh};
    Session other = sign_in(c, account);
    // The activity is made before the end, so the standing session can later start tracking it and
    // produce a change that its socket must receive.
    Id activity = c.post("/api/activities/", {{"name", "Write"}}, other.access).body_json()["id"];
    LiveClient ended_socket(server.port(), ended.access), other_socket(server.port(), other.access);
    ASSERT_TRUE(ended_socket.open() && other_socket.open());
    // Drains whatever the sockets received on opening, so later checks see only what arrives after
    // the end.
    ended_socket.drain();
    other_socket.drain();

    k.end(account, ended, other);
    EXPECT_TRUE(refused(c, ended.access));
    if (k.other_survives) {
      // A change made after the end reaches the standing session and never the ended one.
      auto res = c.post("/api/time-tracking/start/", {{"activity_id", activity}}, other.access);
      EXPECT_EQ(res.status, 201) << res.body;
      // tracking_started arriving on other_socket shows that socket stayed open and subscribed
      // after the end.
      EXPECT_EQ(other_socket.next().value("type", ""), "tracking_started");
    } else {
      EXPECT_TRUE(refused(c, other.access));
      EXPECT_TRUE(other_socket.closes_without_messages());
    }
    // The ended socket must close without any message, not even the tracking_started broadcast the
    // surviving cases send after the end.
    EXPECT_TRUE(ended_socket.closes_without_messages());
    EXPECT_EQ(ended_socket.close_reason(), "The session has ended.");
    // A new socket on the old token is also refused, so the check is not limited to sockets that
    // were already open.
    EXPECT_FALSE(LiveClient(server.port(), ended.access).open()) << "a new socket on the old token";
  }
}

// Logout given a refresh token in its body ends that token's session as well as the caller's, and
// the refresh token itself stops working.
TEST(SessionEnd, LogoutEndsTheSessionOfTheRefreshTokenItIsGivenToo) {
  auto c = TestServer::shared().client();
  Account account = empty_account(c);
  Session second = sign_in(c, account);
  EXPECT_EQ(c.post("/api/auth/logout/", {{"refresh", second.refresh}}, account.access).status, 204);
  EXPECT_TRUE(refused(c, account.access));
  EXPECT_TRUE(refused(c, second.access));
  EXPECT_EQ(c.post("/api/token/refresh/", {{"refresh", second.refresh}}).status, 401);
}

// Refreshing stays within the same session, so the older access token keeps working beside the new
// one.
TEST(SessionEnd, TokensOfTheSameSessionKeepWorkingAcrossRefreshes) {
  auto c = TestServer::shared().client();
  Account account = empty_account(c);
  auto fresh = c.post("/api/token/refresh/", {{"refresh", account.refresh}}).body_json();
  EXPECT_EQ(c.get("/api/auth/profile/", account.access).status, 200);
  EXPECT_EQ(c.get("/api/auth/profile/", fresh["access"].get<std::string>()).status, 200);
}

// With a two-second access lifetime, the open socket closes with its own reason and without any
// message once the token lapses. The refresh token is still valid, and its new access token opens
// a socket again.
TEST(SessionEnd, ASocketClosesWhenItsAccessTokenLapses) {
  TestServer server([](ServerConfig& c) { c.access_ttl_seconds = 2; });
  auto c = server.client();
  Account account = empty_account(c);
  LiveClient socket(server.port(), account.access);
  ASSERT_TRUE(socket.open());
  EXPECT_TRUE(socket.closes_without_messages());
  EXPECT_EQ(socket.close_reason(), "The access token has expired.");
  // The client reconnects with the token of its refresh.
  auto fresh = c.post("/api/token/refresh/", {{"refresh", account.refresh}}).body_json();
  EXPECT_TRUE(LiveClient(server.port(), fresh["access"].get<std::string>()).open());
}

}  // namespace
}  // namespace velmora::test
