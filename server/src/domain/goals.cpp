#include "domain/goals.hpp"

#include <array>
#include <string>

namespace velmora {

namespace {

const std::array<const char*, 7> kWeekdayNames = {"sunday",   "monday", "tuesday", "wednesday",
                                                  "thursday", "friday", "saturday"};

std::optional<int> value_at(const CustomSchedule& s, const std::string& key) {
  auto it = s.schedule.find(key);
  if (it == s.schedule.end() || !it->second) return std::nullopt;
  return *it->second;
}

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

std::optional<int> goal_target_for_date(const Goal& goal, date::year_month_day day) {
  unsigned weekday = date::weekday{date::sys_days{day}}.c_encoding();  // 0 = Sunday
  bool weekend = weekday == 0 || weekday == 6;
  switch (goal.period_type) {
    case PeriodType::daily:
      return goal.target_minutes;
    case PeriodType::workday:
      if (weekend) return std::nullopt;
      return goal.target_minutes;
    case PeriodType::weekend:
      if (!weekend) return std::nullopt;
      return goal.target_minutes;
    case PeriodType::weekly: {
      if (!goal.custom_schedule || goal.custom_schedule->type != PeriodType::weekly)
        return std::nullopt;
      auto v = value_at(*goal.custom_schedule, kWeekdayNames[weekday]);
      return v && *v > 0 ? *v : 0;
    }
    case PeriodType::monthly: {
      if (!goal.custom_schedule || goal.custom_schedule->type != PeriodType::monthly)
        return std::nullopt;
      const auto& s = *goal.custom_schedule;
      unsigned dom = unsigned(day.day());
      if (auto v = value_at(s, std::to_string(dom)); v && *v > 0) return *v;
      unsigned length = unsigned((day.year() / day.month() / date::last).day());
      if (dom == length) {
        if (auto v = value_at(s, "last"); v && *v > 0) return *v;
        for (unsigned d = length + 1; d <= 31; ++d)
          if (auto v = value_at(s, std::to_string(d)); v && *v > 0) return *v;
      }
      return 0;
    }
  }
  return std::nullopt;
}

PeriodRange period_containing(date::year_month_day day, PlanPeriod period, int week_start_day) {
  switch (period) {
    case PlanPeriod::day:
      return {day, day};
    case PlanPeriod::week: {
      date::sys_days d{day};
      int weekday = int(date::weekday{d}.c_encoding());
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
    if (goal.period_type == PeriodType::weekly)
      return period == PlanPeriod::week ? std::optional<int>(goal.target_minutes) : std::nullopt;
    if (goal.period_type == PeriodType::monthly)
      return period == PlanPeriod::month ? std::optional<int>(goal.target_minutes) : std::nullopt;
  }
  std::optional<int> total;
  for (date::sys_days d{range.first}; d <= date::sys_days{range.last}; d += date::days{1}) {
    if (auto t = goal_target_for_date(goal, date::year_month_day{d}))
      total = total.value_or(0) + *t;
  }
  return total;
}

int derived_target_minutes(const Goal& goal) {
  if (!goal.custom_schedule) return goal.target_minutes;
  int sum = 0;
  for (const auto& [key, value] : goal.custom_schedule->schedule)
    if (value) sum += *value;
  return sum;
}

}  // namespace velmora
