#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "db/sqlite.hpp"
#include "domain/records.hpp"
#include "domain/rules.hpp"

namespace velmora {

struct RefreshTokenRow {
  Id id = 0;
  Id user_id = 0;
  std::string family;
  std::int64_t expires_at = 0;
  bool used = false;
  bool revoked = false;
};

struct OneTimeTokenRow {
  Id id = 0;
  Id user_id = 0;
  std::int64_t expires_at = 0;
  bool used = false;
};

struct SocialLink {
  Id user_id = 0;
  std::string name;
};

struct Interval {
  Id activity_id;
  std::int64_t start;
  std::optional<std::int64_t> end;
};

struct TimeEntry {
  Id id = 0;
  Id activity_id = 0;
  std::int64_t start = 0;
  std::optional<std::int64_t> end;  // empty while it runs
};

// The only place that speaks SQL. Every method that reads or changes user data takes the owner's
// id and never touches rows of anyone else.
class Store {
 public:
  explicit Store(db::Connection& conn) : db_(conn) {}

  // Users
  std::optional<User> user(Id id);
  std::optional<std::pair<User, std::optional<std::string>>> user_by_email(
      const std::string& email);  // with the password hash
  std::optional<std::string> password_hash(Id user_id);
  Id create_user(const std::string& email, const std::optional<std::string>& password_hash,
                 const std::string& timezone, const std::optional<std::string>& source,
                 std::int64_t now);
  void update_user(const User& user, std::int64_t now);  // the writable fields
  void set_password(Id user_id, const std::string& hash, std::int64_t now);
  void set_email_verified(Id user_id, std::int64_t now);
  void delete_user(Id user_id);
  void clear_user_data(Id user_id);

  // Google and Apple identities, by the provider's subject
  std::optional<SocialLink> social_link(const std::string& provider, const std::string& subject);
  void add_social_link(Id user_id, const std::string& provider, const std::string& subject,
                       const std::string& name, const std::string& email, std::int64_t now);
  void update_social_link(const std::string& provider, const std::string& subject,
                          const std::string& name, const std::string& email, std::int64_t now);

  // Refresh tokens and mailed one-time tokens (both stored as hashes only)
  void add_refresh_token(Id user_id, const std::string& hash, const std::string& family,
                         std::int64_t expires_at, std::int64_t now);
  std::optional<RefreshTokenRow> refresh_token(const std::string& hash);
  void mark_refresh_used(Id token_id, std::int64_t now);
  void revoke_family(const std::string& family);
  void revoke_all_refresh_tokens(Id user_id);
  // Every session of the user but `keep_family` (empty: all of them).
  void revoke_other_sessions(Id user_id, const std::string& keep_family);
  // Whether the session (refresh-token family) of an access token still stands.
  bool session_active(Id user_id, const std::string& family);
  void add_one_time_token(Id user_id, const std::string& purpose, const std::string& hash,
                          std::int64_t expires_at);
  std::optional<OneTimeTokenRow> one_time_token(const std::string& purpose,
                                                const std::string& hash);
  void spend_one_time_tokens(Id user_id, const std::string& purpose, std::int64_t now);

  // Areas
  std::vector<Area> areas(Id user_id);
  std::optional<Area> area(Id user_id, Id area_id);
  Area create_area(Id user_id, const std::string& name, const std::optional<std::string>& color,
                   std::int64_t now);
  void update_area(Id user_id, const Area& area, std::int64_t now);
  int activities_using_area(Id user_id, Id area_id);
  void delete_area(Id user_id, Id area_id, std::int64_t now);  // rebalances the assignments
  void set_area_positions(Id user_id, const std::vector<Id>& ordered_ids);

  // Activities
  std::vector<Activity> activities(Id user_id);
  std::optional<Activity> activity(Id user_id, Id activity_id);
  OwnedRecords owned_records(Id user_id);
  Id insert_activity(Id user_id, const Activity& activity, std::int64_t now);
  void update_activity(Id user_id, const Activity& activity, std::int64_t now);
  void delete_activity(Id user_id, Id activity_id, std::int64_t now);
  // Sibling ids in order, and their stored order values.
  std::vector<std::pair<Id, int>> siblings(Id user_id, std::optional<Id> parent_id);
  void set_activity_positions(Id user_id, std::optional<Id> parent_id,
                              const std::vector<Id>& ordered_ids, std::int64_t now);
  int next_activity_position(Id user_id, std::optional<Id> parent_id);

  // Time entries
  int time_entry_count(Id user_id, Id activity_id);
  // Entries that overlap [start, end), the running one included.
  std::vector<Interval> intervals(Id user_id, std::int64_t start, std::int64_t end);
  Id insert_time_entry(Id user_id, Id activity_id, std::int64_t start,
                       std::optional<std::int64_t> end, std::int64_t now);
  std::optional<TimeEntry> running_entry(Id user_id);
  std::optional<TimeEntry> time_entry(Id user_id, Id entry_id);
  // Entries that overlap [start, end) or touch it at either end, the running one included, in
  // start order.
  std::vector<TimeEntry> entries_near(Id user_id, std::int64_t start, std::int64_t end);
  // Entries starting in [start, end), optionally of one activity, in start order.
  std::vector<TimeEntry> entries_between(Id user_id, std::optional<std::int64_t> start,
                                         std::optional<std::int64_t> end,
                                         std::optional<Id> activity_id);
  void update_time_entry(Id user_id, const TimeEntry& entry, std::int64_t now);
  void delete_time_entry(Id user_id, Id entry_id);
  // Activity ids by their latest start, newest first.
  std::vector<Id> recent_activity_ids(Id user_id, int limit);

  // Tile positions
  std::vector<TilePosition> tile_positions(Id user_id);
  void replace_tile_positions(Id user_id, const std::vector<TilePosition>& tiles);

 private:
  void save_assignments(Id activity_id, const std::vector<Assignment>& assignments);

  db::Connection& db_;
};

}  // namespace velmora
