// Tracking and corrections over HTTP: the one running entry, and every correction rule checked
// for the resulting layout of the day, the tracked time and the absence of overlaps.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <thread>

#include "domain/records.hpp"
#include "test_server.hpp"
#include "util/time.hpp"

namespace velmora::test {
namespace {

// Entries in the form "A 09:00-10:00" (UTC, minutes), in start order; "A 09:00-" runs.
using Layout = std::vector<std::string>;

// Each SetUp makes a fresh empty UTC account with the trackable activities A, B and C and the
// folder-like Folder, which cannot be tracked. ids_ maps a name to its id, and names_ maps back
// for layout().
class Tracking : public ::testing::Test {
 protected:
  void SetUp() override {
    c_ = std::make_unique<HttpClient>(TestServer::shared().client());
    account_ = empty_account(*c_);
    for (const char* name : {"A", "B", "C"}) ids_[name] = add_activity(name, true);
    ids_["Folder"] = add_activity("Folder", false);
  }

  Id add_activity(const std::string& name, bool trackable) {
    auto res =
        c_->post("/api/activities/", {{"name", name}, {"trackable", trackable}}, account_.access);
    EXPECT_EQ(res.status, 201) << res.body;
    Id id = res.body_json()["id"];
    names_[id] = name;
    return id;
  }

  // Turns "09:00" into "2025-03-10T09:00:00.000Z", so every helper entry lies on Monday the 10th.
  static std::string at(const std::string& hhmm) { return "2025-03-10T" + hhmm + ":00.000Z"; }

  Id entry(const std::string& activity, const std::string& from, const std::string& to) {
    auto res = c_->post(
        "/api/time-tracking/create-entry/",
        {{"activity_id", ids_.at(activity)}, {"start_time", at(from)}, {"end_time", at(to)}},
        account_.access);
    EXPECT_EQ(res.status, 201) << res.body;
    // The created entry comes back nested under "entry", beside fields such as merged_entry_ids.
    return res.body_json()["entry"]["id"];
  }

  HttpResult post(const std::string& path, const json& body) {
    return c_->post("/api/time-tracking/" + path, body, account_.access);
  }

  json entries() {
    auto res = c_->get("/api/time-tracking/entries/", account_.access);
    EXPECT_EQ(res.status, 200) << res.body;
    return res.body_json();
  }

  // The layout of all entries; also checks that no two overlap.
  Layout layout() {
    // A line starts as "A 09:00-", since characters 11 to 15 of an ISO instant are HH:MM. Each
    // start must not come before the previous end. A running entry sets the previous end to
    // INT64_MAX, so any entry listed after it is reported as an overlap. The check relies on the
    // server listing entries in start order.
    Layout out;
    std::int64_t previous_end = 0;
    for (const auto& e : entries()) {
      auto start = *parse_instant(e["start_time"].get<std::string>());
      EXPECT_GE(start, previous_end) << "entries overlap: " << e.dump();
      std::string text =
          names_[e["activity_id"]] + " " + e["start_time"].get<std::string>().substr(11, 5) + "-";
      if (!e["end_time"].is_null()) {
        text += e["end_time"].get<std::string>().substr(11, 5);
        previous_end = *parse_instant(e["end_time"].get<std::string>());
      } else {
        previous_end = INT64_MAX;
      }
      out.push_back(text);
    }
    return out;
  }

  // Total minutes of the finished entries.
  std::int64_t tracked_minutes() {
    // Sums milliseconds, then truncates to whole minutes: two finished hours give 7,200,000 ms, or
    // 120.
    std::int64_t ms = 0;
    for (const auto& e : entries())
      if (!e["end_time"].is_null())
        ms += *parse_instant(e["end_time"].get<std::string>()) -
              *parse_instant(e["start_time"].get<std::string>());
    return ms / 60000;
  }

  std::unique_ptr<HttpClient> c_;
  Account account_;
  std::map<std::string, Id> ids_;
  std::map<Id, std::string> names_;
};

TEST_F(Tracking, StartStopSwitchAndCurrent) {
  // With nothing running, current answers 200 with an empty body, not 404.
  auto none = c_->get("/api/time-tracking/current/", account_.access);
  EXPECT_EQ(none.status, 200);
  EXPECT_EQ(none.body, "");

  auto started = post("start/", {{"activity_id", ids_["A"]}});
  ASSERT_EQ(started.status, 201) << started.body;
  EXPECT_TRUE(started.body_json()["is_active"]);
  EXPECT_EQ(started.body_json()["activity_name"], "A");
  EXPECT_EQ(c_->get("/api/time-tracking/current/", account_.access).body_json()["id"],
            started.body_json()["id"]);

  auto switched = post("switch/", {{"activity_id", ids_["B"]}});
  ASSERT_EQ(switched.status, 200) << switched.body;
  auto sw = switched.body_json();
  EXPECT_EQ(sw["old_entry"]["id"], started.body_json()["id"]);
  EXPECT_FALSE(sw["old_entry"]["end_time"].is_null());
  // The switch closes the old entry and starts the new one at the same instant, so no gap or
  // overlap appears.
  EXPECT_EQ(sw["new_entry"]["start_time"], sw["old_entry"]["end_time"]);

  // A start from a screen that missed the switch closes the running entry instead of failing.
  auto again = post("start/", {{"activity_id", ids_["C"]}});
  ASSERT_EQ(again.status, 201) << again.body;
  int running = 0;
  // Counts the open entries after a second start; the server closed B rather than leave two
  // running.
  for (const auto& e : entries()) running += e["end_time"].is_null() ? 1 : 0;
  EXPECT_EQ(running, 1);

  auto stopped = post("stop/", json::object());
  ASSERT_EQ(stopped.status, 200) << stopped.body;
  EXPECT_FALSE(stopped.body_json()["end_time"].is_null());
  EXPECT_EQ(post("stop/", json::object()).status, 204);  // nothing left to stop
  // With nothing running, stop answers 204 but switch is refused with 400.
  EXPECT_EQ(post("switch/", {{"activity_id", ids_["A"]}}).status, 400);

  auto recent = c_->get("/api/time-tracking/recent-activities/", account_.access).body_json();
  // Recent activities come most recent first, each once.
  EXPECT_EQ(recent, json({ids_["C"], ids_["B"], ids_["A"]}));
}

// A folder, an unknown id, a missing id and another account's activity are all refused with 400,
// not 404.
TEST_F(Tracking, RefusesWhatCannotBeTracked) {
  EXPECT_EQ(post("start/", {{"activity_id", ids_["Folder"]}}).status, 400);
  EXPECT_EQ(post("start/", {{"activity_id", 999999}}).status, 400);
  EXPECT_EQ(post("start/", json::object()).status, 400);
  // The second account lives on the same server, and ids_ still holds the first account's
  // activities.
  auto other = empty_account(*c_);
  EXPECT_EQ(
      c_->post("/api/time-tracking/start/", {{"activity_id", ids_["A"]}}, other.access).status,
      400);
}

// Bypasses the API: it opens the server's SQLite file directly and inserts a second open entry
// (end_time NULL) for the same user, expecting the schema to reject it.
TEST_F(Tracking, TheDatabaseHoldsAtMostOneRunningEntry) {
  ASSERT_EQ(post("start/", {{"activity_id", ids_["A"]}}).status, 201);
  sqlite3* db = nullptr;
  auto path = (TestServer::shared().data_dir() / "velmora.db").string();
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  // Waits up to two seconds if the server holds a lock on the file.
  sqlite3_busy_timeout(db, 2000);
  std::string sql =
      "INSERT INTO time_entries (user_id, activity_id, start_time, end_time, created_at, "
      "updated_at) VALUES (" +
      std::to_string(account_.user["id"].get<Id>()) + ", " + std::to_string(ids_["B"]) +
      ", 1, NULL, 1, 1)";
  char* message = nullptr;
  int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message);
  // The error message is freed whatever the result; sqlite3_free accepts null.
  sqlite3_free(message);
  sqlite3_close(db);
  // Masking with 0xff reduces an extended result code to its primary code, so any kind of
  // constraint failure matches.
  EXPECT_EQ(rc & 0xff, SQLITE_CONSTRAINT);
}

// One adjust-boundary scenario: target indexes the entry to move, boundary is "start" or "end",
// new_time is HH:MM on the 10th, and expected is the layout afterwards, which is unchanged when
// the call is refused.
struct BoundaryCase {
  const char* name;
  std::vector<std::tuple<const char*, const char*, const char*>> entries;
  std::size_t target;
  const char* boundary;
  const char* new_time;
  int status;
  Layout expected;
  std::vector<std::size_t> removed;  // indexes into `entries`
};

TEST_F(Tracking, AdjustBoundary) {
  // A boundary shared with a touching entry moves both entries. A free boundary grows over
  // whatever it meets: entries covered whole are deleted, and partly covered ones are trimmed. So
  // A's end at 11:00 deletes B (10:15-10:30) and starts C at 11:00. A seam that would shrink the
  // neighbour to nothing is refused.
  const std::vector<BoundaryCase> cases = {
      {"seam moves later for both",
       {{"A", "09:00", "10:00"}, {"B", "10:00", "11:00"}},
       0,
       "end",
       "10:30",
       200,
       {"A 09:00-10:30", "B 10:30-11:00"},
       {}},
      {"seam moves earlier for both",
       {{"A", "09:00", "10:00"}, {"B", "10:00", "11:00"}},
       1,
       "start",
       "09:30",
       200,
       {"A 09:00-09:30", "B 09:30-11:00"},
       {}},
      {"free end swallows and trims",
       {{"A", "09:00", "10:00"}, {"B", "10:15", "10:30"}, {"C", "10:45", "11:30"}},
       0,
       "end",
       "11:00",
       200,
       {"A 09:00-11:00", "C 11:00-11:30"},
       {1}},
      {"free start trims the earlier entry",
       {{"A", "08:00", "09:00"}, {"B", "09:30", "10:00"}},
       1,
       "start",
       "08:30",
       200,
       {"A 08:00-08:30", "B 08:30-10:00"},
       {}},
      {"free start swallows a whole entry",
       {{"A", "08:00", "08:30"}, {"B", "09:30", "10:00"}},
       1,
       "start",
       "07:30",
       200,
       {"B 07:30-10:00"},
       {0}},
      {"free end shrinks",
       {{"A", "09:00", "10:00"}},
       0,
       "end",
       "09:30",
       200,
       {"A 09:00-09:30"},
       {}},
      {"end before start is refused",
       {{"A", "09:00", "10:00"}},
       0,
       "end",
       "08:00",
       400,
       {"A 09:00-10:00"},
       {}},
      {"a seam may not erase the neighbour",
       {{"A", "09:00", "10:00"}, {"B", "10:00", "11:00"}},
       0,
       "end",
       "11:00",
       400,
       {"A 09:00-10:00", "B 10:00-11:00"},
       {}},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    // SetUp runs again so each case gets a new account with no leftover entries; ids_ is
    // overwritten with the new ids.
    SetUp();
    std::vector<Id> created;
    for (const auto& [a, from, to] : tc.entries) created.push_back(entry(a, from, to));
    auto res = post("adjust-boundary/", {{"entry_id", created[tc.target]},
                                         {"boundary", tc.boundary},
                                         {"new_time", at(tc.new_time)},
                                         {"selected_date", "2025-03-10"}});
    EXPECT_EQ(res.status, tc.status) << res.body;
    // The layout is checked on refusals too, proving a 400 left the entries untouched.
    EXPECT_EQ(layout(), tc.expected);
    if (res.status == 200) {
      json removed = json::array();
      for (auto i : tc.removed) removed.push_back(created[i]);
      // Removed ids must come in the order the case lists them.
      EXPECT_EQ(res.body_json()["removed_entry_ids"], removed);
    }
  }
}

// The running entry's start comes from the server clock, so the other times here are offsets from
// it in milliseconds.
TEST_F(Tracking, TheRunningEntryKeepsItsOpenEndThroughCorrections) {
  auto started = post("start/", {{"activity_id", ids_["B"]}}).body_json();
  Id running = started["id"];
  auto start = *parse_instant(started["start_time"].get<std::string>());
  // A finished entry of A right before it: replacing the running entry's activity with A merges
  // them, and the merged entry still runs.
  auto made = post("create-entry/", {{"activity_id", ids_["A"]},
                                     {"start_time", format_instant(start - 3600000)},
                                     {"end_time", format_instant(start)}});
  ASSERT_EQ(made.status, 201) << made.body;
  // A running entry has no end to move, so adjusting it is refused even one millisecond after its
  // start.
  EXPECT_EQ(
      post("adjust-boundary/",
           {{"entry_id", running}, {"boundary", "end"}, {"new_time", format_instant(start + 1)}})
          .status,
      400);
  // A ends exactly where the running B starts, so giving B the activity A merges the two. The
  // running id survives with A's earlier start and stays current.
  auto res = post("replace-activity/", {{"entry_id", running}, {"new_activity_id", ids_["A"]}});
  ASSERT_EQ(res.status, 200) << res.body;
  EXPECT_EQ(res.body_json()["merged_entry_ids"], json({made.body_json()["entry"]["id"]}));
  EXPECT_TRUE(res.body_json()["entry"]["is_active"]);
  EXPECT_EQ(res.body_json()["entry"]["start_time"], format_instant(start - 3600000));
  EXPECT_EQ(c_->get("/api/time-tracking/current/", account_.access).body_json()["id"], running);
  // Nothing may be created over the running entry.
  auto over = post("create-entry/", {{"activity_id", ids_["C"]},
                                     {"start_time", format_instant(start - 60000)},
                                     {"end_time", format_instant(start + 1)}});
  EXPECT_EQ(over.status, 400);
  EXPECT_NE(over.body.find("still runs"), std::string::npos) << over.body;
}

// Replacing B with A makes it touch A at 10:00 and at 11:00, so both A entries merge into B's id,
// giving 09:00-12:00. C stays apart because of the 5-minute gap. The total stays 235 minutes
// (60+60+60+55).
TEST_F(Tracking, ReplaceActivityMergesTouchingEntriesOfTheSameActivity) {
  Id a1 = entry("A", "09:00", "10:00");
  Id b = entry("B", "10:00", "11:00");
  Id a2 = entry("A", "11:00", "12:00");
  Id c = entry("C", "12:05", "13:00");
  auto before = tracked_minutes();
  auto res = post("replace-activity/", {{"entry_id", b}, {"new_activity_id", ids_["A"]}});
  ASSERT_EQ(res.status, 200) << res.body;
  EXPECT_EQ(res.body_json()["merged_entry_ids"], json({a1, a2}));
  EXPECT_EQ(res.body_json()["entry"]["id"], b);
  EXPECT_EQ(layout(), (Layout{"A 09:00-12:00", "C 12:05-13:00"}));
  EXPECT_EQ(tracked_minutes(), before);

  // A gap keeps entries apart; folders and strangers' ids are refused.
  res = post("replace-activity/", {{"entry_id", c}, {"new_activity_id", ids_["A"]}});
  EXPECT_EQ(res.body_json()["merged_entry_ids"], json::array());
  EXPECT_EQ(
      post("replace-activity/", {{"entry_id", c}, {"new_activity_id", ids_["Folder"]}}).status,
      400);
  // An unknown entry gives 404, while an unusable activity gives 400.
  EXPECT_EQ(
      post("replace-activity/", {{"entry_id", 99999999}, {"new_activity_id", ids_["A"]}}).status,
      404);
}

// The first part keeps the original id. After the split, a runs 09:00-10:00, so its start, a time
// before it and a time after its end all lie outside it and are refused.
TEST_F(Tracking, SplitEntry) {
  Id a = entry("A", "09:00", "11:00");
  auto res = post("split-entry/",
                  {{"entry_id", a}, {"split_time", at("10:00")}, {"new_activity_id", ids_["B"]}});
  ASSERT_EQ(res.status, 200) << res.body;
  EXPECT_EQ(res.body_json()["first_entry"]["id"], a);
  EXPECT_EQ(layout(), (Layout{"A 09:00-10:00", "B 10:00-11:00"}));
  EXPECT_EQ(tracked_minutes(), 120);
  for (const char* outside : {"09:00", "08:00", "11:00"})
    EXPECT_EQ(post("split-entry/",
                   {{"entry_id", a}, {"split_time", at(outside)}, {"new_activity_id", ids_["B"]}})
                  .status,
              400)
        << outside;
}

TEST_F(Tracking, SplittingTheRunningEntryLeavesTheSecondPartRunning) {
  auto started = post("start/", {{"activity_id", ids_["A"]}}).body_json();
  // The 30 ms pause makes start plus 10 ms fall strictly between the entry's start and now.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  auto split_at = *parse_instant(started["start_time"].get<std::string>()) + 10;
  auto res = post("split-entry/", {{"entry_id", started["id"]},
                                   {"split_time", format_instant(split_at)},
                                   {"new_activity_id", ids_["B"]}});
  ASSERT_EQ(res.status, 200) << res.body;
  // Only the second part stays open and is reported as current.
  EXPECT_FALSE(res.body_json()["first_entry"]["is_active"]);
  EXPECT_TRUE(res.body_json()["second_entry"]["is_active"]);
  auto current = c_->get("/api/time-tracking/current/", account_.access).body_json();
  EXPECT_EQ(current["id"], res.body_json()["second_entry"]["id"]);
}

TEST_F(Tracking, CreateEntryNeverOverwritesTrackedTime) {
  entry("A", "09:00", "10:00");
  auto overlap =
      post("create-entry/",
           {{"activity_id", ids_["B"]}, {"start_time", at("09:30")}, {"end_time", at("10:30")}});
  EXPECT_EQ(overlap.status, 400);
  // The refusal detail names the activity in the way, quoted.
  EXPECT_NE(overlap.body_json()["detail"].get<std::string>().find("\"A\""), std::string::npos);
  EXPECT_EQ(layout(), (Layout{"A 09:00-10:00"}));

  // Touching the same activity merges.
  auto merged =
      post("create-entry/",
           {{"activity_id", ids_["A"]}, {"start_time", at("10:00")}, {"end_time", at("10:30")}});
  ASSERT_EQ(merged.status, 201) << merged.body;
  EXPECT_EQ(merged.body_json()["merged_entry_ids"].size(), 1u);
  EXPECT_EQ(layout(), (Layout{"A 09:00-10:30"}));

  struct Bad {
    const char* field;
    json body;
  };
  // An end before the start, an end far in the future, an unreadable start and a folder activity:
  // each 400 body carries the offending field as a key.
  for (const auto& bad : std::vector<Bad>{
           {"end_time",
            {{"activity_id", ids_["A"]}, {"start_time", at("12:00")}, {"end_time", at("11:00")}}},
           {"end_time",
            {{"activity_id", ids_["A"]},
             {"start_time", at("12:00")},
             {"end_time", "2999-01-01T00:00:00Z"}}},
           {"start_time",
            {{"activity_id", ids_["A"]}, {"start_time", "noon"}, {"end_time", at("13:00")}}},
           {"activity_id",
            {{"activity_id", ids_["Folder"]},
             {"start_time", at("12:00")},
             {"end_time", at("13:00")}}},
       }) {
    auto res = post("create-entry/", bad.body);
    EXPECT_EQ(res.status, 400) << bad.body.dump();
    EXPECT_TRUE(res.body_json().contains(bad.field)) << res.body;
  }
}

TEST_F(Tracking, PatchAndDelete) {
  Id a = entry("A", "09:00", "10:00");
  Id b = entry("B", "11:00", "12:00");
  auto res = c_->patch("/api/time-tracking/entries/" + std::to_string(b) + "/",
                       {{"start_time", at("10:30")}}, account_.access);
  ASSERT_EQ(res.status, 200) << res.body;
  EXPECT_EQ(layout(), (Layout{"A 09:00-10:00", "B 10:30-12:00"}));
  // 09:30 would overlap A (09:00-10:00), so this patch is refused.
  res = c_->patch("/api/time-tracking/entries/" + std::to_string(b) + "/",
                  {{"start_time", at("09:30")}}, account_.access);
  EXPECT_EQ(res.status, 400) << res.body;
  EXPECT_EQ(
      c_->del("/api/time-tracking/entries/" + std::to_string(a) + "/", account_.access).status,
      204);
  // Deleting the same entry again gives 404.
  EXPECT_EQ(
      c_->del("/api/time-tracking/entries/" + std::to_string(a) + "/", account_.access).status,
      404);
  EXPECT_EQ(layout(), (Layout{"B 10:30-12:00"}));
}

// A day in Berlin on which the clocks go forward has 23 hours; an entry from the evening before
// counts from local midnight.
TEST(TrackingDays, EntriesByDateAcrossMidnightOnADaylightSavingDay) {
  auto c = TestServer::shared().client();
  // In Berlin the local midnight of the 30th is still CET, which is 23:00 UTC on the 29th. So the
  // entry has 60 minutes on the 29th and 120 minutes on the 30th.
  auto account = empty_account(c, "Europe/Berlin");
  auto activity = c.post("/api/activities/", {{"name", "Night"}}, account.access).body_json();
  // 23:00 CET on the 29th to 03:00 CEST on the 30th: two hours fall on the 30th.
  auto res = c.post("/api/time-tracking/create-entry/",
                    {{"activity_id", activity["id"]},
                     {"start_time", "2025-03-29T22:00:00.000Z"},
                     {"end_time", "2025-03-30T01:00:00.000Z"}},
                    account.access);
  ASSERT_EQ(res.status, 201) << res.body;
  auto day =
      c.get("/api/time-tracking/entries/by-date/?date=2025-03-30", account.access).body_json();
  ASSERT_EQ(day.size(), 1u);
  EXPECT_EQ(day[0]["today_start_time"], "2025-03-29T23:00:00.000Z");
  EXPECT_EQ(day[0]["duration"], 120);
  auto before =
      c.get("/api/time-tracking/entries/by-date/?date=2025-03-29", account.access).body_json();
  ASSERT_EQ(before.size(), 1u);
  // On the day the entry starts, no clipped start is given.
  EXPECT_FALSE(before[0].contains("today_start_time"));
  EXPECT_EQ(before[0]["duration"], 60);
  EXPECT_TRUE(c.get("/api/time-tracking/entries/by-date/?date=2025-03-31", account.access)
                  .body_json()
                  .empty());
  // The date must be in YYYY-MM-DD form; day-first text is refused with 400.
  EXPECT_EQ(c.get("/api/time-tracking/entries/by-date/?date=30-03-2025", account.access).status,
            400);
}

}  // namespace
}  // namespace velmora::test
