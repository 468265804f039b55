/*
 * Turns a goal into minute targets on the calendar. The parsers and to_string map the goal and
 * period enums to and from the strings clients send. DayRule reads a schedule into arrays once per
 * goal, and goal_target_for_date and plan_minutes then ask it about single days; plan_minutes sums
 * over a range that period_containing builds for a day, week or month.
 */
#include "domain/goals.hpp"

#include <array>
#include <string>

namespace velmora {

namespace {

// Indexed by the C weekday encoding, where 0 is Sunday.
const std::array<const char*, 7> kWeekdayNames = {"sunday",   "monday", "tuesday", "wednesday",
                                                  "thursday", "friday", "saturday"};

}  // namespace

std::optional<GoalType> goal_type_from(const std::string& t) {
  if (t == "minimum") return GoalType::minimum;
  if (t == "maximum") return GoalType::maximum;
  if (t == "exact") return GoalType::exact;
  return std::nullopt;
}

std::optional<PeriodType> period_type_from(const std::string& t) {
  if (t == "daily") return PeriodType::daily;
  if (t == "workday") return PeriodType::workday;
  if (t == "weekend") return PeriodType::weekend;
  if (t == "weekly") return PeriodType::weekly;
  if (t == "monthly") return PeriodType::monthly;
  return std::nullopt;
}

const char* to_string(GoalType t) {
  switch (t) {
    case GoalType::minimum:
      return "minimum";
    case GoalType::maximum:
      return "maximum";
    case GoalType::exact:
      return "exact";
  }
  // Reached only for a value outside the enumerators; it falls back to the first one.
  return "minimum";
}

const char* to_string(PeriodType t) {
  switch (t) {
    case PeriodType::daily:
      return "daily";
    case PeriodType::workday:
      return "workday";
    case PeriodType::weekend:
      return "weekend";
    case PeriodType::weekly:
      return "weekly";
    case PeriodType::monthly:
      return "monthly";
  }
  return "daily";
}

namespace {

// A goal's answer for any day, looked up without text keys; built once per goal and period.
class DayRule {
 public:
  explicit DayRule(const Goal& goal) : goal_(goal) {
    const auto& s = goal.custom_schedule;
    // A schedule whose type differs from the goal's period is ignored and leaves scheduled_ false.
    scheduled_ = s && s->type == goal.period_type;
    if (!scheduled_) return;
    // One pass over the schedule's own keys; unknown keys mean nothing.
    for (const auto& [key, value] : s->schedule) {
      // Null and negative minutes both count as 0.
      int minutes = value && *value > 0 ? *value : 0;
      if (goal.period_type == PeriodType::weekly) {
        for (unsigned d = 0; d < 7; ++d)
          if (key == kWeekdayNames[d]) by_weekday_[d] = minutes;
      } else if (key == "last") {
        last_ = minutes;
      } else if (!key.empty() && key.size() <= 2 && key[0] != '0' &&
                 key.find_first_not_of("0123456789") == std::string::npos) {
        unsigned d = unsigned(std::stoi(key));
        if (d >= 1 && d <= 31) by_date_[d] = minutes;
      }
    }
  }

  // weekday: 0 = Sunday; dom: day of month; length: days in that month.
  std::optional<int> target(unsigned weekday, unsigned dom, unsigned length) const {
    bool weekend = weekday == 0 || weekday == 6;
    switch (goal_.period_type) {
      case PeriodType::daily:
        return goal_.target_minutes;
      case PeriodType::workday:
        if (weekend) return std::nullopt;
        return goal_.target_minutes;
      case PeriodType::weekend:
        if (!weekend) return std::nullopt;
        return goal_.target_minutes;
      case PeriodType::weekly:
        if (!scheduled_) return std::nullopt;
        return by_weekday_[weekday];
      case PeriodType::monthly: {
        if (!scheduled_) return std::nullopt;
        // Example: a 30-day month with only "31"=20 gives 0 on days 1 to 29 and 20 on day 30, the
        // first positive date past the month's length; "last" takes priority over that.
        if (by_date_[dom] > 0) return by_date_[dom];
        if (dom == length) {
          if (last_ > 0) return last_;
          for (unsigned d = length + 1; d <= 31; ++d)
            if (by_date_[d] > 0) return by_date_[d];
        }
        // A scheduled monthly goal applies on every day, giving 0 rather than null on days without
        // minutes.
        return 0;
      }
    }
    return std::nullopt;
  }

 private:
  const Goal& goal_;
  bool scheduled_ = false;
  std::array<int, 7> by_weekday_{};
  // Index 0 is unused, so dates 1 to 31 index directly.
  std::array<int, 32> by_date_{};
  int last_ = 0;
};

unsigned month_length(date::year_month_day day) {
  // Takes the day number of the month's last day, such as 29 for a leap-year February.
  return unsigned((day.year() / day.month() / date::last).day());
}

}  // namespace

std::optional<int> goal_target_for_date(const Goal& goal, date::year_month_day day) {
  unsigned weekday = date::weekday{date::sys_days{day}}.c_encoding();
  return DayRule(goal).target(weekday, unsigned(day.day()), month_length(day));
}

PeriodRange period_containing(date::year_month_day day, PlanPeriod period, int week_start_day) {
  switch (period) {
    case PlanPeriod::day:
      return {day, day};
    case PlanPeriod::week: {
      date::sys_days d{day};
      int weekday = int(date::weekday{d}.c_encoding());
      // The double modulo keeps back in 0..6. Example: with weeks starting Monday (1), Tuesday (2)
      // steps back 1 day and Sunday (0) steps back 6.
      int back = ((weekday - week_start_day) % 7 + 7) % 7;
      date::sys_days first = d - date::days{back};
      return {date::year_month_day{first}, date::year_month_day{first + date::days{6}}};
    }
    case PlanPeriod::month:
      return {day.year() / day.month() / 1,
              date::year_month_day{day.year() / day.month() / date::last}};
  }
  return {day, day};
}

std::optional<int> plan_minutes(const Goal& goal, PlanPeriod period, const PeriodRange& range) {
  if (!goal.custom_schedule) {
    // Unscheduled weekly and monthly goals skip the day loop, because DayRule would give null for
    // them on every day.
    if (goal.period_type == PeriodType::weekly)
      return period == PlanPeriod::week ? std::optional<int>(goal.target_minutes) : std::nullopt;
    if (goal.period_type == PeriodType::monthly)
      return period == PlanPeriod::month ? std::optional<int>(goal.target_minutes) : std::nullopt;
  }
  DayRule rule(goal);
  std::optional<int> total;
  for (date::sys_days d{range.first}; d <= date::sys_days{range.last}; d += date::days{1}) {
    date::year_month_day day{d};
    auto t = rule.target(date::weekday{d}.c_encoding(), unsigned(day.day()), month_length(day));
    // total stays null until some day has a target, so only-null days give null, while 0-minute
    // days give 0.
    if (t) total = total.value_or(0) + *t;
  }
  return total;
}

int derived_target_minutes(const Goal& goal) {
  if (!goal.custom_schedule) return goal.target_minutes;
  int sum = 0;
  // Null values add nothing, and keys are not checked against the period, so every entry counts.
  for (const auto& [key, value] : goal.custom_schedule->schedule)
    if (value) sum += *value;
  return sum;
}

}  // namespace velmora
