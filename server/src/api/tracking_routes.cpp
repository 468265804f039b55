// Tracking and corrections of time entries. Every handler runs in the request's one write
// transaction, so a correction that touches several entries lands whole or not at all, and its
// live message goes out only after the commit.
#include <algorithm>
#include <unordered_map>

#include "api/api.hpp"
#include "util/time.hpp"

namespace velmora::api {

namespace {

// Upper bound handed to recent_activity_ids for the recent-activities route.
constexpr int kRecentActivities = 20;

// A running entry counts as ending now, but never before its own start. One started at 10:05 and
// read with now at 10:00 ends at 10:05, giving zero length rather than a negative span.
std::int64_t effective_end(const TimeEntry& e, std::int64_t now) {
  return e.end ? *e.end : std::max(now, e.start);
}

// Activities looked up once per request, for the names and icons an entry carries.
class Names {
 public:
  explicit Names(Store& store, Id user_id) : store_(store), user_id_(user_id) {}
  // Reads each id from the store at most once per Names object. A miss is cached too, as an empty
  // optional, so it is not read again. The pointer returned points into cache_ and stays valid for
  // as long as this Names lives.
  const Activity* find(Id id) {
    auto it = cache_.find(id);
    if (it == cache_.end()) it = cache_.emplace(id, store_.activity(user_id_, id)).first;
    return it->second ? &*it->second : nullptr;
  }

 private:
  Store& store_;
  Id user_id_;
  std::unordered_map<Id, std::optional<Activity>> cache_;
};

// An activity that cannot be found gives an empty name and null icon fields instead of an error,
// so every entry can be written out. is_active is true exactly when the entry has no end.
json entry_json(Names& names, const TimeEntry& e) {
  json out = {{"id", e.id},
              {"activity_id", e.activity_id},
              {"start_time", format_instant(e.start)},
              {"end_time", e.end ? json(format_instant(*e.end)) : json(nullptr)},
              {"is_active", !e.end.has_value()}};
  const Activity* a = names.find(e.activity_id);
  out["activity_name"] = a ? a->name : "";
  out["activity_icon"] = a && a->icon ? json(*a->icon) : json(nullptr);
  out["activity_icon_color"] = a && a->icon_color ? json(*a->icon_color) : json(nullptr);
  return out;
}

// Makes a Names for a single entry. Handlers that write several entries share one Names instead,
// so each activity is read once.
json entry_json(Context& ctx, const TimeEntry& e) {
  Names names(ctx.store, ctx.me().id);
  return entry_json(names, e);
}

json id_list(const std::vector<Id>& ids) {
  json out = json::array();
  for (Id id : ids) out.push_back(id);
  return out;
}

// Called first in handlers, while errors is still empty, so the "required" message is added only
// when read_int recorded nothing. Unlike the other readers it throws at once, and an unknown id
// gives 404 rather than a field error.
TimeEntry owned_entry(Context& ctx, const char* field, FieldErrors& errors) {
  auto id = read_int(ctx.body(), field, errors);
  if (!id) {
    if (errors.empty()) errors[field].push_back("This field is required.");
    throw field_errors(errors);
  }
  auto e = ctx.store.time_entry(ctx.me().id, *id);
  if (!e) throw error(http::status::not_found, "That time entry no longer exists.");
  return *e;
}

// The activity named by `field`, which must be one of the user's trackable activities.
std::optional<Activity> trackable_activity(Context& ctx, const char* field, FieldErrors& errors) {
  auto id = read_int(ctx.body(), field, errors);
  if (!id) {
    // Failures are only recorded and nullopt returned, so callers can collect errors from several
    // fields before throwing once.
    if (!errors.count(field)) errors[field].push_back("Choose an activity.");
    return std::nullopt;
  }
  auto a = ctx.store.activity(ctx.me().id, *id);
  if (!a) {
    errors[field].push_back("That activity does not exist.");
    return std::nullopt;
  }
  // Activities that are not trackable are refused with their name quoted, so the user sees which
  // folder was picked.
  if (!a->trackable) {
    errors[field].push_back("\"" + a->name +
                            "\" is a folder; choose an activity that can be tracked.");
    return std::nullopt;
  }
  return a;
}

// Adds "required" only when read_text left no message for this field, so a wrong-type message is
// not doubled. Text that parse_instant rejects also returns nullopt, with the text quoted in the
// error.
std::optional<std::int64_t> read_instant(Context& ctx, const char* field, FieldErrors& errors) {
  auto text = read_text(ctx.body(), field, errors);
  if (!text) {
    if (!errors.count(field)) errors[field].push_back("This field is required.");
    return std::nullopt;
  }
  auto value = parse_instant(*text);
  if (!value) errors[field].push_back("\"" + *text + "\" is not an ISO 8601 instant.");
  return value;
}

// A missing or empty selected_date passes. Only non-empty text that parse_day_key rejects is an
// error, and the value is not used further here.
void check_selected_date(Context& ctx, FieldErrors& errors) {
  auto text = read_text(ctx.body(), "selected_date", errors);
  if (text && !text->empty() && !parse_day_key(*text))
    errors["selected_date"].push_back("Must be a date of the form yyyy-MM-dd.");
}

// The first entry other than `except` that shares time with [start, end).
std::optional<TimeEntry> first_overlap(Context& ctx, std::int64_t start, std::int64_t end,
                                       Id except) {
  // Half-open test: an entry ending exactly at start, or beginning exactly at end, does not count.
  // For example, a new [10:00, 11:00) against an existing [09:00, 10:00) gives 10:00 > 10:00,
  // which is false, so back-to-back entries are allowed. Running entries use their effective end.
  // The first hit in entries_near order is returned.
  for (const auto& e : ctx.store.entries_near(ctx.me().id, start, end))
    if (e.id != except && e.start < end && effective_end(e, ctx.now) > start) return e;
  return std::nullopt;
}

// Returns the error instead of throwing it, so callers write throw overlap_error(...). Times are
// shown in the user's time zone, and an activity that cannot be found shows as "?".
ApiError overlap_error(Context& ctx, const TimeEntry& other) {
  Names names(ctx.store, ctx.me().id);
  const Activity* a = names.find(other.activity_id);
  const std::string& zone = ctx.me().timezone;
  std::string until = other.end ? "to " + format_local_minute(*other.end, zone) : "and still runs";
  return error(http::status::bad_request,
               "This time overlaps the entry of \"" + (a ? a->name : std::string("?")) +
                   "\" that starts " + format_local_minute(other.start, zone) + " " + until +
                   ". Shorten the new time or correct that entry first.");
}

// Folds the neighbours that touch `e` exactly and share its activity into it. Returns the ids
// that were folded in (and are gone).
std::vector<Id> merge_touching(Context& ctx, TimeEntry& e) {
  std::vector<Id> merged;
  const Id user = ctx.me().id;
  std::optional<TimeEntry> before, after;
  // For a running e the window shrinks to its start, and the after test needs e.end, so only an
  // earlier neighbour can be folded in.
  for (const auto& n : ctx.store.entries_near(user, e.start, e.end.value_or(e.start))) {
    if (n.id == e.id || n.activity_id != e.activity_id) continue;
    // The earlier neighbour must share the activity, end exactly at e's start and have positive
    // length. If several match, the last one seen wins.
    if (n.end && *n.end == e.start && n.start < e.start) before = n;
    // A running neighbour counts as the later one; a finished one needs positive length.
    if (e.end && n.start == *e.end && (!n.end || *n.end > n.start)) after = n;
  }
  if (before) {
    ctx.store.delete_time_entry(user, before->id);
    // e takes over the earlier start. For example, before [09:00, 10:00) and e [10:00, 11:00)
    // become e [09:00, 11:00).
    e.start = before->start;
    merged.push_back(before->id);
  }
  if (after) {
    // The running entry may be the later one: the merged entry then runs on.
    ctx.store.delete_time_entry(user, after->id);
    e.end = after->end;
    merged.push_back(after->id);
  }
  // The neighbours are already deleted when e is rewritten over their span. e is written only if
  // something merged, because callers have already stored it.
  if (!merged.empty()) ctx.store.update_time_entry(user, e, ctx.now);
  return merged;
}

// Sets the type key on the given object, replacing any type already there, then queues the object
// on ctx.announcements.
void announce(Context& ctx, const char* type, json members) {
  members["type"] = type;
  ctx.announcements.push_back(std::move(members));
}

// ---- tracking

Response start(Context& ctx) {
  FieldErrors errors;
  auto activity = trackable_activity(ctx, "activity_id", errors);
  // The activity is validated before anything changes, so a bad id leaves the running timer
  // untouched.
  if (!errors.empty()) throw field_errors(errors);
  const Id user = ctx.me().id;
  Names names(ctx.store, user);
  auto running = ctx.store.running_entry(user);
  if (running) {
    // A screen that had not yet heard of a timer started elsewhere: the click means "track this
    // now", so the running entry is closed rather than the start refused.
    running->end = std::max(ctx.now, running->start);
    ctx.store.update_time_entry(user, *running, ctx.now);
  }
  // The new entry starts exactly where the closed one now ends, so the two meet at a seam with no
  // gap. This holds even when now is earlier than the old start.
  TimeEntry e{0, activity->id, running ? *running->end : ctx.now, std::nullopt};
  // The id from insert_time_entry replaces the 0 given in the initializer, so the JSON below
  // carries the stored id.
  e.id = ctx.store.insert_time_entry(user, e.activity_id, e.start, std::nullopt, ctx.now);
  json entry = entry_json(names, e);
  // Closing a timer sends one switch message holding both entries instead of a stop and a start.
  if (running) {
    announce(ctx, "tracking_switched",
             {{"old_entry", entry_json(names, *running)}, {"new_entry", entry}});
  } else {
    announce(ctx, "tracking_started", {{"entry", entry}});
  }
  return Response::created(entry);
}

Response stop(Context& ctx) {
  const Id user = ctx.me().id;
  auto running = ctx.store.running_entry(user);
  // Stopping what another screen already stopped leaves nothing to do.
  if (!running) return Response::no_content();
  // Same clamp as effective_end: the stored end is never before the start.
  running->end = std::max(ctx.now, running->start);
  ctx.store.update_time_entry(user, *running, ctx.now);
  json entry = entry_json(ctx, *running);
  announce(ctx, "tracking_stopped", {{"entry", entry}});
  return Response::ok(entry);
}

Response switch_activity(Context& ctx) {
  FieldErrors errors;
  auto activity = trackable_activity(ctx, "activity_id", errors);
  if (!errors.empty()) throw field_errors(errors);
  const Id user = ctx.me().id;
  auto running = ctx.store.running_entry(user);
  // Unlike start, switching needs a running timer and answers 400 when there is none.
  if (!running)
    throw error(http::status::bad_request,
                "No timer is running any more, so there is nothing to switch. Start the activity "
                "instead.");
  Names names(ctx.store, user);
  running->end = std::max(ctx.now, running->start);
  ctx.store.update_time_entry(user, *running, ctx.now);
  // The new entry begins at the closed entry's clamped end, so the two share a seam.
  TimeEntry e{0, activity->id, *running->end, std::nullopt};
  e.id = ctx.store.insert_time_entry(user, e.activity_id, e.start, std::nullopt, ctx.now);
  json body = {{"old_entry", entry_json(names, *running)}, {"new_entry", entry_json(names, e)}};
  announce(ctx, "tracking_switched", body);
  return Response::ok(body);
}

Response current(Context& ctx) {
  auto running = ctx.store.running_entry(ctx.me().id);
  // With no running timer the answer is 200 with an empty text body, not JSON null.
  if (!running) return Response::text(http::status::ok, "");
  return Response::ok(entry_json(ctx, *running));
}

Response recent(Context& ctx) {
  return Response::ok(id_list(ctx.store.recent_activity_ids(ctx.me().id, kRecentActivities)));
}

// ---- entries

std::optional<date::year_month_day> query_day(Context& ctx, const char* key, FieldErrors& errors,
                                              bool required) {
  auto it = ctx.query.find(key);
  // A missing parameter and an empty one are treated alike; only required keys record an error.
  if (it == ctx.query.end() || it->second.empty()) {
    if (required) errors[key].push_back("A date is required, as yyyy-MM-dd.");
    return std::nullopt;
  }
  auto day = parse_day_key(it->second);
  // A date that cannot be parsed records an error and also returns nullopt.
  if (!day) errors[key].push_back("\"" + it->second + "\" is not a date of the form yyyy-MM-dd.");
  return day;
}

Response list_entries(Context& ctx) {
  FieldErrors errors;
  auto from = query_day(ctx, "start_date", errors, false);
  auto to = query_day(ctx, "end_date", errors, false);
  std::optional<Id> activity_id;
  if (auto it = ctx.query.find("activity_id"); it != ctx.query.end() && !it->second.empty()) {
    try {
      std::size_t used = 0;
      // std::stoll throws on text that is not a number or is out of range. used catches trailing
      // text such as "12abc", which stoll alone would read as 12.
      activity_id = std::stoll(it->second, &used);
      if (used != it->second.size()) throw std::invalid_argument("trailing text");
    } catch (const std::exception&) {
      errors["activity_id"].push_back("Must be a whole number.");
    }
  }
  if (!errors.empty()) throw field_errors(errors);
  const std::string& zone = ctx.me().timezone;
  std::optional<std::int64_t> start, end;
  // start_date becomes the start of that local day and end_date the end of its day, so both days
  // are included. A missing bound is passed on as nullopt.
  if (from) start = day_bounds(*from, zone).start;
  if (to) end = day_bounds(*to, zone).end;
  Names names(ctx.store, ctx.me().id);
  json out = json::array();
  for (const auto& e : ctx.store.entries_between(ctx.me().id, start, end, activity_id))
    out.push_back(entry_json(names, e));
  return Response::ok(out);
}

Response entries_by_date(Context& ctx) {
  FieldErrors errors;
  auto day = query_day(ctx, "date", errors, true);
  if (!errors.empty()) throw field_errors(errors);
  auto bounds = day_bounds(*day, ctx.me().timezone);
  Names names(ctx.store, ctx.me().id);
  json out = json::array();
  // entries_near can return entries outside the day, so each is checked again against [start,
  // end), with running entries ending now.
  for (const auto& e : ctx.store.entries_near(ctx.me().id, bounds.start, bounds.end)) {
    std::int64_t end = effective_end(e, ctx.now);
    if (!(e.start < bounds.end && end > bounds.start)) continue;
    json item = entry_json(names, e);
    std::int64_t from = e.start;
    // An entry that began the day before is clipped to the start of the day, and today_start_time
    // tells the client where the visible part begins.
    if (e.start < bounds.start) {
      from = bounds.start;
      item["today_start_time"] = format_instant(bounds.start);
    }
    // Whole minutes of the part inside the day, truncated; running entries get no duration. For
    // example, an entry from 23:30 to 00:45 listed for the second day runs from 00:00, so
    // 2,700,000 ms / 60000 = 45.
    if (e.end) item["duration"] = (std::min(*e.end, bounds.end) - from) / 60000;
    out.push_back(std::move(item));
  }
  return Response::ok(out);
}

Response delete_entry(Context& ctx) {
  Id id = ctx.param_id(0);
  // The lookup is scoped to the user, so an id that is unknown or belongs to someone else gives
  // 404 before anything is deleted.
  if (!ctx.store.time_entry(ctx.me().id, id)) throw not_found();
  ctx.store.delete_time_entry(ctx.me().id, id);
  announce(ctx, "entry_deleted", {{"entry_id", id}});
  return Response::no_content();
}

Response patch_entry(Context& ctx) {
  auto found = ctx.store.time_entry(ctx.me().id, ctx.param_id(0));
  if (!found) throw not_found();
  TimeEntry e = *found;
  FieldErrors errors;
  const json& body = ctx.body();
  // Only fields present in the body change. Each is validated on its own and errors are collected
  // before anything is checked as a whole.
  if (has(body, "activity_id"))
    if (auto a = trackable_activity(ctx, "activity_id", errors)) e.activity_id = a->id;
  if (has(body, "start_time"))
    if (auto t = read_instant(ctx, "start_time", errors)) e.start = *t;
  if (has(body, "end_time")) {
    // A null end_time is accepted only for the entry that is already running, where it changes
    // nothing. A finished entry cannot be reopened, and a running entry cannot be given an end
    // here.
    if (is_null(body, "end_time")) {
      if (found->end) errors["end_time"].push_back("Only the running entry is without an end.");
    } else if (!found->end) {
      errors["end_time"].push_back("The running entry has no end yet; stop it instead.");
    } else if (auto t = read_instant(ctx, "end_time", errors)) {
      e.end = *t;
    }
  }
  if (!errors.empty()) throw field_errors(errors);
  // These checks run on the merged result, so changing only start_time can fail against the stored
  // end.
  if (e.end && *e.end <= e.start)
    throw field_errors({{"end_time", {"The end must be after the start."}}});
  // For a running entry the first test compares its start, and the second test also covers the
  // start of finished entries.
  if (e.end.value_or(e.start) > ctx.now || e.start > ctx.now)
    throw field_errors({{"end_time", {"An entry cannot reach into the future."}}});
  // The new span is checked against every entry except this one. No touching neighbours are merged
  // here, unlike in create_entry and replace_activity.
  if (auto other = first_overlap(ctx, e.start, effective_end(e, ctx.now), e.id))
    throw overlap_error(ctx, *other);
  ctx.store.update_time_entry(ctx.me().id, e, ctx.now);
  json entry = entry_json(ctx, e);
  // Sends the same message shape as adjust_boundary, with no removals.
  announce(ctx, "entries_adjusted", {{"entry", entry}, {"removed_entry_ids", json::array()}});
  return Response::ok(entry);
}

// Moving one end of an entry. A boundary shared exactly with a neighbour (a seam) moves for both;
// a free boundary pushed over neighbours trims the one it lands in and swallows those it covers.
Response adjust_boundary(Context& ctx) {
  FieldErrors errors;
  TimeEntry e = owned_entry(ctx, "entry_id", errors);
  auto boundary = read_text(ctx.body(), "boundary", errors);
  // A bad boundary is only recorded; the throw below happens before *boundary is read.
  if (!boundary || (*boundary != "start" && *boundary != "end"))
    errors["boundary"].push_back("Must be \"start\" or \"end\".");
  auto t = read_instant(ctx, "new_time", errors);
  check_selected_date(ctx, errors);
  if (!errors.empty()) throw field_errors(errors);
  const Id user = ctx.me().id;
  // For a running entry this is now, which a new start must stay below.
  const std::int64_t end = effective_end(e, ctx.now);
  std::optional<TimeEntry> adjacent;
  std::vector<Id> removed;
  // One query spans both the old extent and the new time, so every neighbour the move can reach is
  // in near.
  auto near = ctx.store.entries_near(user, std::min(*t, e.start), std::max(*t, end));

  if (*boundary == "end") {
    if (!e.end)
      throw error(http::status::bad_request,
                  "A running entry has no end to move; stop it instead.");
    if (*t <= e.start) throw error(http::status::bad_request, "The end must stay after the start.");
    if (*t > ctx.now) throw error(http::status::bad_request, "An entry cannot end in the future.");
    for (const auto& n : near)
      if (n.id != e.id && n.start == *e.end && effective_end(n, ctx.now) > n.start) adjacent = n;
    if (adjacent) {
      // Moving the seam onto or past the neighbour's end would leave it empty, so the move is
      // refused rather than deleting the neighbour.
      if (*t >= effective_end(*adjacent, ctx.now))
        throw error(http::status::bad_request, "That would leave no time for the next entry.");
      adjacent->start = *t;
    } else if (*t > *e.end) {
      for (const auto& n : near) {
        if (n.id == e.id || n.start < *e.end || n.start >= *t) continue;
        if (effective_end(n, ctx.now) <= *t && n.end) {
          removed.push_back(n.id);
        } else {
          adjacent = n;
          adjacent->start = *t;
        }
      }
    }
    e.end = *t;
  } else {
    // Checked against the effective end, so a running entry's start must stay before now.
    if (*t >= end) throw error(http::status::bad_request, "The start must stay before the end.");
    if (*t > ctx.now)
      throw error(http::status::bad_request, "An entry cannot start in the future.");
    for (const auto& n : near)
      if (n.id != e.id && n.end && *n.end == e.start && *n.end > n.start) adjacent = n;
    if (adjacent) {
      if (*t <= adjacent->start)
        throw error(http::status::bad_request, "That would leave no time for the previous entry.");
      adjacent->end = *t;
    } else if (*t < e.start) {
      for (const auto& n : near) {
        if (n.id == e.id || !n.end || *n.end > e.start || *n.end <= *t) continue;
        if (n.start >= *t) {
          removed.push_back(n.id);
        } else {
          adjacent = n;
          adjacent->end = *t;
        }
      }
    }
    e.start = *t;
  }
  // Deletions come first, then the neighbour, then e, so e is written last, once the time it now
  // covers is free.
  for (Id id : removed) ctx.store.delete_time_entry(user, id);
  if (adjacent) ctx.store.update_time_entry(user, *adjacent, ctx.now);
  ctx.store.update_time_entry(user, e, ctx.now);
  Names names(ctx.store, user);
  json body = {{"entry", entry_json(names, e)}, {"removed_entry_ids", id_list(removed)}};
  if (adjacent) body["adjacent_entry"] = entry_json(names, *adjacent);
  announce(ctx, "entries_adjusted", body);
  return Response::ok(body);
}

Response replace_activity(Context& ctx) {
  FieldErrors errors;
  TimeEntry e = owned_entry(ctx, "entry_id", errors);
  auto activity = trackable_activity(ctx, "new_activity_id", errors);
  check_selected_date(ctx, errors);
  if (!errors.empty()) throw field_errors(errors);
  e.activity_id = activity->id;
  // Stored before merging, because merge_touching rewrites e only when something was folded in.
  ctx.store.update_time_entry(ctx.me().id, e, ctx.now);
  // The new activity may match a neighbour's, so touching entries with that activity fold into e.
  auto merged = merge_touching(ctx, e);
  json body = {{"entry", entry_json(ctx, e)}, {"merged_entry_ids", id_list(merged)}};
  announce(ctx, "entry_activity_replaced", body);
  return Response::ok(body);
}

Response split_entry(Context& ctx) {
  FieldErrors errors;
  TimeEntry e = owned_entry(ctx, "entry_id", errors);
  auto t = read_instant(ctx, "split_time", errors);
  auto activity = trackable_activity(ctx, "new_activity_id", errors);
  check_selected_date(ctx, errors);
  if (!errors.empty()) throw field_errors(errors);
  // Both parts must be non-empty; for a running entry the upper bound is now.
  if (*t <= e.start || *t >= effective_end(e, ctx.now))
    throw field_errors({{"split_time", {"The split must fall inside the entry."}}});
  const Id user = ctx.me().id;
  std::optional<std::int64_t> old_end = e.end;
  e.end = *t;
  ctx.store.update_time_entry(user, e, ctx.now);  // first, so a running second part may begin
  // The second part takes the old end, so splitting a running entry leaves the second part
  // running.
  TimeEntry second{0, activity->id, *t, old_end};
  second.id =
      ctx.store.insert_time_entry(user, second.activity_id, second.start, second.end, ctx.now);
  Names names(ctx.store, user);
  json body = {{"first_entry", entry_json(names, e)}, {"second_entry", entry_json(names, second)}};
  announce(ctx, "entry_split", body);
  return Response::ok(body);
}

// A hand-made entry never overwrites tracked time: an overlap is refused with the entry in the
// way, and the person decides which record is right.
Response create_entry(Context& ctx) {
  FieldErrors errors;
  auto activity = trackable_activity(ctx, "activity_id", errors);
  auto start = read_instant(ctx, "start_time", errors);
  auto end = read_instant(ctx, "end_time", errors);
  if (start && end && *end <= *start)
    errors["end_time"].push_back("The end must be after the start.");
  if (end && *end > ctx.now) errors["end_time"].push_back("An entry cannot end in the future.");
  if (!errors.empty()) throw field_errors(errors);
  // The new entry has no id yet, so 0 is passed as the one to skip.
  if (auto other = first_overlap(ctx, *start, *end, 0)) throw overlap_error(ctx, *other);
  TimeEntry e{0, activity->id, *start, *end};
  e.id = ctx.store.insert_time_entry(ctx.me().id, e.activity_id, e.start, e.end, ctx.now);
  // A new 10:00–11:00 placed after an existing 09:00–10:00 of the same activity becomes one
  // 09:00–11:00 entry, and the old id is reported in merged_entry_ids.
  auto merged = merge_touching(ctx, e);
  json body = {{"entry", entry_json(ctx, e)}, {"merged_entry_ids", id_list(merged)}};
  announce(ctx, "entry_created", body);
  return Response::created(body);
}

}  // namespace

// Live-channel message built with the request's own store and transaction.
json current_state(Context& ctx) {
  auto running = ctx.store.running_entry(ctx.me().id);
  return {{"type", "current_state"},
          {"entry", running ? entry_json(ctx, *running) : json(nullptr)}};
}

// Opens its own read transaction on a pooled connection, for use outside a request; now is unused.
// error_handler_t::replace makes dump substitute invalid UTF-8 instead of throwing.
std::string current_state_message(Services& services, Id user_id, std::int64_t now) {
  (void)now;
  auto lease = services.pool.acquire();
  db::Transaction tx(*lease, db::Transaction::Mode::read);
  Store store(*lease);
  auto running = store.running_entry(user_id);
  Names names(store, user_id);
  json message = {{"type", "current_state"},
                  {"entry", running ? entry_json(names, *running) : json(nullptr)}};
  tx.commit();
  return message.dump(-1, ' ', false, json::error_handler_t::replace);
}

// Routes that only read run in read transactions; every route that changes entries runs in a write
// transaction.
void add_tracking_routes(std::vector<Route>& r) {
  using V = http::verb;
  const auto w = TxMode::write;
  r.push_back({V::post, "time-tracking/start/", true, w, start});
  r.push_back({V::post, "time-tracking/stop/", true, w, stop});
  r.push_back({V::post, "time-tracking/switch/", true, w, switch_activity});
  r.push_back({V::get, "time-tracking/current/", true, TxMode::read, current});
  r.push_back({V::get, "time-tracking/recent-activities/", true, TxMode::read, recent});
  r.push_back({V::get, "time-tracking/entries/", true, TxMode::read, list_entries});
  r.push_back({V::get, "time-tracking/entries/by-date/", true, TxMode::read, entries_by_date});
  r.push_back({V::delete_, "time-tracking/entries/{id}/", true, w, delete_entry});
  r.push_back({V::patch, "time-tracking/entries/{id}/", true, w, patch_entry});
  r.push_back({V::post, "time-tracking/adjust-boundary/", true, w, adjust_boundary});
  r.push_back({V::post, "time-tracking/replace-activity/", true, w, replace_activity});
  r.push_back({V::post, "time-tracking/split-entry/", true, w, split_entry});
  r.push_back({V::post, "time-tracking/create-entry/", true, w, create_entry});
}

}  // namespace velmora::api
