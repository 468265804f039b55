// Accounts over HTTP: sign-up, sign-in, tokens, profile, mail links and the destructive calls.
#include <gtest/gtest.h>

#include <thread>

#include "test_server.hpp"

namespace velmora::test {
namespace {

const std::string kPassword = "correct horse battery";

json signup_body(const HttpClient& c, const std::string& email) {
  return {{"email", email},
          {"password", kPassword},
          {"password_confirm", kPassword},
          {"turnstile_token", captcha_token(c)},
          {"timezone", "Europe/Berlin"},
          {"registration_source", "linux"}};
}

std::string token_of(const std::string& link) {
  return link.substr(link.rfind('/') + 1);
}

TEST(SignUp, RefusesBadFieldsWithMessagesPerField) {
  auto c = TestServer::shared().client();
  struct Case {
    const char* name;
    std::function<void(json&)> change;
    const char* field;
    const char* message;
  };
  const Case cases[] = {
      {"no email", [](json& b) { b.erase("email"); }, "email", "Email is required"},
      {"email without a dot", [](json& b) { b["email"] = "a@b"; }, "email",
       "Please enter a valid email"},
      {"email of the wrong type", [](json& b) { b["email"] = 42; }, "email", "Must be text."},
      {"short password",
       [](json& b) {
         b["password"] = "1234567";
         b["password_confirm"] = "1234567";
       },
       "password", "Password must be at least 8 characters"},
      {"confirmation differs", [](json& b) { b["password_confirm"] = "something else"; },
       "password_confirm", "Passwords do not match"},
      {"no captcha", [](json& b) { b.erase("turnstile_token"); }, "turnstile_token",
       "Please complete the verification"},
      {"forged captcha", [](json& b) { b["turnstile_token"] = "vc1.abc.def"; }, "turnstile_token",
       "Verification failed. Please try again."},
  };
  for (const auto& k : cases) {
    json body = signup_body(c, unique_email());
    k.change(body);
    auto res = c.post("/api/auth/signup/", body);
    EXPECT_EQ(res.status, 400) << k.name << ": " << res.body;
    auto errors = res.body_json();
    ASSERT_TRUE(errors.contains(k.field)) << k.name << ": " << res.body;
    EXPECT_EQ(errors[k.field][0], k.message) << k.name;
  }
}

TEST(SignUp, CreatesAnAccountWithSampleDataAndAVerificationMail) {
  auto& server = TestServer::shared();
  auto c = server.client();
  std::string email = unique_email("new");
  auto res = c.post("/api/auth/signup/", signup_body(c, email));
  ASSERT_EQ(res.status, 201) << res.body;
  auto body = res.body_json();
  EXPECT_TRUE(body["social_account"].is_null());
  const auto& user = body["user"];
  EXPECT_EQ(user["email"], email);
  EXPECT_EQ(user["timezone"], "Europe/Berlin");
  EXPECT_EQ(user["onboarding_completed"], false);
  EXPECT_EQ(user["is_email_verified"], false);
  EXPECT_EQ(user["has_password"], true);
  std::string access = body["tokens"]["access"];

  auto areas = c.get("/api/areas/", access).body_json();
  EXPECT_EQ(areas.size(), 5u);
  for (const auto& a : areas) EXPECT_TRUE(a["color"].is_string());
  auto activities = c.get("/api/activities/", access).body_json();
  EXPECT_GE(activities.size(), 5u);
  bool has_goal = false, has_split = false;
  for (const auto& a : activities) {
    has_goal = has_goal || !a["goal"].is_null();
    has_split = has_split || a["assignments"].size() > 1;
  }
  EXPECT_TRUE(has_goal);
  EXPECT_TRUE(has_split);

  std::string link = mailed_link(server, email);
  ASSERT_NE(link, "");
  EXPECT_NE(link.find("/verify-email/"), std::string::npos);
  auto verified = c.post("/api/auth/verify-email/", {{"token", token_of(link)}});
  ASSERT_EQ(verified.status, 200) << verified.body;
  EXPECT_NE(verified.body_json()["message"].get<std::string>().find("verified"), std::string::npos);
  EXPECT_EQ(c.get("/api/auth/profile/", access).body_json()["user"]["is_email_verified"], true);
  // Opening the link again still reads as verified, not as a failure.
  auto again = c.post("/api/auth/verify-email/", {{"token", token_of(link)}});
  EXPECT_EQ(again.status, 200);
  EXPECT_EQ(c.post("/api/auth/verify-email/", {{"token", "not-a-token"}}).status, 400);
}

TEST(SignUp, RefusesATakenAddressAndASpentCaptcha) {
  auto c = TestServer::shared().client();
  std::string email = unique_email("Taken");
  json body = signup_body(c, email);
  ASSERT_EQ(c.post("/api/auth/signup/", body).status, 201);
  body["email"] = unique_email("other");
  auto spent = c.post("/api/auth/signup/", body);
  EXPECT_EQ(spent.status, 400);
  EXPECT_TRUE(spent.body_json().contains("turnstile_token")) << spent.body;
  json upper = signup_body(c, email);
  for (auto& ch : upper["email"].get_ref<std::string&>()) ch = char(std::toupper(ch));
  auto taken = c.post("/api/auth/signup/", upper);
  EXPECT_EQ(taken.status, 400);
  EXPECT_EQ(taken.body_json()["email"][0], "An account with this email already exists.");
}

TEST(SignIn, AcceptsTheRightPasswordOnly) {
  auto c = TestServer::shared().client();
  auto account = sign_up(c);
  struct Case {
    json body;
    int status;
  };
  const Case cases[] = {
      {{{"email", account.email}, {"password", account.password}}, 200},
      {{{"email", account.email}, {"password", "wrong password"}}, 401},
      {{{"email", unique_email("nobody")}, {"password", account.password}}, 401},
      {{{"email", account.email}}, 400},
      {{{"password", account.password}}, 400},
  };
  for (const auto& k : cases) {
    auto res = c.post("/api/auth/login/", k.body);
    EXPECT_EQ(res.status, k.status) << k.body.dump() << " -> " << res.body;
    if (res.status == 200) {
      EXPECT_EQ(res.body_json()["user"]["email"], account.email);
      EXPECT_TRUE(res.body_json()["tokens"]["access"].is_string());
    }
    if (res.status == 401) EXPECT_EQ(res.body_json()["detail"], "Invalid email or password.");
  }
}

TEST(Tokens, RefreshRotatesAndAReusedTokenEndsTheSession) {
  auto c = TestServer::shared().client();
  auto account = sign_up(c);
  auto first = c.post("/api/token/refresh/", {{"refresh", account.refresh}});
  ASSERT_EQ(first.status, 200) << first.body;
  std::string access = first.body_json()["access"], refresh = first.body_json()["refresh"];
  EXPECT_NE(refresh, account.refresh);
  EXPECT_EQ(c.get("/api/auth/profile/", access).status, 200);

  auto reused = c.post("/api/token/refresh/", {{"refresh", account.refresh}});
  EXPECT_EQ(reused.status, 401);
  EXPECT_EQ(reused.body_json()["code"], "token_not_valid");
  // The copy was presented, so the newer token of the same session is refused too.
  EXPECT_EQ(c.post("/api/token/refresh/", {{"refresh", refresh}}).status, 401);
  EXPECT_EQ(c.post("/api/token/refresh/", {{"refresh", "made-up"}}).status, 401);
  EXPECT_EQ(c.post("/api/token/refresh/", json::object()).status, 400);
}

TEST(Tokens, ExpireAfterTheirLifetime) {
  TestServer server([](ServerConfig& config) {
    config.access_ttl_seconds = 1;
    config.refresh_ttl_seconds = 3;
  });
  auto c = server.client();
  auto account = sign_up(c);
  ASSERT_EQ(c.get("/api/auth/profile/", account.access).status, 200);
  std::this_thread::sleep_for(std::chrono::milliseconds(2100));
  auto expired = c.get("/api/auth/profile/", account.access);
  EXPECT_EQ(expired.status, 401);
  EXPECT_EQ(expired.body_json()["code"], "token_not_valid");
  auto refreshed = c.post("/api/token/refresh/", {{"refresh", account.refresh}});
  ASSERT_EQ(refreshed.status, 200) << refreshed.body;
  EXPECT_EQ(c.get("/api/auth/profile/", refreshed.body_json()["access"]).status, 200);
  std::this_thread::sleep_for(std::chrono::milliseconds(3100));
  EXPECT_EQ(c.post("/api/token/refresh/", {{"refresh", refreshed.body_json()["refresh"]}}).status,
            401);
}

TEST(Tokens, ForgedOrMissingTokensAreRefused) {
  auto c = TestServer::shared().client();
  auto account = sign_up(c);
  std::string tampered = account.access;
  tampered[tampered.size() - 3] = tampered[tampered.size() - 3] == 'A' ? 'B' : 'A';
  const std::vector<std::pair<std::string, Headers>> cases = {
      {"no header", {}},
      {"not bearer", {{"Authorization", "Basic abc"}}},
      {"tampered signature", {{"Authorization", "Bearer " + tampered}}},
      {"unsigned token", {{"Authorization", "Bearer eyJhbGciOiJub25lIn0.eyJ1c2VyX2lkIjoxfQ."}}},
      {"refresh token as access", {{"Authorization", "Bearer " + account.refresh}}},
  };
  for (const auto& [name, headers] : cases)
    EXPECT_EQ(c.request("GET", "/api/auth/profile/", std::nullopt, headers).status, 401) << name;
}

TEST(Tokens, LogoutRevokesTheRefreshToken) {
  auto c = TestServer::shared().client();
  auto account = sign_up(c);
  EXPECT_EQ(c.post("/api/auth/logout/", json::object(), account.access).status, 204);
  EXPECT_EQ(c.post("/api/token/refresh/", {{"refresh", account.refresh}}).status, 401);
}

TEST(Profile, ChangesOnlyTheWritableFields) {
  auto c = TestServer::shared().client();
  auto account = sign_up(c);
  auto res = c.patch("/api/auth/profile/",
                     {{"timezone", "Asia/Tokyo"},
                      {"use_areas", false},
                      {"activity_form_tour_completed", true},
                      {"email", "someone@else.com"},
                      {"is_email_verified", true},
                      {"shoe_size", 44}},
                     account.access);
  ASSERT_EQ(res.status, 200) << res.body;
  auto user = res.body_json()["user"];
  EXPECT_EQ(user["timezone"], "Asia/Tokyo");
  EXPECT_EQ(user["use_areas"], false);
  EXPECT_EQ(user["activity_form_tour_completed"], true);
  EXPECT_EQ(user["email"], account.email);
  EXPECT_EQ(user["is_email_verified"], false);
  EXPECT_FALSE(user.contains("shoe_size"));
  EXPECT_EQ(c.patch("/api/auth/profile/", {{"use_areas", nullptr}}, account.access)
                .body_json()["user"]["use_areas"],
            nullptr);

  struct Case {
    json body;
    const char* field;
  };
  const Case bad[] = {{{{"timezone", "Mars/Olympus"}}, "timezone"},
                      {{{"use_areas", "yes"}}, "use_areas"},
                      {{{"onboarding_completed", 1}}, "onboarding_completed"},
                      {{{"onboarding_completed", nullptr}}, "onboarding_completed"}};
  for (const auto& k : bad) {
    auto r = c.patch("/api/auth/profile/", k.body, account.access);
    EXPECT_EQ(r.status, 400) << k.body.dump();
    EXPECT_TRUE(r.body_json().contains(k.field)) << r.body;
  }
  EXPECT_EQ(c.get("/api/auth/profile/", account.access).body_json()["user"]["timezone"],
            "Asia/Tokyo");
}

TEST(Profile, CompletingOnboardingStoresTheAreasChoice) {
  auto c = TestServer::shared().client();
  auto account = sign_up(c);
  auto res = c.post("/api/auth/complete-onboarding/", {{"use_areas", false}}, account.access);
  ASSERT_EQ(res.status, 200) << res.body;
  EXPECT_EQ(res.body_json()["user"]["onboarding_completed"], true);
  EXPECT_EQ(res.body_json()["user"]["use_areas"], false);
}

TEST(Passwords, ChangeNeedsTheCurrentPassword) {
  auto c = TestServer::shared().client();
  auto account = sign_up(c);
  auto change = [&](json body) {
    return c.post("/api/auth/change-password/", body, account.access);
  };
  auto missing =
      change({{"new_password", "new password 1"}, {"new_password_confirm", "new password 1"}});
  EXPECT_EQ(missing.status, 400);
  EXPECT_EQ(missing.body_json()["current_password"][0], "Current password is required");
  auto wrong = change({{"current_password", "nope nope"},
                       {"new_password", "new password 1"},
                       {"new_password_confirm", "new password 1"}});
  EXPECT_EQ(wrong.body_json()["current_password"][0], "Current password is incorrect.");
  auto mismatch = change({{"current_password", kPassword},
                          {"new_password", "new password 1"},
                          {"new_password_confirm", "new password 2"}});
  EXPECT_EQ(mismatch.body_json()["new_password_confirm"][0], "Passwords do not match");
  auto ok = change({{"current_password", kPassword},
                    {"new_password", "new password 1"},
                    {"new_password_confirm", "new password 1"}});
  EXPECT_EQ(ok.status, 200) << ok.body;
  EXPECT_EQ(c.post("/api/auth/login/", {{"email", account.email}, {"password", kPassword}}).status,
            401);
  EXPECT_EQ(
      c.post("/api/auth/login/", {{"email", account.email}, {"password", "new password 1"}}).status,
      200);
}

TEST(Passwords, ResetByMailedLinkWorksOnceAndEndsOtherSessions) {
  auto& server = TestServer::shared();
  auto c = server.client();
  auto account = sign_up(c);
  EXPECT_EQ(c.post("/api/auth/forgot-password/", {{"email", "not an address"}}).status, 400);
  // Unknown addresses get the same answer, so the form tells nobody who has an account.
  EXPECT_EQ(c.post("/api/auth/forgot-password/", {{"email", unique_email("ghost")}}).status, 200);
  ASSERT_EQ(c.post("/api/auth/forgot-password/", {{"email", account.email}}).status, 200);
  std::string link = mailed_link(server, account.email);
  ASSERT_NE(link.find("/reset-password/"), std::string::npos) << link;
  json body = {{"token", token_of(link)},
               {"new_password", "brand new secret"},
               {"new_password_confirm", "brand new secret"}};
  json short_body = body;
  short_body["new_password"] = short_body["new_password_confirm"] = "short";
  EXPECT_EQ(c.post("/api/auth/reset-password/", short_body).body_json()["new_password"][0],
            "Password must be at least 8 characters");
  ASSERT_EQ(c.post("/api/auth/reset-password/", body).status, 200);
  EXPECT_EQ(c.post("/api/auth/reset-password/", body).status, 400);
  json no_token = body;
  no_token.erase("token");
  auto refused = c.post("/api/auth/reset-password/", no_token);
  EXPECT_EQ(refused.status, 400);
  EXPECT_TRUE(refused.body_json()["detail"].is_string());
  EXPECT_EQ(c.post("/api/token/refresh/", {{"refresh", account.refresh}}).status, 401);
  EXPECT_EQ(c.post("/api/auth/login/", {{"email", account.email}, {"password", "brand new secret"}})
                .status,
            200);
}

TEST(Account, ClearingAndDeletingNeedTheWordDelete) {
  auto c = TestServer::shared().client();
  auto account = sign_up(c);
  for (const char* word : {"Delete", "delete ", "", "yes"}) {
    auto res = c.post("/api/auth/clear-all-data/", {{"confirmation", word}}, account.access);
    EXPECT_EQ(res.status, 400) << word;
    EXPECT_TRUE(res.body_json().contains("confirmation"));
  }
  EXPECT_EQ(c.post("/api/auth/delete-account/", json::object(), account.access).status, 400);
  ASSERT_GT(c.get("/api/areas/", account.access).body_json().size(), 0u);

  EXPECT_EQ(
      c.post("/api/auth/clear-all-data/", {{"confirmation", "delete"}}, account.access).status,
      204);
  EXPECT_EQ(c.get("/api/areas/", account.access).body_json(), json::array());
  EXPECT_EQ(c.get("/api/activities/", account.access).body_json(), json::array());
  EXPECT_EQ(c.get("/api/tile-positions/", account.access).body_json(), json::array());

  EXPECT_EQ(
      c.post("/api/auth/delete-account/", {{"confirmation", "delete"}}, account.access).status,
      204);
  EXPECT_EQ(c.get("/api/auth/profile/", account.access).status, 401);
  EXPECT_EQ(
      c.post("/api/auth/login/", {{"email", account.email}, {"password", account.password}}).status,
      401);
  // The next account never inherits the deleted one's id, so the old token stays useless.
  auto next = sign_up(c);
  EXPECT_NE(next.user["id"], account.user["id"]);
  EXPECT_EQ(c.get("/api/auth/profile/", account.access).status, 401);
}

}  // namespace
}  // namespace velmora::test
