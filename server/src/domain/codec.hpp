#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "domain/records.hpp"

namespace velmora {

using nlohmann::json;

// JSON forms of the records, with the camelCase groups the clients read.
json to_json(const Goal& goal);
json schedule_to_json(const CustomSchedule& schedule);
json to_json(const Area& area);
json to_json(const User& user);
json to_json(const TilePosition& tile);
// An activity written straight into `out` (lists of hundreds are answered many times a second,
// so they skip the JSON tree). `tracked_seconds` fills todayTrackedTime when given; `extra_key`
// adds one more integer member (the goal minutes of a plan row).
void write_activity(std::string& out, const Activity& activity,
                    std::optional<std::int64_t> tracked_seconds, const char* extra_key = nullptr,
                    std::int64_t extra_value = 0);
// The same without the closing brace, for callers that keep it and add members later.
void write_activity_head(std::string& out, const Activity& activity);
void write_activity_tail(std::string& out, std::optional<std::int64_t> tracked_seconds,
                         const char* extra_key = nullptr, std::int64_t extra_value = 0);
void write_json_string(std::string& out, std::string_view text);

// The compact stored form of a schedule: "monday=30,friday=" (an empty value is null).
std::string schedule_to_text(const CustomSchedule& schedule);
std::optional<CustomSchedule> schedule_from_text(PeriodType type, std::string_view text);
json tracked_time(std::int64_t seconds);

// A whole number that fits 64 bits; null for anything else. The parser keeps whole numbers above
// 2^63 - 1 unsigned, and read as signed they would turn negative.
std::optional<std::int64_t> whole_number(const json& value);
json to_json(const FieldErrors& errors);

// Reads a goal as a client sends it; the messages say what is wrong with its shape.
std::optional<Goal> goal_from_json(const json& value, std::vector<std::string>& errors);
std::optional<CustomSchedule> schedule_from_json(const json& value,
                                                 std::vector<std::string>& errors);

}  // namespace velmora
