#pragma once

#include <date/date.h>

#include <optional>

#include "domain/records.hpp"

namespace velmora {

// What a goal asks of one calendar day: null when the goal does not apply that day, 0 when it
// applies without minutes. Dates 29 to 31 and "last" fall back to the last day of a short month.
std::optional<int> goal_target_for_date(const Goal& goal, date::year_month_day day);

enum class PlanPeriod { day, week, month };

struct PeriodRange {
  date::year_month_day first;
  date::year_month_day last;
};

// week_start_day: 0 = Sunday ... 6 = Saturday.
PeriodRange period_containing(date::year_month_day day, PlanPeriod period, int week_start_day);

// Goal minutes that fall into a period: the sum of the day targets, or null when no day of the
// period has one. A weekly (monthly) goal without a schedule counts its whole target in the week
// (month) plan and nothing in the others, since it says nothing about single days.
std::optional<int> plan_minutes(const Goal& goal, PlanPeriod period, const PeriodRange& range);

// For schedules the target is the sum of the schedule's values; other goals keep theirs.
int derived_target_minutes(const Goal& goal);

}  // namespace velmora
