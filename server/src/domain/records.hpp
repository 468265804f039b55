/*
 * Declares the plain records passed between storage, the goal logic and the JSON codec, together
 * with the goal and period enums and their text conversions. An Activity can carry one Goal, which
 * may carry a CustomSchedule keyed by day, and splits across areas through its Assignments.
 */
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace velmora {

using Id = std::int64_t;

// Field name -> messages; the error body of a refused request.
using FieldErrors = std::map<std::string, std::vector<std::string>>;

enum class GoalType { minimum, maximum, exact };
enum class PeriodType { daily, workday, weekend, weekly, monthly };

std::optional<GoalType> goal_type_from(const std::string& text);
std::optional<PeriodType> period_type_from(const std::string& text);
const char* to_string(GoalType type);
const char* to_string(PeriodType type);

struct CustomSchedule {
  PeriodType type = PeriodType::weekly;
  // Keys are weekday names or "1".."31" and "last"; a null value means no goal that day.
  std::map<std::string, std::optional<int>> schedule;
};

struct Goal {
  GoalType goal_type = GoalType::minimum;
  // Used as is by non-schedule goals; derived_target_minutes sums the schedule instead when one is
  // present.
  int target_minutes = 0;
  PeriodType period_type = PeriodType::daily;
  std::optional<CustomSchedule> custom_schedule;
};

struct Assignment {
  Id area_id = 0;
  int percentage = 0;
};

struct Area {
  Id id = 0;
  std::string name;
  std::optional<std::string> color;
  // Written to JSON as the "order" member.
  int position = 0;
  // Integer instants that format_instant turns into text for output.
  std::int64_t created_at = 0;
  std::int64_t updated_at = 0;
};

struct Activity {
  Id id = 0;
  std::string name;
  std::optional<std::string> icon;
  std::optional<std::string> icon_color;
  std::optional<Id> parent_id;
  // Written to JSON as the "order" member, like Area::position.
  int position = 0;
  bool trackable = true;
  std::vector<Assignment> assignments;
  std::optional<Goal> goal;
  std::int64_t created_at = 0;
  std::int64_t updated_at = 0;
};

struct User {
  Id id = 0;
  std::string email;
  bool has_password = false;
  bool is_email_verified = false;
  // New users default to the zone name "UTC".
  std::string timezone = "UTC";
  // Three states: true, false, or unset, which to_json writes as null.
  std::optional<bool> use_areas;
  bool onboarding_completed = false;
  bool activity_form_tour_completed = false;
  std::optional<std::string> registration_source;
  std::int64_t created_at = 0;
};

struct TilePosition {
  Id activity_id = 0;
  int col = 0;
  int row = 0;
};

}  // namespace velmora
