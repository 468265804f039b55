// Areas over HTTP: the list in the user's order, changes, deletion rules and reordering.
#include <gtest/gtest.h>

#include "test_server.hpp"

namespace velmora::test {
namespace {

std::vector<std::string> names(const json& list) {
  std::vector<std::string> out;
  for (const auto& item : list) out.push_back(item["name"]);
  return out;
}

json create_area(const HttpClient& c, const Account& a, const std::string& name,
                 const json& color = "#3b82f6") {
  auto res = c.post("/api/areas/", {{"name", name}, {"color", color}}, a.access);
  EXPECT_EQ(res.status, 201) << res.body;
  return res.body_json();
}

TEST(Areas, CreateReadUpdateAndValidate) {
  auto c = TestServer::shared().client();
  auto a = empty_account(c);
  auto work = create_area(c, a, "Work");
  EXPECT_EQ(work["color"], "#3b82f6");
  auto none = create_area(c, a, "  Sleep  ", nullptr);
  EXPECT_EQ(none["name"], "  Sleep  ");  // kept as typed
  EXPECT_TRUE(none["color"].is_null());
  std::string path = "/api/areas/" + std::to_string(work["id"].get<long>()) + "/";
  EXPECT_EQ(c.get(path, a.access).body_json()["name"], "Work");

  struct Case {
    const char* method;
    std::string path;
    json body;
    int status;
    const char* field;
  };
  const Case cases[] = {
      {"POST", "/api/areas/", {{"name", "   "}}, 400, "name"},
      {"POST", "/api/areas/", {{"color", "#ffffff"}}, 400, "name"},
      {"POST", "/api/areas/", {{"name", 7}}, 400, "name"},
      {"POST", "/api/areas/", {{"name", "Art"}, {"color", "red"}}, 400, "color"},
      {"POST", "/api/areas/", {{"name", std::string(201, 'x')}}, 400, "name"},
      {"PATCH", path, {{"name", ""}}, 400, "name"},
      {"PATCH", path, {{"color", "#12345g"}}, 400, "color"},
      {"PATCH", path, {{"name", "Career"}, {"color", "#ef4444"}, {"extra", true}}, 200, nullptr},
      {"PATCH", "/api/areas/999999/", {{"name", "Nope"}}, 404, nullptr},
      {"GET", "/api/areas/abc/", nullptr, 404, nullptr},
  };
  for (const auto& k : cases) {
    auto res =
        c.request(k.method, k.path, k.body.is_null() ? std::nullopt : std::optional(k.body.dump()),
                  {{"Authorization", "Bearer " + a.access}});
    EXPECT_EQ(res.status, k.status)
        << k.method << " " << k.path << " " << k.body.dump() << " -> " << res.body;
    if (k.field) EXPECT_TRUE(res.body_json().contains(k.field)) << res.body;
  }
  auto updated = c.get(path, a.access).body_json();
  EXPECT_EQ(updated["name"], "Career");
  EXPECT_EQ(updated["color"], "#ef4444");
  EXPECT_EQ(names(c.get("/api/areas/", a.access).body_json()),
            (std::vector<std::string>{"Career", "  Sleep  "}));
}

TEST(Areas, ReorderAnswersTheWholeList) {
  auto c = TestServer::shared().client();
  auto a = empty_account(c);
  std::vector<long> ids;
  for (const char* n : {"A", "B", "C", "D"}) ids.push_back(create_area(c, a, n)["id"]);
  auto res = c.post("/api/areas/reorder/", {{"area_id", ids[0]}, {"new_order", 2}}, a.access);
  ASSERT_EQ(res.status, 200) << res.body;
  EXPECT_EQ(names(res.body_json()["areas"]), (std::vector<std::string>{"B", "C", "A", "D"}));
  EXPECT_EQ(res.body_json()["rebalanced"], false);
  EXPECT_EQ(names(c.get("/api/areas/", a.access).body_json()),
            (std::vector<std::string>{"B", "C", "A", "D"}));
  auto last = c.post("/api/areas/reorder/", {{"area_id", ids[3]}, {"new_order", 0}}, a.access);
  EXPECT_EQ(names(last.body_json()["areas"]), (std::vector<std::string>{"D", "B", "C", "A"}));
  EXPECT_EQ(c.post("/api/areas/reorder/", {{"area_id", 999999}, {"new_order", 0}}, a.access).status,
            404);
  EXPECT_EQ(
      c.post("/api/areas/reorder/", {{"area_id", ids[0]}, {"new_order", "1"}}, a.access).status,
      400);
  EXPECT_EQ(
      c.post("/api/areas/reorder/", {{"area_id", ids[0]}, {"new_order", -1}}, a.access).status,
      400);
}

TEST(Areas, DeletionIsRefusedWhileActivitiesUseTheAreaUnlessForced) {
  auto c = TestServer::shared().client();
  auto a = empty_account(c);
  long health = create_area(c, a, "Health")["id"];
  long leisure = create_area(c, a, "Leisure")["id"];
  long social = create_area(c, a, "Social")["id"];
  auto tennis = c.post("/api/activities/",
                       {{"name", "Tennis"},
                        {"assignments",
                         {{{"area_id", health}, {"percentage", 50}},
                          {{"area_id", leisure}, {"percentage", 30}},
                          {{"area_id", social}, {"percentage", 20}}}}},
                       a.access)
                    .body_json();
  std::string health_path = "/api/areas/" + std::to_string(health) + "/";
  auto refused = c.del(health_path, a.access);
  EXPECT_EQ(refused.status, 409);
  EXPECT_EQ(refused.body_json()["detail"],
            "\"Health\" is used by 1 activity. Remove it from their area assignments first.");
  EXPECT_EQ(c.get(health_path, a.access).status, 200);

  EXPECT_EQ(c.del(health_path + "?force=true", a.access).status, 204);
  EXPECT_EQ(c.get(health_path, a.access).status, 404);
  auto after = c.get("/api/activities/" + std::to_string(tennis["id"].get<long>()) + "/", a.access)
                   .body_json();
  ASSERT_EQ(after["assignments"].size(), 2u);
  EXPECT_EQ(after["assignments"][0]["area_id"], leisure);
  EXPECT_EQ(after["assignments"][0]["percentage"], 60);
  EXPECT_EQ(after["assignments"][1]["percentage"], 40);
  long unused = create_area(c, a, "Unused")["id"];
  EXPECT_EQ(c.del("/api/areas/" + std::to_string(unused) + "/", a.access).status, 204);
}

}  // namespace
}  // namespace velmora::test
