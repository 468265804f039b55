/*
 * Converts the domain records to and from JSON. Small records go through nlohmann::json trees,
 * while activities and their goals are appended by hand to a string buffer, with write_json_string
 * escaping the text. Schedules also have a compact text form for storage. The readers
 * goal_from_json and schedule_from_json check client input, add messages to a shared error list,
 * and return nothing when that list is not empty.
 */
#include "domain/codec.hpp"

#include <algorithm>

#include "util/time.hpp"

namespace velmora {

namespace {

json nullable(const std::optional<std::string>& v) {
  // An absent value is written as an explicit null member rather than leaving the key out.
  return v ? json(*v) : json(nullptr);
}

}  // namespace

json schedule_to_json(const CustomSchedule& s) {
  json schedule = json::object();
  // Null minutes stay as an explicit null member, so cleared days still appear under their key.
  for (const auto& [key, value] : s.schedule) schedule[key] = value ? json(*value) : json(nullptr);
  return {{"type", to_string(s.type)}, {"schedule", std::move(schedule)}};
}

json to_json(const Goal& g) {
  json out = {{"goalType", to_string(g.goal_type)},
              {"targetMinutes", g.target_minutes},
              {"periodType", to_string(g.period_type)}};
  // customSchedule is left out entirely, not written as null, when the goal has none.
  if (g.custom_schedule) out["customSchedule"] = schedule_to_json(*g.custom_schedule);
  return out;
}

json to_json(const Area& a) {
  return {{"id", a.id},
          {"name", a.name},
          {"color", nullable(a.color)},
          {"order", a.position},
          {"created_at", format_instant(a.created_at)},
          {"updated_at", format_instant(a.updated_at)}};
}

json to_json(const User& u) {
  return {{"id", u.id},
          {"email", u.email},
          {"is_email_verified", u.is_email_verified},
          {"has_password", u.has_password},
          {"timezone", u.timezone},
          {"use_areas", u.use_areas ? json(*u.use_areas) : json(nullptr)},
          {"onboarding_completed", u.onboarding_completed},
          {"activity_form_tour_completed", u.activity_form_tour_completed},
          {"registration_source", nullable(u.registration_source)},
          {"date_joined", format_instant(u.created_at)}};
}

json to_json(const TilePosition& t) {
  return {{"activityId", t.activity_id}, {"col", t.col}, {"row", t.row}};
}

json tracked_time(std::int64_t seconds) {
  // Negative durations clamp to zero. Example: 3725 seconds gives 1 hour, 2 minutes and 5 seconds.
  if (seconds < 0) seconds = 0;
  return {{"hours", seconds / 3600}, {"minutes", seconds / 60 % 60}, {"seconds", seconds % 60}};
}

void write_json_string(std::string& out, std::string_view text) {
  static const char* hex = "0123456789abcdef";
  out += '"';
  for (char ch : text) {
    // Widening to unsigned makes UTF-8 bytes above 0x7F compare as large values, so they pass
    // through unchanged instead of being taken for control characters.
    auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      default:
        if (c < 0x20) {
          out += "\\u00";
          out += hex[c >> 4];
          out += hex[c & 15];
        } else {
          out += ch;
        }
    }
  }
  out += '"';
}

namespace {

void write_nullable(std::string& out, const std::optional<std::string>& v) {
  if (v) {
    write_json_string(out, *v);
  } else {
    out += "null";
  }
}

void write_goal(std::string& out, const Goal& g) {
  out += "{\"goalType\":\"";
  out += to_string(g.goal_type);
  out += "\",\"targetMinutes\":";
  out += std::to_string(g.target_minutes);
  out += ",\"periodType\":\"";
  out += to_string(g.period_type);
  out += '"';
  if (g.custom_schedule) {
    out += ",\"customSchedule\":{\"type\":\"";
    out += to_string(g.custom_schedule->type);
    out += "\",\"schedule\":{";
    bool first = true;
    for (const auto& [key, value] : g.custom_schedule->schedule) {
      if (!first) out += ',';
      first = false;
      write_json_string(out, key);
      out += ':';
      // A null schedule value is written as the literal null, matching schedule_to_json.
      out += value ? std::to_string(*value) : "null";
    }
    out += "}}";
  }
  out += '}';
}

}  // namespace

void write_activity(std::string& out, const Activity& a, std::optional<std::int64_t> tracked,
                    const char* extra_key, std::int64_t extra_value) {
  // The head leaves the object open, and the tail adds the optional members and the closing brace.
  write_activity_head(out, a);
  write_activity_tail(out, tracked, extra_key, extra_value);
}

void write_activity_head(std::string& out, const Activity& a) {
  out += "{\"id\":";
  out += std::to_string(a.id);
  out += ",\"name\":";
  write_json_string(out, a.name);
  out += ",\"icon\":";
  write_nullable(out, a.icon);
  out += ",\"icon_color\":";
  write_nullable(out, a.icon_color);
  out += ",\"parent_id\":";
  // An activity with no parent gets a null parent_id rather than a missing key.
  out += a.parent_id ? std::to_string(*a.parent_id) : "null";
  out += ",\"order\":";
  out += std::to_string(a.position);
  out += ",\"trackable\":";
  out += a.trackable ? "true" : "false";
  out += ",\"assignments\":[";
  for (std::size_t i = 0; i < a.assignments.size(); ++i) {
    if (i) out += ',';
    out += "{\"area_id\":";
    out += std::to_string(a.assignments[i].area_id);
    out += ",\"percentage\":";
    out += std::to_string(a.assignments[i].percentage);
    out += '}';
  }
  out += "],\"goal\":";
  if (a.goal) {
    write_goal(out, *a.goal);
  } else {
    out += "null";
  }
  out += ",\"created_at\":\"";
  out += format_instant(a.created_at);
  out += "\",\"updated_at\":\"";
  out += format_instant(a.updated_at);
  out += '"';
}

void write_activity_tail(std::string& out, std::optional<std::int64_t> tracked,
                         const char* extra_key, std::int64_t extra_value) {
  if (tracked) {
    // Same clamp and split as tracked_time, written without building a json value.
    std::int64_t s = std::max<std::int64_t>(0, *tracked);
    out += ",\"todayTrackedTime\":{\"hours\":";
    out += std::to_string(s / 3600);
    out += ",\"minutes\":";
    out += std::to_string(s / 60 % 60);
    out += ",\"seconds\":";
    out += std::to_string(s % 60);
    out += '}';
  }
  // extra_key is copied without escaping, so it must already be valid JSON key text.
  if (extra_key) {
    out += ",\"";
    out += extra_key;
    out += "\":";
    out += std::to_string(extra_value);
  }
  out += '}';
}

// Example: monday=30 and friday=null give "friday=,monday=30", because std::map orders its keys
// alphabetically.
std::string schedule_to_text(const CustomSchedule& s) {
  std::string out;
  for (const auto& [key, value] : s.schedule) {
    if (!out.empty()) out += ',';
    out += key;
    out += '=';
    if (value) out += std::to_string(*value);
  }
  return out;
}

// Splits on commas, then each item on its first '='. An item without '=' rejects the whole text,
// an empty value reads as null, and empty text gives a schedule with no days.
std::optional<CustomSchedule> schedule_from_text(PeriodType type, std::string_view text) {
  CustomSchedule s;
  s.type = type;
  while (!text.empty()) {
    auto comma = text.find(',');
    auto item = text.substr(0, comma);
    auto eq = item.find('=');
    if (eq == std::string_view::npos) return std::nullopt;
    std::optional<int> value;
    if (eq + 1 < item.size()) value = std::stoi(std::string(item.substr(eq + 1)));
    s.schedule.emplace(std::string(item.substr(0, eq)), value);
    if (comma == std::string_view::npos) break;
    // A trailing comma leaves the text empty, so the loop ends without adding an item.
    text.remove_prefix(comma + 1);
  }
  return s;
}

std::optional<std::int64_t> whole_number(const json& value) {
  // Floats such as 1.0 are refused, as are strings, booleans and null.
  if (!value.is_number_integer()) return std::nullopt;
  // Example: 2^63 is held unsigned and refused here, while 2^63 - 1 passes.
  if (value.is_number_unsigned() && value.get<std::uint64_t>() > std::uint64_t(INT64_MAX))
    return std::nullopt;
  return value.get<std::int64_t>();
}

json to_json(const FieldErrors& errors) {
  json out = json::object();
  // std::map gives the fields in sorted key order.
  for (const auto& [field, messages] : errors) out[field] = messages;
  return out;
}

std::optional<CustomSchedule> schedule_from_json(const json& v, std::vector<std::string>& errors) {
  if (!v.is_object()) {
    errors.push_back("customSchedule must be an object with \"type\" and \"schedule\".");
    return std::nullopt;
  }
  CustomSchedule s;
  auto type = v.find("type");
  std::optional<PeriodType> period;
  if (type != v.end() && type->is_string()) period = period_type_from(type->get<std::string>());
  // Only weekly and monthly schedules are accepted; the other period types get the same message as
  // unknown text.
  if (!period || (*period != PeriodType::weekly && *period != PeriodType::monthly)) {
    errors.push_back("customSchedule type must be \"weekly\" or \"monthly\".");
    return std::nullopt;
  }
  s.type = *period;
  auto schedule = v.find("schedule");
  if (schedule == v.end() || !schedule->is_object()) {
    errors.push_back("customSchedule schedule must be an object of minutes.");
    return std::nullopt;
  }
  for (const auto& [key, value] : schedule->items()) {
    if (value.is_null()) {
      s.schedule[key] = std::nullopt;
    } else if (auto minutes = whole_number(value);
               minutes && *minutes >= INT32_MIN && *minutes <= INT32_MAX) {
      s.schedule[key] = int(*minutes);
    } else {
      // Each failure path in this reader adds exactly one message and returns at once.
      errors.push_back("Schedule value for \"" + key + "\" must be a whole number of minutes.");
      return std::nullopt;
    }
  }
  return s;
}

std::optional<Goal> goal_from_json(const json& v, std::vector<std::string>& errors) {
  if (!v.is_object()) {
    errors.push_back("Goal must be an object or null.");
    return std::nullopt;
  }
  Goal g;
  auto type = v.find("goalType");
  std::optional<GoalType> goal_type;
  if (type != v.end() && type->is_string()) goal_type = goal_type_from(type->get<std::string>());
  // Unlike the schedule reader, this keeps checking after a problem and collects a message for
  // each bad member.
  if (!goal_type) errors.push_back("goalType must be \"minimum\", \"maximum\" or \"exact\".");
  auto period = v.find("periodType");
  std::optional<PeriodType> period_type;
  if (period != v.end() && period->is_string())
    period_type = period_type_from(period->get<std::string>());
  if (!period_type)
    errors.push_back(
        "periodType must be \"daily\", \"workday\", \"weekend\", \"weekly\" or \"monthly\".");
  auto target = v.find("targetMinutes");
  // A missing or null targetMinutes is taken as 0, not as an error.
  if (target == v.end() || target->is_null()) {
    g.target_minutes = 0;
  } else if (auto minutes = whole_number(*target);
             minutes && *minutes >= INT32_MIN && *minutes <= INT32_MAX) {
    g.target_minutes = int(*minutes);
  } else {
    errors.push_back("targetMinutes must be a whole number of minutes.");
  }
  auto schedule = v.find("customSchedule");
  if (schedule != v.end() && !schedule->is_null()) {
    // A bad schedule adds its own message to errors, which then makes the check below fail.
    g.custom_schedule = schedule_from_json(*schedule, errors);
  }
  // errors may already hold messages from the caller, and any of them also makes this return
  // nothing.
  if (!errors.empty()) return std::nullopt;
  // Both lookups are known to have succeeded here, since each failed lookup added a message.
  g.goal_type = *goal_type;
  g.period_type = *period_type;
  return g;
}

}  // namespace velmora
