// Statistics and history over HTTP: periods cut in the user's zone, totals equal to the clipped
// entries, colours from the areas, goals per period.
#include <gtest/gtest.h>

#include "domain/records.hpp"
#include "test_server.hpp"

namespace velmora::test {
namespace {

// Each test starts from a fresh, empty UTC account on the shared server, with two coloured areas,
// two activities and four finished entries, so every expected figure comes only from this data.
class Statistics : public ::testing::Test {
 protected:
  void SetUp() override {
    c_ = std::make_unique<HttpClient>(TestServer::shared().client());
    account_ = empty_account(*c_);
    work_ = area("Work", "#ff0000");
    health_ = area("Health", "#00ff00");
    // Code lies wholly in Work. Walk is split a quarter to Work and three quarters to Health, so
    // area views share its minutes out that way.
    code_ = activity("Code", {{{"area_id", work_}, {"percentage", 100}}});
    walk_ = activity("Walk", {{{"area_id", work_}, {"percentage", 25}},
                              {{"area_id", health_}, {"percentage", 75}}});
    // Monday 2025-03-10 (UTC): 2 h of Code, 1 h of Walk; Sunday 9th 30 min of Code that began
    // on Saturday the 8th at 23:30 and ran 60 min.
    entry(code_, "2025-03-10T09:00:00.000Z", "2025-03-10T11:00:00.000Z");
    entry(walk_, "2025-03-10T12:00:00.000Z", "2025-03-10T13:00:00.000Z");
    // Only 30 of its 60 minutes fall on the 9th, so the views of a single day or week see only
    // part of it, while the month sees all of it.
    entry(code_, "2025-03-08T23:30:00.000Z", "2025-03-09T00:30:00.000Z");
    // A 45-minute entry outside March: only the year and the custom range ending on the 1st of
    // April count it.
    entry(walk_, "2025-04-01T08:00:00.000Z", "2025-04-01T08:45:00.000Z");
  }

  Id area(const std::string& name, const std::string& colour) {
    auto res = c_->post("/api/areas/", {{"name", name}, {"color", colour}}, account_.access);
    EXPECT_EQ(res.status, 201) << res.body;
    return res.body_json()["id"];
  }
  Id activity(const std::string& name, const json& assignments, const json& goal = nullptr) {
    auto res =
        c_->post("/api/activities/", {{"name", name}, {"assignments", assignments}, {"goal", goal}},
                 account_.access);
    EXPECT_EQ(res.status, 201) << res.body;
    return res.body_json()["id"];
  }
  void entry(Id activity, const std::string& from, const std::string& to) {
    auto res = c_->post("/api/time-tracking/create-entry/",
                        {{"activity_id", activity}, {"start_time", from}, {"end_time", to}},
                        account_.access);
    EXPECT_EQ(res.status, 201) << res.body;
  }
  // The query is appended as given, so callers must pass a valid query string.
  json stats(const std::string& query) {
    auto res = c_->get("/api/statistics/?" + query, account_.access);
    EXPECT_EQ(res.status, 200) << query << ": " << res.body;
    return res.body_json();
  }

  std::unique_ptr<HttpClient> c_;
  Account account_;
  Id work_ = 0, health_ = 0, code_ = 0, walk_ = 0;
};

// Worked totals: the 10th has 120+60=180, and the 9th only its clipped 30. A Monday week holds
// only the 10th (180), while a Sunday week also takes the 9th (210). March adds the whole night
// entry (240), and so does Q1. The year adds April's 45 (285). The range from the 9th takes
// 30+180+45=255.
TEST_F(Statistics, TotalsAreTheClippedEntriesOfEachPeriod) {
  struct Case {
    const char* query;
    int total;
    const char* start;
    const char* end;
    const char* label;
  };
  for (const auto& tc : std::vector<Case>{
           {"period_type=day&date=2025-03-10", 180, "2025-03-10", "2025-03-10",
            "Monday, March 10, 2025"},
           {"period_type=day&date=2025-03-09", 30, "2025-03-09", "2025-03-09",
            "Sunday, March 9, 2025"},
           {"period_type=week&date=2025-03-12&week_start_day=1", 180, "2025-03-10", "2025-03-16",
            "Mar 10 \u2013 16, 2025"},
           {"period_type=week&date=2025-03-12&week_start_day=0", 210, "2025-03-09", "2025-03-15",
            "Mar 9 \u2013 15, 2025"},
           {"period_type=month&date=2025-03-31", 240, "2025-03-01", "2025-03-31", "March 2025"},
           {"period_type=quarter&date=2025-02-01", 240, "2025-01-01", "2025-03-31", "Q1 2025"},
           {"period_type=year&date=2025-06-01", 285, "2025-01-01", "2025-12-31", "2025"},
           {"period_type=custom&start_date=2025-03-09&end_date=2025-04-01", 255, "2025-03-09",
            "2025-04-01", "Mar 9 \u2013 Apr 1, 2025"},
       }) {
    SCOPED_TRACE(tc.query);
    auto s = stats(std::string("group_by=activity&") + tc.query);
    EXPECT_EQ(s["total_minutes"], tc.total);
    EXPECT_EQ(s["period"], json({{"start", tc.start}, {"end", tc.end}, {"label", tc.label}}));
    int sum = 0;
    for (const auto& item : s["items"]) sum += item["minutes"].get<int>();
    // The item minutes must add up exactly to the total, so no row may be dropped or rounded
    // apart.
    EXPECT_EQ(sum, tc.total);
  }
}

// Rows come largest first: Code's 120 of 180 minutes is 66.67 percent. An activity spread over
// several areas also carries gradient_colors.
TEST_F(Statistics, RowsCarryColoursAndShares) {
  auto by_activity = stats("group_by=activity&period_type=day&date=2025-03-10");
  ASSERT_EQ(by_activity["items"].size(), 2u);
  auto code = by_activity["items"][0];
  EXPECT_EQ(code["name"], "Code");
  EXPECT_EQ(code["minutes"], 120);
  EXPECT_NEAR(code["percentage"].get<double>(), 66.7, 0.01);
  EXPECT_EQ(code["color"], "#ff0000");
  EXPECT_FALSE(code.contains("gradient_colors"));
  auto walk = by_activity["items"][1];
  EXPECT_EQ(walk["color"], "#00ff00");  // the larger share leads
  EXPECT_EQ(walk["gradient_colors"], json({"#ff0000", "#00ff00"}));

  auto by_area = stats("group_by=area&period_type=day&date=2025-03-10");
  ASSERT_EQ(by_area["items"].size(), 2u);
  EXPECT_EQ(by_area["items"][0]["name"], "Work");
  EXPECT_EQ(by_area["items"][0]["minutes"], 135);  // 120 + a quarter of 60
  // Health gets the other three quarters of Walk's hour.
  EXPECT_EQ(by_area["items"][1]["minutes"], 45);
  EXPECT_EQ(by_area["total_minutes"], 180);
}

// A custom period without an end, or ending before its start, an unknown period or grouping, an
// out-of-range week start and a nonexistent date must each get 400.
TEST_F(Statistics, RefusesUnreadableQueries) {
  for (const char* query :
       {"period_type=custom&start_date=2025-03-01",
        "period_type=custom&start_date=2025-03-05&end_date=2025-03-01", "period_type=fortnight",
        "group_by=colour&period_type=day", "period_type=week&week_start_day=9",
        "period_type=day&date=2025-02-30"}) {
    EXPECT_EQ(c_->get(std::string("/api/statistics/?") + query, account_.access).status, 400)
        << query;
  }
}

TEST_F(Statistics, HistoryGivesOnePointPerPeriodWithTheGoalOfThatPeriod) {
  Id read = activity("Read", json::array(),
                     {{"goalType", "minimum"}, {"targetMinutes", 30}, {"periodType", "workday"}});
  entry(read, "2025-03-10T20:00:00.000Z", "2025-03-10T20:40:00.000Z");
  // The test cannot move "now": count enough weeks back from today to reach March 2025.
  auto res = c_->get("/api/statistics/history/?item_type=activity&item_id=" + std::to_string(read) +
                         "&period_type=week&count=400&week_start_day=1",
                     account_.access);
  ASSERT_EQ(res.status, 200) << res.body;
  auto h = res.body_json();
  EXPECT_EQ(h["goal_type"], "minimum");
  ASSERT_EQ(h["data_points"].size(), 400u);
  bool found = false;
  std::string previous;
  for (const auto& p : h["data_points"]) {
    // ISO dates compare as text in calendar order. Starting from the empty string, a strictly
    // greater start also rules out a repeated period.
    EXPECT_GT(p["start_date"].get<std::string>(), previous);  // oldest first
    previous = p["start_date"];
    EXPECT_EQ(p["goal_minutes"], 150);  // five workdays of 30 minutes
    if (p["start_date"] == "2025-03-10") {
      found = true;
      EXPECT_EQ(p["end_date"], "2025-03-16");
      EXPECT_EQ(p["minutes"], 40);
    } else {
      EXPECT_EQ(p["minutes"], 0) << p.dump();
    }
  }
  EXPECT_TRUE(found);

  // Health has no goal, so every goal field is null. Its March minutes are three quarters of
  // Walk's hour.
  auto area = c_->get("/api/statistics/history/?item_type=area&item_id=" + std::to_string(health_) +
                          "&period_type=month&count=400",
                      account_.access)
                  .body_json();
  EXPECT_TRUE(area["goal_type"].is_null());
  int march = -1;
  for (const auto& p : area["data_points"]) {
    EXPECT_TRUE(p["goal_minutes"].is_null());
    if (p["start_date"] == "2025-03-01") march = p["minutes"];
  }
  EXPECT_EQ(march, 45);
  // An unknown item gives 404, unlike the 400 for bad query values.
  EXPECT_EQ(c_->get("/api/statistics/history/?item_type=activity&item_id=999999&period_type=week",
                    account_.access)
                .status,
            404);
}

}  // namespace
}  // namespace velmora::test
