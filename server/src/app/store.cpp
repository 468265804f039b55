/*
 * Reads and writes users, refresh and one-time tokens, areas, activities with their area
 * assignments, time entries and tile positions through db_, using SQL with bound parameters. Each
 * kind of row is read through a column-list constant paired with a reader that picks columns by
 * index, so the two must change together. Most lookups of areas, activities, entries and tiles
 * filter by user_id. The store opens no transaction itself. Changes made of several statements,
 * such as delete_activity, delete_area and clear_user_data, depend on the order of their steps.
 */
#include "app/store.hpp"

#include <algorithm>
#include <unordered_map>

#include "domain/codec.hpp"

namespace velmora {

namespace {

// read_user reads these columns by position, so any change to this list must be matched there. The
// trailing space lets a WHERE clause be appended.
constexpr const char* kUserColumns =
    "SELECT id, email, password_hash, is_email_verified, timezone, use_areas, "
    "onboarding_completed, activity_form_tour_completed, registration_source, created_at "
    "FROM users ";

User read_user(const db::Statement& r) {
  User u;
  u.id = r.int64(0);
  u.email = r.text(1);
  // The hash itself does not go into User, only whether one is stored; create_user accepts a NULL
  // hash.
  u.has_password = !r.is_null(2);
  u.is_email_verified = r.int64(3) != 0;
  u.timezone = r.text(4);
  // A NULL leaves the optional empty, which keeps it apart from a stored 0; update_user writes an
  // empty optional back as NULL.
  if (!r.is_null(5)) u.use_areas = r.int64(5) != 0;
  u.onboarding_completed = r.int64(6) != 0;
  u.activity_form_tour_completed = r.int64(7) != 0;
  u.registration_source = r.opt_text(8);
  u.created_at = r.int64(9);
  return u;
}

constexpr const char* kActivityColumns =
    "SELECT id, parent_id, name, icon, icon_color, position, trackable, goal_type, goal_target, "
    "goal_period, goal_schedule, created_at, updated_at FROM activities ";

Activity read_activity(const db::Statement& r) {
  Activity a;
  a.id = r.int64(0);
  a.parent_id = r.opt_int64(1);
  a.name = r.text(2);
  a.icon = r.opt_text(3);
  a.icon_color = r.opt_text(4);
  a.position = r.integer(5);
  a.trackable = r.int64(6) != 0;
  if (!r.is_null(7)) {
    Goal g;
    // Unrecognised stored text falls back to minimum and to daily instead of failing the read.
    g.goal_type = goal_type_from(r.text(7)).value_or(GoalType::minimum);
    g.target_minutes = r.integer(8);
    g.period_type = period_type_from(r.text(9)).value_or(PeriodType::daily);
    if (!r.is_null(10)) {
      // The schedule's type always equals the goal's period (checked before it was stored).
      g.custom_schedule = schedule_from_text(g.period_type, r.text(10));
    }
    a.goal = std::move(g);
  }
  a.created_at = r.int64(11);
  a.updated_at = r.int64(12);
  return a;
}

struct GoalColumns {
  std::optional<std::string> type, period, schedule;
  std::optional<std::int64_t> target;
};

// Without a goal, all four columns stay NULL; read_activity takes a NULL goal_type to mean no
// goal.
GoalColumns goal_columns(const std::optional<Goal>& goal) {
  GoalColumns c;
  if (!goal) return c;
  c.type = to_string(goal->goal_type);
  c.period = to_string(goal->period_type);
  c.target = goal->target_minutes;
  if (goal->custom_schedule) c.schedule = schedule_to_text(*goal->custom_schedule);
  return c;
}

}  // namespace

// ---- users

std::optional<User> Store::user(Id id) {
  // Returns nothing when no row has that id.
  auto q = db_.query(std::string(kUserColumns) + "WHERE id = ?", id);
  if (!q.next()) return std::nullopt;
  return read_user(q.row());
}

std::optional<std::pair<User, std::optional<std::string>>> Store::user_by_email(
    const std::string& email) {
  auto q = db_.query(std::string(kUserColumns) + "WHERE email = ?", email);
  if (!q.next()) return std::nullopt;
  // Besides the user, returns the stored hash from column 2 of the same row, which read_user
  // reduces to a flag.
  return std::make_pair(read_user(q.row()), q->opt_text(2));
}

std::optional<std::string> Store::password_hash(Id user_id) {
  auto q = db_.query("SELECT password_hash FROM users WHERE id = ?", user_id);
  if (!q.next()) return std::nullopt;
  return q->opt_text(0);
}

Id Store::create_user(const std::string& email, const std::optional<std::string>& hash,
                      const std::string& timezone, const std::optional<std::string>& source,
                      std::int64_t now) {
  db_.run(
      "INSERT INTO users (email, password_hash, timezone, registration_source, created_at, "
      "updated_at) VALUES (?, ?, ?, ?, ?, ?)",
      email, hash, timezone, source, now, now);
  // The new row's id is read right after the insert.
  return db_.last_insert_id();
}

std::optional<SocialLink> Store::social_link(const std::string& provider,
                                             const std::string& subject) {
  auto q = db_.query("SELECT user_id, name FROM social_accounts WHERE provider = ? AND subject = ?",
                     provider, subject);
  if (!q.next()) return std::nullopt;
  return SocialLink{q->int64(0), q->text(1)};
}

void Store::add_social_link(Id user_id, const std::string& provider, const std::string& subject,
                            const std::string& name, const std::string& email, std::int64_t now) {
  db_.run(
      "INSERT INTO social_accounts (user_id, provider, subject, name, email, created_at, "
      "updated_at) VALUES (?, ?, ?, ?, ?, ?, ?)",
      user_id, provider, subject, name, email, now, now);
}

void Store::update_social_link(const std::string& provider, const std::string& subject,
                               const std::string& name, const std::string& email,
                               std::int64_t now) {
  db_.run(
      "UPDATE social_accounts SET name = ?, email = ?, updated_at = ? WHERE provider = ? AND "
      "subject = ?",
      name, email, now, provider, subject);
}

void Store::update_user(const User& u, std::int64_t now) {
  std::optional<std::int64_t> use_areas;
  // The optional bool becomes 1, 0 or NULL.
  if (u.use_areas) use_areas = *u.use_areas ? 1 : 0;
  db_.run(
      "UPDATE users SET timezone = ?, use_areas = ?, onboarding_completed = ?, "
      "activity_form_tour_completed = ?, updated_at = ? WHERE id = ?",
      u.timezone, use_areas, u.onboarding_completed, u.activity_form_tour_completed, now, u.id);
}

void Store::set_password(Id user_id, const std::string& hash, std::int64_t now) {
  db_.run("UPDATE users SET password_hash = ?, updated_at = ? WHERE id = ?", hash, now, user_id);
}

void Store::set_email_verified(Id user_id, std::int64_t now) {
  db_.run("UPDATE users SET is_email_verified = 1, updated_at = ? WHERE id = ?", now, user_id);
}

void Store::delete_user(Id user_id) {
  // The user's data rows go first, then the user row.
  clear_user_data(user_id);
  db_.run("DELETE FROM users WHERE id = ?", user_id);
}

void Store::clear_user_data(Id user_id) {
  db_.run("DELETE FROM tile_positions WHERE user_id = ?", user_id);
  db_.run("DELETE FROM time_entries WHERE user_id = ?", user_id);
  // Area assignments are reached through the user's activities, because those rows carry only an
  // activity id. They must go before the activities themselves.
  db_.run(
      "DELETE FROM activity_areas WHERE activity_id IN (SELECT id FROM activities WHERE user_id = "
      "?)",
      user_id);
  // Children point at their parents; cutting the links first lets one statement remove them all.
  db_.run("UPDATE activities SET parent_id = NULL WHERE user_id = ?", user_id);
  db_.run("DELETE FROM activities WHERE user_id = ?", user_id);
  db_.run("DELETE FROM areas WHERE user_id = ?", user_id);
}

// ---- tokens

void Store::add_refresh_token(Id user_id, const std::string& hash, const std::string& family,
                              std::int64_t expires_at, std::int64_t now) {
  db_.run(
      "INSERT INTO refresh_tokens (user_id, token_hash, family, expires_at, created_at) "
      "VALUES (?, ?, ?, ?, ?)",
      user_id, hash, family, expires_at, now);
}

std::optional<RefreshTokenRow> Store::refresh_token(const std::string& hash) {
  auto q = db_.query(
      "SELECT id, user_id, family, expires_at, used_at, revoked FROM refresh_tokens "
      "WHERE token_hash = ?",
      hash);
  if (!q.next()) return std::nullopt;
  // used_at is returned only as whether it is set.
  return RefreshTokenRow{q->int64(0), q->int64(1),    q->text(2),
                         q->int64(3), !q->is_null(4), q->int64(5) != 0};
}

void Store::mark_refresh_used(Id token_id, std::int64_t now) {
  db_.run("UPDATE refresh_tokens SET used_at = ? WHERE id = ?", now, token_id);
}

void Store::revoke_family(const std::string& family) {
  // Every token of the family is revoked, whichever one was presented.
  db_.run("UPDATE refresh_tokens SET revoked = 1 WHERE family = ?", family);
}

void Store::revoke_all_refresh_tokens(Id user_id) {
  db_.run("UPDATE refresh_tokens SET revoked = 1 WHERE user_id = ?", user_id);
}

void Store::revoke_other_sessions(Id user_id, const std::string& keep_family) {
  // All the user's families except keep_family are revoked.
  db_.run("UPDATE refresh_tokens SET revoked = 1 WHERE user_id = ? AND family != ?", user_id,
          keep_family);
}

bool Store::session_active(Id user_id, const std::string& family) {
  // A family is revoked whole, so one standing token is enough.
  auto q = db_.query(
      "SELECT 1 FROM refresh_tokens WHERE family = ? AND user_id = ? AND revoked = 0 LIMIT 1",
      family, user_id);
  // False for an unknown family, a family of another user, or a family that is fully revoked.
  return q.next();
}

void Store::add_one_time_token(Id user_id, const std::string& purpose, const std::string& hash,
                               std::int64_t expires_at) {
  db_.run(
      "INSERT INTO one_time_tokens (user_id, purpose, token_hash, expires_at) VALUES (?, ?, ?, ?)",
      user_id, purpose, hash, expires_at);
}

std::optional<OneTimeTokenRow> Store::one_time_token(const std::string& purpose,
                                                     const std::string& hash) {
  auto q = db_.query(
      "SELECT id, user_id, expires_at, used_at FROM one_time_tokens WHERE purpose = ? AND "
      "token_hash = ?",
      purpose, hash);
  if (!q.next()) return std::nullopt;
  return OneTimeTokenRow{q->int64(0), q->int64(1), q->int64(2), !q->is_null(3)};
}

// Marks every unused token of this purpose for the user, not just the one presented, so older
// links of the same purpose stop working too.
void Store::spend_one_time_tokens(Id user_id, const std::string& purpose, std::int64_t now) {
  db_.run(
      "UPDATE one_time_tokens SET used_at = ? WHERE user_id = ? AND purpose = ? AND used_at IS "
      "NULL",
      now, user_id, purpose);
}

// ---- areas

namespace {
constexpr const char* kAreaColumns =
    "SELECT id, name, color, position, created_at, updated_at FROM areas ";
Area read_area(const db::Statement& r) {
  return Area{r.int64(0), r.text(1), r.opt_text(2), r.integer(3), r.int64(4), r.int64(5)};
}
}  // namespace

std::vector<Area> Store::areas(Id user_id) {
  std::vector<Area> out;
  auto q =
      db_.query(std::string(kAreaColumns) + "WHERE user_id = ? ORDER BY position, id", user_id);
  while (q.next()) out.push_back(read_area(q.row()));
  return out;
}

std::optional<Area> Store::area(Id user_id, Id area_id) {
  auto q = db_.query(std::string(kAreaColumns) + "WHERE user_id = ? AND id = ?", user_id, area_id);
  if (!q.next()) return std::nullopt;
  return read_area(q.row());
}

Area Store::create_area(Id user_id, const std::string& name,
                        const std::optional<std::string>& color, std::int64_t now) {
  int position = 0;
  {
    auto q =
        db_.query("SELECT COALESCE(MAX(position) + 1, 0) FROM areas WHERE user_id = ?", user_id);
    if (q.next()) position = q->integer(0);
  }
  db_.run(
      "INSERT INTO areas (user_id, name, color, position, created_at, updated_at) "
      "VALUES (?, ?, ?, ?, ?, ?)",
      user_id, name, color, position, now, now);
  // The returned Area is built from the inputs rather than read back.
  return Area{db_.last_insert_id(), name, color, position, now, now};
}

void Store::update_area(Id user_id, const Area& a, std::int64_t now) {
  db_.run("UPDATE areas SET name = ?, color = ?, updated_at = ? WHERE user_id = ? AND id = ?",
          a.name, a.color, now, user_id, a.id);
}

int Store::activities_using_area(Id user_id, Id area_id) {
  auto q = db_.query(
      "SELECT COUNT(*) FROM activity_areas aa JOIN activities a ON a.id = aa.activity_id "
      "WHERE a.user_id = ? AND aa.area_id = ?",
      user_id, area_id);
  // COUNT(*) always yields a row; the 0 fallback covers only a failed step.
  return q.next() ? q->integer(0) : 0;
}

void Store::delete_area(Id user_id, Id area_id, std::int64_t now) {
  std::vector<Id> affected;
  {
    // The ids are gathered and the query is finished, as its block ends, before the loop below
    // rewrites activity_areas.
    auto q = db_.query(
        "SELECT aa.activity_id FROM activity_areas aa JOIN activities a ON a.id = aa.activity_id "
        "WHERE a.user_id = ? AND aa.area_id = ?",
        user_id, area_id);
    while (q.next()) affected.push_back(q->int64(0));
  }
  for (Id activity_id : affected) {
    auto current = activity(user_id, activity_id);
    if (!current) continue;
    // Each affected activity keeps its other assignments in order, minus this area, and its
    // updated_at moves to now.
    save_assignments(activity_id, without_area(current->assignments, area_id));
    db_.run("UPDATE activities SET updated_at = ? WHERE id = ?", now, activity_id);
  }
  db_.run("DELETE FROM areas WHERE user_id = ? AND id = ?", user_id, area_id);
  // The remaining areas are renumbered from 0 in their current order. Positions 0, 1, 2, 3 with
  // the area at 1 deleted become 0, 1, 2.
  set_area_positions(user_id, [&] {
    std::vector<Id> ids;
    for (const auto& a : areas(user_id)) ids.push_back(a.id);
    return ids;
  }());
}

void Store::set_area_positions(Id user_id, const std::vector<Id>& ids) {
  // Rows already at the right position are skipped, and ids that are not the user's match nothing.
  for (std::size_t i = 0; i < ids.size(); ++i)
    db_.run("UPDATE areas SET position = ? WHERE user_id = ? AND id = ? AND position != ?",
            std::int64_t(i), user_id, ids[i], std::int64_t(i));
}

// ---- activities

std::vector<Activity> Store::activities(Id user_id) {
  std::vector<Activity> out;
  std::unordered_map<Id, std::size_t> index;
  {
    auto q =
        db_.query(std::string(kActivityColumns) +
                      "WHERE user_id = ? ORDER BY parent_id IS NOT NULL, parent_id, position, id",
                  user_id);
    while (q.next()) {
      // Maps each activity id to its slot in `out`, so the assignments fetched below can be
      // attached.
      index.emplace(q->int64(0), out.size());
      out.push_back(read_activity(q.row()));
    }
  }
  // One query fetches the assignments of all the user's activities, each activity's in stored
  // position order, instead of one query per activity.
  auto q = db_.query(
      "SELECT aa.activity_id, aa.area_id, aa.percentage FROM activity_areas aa "
      "JOIN activities a ON a.id = aa.activity_id WHERE a.user_id = ? "
      "ORDER BY aa.activity_id, aa.position",
      user_id);
  while (q.next()) {
    auto it = index.find(q->int64(0));
    // Rows whose activity id is not in the index are skipped.
    if (it != index.end()) out[it->second].assignments.push_back({q->int64(1), q->integer(2)});
  }
  return out;
}

std::optional<Activity> Store::activity(Id user_id, Id activity_id) {
  std::optional<Activity> out;
  {
    auto q = db_.query(std::string(kActivityColumns) + "WHERE user_id = ? AND id = ?", user_id,
                       activity_id);
    // The assignment query runs only when the activity exists and belongs to the user.
    if (!q.next()) return std::nullopt;
    out = read_activity(q.row());
  }
  auto q = db_.query(
      "SELECT area_id, percentage FROM activity_areas WHERE activity_id = ? ORDER BY position",
      activity_id);
  while (q.next()) out->assignments.push_back({q->int64(0), q->integer(1)});
  return out;
}

// Collects only ids: the user's area ids, and each activity's parent, empty for top-level
// activities.
OwnedRecords Store::owned_records(Id user_id) {
  OwnedRecords owned;
  {
    auto q = db_.query("SELECT id FROM areas WHERE user_id = ?", user_id);
    while (q.next()) owned.area_ids.insert(q->int64(0));
  }
  auto q = db_.query("SELECT id, parent_id FROM activities WHERE user_id = ?", user_id);
  while (q.next()) owned.parent_of.emplace(q->int64(0), q->opt_int64(1));
  return owned;
}

int Store::next_activity_position(Id user_id, std::optional<Id> parent_id) {
  auto q = db_.query(
      "SELECT COALESCE(MAX(position) + 1, 0) FROM activities WHERE user_id = ? AND parent_id IS ?",
      user_id, parent_id);
  return q.next() ? q->integer(0) : 0;
}

Id Store::insert_activity(Id user_id, const Activity& a, std::int64_t now) {
  auto g = goal_columns(a.goal);
  db_.run(
      "INSERT INTO activities (user_id, parent_id, name, icon, icon_color, position, trackable, "
      "goal_type, goal_target, goal_period, goal_schedule, created_at, updated_at) "
      "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
      user_id, a.parent_id, a.name, a.icon, a.icon_color, a.position, a.trackable, g.type, g.target,
      g.period, g.schedule, now, now);
  Id id = db_.last_insert_id();
  // Assignments are written after the insert because they need the new id.
  save_assignments(id, a.assignments);
  return id;
}

void Store::update_activity(Id user_id, const Activity& a, std::int64_t now) {
  auto g = goal_columns(a.goal);
  db_.run(
      "UPDATE activities SET parent_id = ?, name = ?, icon = ?, icon_color = ?, position = ?, "
      "trackable = ?, goal_type = ?, goal_target = ?, goal_period = ?, goal_schedule = ?, "
      "updated_at = ? WHERE user_id = ? AND id = ?",
      a.parent_id, a.name, a.icon, a.icon_color, a.position, a.trackable, g.type, g.target,
      g.period, g.schedule, now, user_id, a.id);
  // The activity's assignments are replaced as a whole by those in `a`.
  save_assignments(a.id, a.assignments);
}

void Store::save_assignments(Id activity_id, const std::vector<Assignment>& assignments) {
  // Delete then insert. Each assignment's position is its index in the vector, which is the order
  // the readers return.
  db_.run("DELETE FROM activity_areas WHERE activity_id = ?", activity_id);
  for (std::size_t i = 0; i < assignments.size(); ++i)
    db_.run(
        "INSERT INTO activity_areas (activity_id, area_id, percentage, position) VALUES (?, ?, ?, "
        "?)",
        activity_id, assignments[i].area_id, assignments[i].percentage, std::int64_t(i));
}

void Store::delete_activity(Id user_id, Id activity_id, std::int64_t now) {
  auto doomed = activity(user_id, activity_id);
  if (!doomed) return;
  // Children move up to the deleted activity's parent, after its other children, rather than
  // disappearing with it.
  std::vector<Id> order;
  // The new order is the doomed activity's siblings without it, then its own children. For
  // example, siblings A, D, B with D deleted and D's children X, Y give A, B, X, Y, numbered 0 to
  // 3 under D's parent.
  for (const auto& [id, pos] : siblings(user_id, doomed->parent_id))
    if (id != activity_id) order.push_back(id);
  for (const auto& [id, pos] : siblings(user_id, activity_id)) order.push_back(id);
  // Children are moved to the deleted activity's parent before its row goes, so none is left
  // pointing at a removed id.
  db_.run("UPDATE activities SET parent_id = ?, updated_at = ? WHERE user_id = ? AND parent_id = ?",
          doomed->parent_id, now, user_id, activity_id);
  // The activity's time entries are deleted with it, not moved.
  db_.run("DELETE FROM time_entries WHERE user_id = ? AND activity_id = ?", user_id, activity_id);
  db_.run("DELETE FROM activities WHERE user_id = ? AND id = ?", user_id, activity_id);
  // Rows whose position is already right and whose parent is already parent_id are skipped; the
  // rest get the parent, their new position and updated_at.
  set_activity_positions(user_id, doomed->parent_id, order, now);
}

std::vector<std::pair<Id, int>> Store::siblings(Id user_id, std::optional<Id> parent_id) {
  std::vector<std::pair<Id, int>> out;
  auto q = db_.query(
      "SELECT id, position FROM activities WHERE user_id = ? AND parent_id IS ? "
      "ORDER BY position, id",
      user_id, parent_id);
  while (q.next()) out.emplace_back(q->int64(0), q->integer(1));
  return out;
}

void Store::set_activity_positions(Id user_id, std::optional<Id> parent_id,
                                   const std::vector<Id>& ids, std::int64_t now) {
  for (std::size_t i = 0; i < ids.size(); ++i)
    db_.run(
        "UPDATE activities SET parent_id = ?, position = ?, updated_at = ? "
        "WHERE user_id = ? AND id = ? AND (position != ? OR parent_id IS NOT ?)",
        parent_id, std::int64_t(i), now, user_id, ids[i], std::int64_t(i), parent_id);
}

// ---- time entries

int Store::time_entry_count(Id user_id, Id activity_id) {
  auto q = db_.query("SELECT COUNT(*) FROM time_entries WHERE user_id = ? AND activity_id = ?",
                     user_id, activity_id);
  // Counts all of the user's entries for the activity, including a running one.
  return q.next() ? q->integer(0) : 0;
}

std::vector<Interval> Store::intervals(Id user_id, std::int64_t start, std::int64_t end) {
  std::vector<Interval> out;
  // Selects entries overlapping [start, end), plus running ones (NULL end) that began before end.
  // The two halves cannot overlap, because a NULL end_time never passes "end_time > ?". For
  // example, with start 100 and end 200, entries 50–150 and 150–running are kept, and 200–250 is
  // not.
  auto q = db_.query(
      "SELECT activity_id, start_time, end_time FROM time_entries "
      "WHERE user_id = ? AND end_time > ? AND start_time < ? "
      "UNION ALL SELECT activity_id, start_time, end_time FROM time_entries "
      "WHERE user_id = ? AND end_time IS NULL AND start_time < ?",
      user_id, start, end, user_id, end);
  while (q.next()) out.push_back({q->int64(0), q->int64(1), q->opt_int64(2)});
  return out;
}

Id Store::insert_time_entry(Id user_id, Id activity_id, std::int64_t start,
                            std::optional<std::int64_t> end, std::int64_t now) {
  db_.run(
      "INSERT INTO time_entries (user_id, activity_id, start_time, end_time, created_at, "
      "updated_at) VALUES (?, ?, ?, ?, ?, ?)",
      user_id, activity_id, start, end, now, now);
  return db_.last_insert_id();
}

namespace {
constexpr const char* kEntryColumns =
    "SELECT id, activity_id, start_time, end_time FROM time_entries ";
TimeEntry read_entry(const db::Statement& r) {
  return TimeEntry{r.int64(0), r.int64(1), r.int64(2), r.opt_int64(3)};
}
}  // namespace

std::optional<TimeEntry> Store::running_entry(Id user_id) {
  auto q =
      db_.query(std::string(kEntryColumns) + "WHERE user_id = ? AND end_time IS NULL", user_id);
  // Takes the first row with no end time.
  if (!q.next()) return std::nullopt;
  return read_entry(q.row());
}

std::optional<TimeEntry> Store::time_entry(Id user_id, Id entry_id) {
  auto q =
      db_.query(std::string(kEntryColumns) + "WHERE user_id = ? AND id = ?", user_id, entry_id);
  if (!q.next()) return std::nullopt;
  return read_entry(q.row());
}

std::vector<TimeEntry> Store::entries_near(Id user_id, std::int64_t start, std::int64_t end) {
  std::vector<TimeEntry> out;
  // Unlike intervals, both bounds are inclusive here, so an entry ending exactly at start or
  // beginning exactly at end is returned.
  auto q = db_.query(std::string(kEntryColumns) +
                         "WHERE user_id = ? AND start_time <= ? AND (end_time IS NULL OR "
                         "end_time >= ?) ORDER BY start_time, id",
                     user_id, end, start);
  while (q.next()) out.push_back(read_entry(q.row()));
  return out;
}

std::vector<TimeEntry> Store::entries_between(Id user_id, std::optional<std::int64_t> start,
                                              std::optional<std::int64_t> end,
                                              std::optional<Id> activity_id) {
  std::vector<TimeEntry> out;
  // Each optional filter is bound twice: a NULL value makes "? IS NULL" true and switches that
  // filter off. start is inclusive and end exclusive, both on start_time.
  auto q = db_.query(std::string(kEntryColumns) +
                         "WHERE user_id = ? AND (? IS NULL OR start_time >= ?) AND "
                         "(? IS NULL OR start_time < ?) AND (? IS NULL OR activity_id = ?) "
                         "ORDER BY start_time, id",
                     user_id, start, start, end, end, activity_id, activity_id);
  while (q.next()) out.push_back(read_entry(q.row()));
  return out;
}

void Store::update_time_entry(Id user_id, const TimeEntry& e, std::int64_t now) {
  db_.run(
      "UPDATE time_entries SET activity_id = ?, start_time = ?, end_time = ?, updated_at = ? "
      "WHERE user_id = ? AND id = ?",
      e.activity_id, e.start, e.end, now, user_id, e.id);
}

void Store::delete_time_entry(Id user_id, Id entry_id) {
  db_.run("DELETE FROM time_entries WHERE user_id = ? AND id = ?", user_id, entry_id);
}

std::vector<Id> Store::recent_activity_ids(Id user_id, int limit) {
  std::vector<Id> out;
  // Each activity is ranked by its latest start time, newest first, at most `limit` of them.
  auto q = db_.query(
      "SELECT activity_id FROM time_entries WHERE user_id = ? GROUP BY activity_id "
      "ORDER BY MAX(start_time) DESC LIMIT ?",
      user_id, std::int64_t(limit));
  while (q.next()) out.push_back(q->int64(0));
  return out;
}

// ---- tiles

std::vector<TilePosition> Store::tile_positions(Id user_id) {
  std::vector<TilePosition> out;
  // Returned row by row, left to right within each row.
  auto q = db_.query(
      "SELECT activity_id, col, row FROM tile_positions WHERE user_id = ? ORDER BY row, col",
      user_id);
  while (q.next()) out.push_back({q->int64(0), q->integer(1), q->integer(2)});
  return out;
}

void Store::replace_tile_positions(Id user_id, const std::vector<TilePosition>& tiles) {
  // The whole layout is replaced, so an empty vector clears it.
  db_.run("DELETE FROM tile_positions WHERE user_id = ?", user_id);
  for (const auto& t : tiles)
    db_.run("INSERT INTO tile_positions (user_id, activity_id, col, row) VALUES (?, ?, ?, ?)",
            user_id, t.activity_id, t.col, t.row);
}

}  // namespace velmora
