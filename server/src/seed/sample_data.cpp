/*
 * Fills an account with demonstration content through Store. create_sample_data makes five areas,
 * a small tree of activities with goals, and entries for the past seven days and today, placed in
 * the user's local time. create_benchmark_data makes numbered areas, a tree of folders with
 * rotating goal kinds, and back-to-back entries over a chosen number of days. Both functions skip
 * any entry that would end after now. Both ask the store for each activity's position before
 * inserting it, so siblings are appended in creation order.
 */
#include "seed/sample_data.hpp"

#include <algorithm>
#include <array>

#include "util/time.hpp"

namespace velmora {

namespace {

// Entry times are milliseconds, so one minute is 60,000.
constexpr std::int64_t kMinute = 60 * 1000;

// Builds a goal with one target; the period defaults to daily, so daily_goal(GoalType::minimum,
// 30) is a minimum of 30 minutes on a daily period.
Goal daily_goal(GoalType type, int minutes, PeriodType period = PeriodType::daily) {
  Goal g;
  g.goal_type = type;
  g.target_minutes = minutes;
  g.period_type = period;
  return g;
}

}  // namespace

void create_sample_data(Store& store, const User& user, std::int64_t now) {
  struct AreaSeed {
    const char* name;
    const char* color;
  };
  const std::array<AreaSeed, 5> area_seeds = {{{"Work", "#3b82f6"},
                                               {"Health", "#22c55e"},
                                               {"Relationships", "#ec4899"},
                                               {"Learning", "#f59e0b"},
                                               {"Leisure", "#8b5cf6"}}};
  // Area ids in seed order: area[0] is Work and area[4] is Leisure.
  std::vector<Id> area;
  for (const auto& a : area_seeds)
    area.push_back(store.create_area(user.id, a.name, a.color, now).id);
  const Id work = area[0], health = area[1], relationships = area[2], learning = area[3],
           leisure = area[4];

  // Inserts one activity. A null icon or color leaves the Activity's default in place. The
  // position is asked of the store per parent, so each new child lands after its earlier siblings.
  auto add = [&](const char* name, const char* icon, const char* color, std::optional<Id> parent,
                 bool trackable, std::vector<Assignment> assignments, std::optional<Goal> goal) {
    Activity a;
    a.name = name;
    if (icon) a.icon = icon;
    if (color) a.icon_color = color;
    a.parent_id = parent;
    a.trackable = trackable;
    a.assignments = std::move(assignments);
    a.goal = std::move(goal);
    a.position = store.next_activity_position(user.id, parent);
    return store.insert_activity(user.id, a, now);
  };

  Goal exercise_goal;
  exercise_goal.goal_type = GoalType::minimum;
  exercise_goal.period_type = PeriodType::weekly;
  // The weekly target of 135 equals the three scheduled days at 45 minutes each.
  exercise_goal.custom_schedule =
      CustomSchedule{PeriodType::weekly, {{"monday", 45}, {"wednesday", 45}, {"friday", 45}}};
  exercise_goal.target_minutes = 135;

  Id deep_work = add("Deep Work", "icon:coding", "#3b82f6", std::nullopt, true, {{work, 100}},
                     daily_goal(GoalType::minimum, 180, PeriodType::workday));
  Id meetings = add("Meetings", "icon:meeting", "#6366f1", std::nullopt, true, {{work, 100}},
                    daily_goal(GoalType::maximum, 90, PeriodType::workday));
  // Exercise time is split between two areas, 80 to Health and 20 to Leisure.
  Id exercise = add("Exercise", "icon:running", "#22c55e", std::nullopt, true,
                    {{health, 80}, {leisure, 20}}, exercise_goal);
  Id reading = add("Reading", "icon:book", "#f59e0b", std::nullopt, true,
                   {{learning, 60}, {leisure, 40}}, daily_goal(GoalType::minimum, 30));
  Id family = add("Family Time", "\xF0\x9F\x91\xAA", nullptr, std::nullopt, true,
                  {{relationships, 100}}, std::nullopt);
  // Hobbies is a folder that cannot be tracked and has no areas or goal; Guitar is created beneath
  // it.
  Id hobbies = add("Hobbies", "icon:puzzle", "#8b5cf6", std::nullopt, false, {}, std::nullopt);
  Id guitar = add("Guitar", "icon:guitar", "#a855f7", hobbies, true, {{leisure, 100}},
                  daily_goal(GoalType::exact, 20, PeriodType::weekend));

  // Entries: the same rhythm each day, shifted into the user's local day, skipping anything that
  // would end after `now` so that nothing runs and nothing lies in the future.
  struct Slot {
    Id activity;
    int start_minute;  // minutes after local midnight
    int minutes;
  };
  // Start minutes count from local midnight, so 9 * 60 = 540 is 09:00 and 13 * 60 + 30 = 810 is
  // 13:30.
  const std::array<Slot, 5> weekday = {{{deep_work, 9 * 60, 110},
                                        {meetings, 11 * 60, 45},
                                        {deep_work, 13 * 60 + 30, 95},
                                        {exercise, 18 * 60, 40},
                                        {reading, 21 * 60 + 15, 30}}};
  const std::array<Slot, 4> weekend = {{{guitar, 10 * 60, 25},
                                        {family, 12 * 60, 150},
                                        {exercise, 16 * 60, 50},
                                        {reading, 20 * 60 + 30, 40}}};
  auto today = local_day(now, user.timezone);
  // back runs from 7 down to 0, which gives eight local days, the past week plus today, oldest
  // first.
  for (int back = 7; back >= 0; --back) {
    auto day = date::year_month_day{date::sys_days{today} - date::days{back}};
    auto bounds = day_bounds(day, user.timezone);
    // c_encoding numbers Sunday 0 through Saturday 6, so 0 and 6 are the weekend.
    unsigned wd = date::weekday{date::sys_days{day}}.c_encoding();
    bool is_weekend = wd == 0 || wd == 6;
    auto place = [&](const Slot& s) {
      std::int64_t start = bounds.start + s.start_minute * kMinute;
      std::int64_t end = start + s.minutes * kMinute;
      // For example, with now at 10:00 today, the 09:00 slot of 110 minutes would end at 10:50 and
      // is skipped, while past days get every slot.
      if (end <= now) store.insert_time_entry(user.id, s.activity, start, end, now);
    };
    if (is_weekend) {
      for (const auto& s : weekend) place(s);
    } else {
      for (const auto& s : weekday) place(s);
    }
  }
  // Someone who signs up early in the morning still sees some time today.
  auto bounds = day_bounds(today, user.timezone);
  // Worked numbers: at 07:00 local, 420 minutes have passed, so a reading entry from 06:30 to
  // 06:55 is added. At 00:22 the entry ends at 00:17 and its start is clamped to midnight. At
  // 00:15 nothing is added.
  if (now - bounds.start < 9 * 60 * kMinute && now - bounds.start > 20 * kMinute) {
    std::int64_t end = now - 5 * kMinute;
    std::int64_t start = std::max(bounds.start, end - 25 * kMinute);
    store.insert_time_entry(user.id, reading, start, end, now);
  }
}

void create_benchmark_data(Store& store, const User& user, std::int64_t now, int area_count,
                           int activity_count, int days, int entries_per_day) {
  static const std::array<const char*, 10> colours = {"#3b82f6", "#22c55e", "#ec4899", "#f59e0b",
                                                      "#8b5cf6", "#ef4444", "#14b8a6", "#eab308",
                                                      "#6366f1", "#f97316"};
  std::vector<Id> areas;
  for (int i = 0; i < area_count; ++i)
    areas.push_back(store
                        .create_area(user.id, "Area " + std::to_string(i + 1),
                                     std::string(colours[std::size_t(i) % colours.size()]), now)
                        .id);
  std::vector<Id> activities;
  std::vector<Id> parents;
  for (int i = 0; i < activity_count; ++i) {
    Activity a;
    a.name = "Activity " + std::to_string(i + 1);
    a.icon = "icon:briefcase";
    a.icon_color = "#3b82f6";
    // A tree: every tenth activity is a folder with the next nine beneath it.
    if (i % 10 == 0) {
      a.trackable = false;
    } else {
      // parents.back() is the folder made at the last multiple of ten. Activities 1 to 9 sit under
      // activity 0, and activity 10 starts a new folder. Index 0 is always a folder, so parents is
      // never empty here.
      a.parent_id = parents.back();
      a.trackable = true;
      // Two areas per activity, three apart: with 5 areas, activity 7 gets areas[2] at 70 and
      // areas[0] at 30.
      Id first = areas[std::size_t(i) % areas.size()];
      Id second = areas[std::size_t(i + 3) % areas.size()];
      a.assignments = {{first, 70}, {second, 30}};
      // i % 4 cycles through a daily minimum, a workday maximum, a weekly custom schedule and a
      // monthly one.
      switch (i % 4) {
        case 0:
          a.goal = daily_goal(GoalType::minimum, 30);
          break;
        case 1:
          a.goal = daily_goal(GoalType::maximum, 60, PeriodType::workday);
          break;
        case 2: {
          Goal g;
          g.period_type = PeriodType::weekly;
          g.custom_schedule =
              CustomSchedule{PeriodType::weekly, {{"monday", 30}, {"thursday", 45}}};
          // 75 is the sum of the two scheduled days, 30 and 45.
          g.target_minutes = 75;
          a.goal = g;
          break;
        }
        default: {
          Goal g;
          g.period_type = PeriodType::monthly;
          g.custom_schedule = CustomSchedule{PeriodType::monthly, {{"1", 60}, {"31", 90}}};
          // 150 is the sum of days 1 and 31, 60 + 90.
          g.target_minutes = 150;
          a.goal = g;
        }
      }
    }
    a.position = store.next_activity_position(user.id, a.parent_id);
    Id id = store.insert_activity(user.id, a, now);
    if (i % 10 == 0) {
      parents.push_back(id);
    } else {
      activities.push_back(id);
    }
  }
  // Back-to-back entries, each on another activity: 50 minutes each, shorter when more than ten
  // have to fit between 08:00 and 22:00.
  entries_per_day = std::clamp(entries_per_day, 1, 60);
  // After the clamp the divisor is at least 1. For example, 10 entries give min(50, 840 / 10 = 84)
  // = 50 minutes, while 20 entries give 840 / 20 = 42 minutes, so the day still ends by 22:00.
  const std::int64_t length = std::min<std::int64_t>(50, 14 * 60 / entries_per_day) * kMinute;
  auto today = local_day(now, user.timezone);
  std::size_t next = 0;
  // days + 1 local days, oldest first, ending with today.
  for (int back = days; back >= 0; --back) {
    auto day = date::year_month_day{date::sys_days{today} - date::days{back}};
    auto start = day_bounds(day, user.timezone).start + 8 * 60 * kMinute;
    for (int k = 0; k < entries_per_day; ++k) {
      std::int64_t end = start + length;
      // Entries stop at the first one that would end after now, so today is only filled up to the
      // present.
      if (end > now) break;
      // next keeps counting across days, so activities are used round-robin over the whole run
      // instead of restarting each day.
      store.insert_time_entry(user.id, activities[next++ % activities.size()], start, end, now);
      start = end;
    }
  }
}

}  // namespace velmora
