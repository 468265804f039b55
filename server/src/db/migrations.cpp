#include <array>

#include "db/sqlite.hpp"

namespace velmora::db {

namespace {

// Each entry moves the schema one version up; released entries are never edited, only appended.
// Instants are milliseconds since the epoch (UTC). Record ids are never reused (AUTOINCREMENT):
// an access token or a client's cache that still names a deleted row must not reach a new one.
const std::array<const char*, 2> kMigrations = {
    R"sql(
CREATE TABLE users (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  email TEXT NOT NULL UNIQUE COLLATE NOCASE,
  password_hash TEXT,
  is_email_verified INTEGER NOT NULL DEFAULT 0,
  timezone TEXT NOT NULL DEFAULT 'UTC',
  use_areas INTEGER,
  onboarding_completed INTEGER NOT NULL DEFAULT 0,
  activity_form_tour_completed INTEGER NOT NULL DEFAULT 0,
  registration_source TEXT,
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL
);

CREATE TABLE refresh_tokens (
  id INTEGER PRIMARY KEY,
  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  token_hash TEXT NOT NULL UNIQUE,
  family TEXT NOT NULL,
  expires_at INTEGER NOT NULL,
  used_at INTEGER,
  revoked INTEGER NOT NULL DEFAULT 0,
  created_at INTEGER NOT NULL
);
CREATE INDEX refresh_tokens_family ON refresh_tokens(family);
CREATE INDEX refresh_tokens_user ON refresh_tokens(user_id);

CREATE TABLE one_time_tokens (
  id INTEGER PRIMARY KEY,
  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  purpose TEXT NOT NULL CHECK (purpose IN ('verify_email', 'reset_password')),
  token_hash TEXT NOT NULL UNIQUE,
  expires_at INTEGER NOT NULL,
  used_at INTEGER
);
CREATE INDEX one_time_tokens_user ON one_time_tokens(user_id);

CREATE TABLE areas (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  name TEXT NOT NULL,
  color TEXT,
  position INTEGER NOT NULL,
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL
);
CREATE INDEX areas_user ON areas(user_id, position);

CREATE TABLE activities (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  parent_id INTEGER REFERENCES activities(id),
  name TEXT NOT NULL,
  icon TEXT,
  icon_color TEXT,
  position INTEGER NOT NULL,
  trackable INTEGER NOT NULL DEFAULT 1,
  goal_type TEXT,
  goal_target INTEGER,
  goal_period TEXT,
  goal_schedule TEXT,
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL
);
CREATE INDEX activities_user ON activities(user_id, parent_id, position);
CREATE INDEX activities_parent ON activities(parent_id);

CREATE TABLE activity_areas (
  activity_id INTEGER NOT NULL REFERENCES activities(id) ON DELETE CASCADE,
  area_id INTEGER NOT NULL REFERENCES areas(id) ON DELETE CASCADE,
  percentage INTEGER NOT NULL CHECK (percentage BETWEEN 1 AND 100),
  position INTEGER NOT NULL,
  PRIMARY KEY (activity_id, area_id)
);
CREATE INDEX activity_areas_area ON activity_areas(area_id);

CREATE TABLE time_entries (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  activity_id INTEGER NOT NULL REFERENCES activities(id) ON DELETE CASCADE,
  start_time INTEGER NOT NULL,
  end_time INTEGER,
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL,
  CHECK (end_time IS NULL OR end_time >= start_time)
);
CREATE INDEX time_entries_user_start ON time_entries(user_id, start_time);
CREATE INDEX time_entries_user_end ON time_entries(user_id, end_time);
CREATE INDEX time_entries_activity ON time_entries(activity_id);
CREATE UNIQUE INDEX time_entries_one_running ON time_entries(user_id) WHERE end_time IS NULL;

CREATE TABLE tile_positions (
  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  activity_id INTEGER NOT NULL REFERENCES activities(id) ON DELETE CASCADE,
  col INTEGER NOT NULL CHECK (col BETWEEN 0 AND 11),
  row INTEGER NOT NULL CHECK (row >= 0),
  PRIMARY KEY (user_id, activity_id),
  UNIQUE (user_id, row, col)
);
)sql",
    // Google and Apple identities: a provider's subject names one account for good, whatever
    // address the provider reports later.
    R"sql(
CREATE TABLE social_accounts (
  id INTEGER PRIMARY KEY,
  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  provider TEXT NOT NULL,
  subject TEXT NOT NULL,
  name TEXT NOT NULL DEFAULT '',
  email TEXT,
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL,
  UNIQUE (provider, subject)
);
CREATE INDEX social_accounts_user ON social_accounts(user_id);
)sql",
};

}  // namespace

// A new database reports user_version 0, and no row also reads as 0, so every entry runs on it.
int schema_version(Connection& conn) {
  auto q = conn.query("PRAGMA user_version");
  return q.next() ? q->integer(0) : 0;
}

void migrate(Connection& conn) {
  int version = schema_version(conn);
  // A version above the number of entries means a newer program wrote the file; stopping here
  // keeps this build from using a schema it does not know.
  if (version > int(kMigrations.size()))
    throw Error("the database was written by a newer velmora-server (schema version " +
                    std::to_string(version) + "); upgrade the program or use another --data-dir",
                0);
  // With two entries, a fresh database runs v = 0 and v = 1 and ends at version 2; one at version
  // 1 runs only the social_accounts entry; one at 2 runs nothing.
  for (int v = version; v < int(kMigrations.size()); ++v) {
    Transaction tx(conn, Transaction::Mode::write);
    conn.exec(kMigrations[std::size_t(v)]);
    // user_version is set in the same transaction as the entry, so a committed step always carries
    // its number.
    conn.exec("PRAGMA user_version = " + std::to_string(v + 1));
    tx.commit();
  }
}

}  // namespace velmora::db
