/*
 * Implements the activity endpoints: list, read, create, update, delete, reorder, and the goal
 * plans for a day, week or month. Responses are built as JSON text rather than json values.
 * activities_of supplies a snapshot of the user's activities with one pre-encoded head per
 * activity, and read requests may take it from the cache. Each response then appends a tail per
 * activity, usually holding the seconds tracked today from tracked_today. read_activity is the
 * single path for applying and checking a request body, shared by create and update. Sibling order
 * is kept through the store's position calls.
 */
#include <unordered_map>

#include "api/api.hpp"
#include "domain/codec.hpp"
#include "domain/goals.hpp"
#include "domain/rules.hpp"
#include "util/time.hpp"

namespace velmora::api {

namespace {

// Seconds of finished entries per activity on the user's current local day. The running entry
// is left out: every client adds its running part live, and counting it here as well would
// show it twice after any reload of the list during a run.
std::unordered_map<Id, std::int64_t> tracked_today(Context& ctx) {
  const User& user = ctx.me();
  // Today's start and end in the user's own timezone, so "today" follows the user's clock rather
  // than the server's.
  auto bounds = day_bounds(local_day(ctx.now, user.timezone), user.timezone);
  std::unordered_map<Id, std::int64_t> ms;
  for (const auto& iv : ctx.store.intervals(user.id, bounds.start, bounds.end)) {
    if (!iv.end) continue;
    // Clipping to the day counts only today's part of an entry that crosses midnight. An entry
    // from 23:30 yesterday to 00:30 today adds 1,800,000 ms.
    std::int64_t end = std::min(*iv.end, bounds.end);
    std::int64_t start = std::max(iv.start, bounds.start);
    if (end > start) ms[iv.activity_id] += end - start;
  }
  // Summing in milliseconds and dividing once truncates per activity, not per entry. Three entries
  // of 1500 ms give 4 s, not 3.
  for (auto& [id, value] : ms) value /= 1000;
  return ms;
}

// Builds the tracked map for all activities to read a single one. An activity with nothing
// finished today reports 0.
std::string activity_json(Context& ctx, const Activity& a) {
  auto tracked = tracked_today(ctx);
  auto it = tracked.find(a.id);
  std::string out;
  write_activity(out, a, it == tracked.end() ? 0 : it->second);
  return out;
}

// The user's activities, from the cache when nothing was written since they were last read.
std::shared_ptr<const ActivitySnapshot> activities_of(Context& ctx) {
  auto& cache = ctx.services.activity_cache;
  // Only read transactions use the cache. A write request may already have changed activities
  // within its own transaction, so it always reads the store.
  const bool cacheable = ctx.tx_mode == TxMode::read;
  if (cacheable) {
    if (auto hit = cache.find(ctx.me().id, ctx.cache_version)) return hit;
  }
  // Heads are encoded once per snapshot, so a cached snapshot spares later lists the encoding.
  auto snapshot = std::make_shared<ActivitySnapshot>();
  snapshot->activities = ctx.store.activities(ctx.me().id);
  for (const auto& a : snapshot->activities) {
    std::string head;
    write_activity_head(head, a);
    snapshot->json_heads.push_back(std::move(head));
  }
  if (cacheable) cache.store(ctx.me().id, ctx.cache_version, snapshot);
  return snapshot;
}

std::string activity_list(Context& ctx) {
  auto tracked = tracked_today(ctx);
  auto snapshot = activities_of(ctx);
  // A reserve hint only: 2 for the brackets, plus each head and 64 bytes for its comma and tail. A
  // longer tail still works; the string just grows.
  std::size_t size = 2;
  for (const auto& head : snapshot->json_heads) size += head.size() + 64;
  std::string out;
  out.reserve(size);
  out += '[';
  // json_heads and activities share indexes because activities_of fills them in the same loop.
  for (std::size_t i = 0; i < snapshot->activities.size(); ++i) {
    if (i) out += ',';
    out += snapshot->json_heads[i];
    auto it = tracked.find(snapshot->activities[i].id);
    write_activity_tail(out, it == tracked.end() ? 0 : it->second);
  }
  out += ']';
  return out;
}

Activity owned_activity(Context& ctx, Id id) {
  // The lookup is scoped to the signed-in user, so another user's activity gives the same 404 as
  // one that does not exist.
  auto a = ctx.store.activity(ctx.me().id, id);
  if (!a) throw not_found();
  return *a;
}

std::optional<std::string> non_empty(std::optional<std::string> text) {
  // A blank string becomes no value, so sending "" for an icon clears it, just as null does.
  if (text && is_blank(*text)) return std::nullopt;
  return text;
}

// Applies the fields present in `body` to `a` and checks the result as a whole.
void read_activity(Context& ctx, const json& body, Activity& a, bool creating) {
  FieldErrors errors;
  if (auto name = read_text(body, "name", errors)) {
    a.name = *name;
  } else if (!errors.count("name") && (creating || has(body, "name"))) {
    errors["name"].push_back("Name is required");
  }
  if (has(body, "icon")) a.icon = non_empty(read_text(body, "icon", errors));
  if (has(body, "icon_color")) a.icon_color = non_empty(read_text(body, "icon_color", errors));
  // A present parent_id of null moves the activity to the top level. A non-integer one records an
  // error, so the request fails before anything is saved.
  if (has(body, "parent_id")) a.parent_id = read_int(body, "parent_id", errors);
  // trackable changes only when a boolean is sent. Null or absence leaves it as it is.
  if (auto trackable = read_bool(body, "trackable", errors)) a.trackable = *trackable;
  if (has(body, "assignments")) {
    const json& list = body["assignments"];
    // Cleared first, so a sent list replaces the whole set. A null list leaves the activity with
    // no assignments.
    a.assignments.clear();
    if (list.is_null()) {
    } else if (!list.is_array()) {
      errors["assignments"].push_back("Assignments must be a list.");
    } else {
      for (const auto& item : list) {
        auto area = item.is_object() ? item.find("area_id") : item.end();
        auto pct = item.is_object() ? item.find("percentage") : item.end();
        auto area_id = item.is_object() && area != item.end() ? whole_number(*area) : std::nullopt;
        if (!area_id) {
          // The first bad item replaces any earlier messages for the field and stops the loop, so
          // the client sees one message.
          errors["assignments"] = {"All assignments must have an area selected"};
          break;
        }
        auto value = pct != item.end() ? whole_number(*pct) : std::nullopt;
        if (!value) {
          errors["assignments"] = {"Each percentage must be a whole number from 1 to 100."};
          break;
        }
        // Clamping keeps huge values within an int while leaving them outside 1 to 100. For
        // example, 5000 becomes 101 and -7 becomes -1.
        a.assignments.push_back({*area_id, int(std::clamp<std::int64_t>(*value, -1, 101))});
      }
    }
  }
  if (has(body, "goal")) {
    if (is_null(body, "goal")) {
      a.goal.reset();
    } else {
      std::vector<std::string> goal_errors;
      a.goal = goal_from_json(body["goal"], goal_errors);
      if (!goal_errors.empty()) errors["goal"] = goal_errors;
    }
  }
  // Type errors are reported before the rule check, so validate_activity only sees well-typed
  // fields.
  if (!errors.empty()) throw field_errors(errors);
  auto rule_errors = validate_activity(a, ctx.store.owned_records(ctx.me().id));
  if (!rule_errors.empty()) throw field_errors(rule_errors);
  // The target is derived after validation and overwrites any value the body carried.
  if (a.goal) a.goal->target_minutes = derived_target_minutes(*a.goal);
}

Response list(Context& ctx) {
  return Response::text(http::status::ok, activity_list(ctx));
}

Response create(Context& ctx) {
  Activity a;
  read_activity(ctx, ctx.body(), a, true);
  // The position is taken after read_activity, so the new activity goes last among the siblings of
  // the parent it was given.
  a.position = ctx.store.next_activity_position(ctx.me().id, a.parent_id);
  Id id = ctx.store.insert_activity(ctx.me().id, a, ctx.now);
  return Response::text(http::status::created, activity_json(ctx, owned_activity(ctx, id)));
}

Response get(Context& ctx) {
  return Response::text(http::status::ok, activity_json(ctx, owned_activity(ctx, ctx.param_id(0))));
}

Response update(Context& ctx) {
  Activity before = owned_activity(ctx, ctx.param_id(0));
  Activity a = before;
  // Fields absent from the body keep their stored values. This is why PATCH and PUT, both routed
  // here, act as partial updates.
  read_activity(ctx, ctx.body(), a, false);
  if (a.parent_id != before.parent_id) {
    // A new parent takes it as its last child; the old siblings close the gap.
    a.position = ctx.store.next_activity_position(ctx.me().id, a.parent_id);
    ctx.store.update_activity(ctx.me().id, a, ctx.now);
    std::vector<Id> old_siblings;
    // The old parent's children are read after the update, so the moved activity is no longer
    // among them.
    for (const auto& [id, pos] : ctx.store.siblings(ctx.me().id, before.parent_id))
      old_siblings.push_back(id);
    ctx.store.set_activity_positions(ctx.me().id, before.parent_id, old_siblings, ctx.now);
  } else {
    ctx.store.update_activity(ctx.me().id, a, ctx.now);
  }
  return Response::text(http::status::ok, activity_json(ctx, owned_activity(ctx, a.id)));
}

Response remove(Context& ctx) {
  Activity a = owned_activity(ctx, ctx.param_id(0));
  // Only the exact value "true" forces deletion; "1" or "yes" do not.
  bool force = ctx.query.count("force") && ctx.query["force"] == "true";
  int entries = ctx.store.time_entry_count(ctx.me().id, a.id);
  // A 409 names the count, for example "has 1 time entry", and carries time_entry_count for the
  // client to show.
  if (entries > 0 && !force) {
    throw ApiError{http::status::conflict,
                   {{"detail", "\"" + a.name + "\" has " + std::to_string(entries) + " time " +
                                   (entries == 1 ? "entry" : "entries") +
                                   ". Delete it with its time entries to continue."},
                    {"time_entry_count", entries}}};
  }
  ctx.store.delete_activity(ctx.me().id, a.id, ctx.now);
  // Its entries went with it, perhaps the running one: open screens read the state again.
  if (entries > 0) ctx.announcements.push_back(current_state(ctx));
  return Response::no_content();
}

Response reorder(Context& ctx) {
  const json& body = ctx.body();
  FieldErrors errors;
  auto activity_id = read_int(body, "activity_id", errors);
  auto new_parent = read_int(body, "new_parent_id", errors);
  auto new_order = read_int(body, "new_order", errors);
  if (!errors.count("activity_id") && !activity_id)
    errors["activity_id"].push_back("This field is required.");
  if (!errors.count("new_order") && !new_order)
    errors["new_order"].push_back("This field is required.");
  // All field errors are gathered before any is thrown, so the client gets every problem at once.
  if (new_order && *new_order < 0) errors["new_order"].push_back("Must be 0 or more.");
  if (!errors.empty()) throw field_errors(errors);

  Activity a = owned_activity(ctx, *activity_id);
  std::optional<Id> old_parent = a.parent_id;
  // The activity is checked as if already moved. Only a parent_id rule error refuses the move, and
  // it is reported under the request's own name, new_parent_id.
  a.parent_id = new_parent;
  auto rule_errors = validate_activity(a, ctx.store.owned_records(ctx.me().id));
  if (rule_errors.count("parent_id"))
    throw field_errors({{"new_parent_id", rule_errors["parent_id"]}});

  const Id user = ctx.me().id;
  // Read before any write. When the parent is unchanged, the moving activity is itself among these
  // siblings.
  auto target = ctx.store.siblings(user, new_parent);
  std::vector<Id> ids;
  std::vector<int> positions;
  for (const auto& [id, pos] : target) {
    ids.push_back(id);
    positions.push_back(pos);
  }
  // Both flags come from the positions as they were before this request rewrote them.
  bool rebalanced = needs_rebalance(positions);
  if (old_parent != new_parent) {
    std::vector<Id> old_ids;
    std::vector<int> old_positions;
    for (const auto& [id, pos] : ctx.store.siblings(user, old_parent)) {
      old_positions.push_back(pos);
      // old_positions keeps the moved activity, so the check sees the group as stored. old_ids
      // leaves it out, so the old parent is renumbered without it.
      if (id != a.id) old_ids.push_back(id);
    }
    rebalanced = rebalanced || needs_rebalance(old_positions);
    ctx.store.set_activity_positions(user, new_parent, place_in_order(ids, a.id, long(*new_order)),
                                     ctx.now);
    ctx.store.set_activity_positions(user, old_parent, old_ids, ctx.now);
  } else {
    ctx.store.set_activity_positions(user, new_parent, place_in_order(ids, a.id, long(*new_order)),
                                     ctx.now);
  }
  // The reply carries the whole list after the move, so the client can redraw every level at once.
  return Response::text(http::status::ok, "{\"activities\":" + activity_list(ctx) +
                                              ",\"rebalanced\":" + (rebalanced ? "true" : "false") +
                                              "}");
}

Response plan(Context& ctx, PlanPeriod period, const char* field) {
  FieldErrors errors;
  std::optional<date::year_month_day> day;
  auto date_it = ctx.query.find("date");
  if (date_it == ctx.query.end() || date_it->second.empty()) {
    errors["date"].push_back("A date is required, as yyyy-MM-dd.");
  } else if (!(day = parse_day_key(date_it->second))) {
    errors["date"].push_back("\"" + date_it->second + "\" is not a date of the form yyyy-MM-dd.");
  }
  int week_start = 1;
  if (auto it = ctx.query.find("week_start_day"); it != ctx.query.end() && !it->second.empty()) {
    // Only a single digit 0 to 6 is accepted. "7", "01" and "-1" are all refused; Monday (1) is
    // the default.
    if (it->second.size() == 1 && it->second[0] >= '0' && it->second[0] <= '6') {
      week_start = it->second[0] - '0';
    } else {
      errors["week_start_day"].push_back("Must be a number from 0 (Sunday) to 6 (Saturday).");
    }
  }
  // Throwing here guarantees day holds a value before it is dereferenced below.
  if (!errors.empty()) throw field_errors(errors);
  auto range = period_containing(*day, period, week_start);
  auto snapshot = activities_of(ctx);
  std::string out = "[";
  for (std::size_t i = 0; i < snapshot->activities.size(); ++i) {
    const auto& a = snapshot->activities[i];
    if (!a.goal) continue;
    auto minutes = plan_minutes(*a.goal, period, range);
    // Activities whose goal gives no minutes for this period are left out, not listed with zero.
    if (!minutes) continue;
    // More than the opening bracket in out means an item was already written, so a comma is
    // needed.
    if (out.size() > 1) out += ',';
    out += snapshot->json_heads[i];
    // No tracked seconds are written here; the tail instead carries the planned minutes under the
    // given field name.
    write_activity_tail(out, std::nullopt, field, *minutes);
  }
  out += ']';
  return Response::text(http::status::ok, std::move(out));
}

}  // namespace

// Order matters: Api::handle takes the first route whose pattern and method both match. The
// literal paths must come before "activities/{id}/", which would otherwise match "by-date" as an
// id.
void add_activity_routes(std::vector<Route>& r) {
  using V = http::verb;
  r.push_back({V::get, "activities/", true, TxMode::read, list});
  r.push_back({V::post, "activities/", true, TxMode::write, create});
  r.push_back({V::post, "activities/reorder/", true, TxMode::write, reorder});
  r.push_back({V::get, "activities/by-date/", true, TxMode::read,
               [](Context& c) { return plan(c, PlanPeriod::day, "dailyGoalMinutes"); }});
  r.push_back({V::get, "activities/by-week/", true, TxMode::read,
               [](Context& c) { return plan(c, PlanPeriod::week, "weeklyGoalMinutes"); }});
  r.push_back({V::get, "activities/by-month/", true, TxMode::read,
               [](Context& c) { return plan(c, PlanPeriod::month, "monthlyGoalMinutes"); }});
  r.push_back({V::get, "activities/{id}/", true, TxMode::read, get});
  r.push_back({V::patch, "activities/{id}/", true, TxMode::write, update});
  r.push_back({V::put, "activities/{id}/", true, TxMode::write, update});
  r.push_back({V::delete_, "activities/{id}/", true, TxMode::write, remove});
}

}  // namespace velmora::api
