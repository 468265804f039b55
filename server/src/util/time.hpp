#pragma once

#include <date/date.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velmora {

// Instants travel as milliseconds since the epoch (UTC) inside the service.
using Millis = std::int64_t;

Millis now_millis();

// "2025-03-10T12:34:56.789Z": the form every instant is written in.
std::string format_instant(Millis ms);

// Accepts any ISO 8601 instant with a zone designator ("Z" or "+hh:mm").
std::optional<Millis> parse_instant(std::string_view text);

// "yyyy-MM-dd", strictly; rejects impossible dates such as 2025-02-30.
std::optional<date::year_month_day> parse_day_key(std::string_view text);
std::string format_day_key(date::year_month_day day);

// The longest zone name accepted; the database's longest is 32 characters.
constexpr std::size_t kMaxTimeZoneName = 64;

// True when `name` is a zone of the system's time-zone database.
bool is_known_time_zone(std::string_view name);

// The local calendar day of an instant in a zone (unknown zones count as UTC).
date::year_month_day local_day(Millis instant, std::string_view zone);

// [start, end) of a local calendar day in UTC milliseconds; a day may be 23 or 25 hours long.
struct DayBounds {
  Millis start;
  Millis end;
};
DayBounds day_bounds(date::year_month_day day, std::string_view zone);

// "2025-03-10 09:05" in a zone, for messages a person reads.
std::string format_local_minute(Millis instant, std::string_view zone);

}  // namespace velmora
