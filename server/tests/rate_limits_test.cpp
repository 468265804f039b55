// Limits on the endpoints that take a password or send mail: per address (or account) and per
// client, answered 429 with Retry-After, never counting a correct sign-in.
#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "app/rate_limiter.hpp"
#include "test_server.hpp"

namespace velmora::test {
namespace {

using std::chrono::seconds;

TEST(RateLimiter, CountsBurstsRefillsAndTakesFromAllBucketsOrNone) {
  RateLimiter limiter;
  const RateRule two_per_ten{2, seconds(10)};
  const RateRule one_per_ten{1, seconds(10)};
  const RateRule five_per_ten{5, seconds(10)};
  // take yields nothing when it takes and a wait when it refuses; times are in milliseconds. With
  // two per ten seconds, two takes at 0 pass, the third is told to wait 10 s, at 4000 the wait has
  // dropped to 6 s, and at 10000 one take passes before the next waits 10 s again.
  EXPECT_FALSE(limiter.take({{"a", two_per_ten}}, 0));
  EXPECT_FALSE(limiter.take({{"a", two_per_ten}}, 0));
  EXPECT_EQ(limiter.take({{"a", two_per_ten}}, 0), seconds(10));
  EXPECT_EQ(limiter.take({{"a", two_per_ten}}, 4000), seconds(6));
  EXPECT_FALSE(limiter.take({{"a", two_per_ten}}, 10000));
  EXPECT_EQ(limiter.take({{"a", two_per_ten}}, 10000), seconds(10));

  // A refusal by one bucket takes nothing from the other.
  EXPECT_FALSE(limiter.take({{"one", one_per_ten}, {"five", five_per_ten}}, 0));
  // "one" refuses, and "five" is not charged: four more takes pass before it refuses.
  EXPECT_TRUE(limiter.take({{"one", one_per_ten}, {"five", five_per_ten}}, 0));
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(limiter.take({{"five", five_per_ten}}, 0)) << i;
  EXPECT_TRUE(limiter.take({{"five", five_per_ten}}, 0));

  // give_back returns the spent take to "one", so the next take on it passes again.
  limiter.give_back({{"one", one_per_ten}}, 0);
  EXPECT_FALSE(limiter.take({{"one", one_per_ten}}, 0));
}

TEST(RateLimiter, KeepsAtMostItsNumberOfBuckets) {
  RateLimiter limiter(100);
  const RateRule rule{3, seconds(60)};
  // 10000 different keys, each in its own bucket, never leave more than the 100 buckets allowed.
  for (int i = 0; i < 10000; ++i) limiter.take({{"key-" + std::to_string(i), rule}}, i);
  EXPECT_LE(limiter.size(), 100u);
  // Buckets that have filled up again are dropped first.
  RateLimiter refilled(10);
  for (int i = 0; i < 10; ++i) refilled.take({{"old-" + std::to_string(i), rule}}, 0);
  refilled.take({{"new", rule}}, 60000);
  EXPECT_EQ(refilled.size(), 1u);
}

// The correct sign-ins below expect accounts made by sign_up to have this password.
const std::string kPassword = "correct horse battery";

TestServer& limited_server() {
  // Built once, on first use, with low limits and a two-second refill so that waits stay short;
  // all the tests below share it.
  static TestServer server([](ServerConfig& c) {
    const seconds refill(2);
    c.rate_limits.failed_sign_ins_per_address = {3, refill};
    c.rate_limits.failed_sign_ins_per_client = {6, refill};
    c.rate_limits.sign_ups_per_client = {3, refill};
    c.rate_limits.mails_per_address = {2, refill};
    c.rate_limits.mails_per_client = {4, refill};
    c.rate_limits.password_changes_per_account = {3, refill};
    c.rate_limits.password_changes_per_client = {6, refill};
    c.rate_limits.password_resets_per_client = {3, refill};
  });
  return server;
}

// A new account, signed up from an address of its own so that sign-ups spend no case's count.
Account fresh_account() {
  // n makes each sign-up's client address different, so no sign-up adds to another client's
  // counts.
  static int n = 0;
  return sign_up(limited_server().client().from("127.0.2." + std::to_string(++n)));
}

HttpResult login(const HttpClient& c, const std::string& email, const std::string& password) {
  return c.post("/api/auth/login/", {{"email", email}, {"password", password}});
}

// A complete sign-up with a fresh captcha token, so only the rate limit can refuse it.
HttpResult signup(const HttpClient& c, const std::string& email) {
  return c.post("/api/auth/signup/", {{"email", email},
                                      {"password", kPassword},
                                      {"password_confirm", kPassword},
                                      {"turnstile_token", captcha_token(c)}});
}

// Each case comes from its own local address, so that no case spends another's attempts.
TEST(RateLimits, TheAttemptPastTheLimitGets429AndARightOneWorksAfterTheWait) {
  auto& server = limited_server();
  auto c = server.client();
  struct Case {
    const char* name;
    const char* client;
    int allowed;
    int status_within;  // the answer to the attempts within the limit
    std::function<HttpResult(const HttpClient&, int)> attempt;
    std::function<HttpResult(const HttpClient&)> right;  // once the wait is over
    int right_status;
  };
  Account one = fresh_account(), many = fresh_account(), third = fresh_account(),
          mailed = fresh_account(), changer = fresh_account();
  // For each case, the first `allowed` attempts get status_within, the next one gets 429, and
  // after the advised wait `right` gets right_status.
  const Case cases[] = {
      {"wrong passwords for one address", "127.0.0.11", 3, 401,
       [&](const HttpClient& from, int) { return login(from, one.email, "wrong password"); },
       [&](const HttpClient& from) { return login(from, one.email, kPassword); }, 200},
      {"the same address, in other letter case, from many clients", "127.0.0.12", 3, 401,
       [&](const HttpClient& from, int i) {
         // The letter case alternates and each attempt comes from another client, yet the third
         // failure still fills the address's limit of 3, so the per-address count ignores both.
         std::string upper = many.email;
         upper[0] = char(std::toupper(upper[0]));
         return login(from.from("127.0.1." + std::to_string(i + 1)), i % 2 ? upper : many.email,
                      "wrong password");
       },
       [&](const HttpClient& from) { return login(from, many.email, kPassword); }, 200},
      {"wrong passwords for many addresses from one client", "127.0.0.13", 6, 401,
       [&](const HttpClient& from, int) { return login(from, unique_email(), "wrong password"); },
       [&](const HttpClient& from) { return login(from, third.email, kPassword); }, 200},
      {"sign-ups from one client", "127.0.0.14", 3, 201,
       [&](const HttpClient& from, int) { return signup(from, unique_email()); },
       [&](const HttpClient& from) { return signup(from, unique_email()); }, 201},
      {"mails to one address", "127.0.0.15", 2, 200,
       [&](const HttpClient& from, int) {
         // Two mails to one address are allowed, each answered 200.
         return from.post("/api/auth/forgot-password/", {{"email", mailed.email}});
       },
       [&](const HttpClient& from) {
         return from.post("/api/auth/forgot-password/", {{"email", mailed.email}});
       },
       200},
      {"mails from one client", "127.0.0.16", 4, 200,
       [&](const HttpClient& from, int) {
         // Each mail goes to a new address, so only the per-client limit of 4 can be reached.
         return from.post("/api/auth/resend-verification/", {{"email", unique_email()}});
       },
       [&](const HttpClient& from) {
         return from.post("/api/auth/resend-verification/", {{"email", unique_email()}});
       },
       200},
      {"password changes of one account", "127.0.0.17", 3, 400,
       [&](const HttpClient& from, int) {
         // A wrong current password is refused with 400 and counts against this account.
         return from.post("/api/auth/change-password/",
                          {{"current_password", "wrong password"},
                           {"new_password", "a new password"},
                           {"new_password_confirm", "a new password"}},
                          changer.access);
       },
       [&](const HttpClient& from) {
         return from.post("/api/auth/change-password/",
                          {{"current_password", kPassword},
                           {"new_password", "a new password"},
                           {"new_password_confirm", "a new password"}},
                          changer.access);
       },
       200},
      {"password resets from one client", "127.0.0.18", 3, 400,
       [&](const HttpClient& from, int) {
         // An invalid token is refused with 400; the attempt after the wait is also invalid, so
         // its 400 shows only that the 429 has lifted.
         return from.post("/api/auth/reset-password/",
                          {{"token", "not-a-token"},
                           {"new_password", "a new password"},
                           {"new_password_confirm", "a new password"}});
       },
       [&](const HttpClient& from) {
         return from.post("/api/auth/reset-password/",
                          {{"token", "still-not-a-token"},
                           {"new_password", "a new password"},
                           {"new_password_confirm", "a new password"}});
       },
       400},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    auto from = c.from(k.client);
    for (int i = 0; i < k.allowed; ++i) {
      auto res = k.attempt(from, i);
      EXPECT_EQ(res.status, k.status_within) << i << ": " << res.body;
    }
    auto refused = k.attempt(from, k.allowed);
    ASSERT_EQ(refused.status, 429) << refused.body;
    // Retry-After is in whole seconds, and with a two-second refill it must be 1 or 2.
    int wait = std::stoi(refused.header("retry-after"));
    EXPECT_GE(wait, 1);
    EXPECT_LE(wait, 2);
    EXPECT_EQ(refused.body_json()["detail"].get<std::string>().rfind(
                  "Too many attempts. Please wait ", 0),
              0u);
    // Sleeping exactly the advised wait must be enough for the next attempt.
    std::this_thread::sleep_for(seconds(wait));
    auto right = k.right(from);
    EXPECT_EQ(right.status, k.right_status) << right.body;
  }
}

TEST(RateLimits, CorrectSignInsNeverCount) {
  auto c = limited_server().client().from("127.0.0.21");
  Account account = fresh_account();
  // Ten correct sign-ins from one client, more than the address limit of 3, all pass because
  // successes are not counted.
  for (int i = 0; i < 10; ++i) EXPECT_EQ(login(c, account.email, kPassword).status, 200) << i;
  // Two typos on the way do not use up the rest.
  EXPECT_EQ(login(c, account.email, "typo one").status, 401);
  EXPECT_EQ(login(c, account.email, "typo two").status, 401);
  EXPECT_EQ(login(c, account.email, kPassword).status, 200);
  EXPECT_EQ(login(c, account.email, kPassword).status, 200);
}

TEST(RateLimits, OneClientsGuessesLeaveOtherClientsAndAddressesAlone) {
  auto c = limited_server().client();
  Account account = fresh_account();
  auto guesser = c.from("127.0.0.31");
  // Six guesses at new addresses use up this client's limit of 6, so the seventh is refused.
  for (int i = 0; i < 6; ++i) login(guesser, unique_email(), "guess");
  EXPECT_EQ(login(guesser, unique_email(), "guess").status, 429);
  // Another client signing in to another account is not affected by those guesses.
  EXPECT_EQ(login(c.from("127.0.0.32"), account.email, kPassword).status, 200);
}

}  // namespace
}  // namespace velmora::test
