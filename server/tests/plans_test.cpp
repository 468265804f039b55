// Plans over HTTP: goal minutes per day, week and month for every kind of goal.
#include <gtest/gtest.h>

#include "test_server.hpp"

namespace velmora::test {
namespace {

class Plans : public ::testing::Test {
 protected:
  void SetUp() override {
    c_ = std::make_unique<HttpClient>(TestServer::shared().client());
    account_ = empty_account(*c_);
    // Builds a goal in the camelCase shape the API takes; only a goal given a schedule gets a
    // customSchedule, whose type repeats the period.
    auto goal = [](const char* type, int minutes, const char* period, json schedule = nullptr) {
      json g = {{"goalType", type}, {"targetMinutes", minutes}, {"periodType", period}};
      if (!schedule.is_null()) g["customSchedule"] = {{"type", period}, {"schedule", schedule}};
      return g;
    };
    add("Daily", goal("minimum", 30, "daily"));
    add("Workday", goal("maximum", 60, "workday"));
    add("Weekend", goal("exact", 90, "weekend"));
    // With a target of 0 only the schedule counts: 30 minutes on Mondays and 10 on Sundays.
    add("Weekly", goal("minimum", 0, "weekly", {{"monday", 30}, {"sunday", 10}}));
    // Monthly schedules are keyed by day of the month as a string; the 31st tests how months
    // without that day place it.
    add("Monthly", goal("minimum", 0, "monthly", {{"1", 60}, {"31", 90}}));
    add("Monthly30", goal("minimum", 0, "monthly", {{"30", 40}}));
    // An activity without a goal; no expected map names it, so the plans leave it out.
    add("No goal", nullptr);
  }

  // An ASSERT inside a helper ends only this call, so SetUp goes on to the next activity after a
  // failure, though the test is still marked failed.
  void add(const std::string& name, const json& goal) {
    auto res = c_->post("/api/activities/", {{"name", name}, {"goal", goal}}, account_.access);
    ASSERT_EQ(res.status, 201) << res.body;
  }

  // name -> minutes, for the rows the plan lists.
  std::map<std::string, int> plan(const std::string& query, const char* field) {
    auto res = c_->get("/api/activities/" + query, account_.access);
    EXPECT_EQ(res.status, 200) << query << ": " << res.body;
    // Rows are keyed by name, which works because every activity in the fixture has a different
    // name.
    std::map<std::string, int> out;
    for (const auto& item : res.body_json()) {
      // Every listed row must carry its assignments, even though only the goal field is compared.
      EXPECT_TRUE(item.contains("assignments"));
      out[item["name"]] = item[field];
    }
    return out;
  }

  std::unique_ptr<HttpClient> c_;
  Account account_;
};

using Minutes = std::map<std::string, int>;

TEST_F(Plans, ByDateListsTheGoalsOfThatDay) {
  // Saturday: no workday goal; schedules without that day count 0.
  EXPECT_EQ(
      plan("by-date/?date=2025-02-15", "dailyGoalMinutes"),
      (Minutes{{"Daily", 30}, {"Weekend", 90}, {"Weekly", 0}, {"Monthly", 0}, {"Monthly30", 0}}));
  // The last day of February takes the schedules for the 30th and the 31st.
  EXPECT_EQ(
      plan("by-date/?date=2025-02-28", "dailyGoalMinutes"),
      (Minutes{{"Daily", 30}, {"Workday", 60}, {"Weekly", 0}, {"Monthly", 90}, {"Monthly30", 40}}));
}

TEST_F(Plans, ByWeekFollowsTheWeekStart) {
  // The week holding the 26th runs from Monday the 24th to Sunday the 2nd: Daily 7×30=210, Workday
  // 5×60=300, Weekend 2×90=180, Weekly 30+10=40, Monthly 90 on the 28th (its 31st) plus 60 on the
  // 1st = 150, Monthly30 40 on the 28th.
  const Minutes from_monday = {{"Daily", 210}, {"Workday", 300}, {"Weekend", 180},
                               {"Weekly", 40}, {"Monthly", 150}, {"Monthly30", 40}};
  EXPECT_EQ(plan("by-week/?date=2025-02-26&week_start_day=1", "weeklyGoalMinutes"), from_monday);
  // Without week_start_day the week starts on Monday and gives the same totals.
  EXPECT_EQ(plan("by-week/?date=2025-02-26", "weeklyGoalMinutes"), from_monday);
  // Sunday 2 March starts a new week when weeks start on Sunday.
  EXPECT_EQ(plan("by-week/?date=2025-03-02&week_start_day=0", "weeklyGoalMinutes"),
            (Minutes{{"Daily", 210},
                     {"Workday", 300},
                     {"Weekend", 180},
                     {"Weekly", 40},
                     {"Monthly", 0},
                     {"Monthly30", 0}}));
}

TEST_F(Plans, ByMonthHandlesShortMonths) {
  // February here has 28 days: 20 workdays, 8 weekend days, 4 Mondays and 4 Sundays; Monthly gets
  // 60 on the 1st and 90 on the 28th for the 31st, and Monthly30 gets 40 on the 28th for the 30th.
  EXPECT_EQ(plan("by-month/?date=2025-02-10", "monthlyGoalMinutes"),
            (Minutes{{"Daily", 28 * 30},
                     {"Workday", 20 * 60},
                     {"Weekend", 8 * 90},
                     {"Weekly", 4 * 30 + 4 * 10},
                     {"Monthly", 150},
                     {"Monthly30", 40}}));
  // April has 30 days: the schedule for the 31st falls on the 30th.
  auto april = plan("by-month/?date=2025-04-30", "monthlyGoalMinutes");
  // April's 30th takes the 31st's 90 on top of the 1st's 60, Monthly30 keeps its 40, and Daily is
  // 30×30=900.
  EXPECT_EQ(april["Monthly"], 150);
  EXPECT_EQ(april["Monthly30"], 40);
  EXPECT_EQ(april["Daily"], 900);
  // A February with 29 days gives Daily 29×30=870.
  EXPECT_EQ(plan("by-month/?date=2028-02-01", "monthlyGoalMinutes")["Daily"], 29 * 30);
}

TEST_F(Plans, RefuseMissingOrMalformedParameters) {
  // Each bad query must get 400 with an error keyed by the parameter at fault; by these cases
  // week_start_day accepts 0 to 6 only.
  const std::pair<std::string, const char*> cases[] = {
      {"by-date/", "date"},
      {"by-date/?date=", "date"},
      {"by-date/?date=2025-02-30", "date"},
      {"by-week/?date=15.02.2025", "date"},
      {"by-week/?date=2025-02-15&week_start_day=7", "week_start_day"},
      {"by-week/?date=2025-02-15&week_start_day=-1", "week_start_day"},
      {"by-month/?date=2025-13-01", "date"},
  };
  for (const auto& [query, field] : cases) {
    auto res = c_->get("/api/activities/" + query, account_.access);
    EXPECT_EQ(res.status, 400) << query;
    EXPECT_TRUE(res.body_json().contains(field)) << query << ": " << res.body;
  }
}

}  // namespace
}  // namespace velmora::test
