#include "util/time.hpp"

#include <date/tz.h>

#include <cstdio>
#include <mutex>
#include <unordered_map>

namespace velmora {

namespace {

using namespace std::chrono;

const date::time_zone* find_zone(std::string_view name) {
  // locate_zone throws for unknown names; the answers are cached because every request with a
  // token asks for the same few zones. Only zones of the database are kept, so the cache never
  // grows past it whatever names callers send.
  if (name.empty() || name.size() > kMaxTimeZoneName) return nullptr;
  static std::mutex mutex;
  static std::unordered_map<std::string, const date::time_zone*> cache;
  std::lock_guard lock(mutex);
  std::string key(name);
  if (auto it = cache.find(key); it != cache.end()) return it->second;
  const date::time_zone* zone = nullptr;
  try {
    zone = date::locate_zone(key);
  } catch (const std::exception&) {
    return nullptr;
  }
  cache.emplace(std::move(key), zone);
  return zone;
}

const date::time_zone* zone_or_utc(std::string_view name) {
  if (auto* zone = find_zone(name)) return zone;
  return date::locate_zone("UTC");
}

bool read_digits(std::string_view text, std::size_t pos, std::size_t count, int& out) {
  if (pos + count > text.size()) return false;
  int value = 0;
  for (std::size_t i = pos; i < pos + count; ++i) {
    char c = text[i];
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  out = value;
  return true;
}

}  // namespace

Millis now_millis() {
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::string format_instant(Millis ms) {
  sys_time<milliseconds> tp{milliseconds{ms}};
  auto day = floor<date::days>(tp);
  date::year_month_day ymd{day};
  date::hh_mm_ss<milliseconds> tod{tp - day};
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", int(ymd.year()),
                unsigned(ymd.month()), unsigned(ymd.day()), int(tod.hours().count()),
                int(tod.minutes().count()), int(tod.seconds().count()),
                int(tod.subseconds().count()));
  return buf;
}

std::optional<Millis> parse_instant(std::string_view t) {
  int y, mo, d, h, mi, s;
  if (t.size() < 20 || !read_digits(t, 0, 4, y) || t[4] != '-' || !read_digits(t, 5, 2, mo) ||
      t[7] != '-' || !read_digits(t, 8, 2, d) || (t[10] != 'T' && t[10] != 't' && t[10] != ' ') ||
      !read_digits(t, 11, 2, h) || t[13] != ':' || !read_digits(t, 14, 2, mi) || t[16] != ':' ||
      !read_digits(t, 17, 2, s))
    return std::nullopt;
  std::size_t pos = 19;
  Millis frac_ms = 0;
  if (pos < t.size() && (t[pos] == '.' || t[pos] == ',')) {
    ++pos;
    int digits = 0;
    while (pos < t.size() && t[pos] >= '0' && t[pos] <= '9') {
      if (digits < 3) frac_ms = frac_ms * 10 + (t[pos] - '0');
      ++digits;
      ++pos;
    }
    if (digits == 0) return std::nullopt;
    for (int i = digits; i < 3; ++i) frac_ms *= 10;
  }
  if (pos >= t.size()) return std::nullopt;
  int offset_minutes = 0;
  if (t[pos] == 'Z' || t[pos] == 'z') {
    ++pos;
  } else if (t[pos] == '+' || t[pos] == '-') {
    int oh, om;
    int sign = t[pos] == '-' ? -1 : 1;
    if (!read_digits(t, pos + 1, 2, oh)) return std::nullopt;
    std::size_t mpos = pos + 3;
    if (mpos < t.size() && t[mpos] == ':') ++mpos;
    if (!read_digits(t, mpos, 2, om) || oh > 23 || om > 59) return std::nullopt;
    offset_minutes = sign * (oh * 60 + om);
    pos = mpos + 2;
  } else {
    return std::nullopt;
  }
  if (pos != t.size()) return std::nullopt;
  date::year_month_day ymd{date::year{y}, date::month(unsigned(mo)), date::day(unsigned(d))};
  if (!ymd.ok() || h > 23 || mi > 59 || s > 59) return std::nullopt;
  auto tp = date::sys_days(ymd) + hours{h} + minutes{mi} + seconds{s} + milliseconds{frac_ms} -
            minutes{offset_minutes};
  // An offset can carry a time of year 0000 or 9999 across into a year that the written form
  // ("yyyy-") cannot hold; the service could not read its own answer back.
  static const auto first = date::sys_days(date::year{0} / 1 / 1);
  static const auto after_last = date::sys_days(date::year{10000} / 1 / 1);
  if (tp < first || tp >= after_last) return std::nullopt;
  return duration_cast<milliseconds>(tp.time_since_epoch()).count();
}

std::optional<date::year_month_day> parse_day_key(std::string_view t) {
  int y, m, d;
  if (t.size() != 10 || !read_digits(t, 0, 4, y) || t[4] != '-' || !read_digits(t, 5, 2, m) ||
      t[7] != '-' || !read_digits(t, 8, 2, d))
    return std::nullopt;
  date::year_month_day ymd{date::year{y}, date::month(unsigned(m)), date::day(unsigned(d))};
  if (!ymd.ok()) return std::nullopt;
  return ymd;
}

std::string format_day_key(date::year_month_day day) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", int(day.year()), unsigned(day.month()),
                unsigned(day.day()));
  return buf;
}

bool is_known_time_zone(std::string_view name) {
  return !name.empty() && find_zone(name) != nullptr;
}

date::year_month_day local_day(Millis instant, std::string_view zone) {
  auto* tz = zone_or_utc(zone);
  auto local = tz->to_local(sys_time<milliseconds>{milliseconds{instant}});
  return date::year_month_day{floor<date::days>(local)};
}

DayBounds day_bounds(date::year_month_day day, std::string_view zone) {
  auto* tz = zone_or_utc(zone);
  auto to_utc = [tz](date::local_days local) {
    // Midnight can fall into a gap (skipped hour) or an overlap; the earliest valid instant of the
    // day is its start either way.
    auto info = tz->get_info(local);
    sys_seconds start;
    if (info.result == date::local_info::nonexistent) {
      start = info.second.begin;
    } else {
      start = sys_seconds{local.time_since_epoch()} - info.first.offset;
    }
    return duration_cast<milliseconds>(start.time_since_epoch()).count();
  };
  date::local_days first{day};
  return {to_utc(first), to_utc(first + date::days{1})};
}

}  // namespace velmora

namespace velmora {

std::string format_local_minute(Millis instant, std::string_view zone) {
  auto tp = std::chrono::time_point_cast<std::chrono::minutes>(
      date::sys_time<std::chrono::milliseconds>{std::chrono::milliseconds{instant}});
  return date::format("%Y-%m-%d %H:%M", date::make_zoned(zone_or_utc(zone), tp));
}

}  // namespace velmora
