// Activities over HTTP: validation, the tree, deletion with entries, reordering, today's time
// and tile positions.
#include <gtest/gtest.h>

#include "app/store.hpp"
#include "db/sqlite.hpp"
#include "test_server.hpp"
#include "util/time.hpp"

namespace velmora::test {
namespace {

std::string path_of(const json& activity) {
  return "/api/activities/" + std::to_string(activity["id"].get<long>()) + "/";
}

json create(const HttpClient& c, const Account& a, json body) {
  auto res = c.post("/api/activities/", body, a.access);
  EXPECT_EQ(res.status, 201) << body.dump() << " -> " << res.body;
  return res.body_json();
}

// Writes entries straight into the service's database: tracking calls are not part of this API
// yet, and the tests need entries at exact instants.
class EntryWriter {
 public:
  explicit EntryWriter(const TestServer& server)
      : conn_((server.data_dir() / "velmora.db").string()), store_(conn_) {}
  void add(long user_id, long activity_id, Millis start, std::optional<Millis> end) {
    store_.insert_time_entry(user_id, activity_id, start, end, now_millis());
  }

 private:
  db::Connection conn_;
  Store store_;
};

TEST(Activities, CreateReadAndUpdateWithValidation) {
  auto c = TestServer::shared().client();
  auto a = empty_account(c);
  long work = c.post("/api/areas/", {{"name", "Work"}}, a.access).body_json()["id"];
  long health = c.post("/api/areas/", {{"name", "Health"}}, a.access).body_json()["id"];
  auto weekly_goal = json{
      {"goalType", "minimum"},
      {"targetMinutes", 1},
      {"periodType", "weekly"},
      {"customSchedule", {{"type", "weekly"}, {"schedule", {{"monday", 30}, {"wednesday", 45}}}}}};
  auto act = create(
      c, a,
      {{"name", "Tennis"},
       {"icon", "icon:tennis"},
       {"icon_color", "#22c55e"},
       {"parent_id", nullptr},
       {"trackable", true},
       {"assignments",
        {{{"area_id", health}, {"percentage", 60}}, {{"area_id", work}, {"percentage", 40}}}},
       {"goal", weekly_goal},
       {"unknown_field", "ignored"}});
  EXPECT_EQ(act["name"], "Tennis");
  EXPECT_EQ(act["order"], 0);
  EXPECT_EQ(act["goal"]["targetMinutes"], 75);  // derived from the schedule
  EXPECT_EQ(act["goal"]["customSchedule"]["schedule"]["wednesday"], 45);
  EXPECT_EQ(act["assignments"][0]["area_id"], health);
  EXPECT_EQ(act["todayTrackedTime"], (json{{"hours", 0}, {"minutes", 0}, {"seconds", 0}}));
  EXPECT_FALSE(act.contains("unknown_field"));
  auto folder =
      create(c, a, {{"name", "Sport"}, {"trackable", false}, {"assignments", json::array()}});
  auto child = create(c, a, {{"name", "Squash"}, {"parent_id", folder["id"]}});
  EXPECT_EQ(child["parent_id"], folder["id"]);

  struct Case {
    const char* name;
    std::string method;
    std::string path;
    json body;
    int status;
    const char* field;
    const char* message;
  };
  const std::string p = path_of(act);
  const Case cases[] = {
      {"blank name", "POST", "/api/activities/", {{"name", " "}}, 400, "name", "Name is required"},
      {"missing name", "POST", "/api/activities/", json::object(), 400, "name", "Name is required"},
      {"name as number", "POST", "/api/activities/", {{"name", 5}}, 400, "name", "Must be text."},
      {"trackable as text",
       "POST",
       "/api/activities/",
       {{"name", "X"}, {"trackable", "yes"}},
       400,
       "trackable",
       "Must be true or false."},
      {"unknown parent",
       "POST",
       "/api/activities/",
       {{"name", "X"}, {"parent_id", 999999}},
       400,
       "parent_id",
       "Parent activity not found."},
      {"parent as text",
       "POST",
       "/api/activities/",
       {{"name", "X"}, {"parent_id", "1"}},
       400,
       "parent_id",
       "Must be a whole number."},
      {"split not 100",
       "POST",
       "/api/activities/",
       {{"name", "X"}, {"assignments", {{{"area_id", work}, {"percentage", 90}}}}},
       400,
       "assignments",
       "Total percentage must equal 100% (current: 90%)"},
      {"area twice",
       "POST",
       "/api/activities/",
       {{"name", "X"},
        {"assignments",
         {{{"area_id", work}, {"percentage", 50}}, {{"area_id", work}, {"percentage", 50}}}}},
       400,
       "assignments",
       "Cannot assign the same area multiple times"},
      {"fractional percentage",
       "POST",
       "/api/activities/",
       {{"name", "X"}, {"assignments", {{{"area_id", work}, {"percentage", 99.5}}}}},
       400,
       "assignments",
       "Each percentage must be a whole number from 1 to 100."},
      {"assignment without area",
       "POST",
       "/api/activities/",
       {{"name", "X"}, {"assignments", {{{"percentage", 100}}}}},
       400,
       "assignments",
       "All assignments must have an area selected"},
      {"daily goal over a day",
       "POST",
       "/api/activities/",
       {{"name", "X"},
        {"goal", {{"goalType", "minimum"}, {"targetMinutes", 1441}, {"periodType", "daily"}}}},
       400,
       "goal",
       "Target duration cannot exceed 24 hours"},
      {"unknown goal type",
       "POST",
       "/api/activities/",
       {{"name", "X"},
        {"goal", {{"goalType", "most"}, {"targetMinutes", 10}, {"periodType", "daily"}}}},
       400,
       "goal",
       "goalType must be \"minimum\", \"maximum\" or \"exact\"."},
      {"monthly empty",
       "POST",
       "/api/activities/",
       {{"name", "X"},
        {"goal",
         {{"goalType", "exact"},
          {"targetMinutes", 0},
          {"periodType", "monthly"},
          {"customSchedule", {{"type", "monthly"}, {"schedule", {{"3", 0}}}}}}}},
       400,
       "goal",
       "Select at least one date with a goal"},
      {"own child as parent",
       "PATCH",
       path_of(folder),
       {{"parent_id", child["id"]}},
       400,
       "parent_id",
       "An activity cannot be placed inside itself or one of its children."},
      {"itself as parent",
       "PATCH",
       p,
       {{"parent_id", act["id"]}},
       400,
       "parent_id",
       "An activity cannot be placed inside itself or one of its children."},
      {"missing activity",
       "PATCH",
       "/api/activities/999999/",
       {{"name", "Y"}},
       404,
       nullptr,
       nullptr},
  };
  for (const auto& k : cases) {
    auto res =
        c.request(k.method, k.path, k.body.dump(), {{"Authorization", "Bearer " + a.access}});
    EXPECT_EQ(res.status, k.status) << k.name << ": " << res.body;
    if (k.field) EXPECT_EQ(res.body_json()[k.field][0], k.message) << k.name << ": " << res.body;
  }

  // A partial update keeps what it does not name.
  auto renamed = c.patch(
      p, {{"name", "Padel"}, {"icon", "\xF0\x9F\x8E\xBE"}, {"icon_color", nullptr}}, a.access);
  ASSERT_EQ(renamed.status, 200) << renamed.body;
  auto r = renamed.body_json();
  EXPECT_EQ(r["name"], "Padel");
  EXPECT_TRUE(r["icon_color"].is_null());
  EXPECT_EQ(r["goal"]["targetMinutes"], 75);
  EXPECT_EQ(r["assignments"].size(), 2u);
  auto cleared =
      c.patch(p, {{"goal", nullptr}, {"trackable", false}, {"assignments", json::array()}},
              a.access)
          .body_json();
  EXPECT_TRUE(cleared["goal"].is_null());
  EXPECT_EQ(cleared["trackable"], false);
}

TEST(Activities, DeletionWithEntriesNeedsForceAndKeepsTheChildren) {
  auto& server = TestServer::shared();
  auto c = server.client();
  auto a = empty_account(c);
  auto parent = create(c, a, {{"name", "Parent"}});
  auto keep = create(c, a, {{"name", "Sibling"}});
  auto child = create(c, a, {{"name", "Child"}, {"parent_id", parent["id"]}});
  EntryWriter entries(server);
  Millis now = now_millis();
  entries.add(a.user["id"], parent["id"], now - 7200000, now - 3600000);
  entries.add(a.user["id"], parent["id"], now - 3000000, now - 2000000);

  auto refused = c.del(path_of(parent), a.access);
  EXPECT_EQ(refused.status, 409);
  EXPECT_EQ(refused.body_json()["time_entry_count"], 2);
  EXPECT_EQ(refused.body_json()["detail"],
            "\"Parent\" has 2 time entries. Delete it with its time entries to continue.");
  EXPECT_EQ(c.get(path_of(parent), a.access).status, 200);

  EXPECT_EQ(c.del(path_of(parent) + "?force=true", a.access).status, 204);
  EXPECT_EQ(c.get(path_of(parent), a.access).status, 404);
  auto moved = c.get(path_of(child), a.access).body_json();
  EXPECT_TRUE(moved["parent_id"].is_null());
  EXPECT_EQ(c.get(path_of(keep), a.access).body_json()["order"], 0);
  EXPECT_EQ(moved["order"], 1);
  // Without entries, no question is asked.
  EXPECT_EQ(c.del(path_of(keep), a.access).status, 204);
}

TEST(Activities, ReorderRenumbersSiblingsAndMovesBetweenParents) {
  auto c = TestServer::shared().client();
  auto a = empty_account(c);
  std::vector<json> top;
  for (const char* n : {"A", "B", "C"}) top.push_back(create(c, a, {{"name", n}}));
  auto folder = create(c, a, {{"name", "F"}, {"trackable", false}});
  auto x = create(c, a, {{"name", "X"}, {"parent_id", folder["id"]}});

  auto order_of = [&](const json& list) {
    std::map<std::string, std::pair<json, int>> out;
    for (const auto& item : list) out[item["name"]] = {item["parent_id"], item["order"]};
    return out;
  };
  auto res = c.post(
      "/api/activities/reorder/",
      {{"activity_id", top[0]["id"]}, {"new_parent_id", folder["id"]}, {"new_order", 0}}, a.access);
  ASSERT_EQ(res.status, 200) << res.body;
  auto orders = order_of(res.body_json()["activities"]);
  EXPECT_EQ(orders["A"], std::make_pair(folder["id"], 0));
  EXPECT_EQ(orders["X"], std::make_pair(folder["id"], 1));
  EXPECT_EQ(orders["B"], std::make_pair(json(nullptr), 0));
  EXPECT_EQ(orders["C"], std::make_pair(json(nullptr), 1));
  EXPECT_EQ(orders["F"], std::make_pair(json(nullptr), 2));
  EXPECT_EQ(res.body_json()["rebalanced"], false);

  auto back = c.post("/api/activities/reorder/",
                     {{"activity_id", top[0]["id"]}, {"new_parent_id", nullptr}, {"new_order", 1}},
                     a.access);
  orders = order_of(back.body_json()["activities"]);
  EXPECT_EQ(orders["B"].second, 0);
  EXPECT_EQ(orders["A"], std::make_pair(json(nullptr), 1));
  EXPECT_EQ(orders["C"].second, 2);
  EXPECT_EQ(orders["X"].second, 0);

  auto cycle = c.post("/api/activities/reorder/",
                      {{"activity_id", folder["id"]}, {"new_parent_id", x["id"]}, {"new_order", 0}},
                      a.access);
  EXPECT_EQ(cycle.status, 400);
  EXPECT_TRUE(cycle.body_json().contains("new_parent_id")) << cycle.body;
  EXPECT_EQ(
      c.post("/api/activities/reorder/", {{"activity_id", 999999}, {"new_order", 0}}, a.access)
          .status,
      404);
}

TEST(Activities, TodayCountsOnlyTheUsersLocalDay) {
  auto& server = TestServer::shared();
  auto c = server.client();
  // A zone in which it is not just after midnight, so that the entries below fit into today.
  std::string zone = "UTC";
  for (const char* candidate : {"UTC", "Asia/Tokyo", "America/New_York"}) {
    auto day = local_day(now_millis(), candidate);
    if (now_millis() - day_bounds(day, candidate).start > 20 * 60 * 1000) {
      zone = candidate;
      break;
    }
  }
  auto a = empty_account(c, zone);
  auto other = empty_account(c, zone);
  auto act = create(c, a, {{"name", "Work"}});
  auto theirs = create(c, other, {{"name", "Theirs"}});
  Millis now = now_millis();
  Millis midnight = day_bounds(local_day(now, zone), zone).start;
  EntryWriter entries(server);
  entries.add(a.user["id"], act["id"], midnight - 7200000, midnight - 3600000);  // yesterday
  entries.add(a.user["id"], act["id"], midnight - 3600000, midnight + 600000);   // 10 min today
  entries.add(a.user["id"], act["id"], now - 120000, std::nullopt);              // running
  entries.add(other.user["id"], theirs["id"], midnight, midnight + 60000);

  auto list = c.get("/api/activities/", a.access).body_json();
  ASSERT_EQ(list.size(), 1u);
  auto t = list[0]["todayTrackedTime"];
  long seconds =
      t["hours"].get<long>() * 3600 + t["minutes"].get<long>() * 60 + t["seconds"].get<long>();
  // The running entry is the clients' to add, live; only finished time counts here.
  EXPECT_EQ(seconds, 600);
  EXPECT_LT(t["minutes"].get<int>(), 60);
}

TEST(TilePositions, SaveTheWholeListOfOwnCells) {
  auto c = TestServer::shared().client();
  auto a = empty_account(c);
  auto other = sign_up(c);
  long one = create(c, a, {{"name", "One"}})["id"];
  long two = create(c, a, {{"name", "Two"}})["id"];
  long foreign = c.get("/api/activities/", other.access).body_json()[0]["id"];
  EXPECT_EQ(c.get("/api/tile-positions/", a.access).body_json(), json::array());

  auto tile = [](long id, json col, json row) {
    return json{{"activityId", id}, {"col", col}, {"row", row}};
  };
  struct Case {
    const char* name;
    json positions;
    int status;
  };
  const Case cases[] = {
      {"col 12", json::array({tile(one, 12, 0)}), 400},
      {"negative row", json::array({tile(one, 0, -1)}), 400},
      {"row past the last one", json::array({tile(one, 0, 1000)}), 400},
      {"row far out", json::array({tile(one, 0, 100000)}), 400},
      {"same cell twice", json::array({tile(one, 3, 1), tile(two, 3, 1)}), 400},
      {"same activity twice", json::array({tile(one, 3, 1), tile(one, 4, 1)}), 400},
      {"activity of someone else", json::array({tile(foreign, 0, 0)}), 400},
      {"col as text", json::array({tile(one, "1", 0)}), 400},
      {"not a list", json::object(), 400},
      {"last row", json::array({tile(one, 11, 999)}), 200},
      {"valid", json::array({tile(one, 11, 0), tile(two, 0, 4)}), 200},
  };
  for (const auto& k : cases) {
    json body = k.positions.is_array() ? json{{"positions", k.positions}} : k.positions;
    auto res = c.post("/api/tile-positions/save/", body, a.access);
    EXPECT_EQ(res.status, k.status) << k.name << ": " << res.body;
    if (k.status == 400) EXPECT_TRUE(res.body_json().contains("positions")) << res.body;
  }
  auto saved = c.get("/api/tile-positions/", a.access).body_json();
  ASSERT_EQ(saved.size(), 2u);
  EXPECT_EQ(saved[0], tile(one, 11, 0));
  EXPECT_EQ(saved[1], tile(two, 0, 4));
  // Saving replaces the list; deleting an activity drops its tile.
  c.post("/api/tile-positions/save/", {{"positions", json::array({tile(two, 5, 5)})}}, a.access);
  EXPECT_EQ(c.get("/api/tile-positions/", a.access).body_json(), json::array({tile(two, 5, 5)}));
  c.del("/api/activities/" + std::to_string(two) + "/", a.access);
  EXPECT_EQ(c.get("/api/tile-positions/", a.access).body_json(), json::array());
}

}  // namespace
}  // namespace velmora::test
