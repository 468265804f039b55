// Pure rules: goal minutes per day and per period, validation, ordering and time helpers.
#include <gtest/gtest.h>

#include "domain/codec.hpp"
#include "domain/goals.hpp"
#include "domain/rules.hpp"
#include "util/time.hpp"

namespace velmora {
namespace {

using date::April;
using date::February;
using date::January;
using date::March;
using date::May;

// Builds a calendar date without checking it with ok(), so every case below passes a real date;
// impossible dates are only tried through the parsers.
date::year_month_day ymd(int y, unsigned m, unsigned d) {
  return date::year{y} / date::month{m} / date::day{d};
}

// A goal with a fixed target and no custom schedule; for weekly and monthly periods that target
// covers the whole period rather than single days, as the plan cases show.
Goal simple(PeriodType period, int minutes) {
  Goal g;
  g.period_type = period;
  g.target_minutes = minutes;
  return g;
}

// A goal whose schedule type equals its period and whose target is derived from the schedule, as a
// saved goal would be, so validation cases start from a consistent goal.
Goal scheduled(PeriodType period, std::map<std::string, std::optional<int>> schedule) {
  Goal g;
  g.period_type = period;
  g.custom_schedule = CustomSchedule{period, std::move(schedule)};
  g.target_minutes = derived_target_minutes(g);
  return g;
}

// expected separates std::nullopt, where the goal does not apply to that day at all, from 0, where
// the goal applies but nothing is scheduled.
struct DayCase {
  const char* name;
  Goal goal;
  date::year_month_day day;
  std::optional<int> expected;
};

// March 2025 starts on a Saturday, so the 10th is a Monday, the 12th a Wednesday, the 14th a
// Friday, and the 15th and 16th a weekend.
TEST(GoalTargetForDate, FollowsThePeriodAndTheSchedule) {
  const Goal weekly = scheduled(PeriodType::weekly, {{"monday", 30}, {"wednesday", 45}});
  // A monthly date past the month's length moves to its last day: 31 counts on 30 April, 28
  // February 2025 and 29 February 2024, but on no other day of those months.
  const Goal only_31 = scheduled(PeriodType::monthly, {{"31", 50}});
  // On 28 February 2025, 'last' and the clamped 30 land on the same day and 'last' wins with 20;
  // in April the 30th is an exact date and wins with 70.
  const Goal last_and_30 = scheduled(PeriodType::monthly, {{"last", 20}, {"30", 70}});
  // An exact date beats 'last': 28 February 2025 yields 15, not 99.
  const Goal day_and_last = scheduled(PeriodType::monthly, {{"28", 15}, {"last", 99}});
  const DayCase cases[] = {
      {"daily any day", simple(PeriodType::daily, 30), ymd(2025, 3, 15), 30},
      {"workday on Monday", simple(PeriodType::workday, 60), ymd(2025, 3, 10), 60},
      {"workday on Saturday", simple(PeriodType::workday, 60), ymd(2025, 3, 15), std::nullopt},
      {"weekend on Sunday", simple(PeriodType::weekend, 90), ymd(2025, 3, 16), 90},
      {"weekend on Friday", simple(PeriodType::weekend, 90), ymd(2025, 3, 14), std::nullopt},
      {"weekly scheduled day", weekly, ymd(2025, 3, 12), 45},
      {"weekly unscheduled day", weekly, ymd(2025, 3, 11), 0},
      {"weekly without schedule", simple(PeriodType::weekly, 120), ymd(2025, 3, 11), std::nullopt},
      {"31st counts on 30 April", only_31, ymd(2025, 4, 30), 50},
      {"not on 29 April", only_31, ymd(2025, 4, 29), 0},
      {"31st counts on 28 February", only_31, ymd(2025, 2, 28), 50},
      {"31st counts on 29 February of a leap year", only_31, ymd(2024, 2, 29), 50},
      {"not on 28 February of a leap year", only_31, ymd(2024, 2, 28), 0},
      {"31st on the 31st", only_31, ymd(2025, 1, 31), 50},
      {"not on the 30th of a long month", only_31, ymd(2025, 1, 30), 0},
      {"'last' before dates after the month", last_and_30, ymd(2025, 2, 28), 20},
      {"the date itself before 'last'", day_and_last, ymd(2025, 2, 28), 15},
      {"the date in a 30-day month", last_and_30, ymd(2025, 4, 30), 70},
  };
  // The case name is streamed so a failure says which row broke.
  for (const auto& c : cases) EXPECT_EQ(goal_target_for_date(c.goal, c.day), c.expected) << c.name;
}

// week_start counts weekdays from Sunday as 0, so 1 is Monday and 6 is Saturday, as
// PeriodContaining checks.
struct PlanCase {
  const char* name;
  Goal goal;
  PlanPeriod period;
  date::year_month_day day;
  int week_start;
  std::optional<int> expected;
};

// Worked totals: 7 × 30 = 210 for a week, and 5 × 60 = 300 for workdays. February 2025 starts on a
// Saturday and has 8 weekend days. February 2024 has 29 days, so 290 minutes. The monthly goal
// gets 60 on the 1st plus 90 on the 31st moved to the month's last day, 150 whatever the month
// length.
TEST(PlanMinutes, SumsTheDaysOfEachPeriod) {
  // In the week of Monday 28 April to Sunday 4 May 2025, 30 April takes the clamped 31st (90) and
  // 1 May takes the 1st (60), again 150; 15 April has neither, so 0.
  const Goal month_ends = scheduled(PeriodType::monthly, {{"1", 60}, {"31", 90}});
  // Either week start gives one Monday and one Sunday, 30 + 10 = 40, and March 2025 has five
  // Mondays and five Sundays, 200. Without a schedule, a weekly or monthly goal plans its whole
  // target for its own period and nothing for a single day.
  const Goal weekly = scheduled(PeriodType::weekly, {{"monday", 30}, {"sunday", 10}});
  const PlanCase cases[] = {
      {"daily over a week", simple(PeriodType::daily, 30), PlanPeriod::week, ymd(2025, 3, 12), 1,
       210},
      {"workday over a week", simple(PeriodType::workday, 60), PlanPeriod::week, ymd(2025, 3, 12),
       1, 300},
      {"workday on a Saturday", simple(PeriodType::workday, 60), PlanPeriod::day, ymd(2025, 3, 15),
       1, std::nullopt},
      {"weekend over February 2025", simple(PeriodType::weekend, 45), PlanPeriod::month,
       ymd(2025, 2, 10), 1, 8 * 45},
      {"daily over February 2024", simple(PeriodType::daily, 10), PlanPeriod::month,
       ymd(2024, 2, 1), 1, 290},
      {"31st in February", month_ends, PlanPeriod::month, ymd(2025, 2, 14), 1, 150},
      {"31st in a 30-day month", month_ends, PlanPeriod::month, ymd(2025, 4, 2), 1, 150},
      {"31st in a 31-day month", month_ends, PlanPeriod::month, ymd(2025, 1, 2), 1, 150},
      {"week across a month end", month_ends, PlanPeriod::week, ymd(2025, 4, 30), 1, 150},
      {"day without its date", month_ends, PlanPeriod::day, ymd(2025, 4, 15), 1, 0},
      {"weekly schedule, week from Monday", weekly, PlanPeriod::week, ymd(2025, 3, 12), 1, 40},
      {"weekly schedule, week from Sunday", weekly, PlanPeriod::week, ymd(2025, 3, 12), 0, 40},
      {"weekly schedule over March 2025", weekly, PlanPeriod::month, ymd(2025, 3, 1), 1,
       5 * 30 + 5 * 10},
      {"weekly without schedule in its week", simple(PeriodType::weekly, 300), PlanPeriod::week,
       ymd(2025, 3, 12), 1, 300},
      {"weekly without schedule on a day", simple(PeriodType::weekly, 300), PlanPeriod::day,
       ymd(2025, 3, 12), 1, std::nullopt},
      {"monthly without schedule in its month", simple(PeriodType::monthly, 600), PlanPeriod::month,
       ymd(2025, 3, 12), 1, 600},
  };
  for (const auto& c : cases) {
    // The range is derived from one day inside it, so each case needs only a date and the period
    // kind.
    auto range = period_containing(c.day, c.period, c.week_start);
    EXPECT_EQ(plan_minutes(c.goal, c.period, range), c.expected) << c.name;
  }
}

// Wednesday 12 March 2025 lies in Sunday 9 to Saturday 15, or in the week from Monday 10. A week
// starting Saturday begins on that Saturday itself and runs to the following Friday, the 21st.
TEST(PeriodContaining, HonoursTheWeekStart) {
  auto from_sunday = period_containing(ymd(2025, 3, 12), PlanPeriod::week, 0);
  EXPECT_EQ(from_sunday.first, ymd(2025, 3, 9));
  EXPECT_EQ(from_sunday.last, ymd(2025, 3, 15));
  auto from_monday = period_containing(ymd(2025, 3, 12), PlanPeriod::week, 1);
  EXPECT_EQ(from_monday.first, ymd(2025, 3, 10));
  auto from_saturday = period_containing(ymd(2025, 3, 15), PlanPeriod::week, 6);
  EXPECT_EQ(from_saturday.first, ymd(2025, 3, 15));
  EXPECT_EQ(from_saturday.last, ymd(2025, 3, 21));
  // A month runs to its real last day, here the leap day.
  auto feb = period_containing(ymd(2024, 2, 10), PlanPeriod::month, 1);
  EXPECT_EQ(feb.first, ymd(2024, 2, 1));
  EXPECT_EQ(feb.last, ymd(2024, 2, 29));
}

// expected lists every message validate_goal returns, in order; an empty list means the goal is
// accepted.
struct GoalCase {
  const char* name;
  Goal goal;
  std::vector<std::string> expected;
};

TEST(ValidateGoal, ReportsWhatTheFormReports) {
  // A daily goal may carry no schedule, whatever the schedule's type.
  Goal daily_with_schedule = simple(PeriodType::daily, 30);
  daily_with_schedule.custom_schedule = CustomSchedule{PeriodType::weekly, {{"monday", 10}}};
  // The schedule type is changed after the target was derived, so the type mismatch is the only
  // fault.
  Goal mismatched = scheduled(PeriodType::weekly, {{"monday", 10}});
  mismatched.custom_schedule->type = PeriodType::monthly;
  // 1440 minutes, a full 24 hours, is the largest accepted target, while 1441 fails. A schedule
  // whose entries are all zero or null counts as empty. Over-limit messages name the day as
  // Tuesday, Last day or Day 12.
  const GoalCase cases[] = {
      {"daily ok", simple(PeriodType::daily, 30), {}},
      {"daily zero", simple(PeriodType::daily, 0), {"Please set a target duration"}},
      {"daily too long",
       simple(PeriodType::workday, 1441),
       {"Target duration cannot exceed 24 hours"}},
      {"full day", simple(PeriodType::weekend, 1440), {}},
      {"daily with a schedule",
       daily_with_schedule,
       {"A custom schedule is only allowed with a weekly or monthly goal."}},
      {"weekly all zero",
       scheduled(PeriodType::weekly, {{"monday", 0}}),
       {"Select at least one day with a goal"}},
      {"weekly over a day",
       scheduled(PeriodType::weekly, {{"tuesday", 1500}}),
       {"Tuesday cannot exceed 24 hours"}},
      {"weekly unknown day",
       scheduled(PeriodType::weekly, {{"funday", 10}}),
       {"Unknown day \"funday\" in the schedule."}},
      {"monthly all null",
       scheduled(PeriodType::monthly, {{"3", std::nullopt}}),
       {"Select at least one date with a goal"}},
      {"monthly last over a day",
       scheduled(PeriodType::monthly, {{"last", 2000}}),
       {"Last day cannot exceed 24 hours"}},
      {"monthly date over a day",
       scheduled(PeriodType::monthly, {{"12", 2000}}),
       {"Day 12 cannot exceed 24 hours"}},
      {"monthly date 32",
       scheduled(PeriodType::monthly, {{"32", 10}}),
       {"Unknown date \"32\" in the schedule."}},
      {"schedule of the other type",
       mismatched,
       {"The schedule type must match the goal's period."}},
      {"weekly without schedule", simple(PeriodType::weekly, 600), {}},
  };
  // Each case is copied because cases is const and validate_goal can rewrite the goal's target, as
  // the next test shows.
  for (auto c : cases) EXPECT_EQ(validate_goal(c.goal), c.expected) << c.name;
}

TEST(ValidateGoal, DerivesTheTargetFromTheSchedule) {
  Goal g = scheduled(PeriodType::weekly, {{"monday", 30}, {"wednesday", 45}});
  // A stale target is replaced by the schedule's sum, 30 + 45 = 75, and the goal still validates.
  g.target_minutes = 5;
  EXPECT_TRUE(validate_goal(g).empty());
  EXPECT_EQ(g.target_minutes, 75);
}

// change applies one fault to an otherwise valid activity; expected maps each field name to its
// messages.
struct ActivityCase {
  const char* name;
  std::function<void(Activity&)> change;
  FieldErrors expected;
};

TEST(ValidateActivity, ChecksNameParentAndAssignments) {
  OwnedRecords owned;
  // Only areas 1, 2 and 3 belong to the user, so any other area id counts as not found.
  owned.area_ids = {1, 2, 3};
  // 10 -> 11 -> 12 is a chain; 20 stands alone.
  owned.parent_of = {{10, std::nullopt}, {11, 10}, {12, 11}, {20, std::nullopt}};
  // Placing activity 10 under itself or under 12, two levels below it, would make a loop; 20 is
  // outside the chain and is accepted.
  const ActivityCase cases[] = {
      {"valid", [](Activity&) {}, {}},
      {"blank name", [](Activity& a) { a.name = "  \t"; }, {{"name", {"Name is required"}}}},
      {"unknown parent",
       [](Activity& a) { a.parent_id = 99; },
       {{"parent_id", {"Parent activity not found."}}}},
      {"own parent",
       [](Activity& a) { a.parent_id = 10; },
       {{"parent_id", {"An activity cannot be placed inside itself or one of its children."}}}},
      {"under a grandchild",
       [](Activity& a) { a.parent_id = 12; },
       {{"parent_id", {"An activity cannot be placed inside itself or one of its children."}}}},
      {"under an unrelated activity", [](Activity& a) { a.parent_id = 20; }, {}},
      {"same area twice",
       [](Activity& a) {
         a.assignments = {{1, 60}, {1, 40}};
       },
       {{"assignments", {"Cannot assign the same area multiple times"}}}},
      {"sum below 100",
       [](Activity& a) {
         // 60 + 30 = 90, and the message reports that current sum.
         a.assignments = {{1, 60}, {2, 30}};
       },
       {{"assignments", {"Total percentage must equal 100% (current: 90%)"}}}},
      {"share of 0",
       [](Activity& a) {
         // The sum is 100, yet a share of 0 lies outside 1 to 100 and fails on its own.
         a.assignments = {{1, 100}, {2, 0}};
       },
       {{"assignments", {"Each percentage must be between 1 and 100"}}}},
      {"area of someone else",
       [](Activity& a) {
         a.assignments = {{7, 100}};
       },
       {{"assignments", {"Area not found."}}}},
      {"folder with areas",
       [](Activity& a) {
         // An activity that is not trackable may hold no area assignments at all.
         a.trackable = false;
         a.assignments = {{1, 100}};
       },
       {{"assignments", {"Only trackable activities can count toward areas."}}}},
      {"bad icon colour",
       [](Activity& a) { a.icon_color = "blue"; },
       {{"icon_color", {"Colour must be # followed by six hexadecimal digits."}}}},
      {"bad goal",
       [](Activity& a) { a.goal = simple(PeriodType::daily, 0); },
       {{"goal", {"Please set a target duration"}}}},
  };
  // Each case starts from activity 10 named Tennis with shares 50 + 25 + 25 = 100 over the owned
  // areas, so the only error is the one change introduces.
  for (const auto& c : cases) {
    Activity a;
    a.id = 10;
    a.name = "Tennis";
    a.assignments = {{1, 50}, {2, 25}, {3, 25}};
    c.change(a);
    EXPECT_EQ(validate_activity(a, owned), c.expected) << c.name;
  }
}

TEST(WithoutArea, RescalesTheRemainingSharesToOneHundred) {
  struct Case {
    std::vector<Assignment> before;
    Id removed;
    std::vector<int> expected;
  };
  // Removing area 1 from 50/30/20 leaves 30/20, rescaled to 60/40. From 97/1/1/1, three equal
  // shares of 33.33 round to 33 each and the missing point goes to the first, giving 34. Removing
  // the only area leaves none, and an absent id changes nothing.
  const Case cases[] = {
      {{{1, 50}, {2, 30}, {3, 20}}, 1, {60, 40}},
      {{{1, 34}, {2, 33}, {3, 33}}, 1, {50, 50}},
      {{{1, 98}, {2, 1}, {3, 1}}, 1, {50, 50}},
      {{{1, 97}, {2, 1}, {3, 1}, {4, 1}}, 1, {34, 33, 33}},
      {{{1, 100}}, 1, {}},
      {{{1, 60}, {2, 40}}, 9, {60, 40}},
  };
  for (const auto& c : cases) {
    std::vector<int> got;
    for (const auto& a : without_area(c.before, c.removed)) got.push_back(a.percentage);
    EXPECT_EQ(got, c.expected);
  }
}

TEST(Ordering, PlacesAndDetectsGaps) {
  // place_in_order moves the id to the given index among the others: 1 to index 2 gives 2, 3, 1.
  // An id not yet in the list is inserted, and an index past the end appends it.
  EXPECT_EQ(place_in_order({1, 2, 3}, 1, 2), (std::vector<Id>{2, 3, 1}));
  EXPECT_EQ(place_in_order({1, 2, 3}, 3, 0), (std::vector<Id>{3, 1, 2}));
  EXPECT_EQ(place_in_order({1, 2}, 9, 99), (std::vector<Id>{1, 2, 9}));
  // Positions need rebalancing unless they run 0, 1, 2 with no gaps or repeats.
  EXPECT_FALSE(needs_rebalance({0, 1, 2}));
  EXPECT_TRUE(needs_rebalance({0, 2, 3}));
  EXPECT_TRUE(needs_rebalance({1, 1}));
}

// An address needs exactly one @ with text before it, no spaces, and a domain whose dot has text
// on both sides.
TEST(EmailRule, MatchesTheSignInForms) {
  EXPECT_TRUE(is_valid_email("a@b.c"));
  EXPECT_TRUE(is_valid_email("first.last@example.co.uk"));
  EXPECT_FALSE(is_valid_email("a@b"));
  EXPECT_FALSE(is_valid_email("a@b."));
  EXPECT_FALSE(is_valid_email("a@.b"));
  EXPECT_FALSE(is_valid_email("a b@c.d"));
  EXPECT_FALSE(is_valid_email("a@b@c.d"));
  EXPECT_FALSE(is_valid_email("@b.c"));
}

TEST(Instants, RoundTripAndAcceptOffsets) {
  auto ms = parse_instant("2025-03-10T12:34:56.789Z");
  ASSERT_TRUE(ms);
  // Formatting always writes three fractional digits and Z, so whole seconds come back as .000.
  EXPECT_EQ(format_instant(*ms), "2025-03-10T12:34:56.789Z");
  // An offset is subtracted: 13:34 at +01:00 is 12:34 UTC, the same instant.
  EXPECT_EQ(parse_instant("2025-03-10T13:34:56.789+01:00"), ms);
  EXPECT_EQ(format_instant(*parse_instant("2025-03-10T12:00:00Z")), "2025-03-10T12:00:00.000Z");
  // A time without a zone or offset is refused, and so is a date that does not exist.
  EXPECT_FALSE(parse_instant("2025-03-10T12:00:00"));
  EXPECT_FALSE(parse_instant("2025-02-30T12:00:00Z"));
  // Day keys need two-digit months and days and a real date; 2025 has no 29 February, while 2024
  // has one.
  EXPECT_FALSE(parse_day_key("2025-2-3"));
  EXPECT_FALSE(parse_day_key("2025-02-29"));
  EXPECT_TRUE(parse_day_key("2024-02-29"));
}

TEST(WholeNumbers, AboveSixtyFourBitsAreNotReadAsNegative) {
  // The parser keeps 2^64 - 1 unsigned; read as signed it was -1 and refused as "negative".
  EXPECT_EQ(whole_number(json::parse("18446744073709551615")), std::nullopt);
  // 2^63 is one past INT64_MAX and is refused as well; the int64 limits themselves are read, and a
  // fraction is not.
  EXPECT_EQ(whole_number(json::parse("9223372036854775808")), std::nullopt);
  EXPECT_EQ(whole_number(json::parse("9223372036854775807")), INT64_MAX);
  EXPECT_EQ(whole_number(json::parse("-9223372036854775808")), INT64_MIN);
  EXPECT_EQ(whole_number(json::parse("30.5")), std::nullopt);

  // The same out-of-range value inside a goal and inside a schedule is reported with a message
  // naming the field; errors is cleared so the second check sees only its own message.
  std::vector<std::string> errors;
  EXPECT_FALSE(goal_from_json(json::parse(R"({"goalType":"minimum","periodType":"daily",
                                              "targetMinutes":18446744073709551615})"),
                              errors));
  EXPECT_EQ(errors, std::vector<std::string>{"targetMinutes must be a whole number of minutes."});
  errors.clear();
  EXPECT_FALSE(schedule_from_json(
      json::parse(R"({"type":"weekly","schedule":{"monday":18446744073709551615}})"), errors));
  EXPECT_EQ(errors, std::vector<std::string>{
                        "Schedule value for \"monday\" must be a whole number of minutes."});
}

TEST(Instants, OnlyYearsTheWrittenFormHoldsAreRead) {
  // An offset must not carry an instant into year -1 or 10000: it would be written as
  // "-001-12-31T23:00:00.000Z" or "10000-01-01..." and not read back.
  for (const char* text : {"0000-01-01T00:00:00+01:00", "9999-12-31T23:30:00-01:00"})
    EXPECT_FALSE(parse_instant(text)) << text;
  // The edges themselves are accepted and survive a format and parse round trip: 01:00 at +01:00
  // is midnight of year 0, and 22:59:59 at -01:00 is 23:59:59 on the last day of 9999.
  for (const char* text : {"0000-01-01T00:00:00Z", "0000-01-01T01:00:00+01:00",
                           "9999-12-31T23:59:59.999Z", "9999-12-31T22:59:59-01:00"}) {
    auto ms = parse_instant(text);
    ASSERT_TRUE(ms) << text;
    EXPECT_EQ(parse_instant(format_instant(*ms)), ms) << text;
  }
}

// Berlin moves to summer time on 30 March 2025, so that local day lasts 23 hours and starts at
// 23:00 UTC the evening before. On 26 October it lasts 25 hours. Instants are in milliseconds.
TEST(DayBounds, FollowTheZoneAcrossDaylightSaving) {
  auto spring = day_bounds(ymd(2025, 3, 30), "Europe/Berlin");
  EXPECT_EQ(spring.end - spring.start, 23 * 3600 * 1000LL);
  EXPECT_EQ(format_instant(spring.start), "2025-03-29T23:00:00.000Z");
  auto autumn = day_bounds(ymd(2025, 10, 26), "Europe/Berlin");
  EXPECT_EQ(autumn.end - autumn.start, 25 * 3600 * 1000LL);
  // An unknown zone name falls back to UTC day bounds.
  auto utc = day_bounds(ymd(2025, 1, 1), "Not/AZone");
  EXPECT_EQ(format_instant(utc.start), "2025-01-01T00:00:00.000Z");
  // Tokyo is nine hours ahead, so 23:30 UTC on 1 January is already 2 January there.
  EXPECT_EQ(local_day(*parse_instant("2025-01-01T23:30:00Z"), "Asia/Tokyo"), ymd(2025, 1, 2));
}

}  // namespace
}  // namespace velmora
