// Statistics of one period and the history of one activity or area. Periods are calendar days of
// the user's time zone; the running entry counts up to now.
#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "api/api.hpp"
#include "domain/goals.hpp"
#include "util/time.hpp"

namespace velmora::api {

namespace {

// Used when an activity has no coloured area, or an area has no colour of its own.
constexpr const char* kDefaultColour = "#3b82f6";
// Limit on the difference between end and start dates, so a custom period covers at most 3661
// calendar days inclusive.
constexpr int kMaxCustomDays = 3660;
constexpr int kMaxHistoryPoints = 400;

const char* const kMonthNames[] = {"January",   "February", "March",    "April",
                                   "May",       "June",     "July",     "August",
                                   "September", "October",  "November", "December"};
const char* const kDayNames[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                 "Thursday", "Friday", "Saturday"};

// The first three letters of the English month name, e.g. March gives "Mar".
std::string short_month(date::year_month_day d) {
  return std::string(kMonthNames[unsigned(d.month()) - 1]).substr(0, 3);
}
int year_of(date::year_month_day d) {
  return int(d.year());
}
std::string month_day(date::year_month_day d) {
  return short_month(d) + " " + std::to_string(unsigned(d.day()));
}

std::string day_label(date::year_month_day d) {
  // c_encoding counts Sunday as 0, which matches the order of kDayNames. For example, 2025-03-10
  // gives "Monday, March 10, 2025".
  auto wd = date::weekday{date::sys_days{d}}.c_encoding();
  return std::string(kDayNames[wd]) + ", " + kMonthNames[unsigned(d.month()) - 1] + " " +
         std::to_string(unsigned(d.day())) + ", " + std::to_string(year_of(d));
}

// "Mar 10 – 16, 2025", "Mar 31 – Apr 6, 2025", "Dec 29, 2025 – Jan 4, 2026".
std::string range_label(date::year_month_day a, date::year_month_day b) {
  // A single day gets the full day label. Otherwise the first year is shown only when the years
  // differ, and the second month only when the months differ. For example, 2025-03-31 to
  // 2025-04-06 gives "Mar 31 – Apr 6, 2025".
  if (a == b) return day_label(a);
  const std::string dash = " \u2013 ";
  if (a.year() != b.year())
    return month_day(a) + ", " + std::to_string(year_of(a)) + dash + month_day(b) + ", " +
           std::to_string(year_of(b));
  if (a.month() != b.month())
    return month_day(a) + dash + month_day(b) + ", " + std::to_string(year_of(b));
  return month_day(a) + dash + std::to_string(unsigned(b.day())) + ", " +
         std::to_string(year_of(b));
}

// Accepts exactly one digit from 0 to 6. Absent or empty means 1. Anything else records an error
// and still returns 1, so the other parameters are still checked and all errors are reported
// together.
int query_week_start(Context& ctx, FieldErrors& errors) {
  auto it = ctx.query.find("week_start_day");
  if (it == ctx.query.end() || it->second.empty()) return 1;
  if (it->second.size() == 1 && it->second[0] >= '0' && it->second[0] <= '6')
    return it->second[0] - '0';
  errors["week_start_day"].push_back("Must be a number from 0 (Sunday) to 6 (Saturday).");
  return 1;
}

// Absent or empty text gives nullopt with no error, so callers add their own "required" message.
// Text that does not parse gives nullopt plus an error.
std::optional<date::year_month_day> query_day(Context& ctx, const char* key, FieldErrors& errors) {
  auto it = ctx.query.find(key);
  if (it == ctx.query.end() || it->second.empty()) return std::nullopt;
  auto day = parse_day_key(it->second);
  if (!day) errors[key].push_back("\"" + it->second + "\" is not a date of the form yyyy-MM-dd.");
  return day;
}

std::string query_text(Context& ctx, const char* key) {
  auto it = ctx.query.find(key);
  return it == ctx.query.end() ? std::string() : it->second;
}

struct Period {
  date::year_month_day first, last;
  std::string label;
};

// Milliseconds of each activity inside [start, end).
std::unordered_map<Id, std::int64_t> clipped_time(Context& ctx, std::int64_t start,
                                                  std::int64_t end) {
  std::unordered_map<Id, std::int64_t> ms;
  for (const auto& iv : ctx.store.intervals(ctx.me().id, start, end)) {
    std::int64_t to = std::min(iv.end.value_or(std::max(ctx.now, iv.start)), end);
    std::int64_t from = std::max(iv.start, start);
    if (to > from) ms[iv.activity_id] += to - from;
  }
  return ms;
}

// Rounds to the nearest minute with halves away from zero: 90,000 ms gives 2, and 89,999 ms gives
// 1.
std::int64_t whole_minutes(double ms) {
  return std::int64_t(std::llround(ms / 60000.0));
}

// Checks every query parameter first and collects all errors. It then sums the clipped time per
// activity and reports it either per activity or spread over areas by assignment percentage,
// sorted and with each row's share of the total.
Response statistics(Context& ctx) {
  FieldErrors errors;
  std::string group_by = query_text(ctx, "group_by");
  if (group_by.empty()) group_by = "activity";
  if (group_by != "activity" && group_by != "area")
    errors["group_by"].push_back("Must be \"activity\" or \"area\".");
  std::string type = query_text(ctx, "period_type");
  if (type.empty()) type = "week";
  int week_start = query_week_start(ctx, errors);
  const std::string& zone = ctx.me().timezone;
  Period p;
  // Both dates are required. The order and span checks run only when both dates parsed.
  if (type == "custom") {
    auto a = query_day(ctx, "start_date", errors);
    auto b = query_day(ctx, "end_date", errors);
    if (!a && !errors.count("start_date"))
      errors["start_date"].push_back("A start date is required.");
    if (!b && !errors.count("end_date")) errors["end_date"].push_back("An end date is required.");
    if (a && b && date::sys_days{*b} < date::sys_days{*a})
      errors["end_date"].push_back("The end date must not be before the start date.");
    if (a && b && (date::sys_days{*b} - date::sys_days{*a}).count() > kMaxCustomDays)
      errors["end_date"].push_back("A custom period spans at most ten years.");
    // p is set only when no error exists, including errors from group_by and week_start_day.
    if (errors.empty()) p = {*a, *b, range_label(*a, *b)};
  } else {
    auto day = query_day(ctx, "date", errors);
    // Without a date, the period is the one that holds the user's local today.
    date::year_month_day d = day.value_or(local_day(ctx.now, zone));
    if (type == "day") {
      p = {d, d, day_label(d)};
    } else if (type == "week") {
      auto r = period_containing(d, PlanPeriod::week, week_start);
      p = {r.first, r.last, range_label(r.first, r.last)};
    } else if (type == "month") {
      auto r = period_containing(d, PlanPeriod::month, week_start);
      p = {r.first, r.last,
           std::string(kMonthNames[unsigned(d.month()) - 1]) + " " + std::to_string(year_of(d))};
    } else if (type == "quarter") {
      // q is the zero-based quarter: August gives q = 2, which covers July to September and is
      // labelled Q3.
      unsigned q = (unsigned(d.month()) - 1) / 3;
      date::year_month_day first = d.year() / date::month{q * 3 + 1} / 1;
      date::year_month_day last{d.year() / date::month{q * 3 + 3} / date::last};
      p = {first, last, "Q" + std::to_string(q + 1) + " " + std::to_string(year_of(d))};
    } else if (type == "year") {
      p = {d.year() / 1 / 1, d.year() / 12 / 31, std::to_string(year_of(d))};
    } else {
      errors["period_type"].push_back(
          "Must be one of \"day\", \"week\", \"month\", \"quarter\", \"year\" or \"custom\".");
    }
  }
  if (!errors.empty()) throw field_errors(errors);

  // The period runs from the start of its first local day to the end of its last local day in the
  // user's time zone, as day_bounds gives them.
  std::int64_t start = day_bounds(p.first, zone).start;
  std::int64_t end = day_bounds(p.last, zone).end;
  auto ms = clipped_time(ctx, start, end);
  auto activities = ctx.store.activities(ctx.me().id);
  std::unordered_map<Id, const Activity*> by_id;
  for (const auto& a : activities) by_id.emplace(a.id, &a);
  auto areas = ctx.store.areas(ctx.me().id);
  std::unordered_map<Id, const Area*> area_by_id;
  for (const auto& a : areas) area_by_id.emplace(a.id, &a);
  auto area_colour = [&](Id id) -> std::optional<std::string> {
    auto it = area_by_id.find(id);
    if (it == area_by_id.end() || !it->second->color) return std::nullopt;
    return *it->second->color;
  };

  struct Row {
    json item;
    std::int64_t minutes;
    std::string name;
  };
  std::vector<Row> rows;
  if (group_by == "activity") {
    for (const auto& [id, value] : ms) {
      auto it = by_id.find(id);
      // Time logged on an id that is not among the user's activities is left out.
      if (it == by_id.end()) continue;
      const Activity& a = *it->second;
      json item = {{"id", a.id},
                   {"name", a.name},
                   {"icon", a.icon ? json(*a.icon) : json(nullptr)},
                   {"icon_color", a.icon_color ? json(*a.icon_color) : json(nullptr)}};
      // The colour of the largest share leads; several coloured areas blend.
      std::string colour = kDefaultColour;
      int best = -1;
      json gradient = json::array();
      // The leading colour belongs to the coloured area with the highest percentage. Because the
      // comparison is strict, the first of equal percentages wins. Areas without a colour count
      // for neither the lead nor the gradient.
      for (const auto& as : a.assignments) {
        auto c = area_colour(as.area_id);
        if (!c) continue;
        if (as.percentage > best) {
          best = as.percentage;
          colour = *c;
        }
        gradient.push_back(*c);
      }
      item["color"] = colour;
      // gradient_colors is sent only when two or more assigned areas have colours.
      if (gradient.size() > 1) item["gradient_colors"] = gradient;
      rows.push_back({std::move(item), whole_minutes(double(value)), a.name});
    }
  } else {
    // Each activity's time is split by its assignment percentages in doubles and rounded once per
    // area. For example, 90 minutes at 50% and 30% adds 45 and 27 minutes. An activity with no
    // assignments adds to no area.
    std::unordered_map<Id, double> area_ms;
    for (const auto& [id, value] : ms) {
      auto it = by_id.find(id);
      if (it == by_id.end()) continue;
      for (const auto& as : it->second->assignments)
        area_ms[as.area_id] += double(value) * as.percentage / 100.0;
    }
    for (const auto& [id, value] : area_ms) {
      auto it = area_by_id.find(id);
      if (it == area_by_id.end()) continue;
      json item = {{"id", id},
                   {"name", it->second->name},
                   {"color", it->second->color.value_or(kDefaultColour)}};
      rows.push_back({std::move(item), whole_minutes(value), it->second->name});
    }
  }
  // Rows that round to zero minutes are dropped before summing, so total_minutes equals the sum of
  // the listed minutes.
  rows.erase(std::remove_if(rows.begin(), rows.end(), [](const Row& r) { return r.minutes <= 0; }),
             rows.end());
  // Most minutes first, with ties ordered by name.
  std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
    return a.minutes != b.minutes ? a.minutes > b.minutes : a.name < b.name;
  });
  std::int64_t total = 0;
  for (const auto& r : rows) total += r.minutes;
  json items = json::array();
  for (auto& r : rows) {
    r.item["minutes"] = r.minutes;
    // Share of the total to one decimal: 1 of 3 minutes gives round(333.3) / 10 = 33.3. Any
    // remaining row has positive minutes, so total is not zero here.
    r.item["percentage"] = std::round(double(r.minutes) * 1000.0 / double(total)) / 10.0;
    items.push_back(std::move(r.item));
  }
  return Response::ok(
      {{"period",
        {{"start", format_day_key(p.first)}, {"end", format_day_key(p.last)}, {"label", p.label}}},
       {"total_minutes", total},
       {"items", items}});
}

// Reports minutes per period for one activity or area over count consecutive periods. For an
// activity with a goal, each point also carries that goal's minutes for its period.
Response history(Context& ctx) {
  FieldErrors errors;
  std::string item_type = query_text(ctx, "item_type");
  if (item_type != "activity" && item_type != "area")
    errors["item_type"].push_back("Must be \"activity\" or \"area\".");
  std::optional<Id> item_id;
  std::string id_text = query_text(ctx, "item_id");
  // item_id must be an integer with nothing after it. Trailing characters or a failed parse leave
  // it empty.
  try {
    std::size_t used = 0;
    item_id = std::stoll(id_text, &used);
    if (used != id_text.size()) item_id.reset();
  } catch (const std::exception&) {
  }
  if (!item_id) errors["item_id"].push_back("Must be the id of an activity or an area.");
  std::string type = query_text(ctx, "period_type");
  if (type.empty()) type = "week";
  PlanPeriod period = PlanPeriod::week;
  if (type == "day") {
    period = PlanPeriod::day;
  } else if (type == "month") {
    period = PlanPeriod::month;
  } else if (type != "week") {
    errors["period_type"].push_back("Must be \"day\", \"week\" or \"month\".");
  }
  // Reads an integer in [low, high]. Absent text gives fallback; any other bad value records an
  // error and returns fallback.
  auto read_count = [&](const char* key, int fallback, int low, int high) {
    std::string text = query_text(ctx, key);
    if (text.empty()) return fallback;
    try {
      std::size_t used = 0;
      int v = std::stoi(text, &used);
      if (used == text.size() && v >= low && v <= high) return v;
    } catch (const std::exception&) {
    }
    errors[key].push_back("Must be a whole number from " + std::to_string(low) + " to " +
                          std::to_string(high) + ".");
    return fallback;
  };
  // By default there are 14 points for days and 12 for weeks or months.
  int count = read_count("count", period == PlanPeriod::day ? 14 : 12, 1, kMaxHistoryPoints);
  int offset = read_count("offset", 0, 0, 100000);
  int week_start = query_week_start(ctx, errors);
  if (!errors.empty()) throw field_errors(errors);

  const Id user = ctx.me().id;
  std::optional<Goal> goal;
  // For an area, each assigned activity counts at its percentage. An area no activity uses leaves
  // share empty, so every point is zero.
  std::unordered_map<Id, double> share;  // activity -> fraction of its time that counts
  if (item_type == "activity") {
    auto a = ctx.store.activity(user, *item_id);
    if (!a) throw not_found();
    goal = a->goal;
    share[a->id] = 1.0;
  } else {
    if (!ctx.store.area(user, *item_id)) throw not_found();
    for (const auto& a : ctx.store.activities(user))
      for (const auto& as : a.assignments)
        if (as.area_id == *item_id) share[a.id] = as.percentage / 100.0;
  }

  // The periods, oldest first, ending `offset` periods before the one that holds today.
  const std::string& zone = ctx.me().timezone;
  date::year_month_day today = local_day(ctx.now, zone);
  // Steps back whole periods. Months move from the first of the month, so any day in March stepped
  // back one month gives February 1. The period is then rebuilt from that date.
  auto shift = [&](date::year_month_day d, int back) -> date::year_month_day {
    switch (period) {
      case PlanPeriod::day:
        return date::year_month_day{date::sys_days{d} - date::days{back}};
      case PlanPeriod::week:
        return date::year_month_day{date::sys_days{d} - date::days{7 * back}};
      case PlanPeriod::month:
        return (d.year() / d.month() / 1) - date::months{back};
    }
    return d;
  };
  std::vector<PeriodRange> ranges;
  std::vector<std::pair<std::int64_t, std::int64_t>> bounds;
  // Built from i = count - 1 down to 0, so ranges and bounds run oldest first. With count 3 and
  // offset 0, the points hold the periods two back, one back and the current one.
  for (int i = count - 1; i >= 0; --i) {
    auto r = period_containing(shift(today, offset + i), period, week_start);
    ranges.push_back(r);
    bounds.emplace_back(day_bounds(r.first, zone).start, day_bounds(r.last, zone).end);
  }
  std::vector<double> ms(ranges.size(), 0.0);
  // One query covers all points, from the start of the oldest period to the end of the newest.
  for (const auto& iv : ctx.store.intervals(user, bounds.front().first, bounds.back().second)) {
    auto s = share.find(iv.activity_id);
    if (s == share.end()) continue;
    std::int64_t iv_end = iv.end.value_or(std::max(ctx.now, iv.start));
    // The first period that ends after the entry starts.
    auto it = std::upper_bound(bounds.begin(), bounds.end(), iv.start,
                               [](std::int64_t t, const auto& b) { return t < b.second; });
    for (; it != bounds.end() && it->first < iv_end; ++it) {
      std::int64_t from = std::max(iv.start, it->first), to = std::min(iv_end, it->second);
      // Weighted time stays a double and is rounded once per point.
      if (to > from) ms[std::size_t(it - bounds.begin())] += double(to - from) * s->second;
    }
  }
  json points = json::array();
  for (std::size_t i = 0; i < ranges.size(); ++i) {
    const auto& r = ranges[i];
    // Month points read like "Mar 2025". Day and week points show their first day, like "Mar 10".
    std::string label = period == PlanPeriod::month
                            ? short_month(r.first) + " " + std::to_string(year_of(r.first))
                            : month_day(r.first);
    std::optional<int> goal_minutes;
    // goal_minutes is filled only when the item is an activity with a goal, so it stays null for
    // areas.
    if (goal) goal_minutes = plan_minutes(*goal, period, r);
    points.push_back({{"start_date", format_day_key(r.first)},
                      {"end_date", format_day_key(r.last)},
                      {"period_label", label},
                      {"minutes", whole_minutes(ms[i])},
                      {"goal_minutes", goal_minutes ? json(*goal_minutes) : json(nullptr)}});
  }
  return Response::ok({{"goal_type", goal ? json(to_string(goal->goal_type)) : json(nullptr)},
                       {"data_points", points}});
}

}  // namespace

void add_statistics_routes(std::vector<Route>& r) {
  r.push_back({http::verb::get, "statistics/", true, TxMode::read, statistics});
  r.push_back({http::verb::get, "statistics/history/", true, TxMode::read, history});
}

}  // namespace velmora::api
