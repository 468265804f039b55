// libFuzzer target: JSON bodies of every record the service accepts (activities with goals and
// schedules, areas, tile positions, profile changes, time entries and their corrections, the
// reorders, tracking and the refresh token), sent to the real handlers. The first byte picks the
// route, the rest is the body.
// Checks beyond the sanitizers': no 5xx and no escaping exception; a body that is not a JSON
// object is a 400; every 400 says what is wrong, per field ({"field": ["message", ...]}) or as a
// whole ({"detail": "..."}); a record that is accepted comes back with the values that were
// sent, and reads back from the database exactly as it was answered (round trip).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "domain/rules.hpp"
#include "fuzz_world.hpp"
#include "util/time.hpp"

using namespace velmora;
using nlohmann::json;

namespace {

// Kind chooses which round-trip check runs on a 2xx answer. Routes of kind other get only the
// checks every route gets.
enum class Kind { activity, area, tiles, profile, entry_created, entry_patched, other };

struct Route {
  http::verb method;
  std::string target;
  Kind kind;
};

// Built once, from the state after setup. The ids stay valid as long as each input ends with a
// restore.
std::vector<Route> routes(fuzz::World& world) {
  auto lease = world.services().pool.acquire();
  Store store(*lease);
  const Id user = world.user_id();
  // A trackable activity without children, an area, and a finished entry of the sample data.
  Id activity = 0, area = 0, entry = 0;
  auto owned = store.owned_records(user);
  for (const auto& a : store.activities(user)) {
    bool has_children = false;
    // An activity has children when any owned record names it as parent. The first childless
    // trackable activity is kept.
    for (const auto& [id, parent] : owned.parent_of) has_children |= parent == a.id;
    if (a.trackable && !has_children && !activity) activity = a.id;
  }
  // at(0) throws when the sample data has no area.
  area = store.areas(user).at(0).id;
  // The first entry that has an end, so a finished one.
  for (const auto& e : store.entries_between(user, std::nullopt, std::nullopt, std::nullopt))
    if (e.end && !entry) entry = e.id;
  if (!activity || !entry) fuzz::fail("the sample data has no activity or entry to change");
  using V = http::verb;
  const std::string a = std::to_string(activity), r = std::to_string(area),
                    e = std::to_string(entry);
  // The first input byte picks from these 18 routes by index modulo 18. Changing their order makes
  // a saved corpus input hit a different route.
  return {
      {V::post, "/api/activities/", Kind::activity},
      {V::patch, "/api/activities/" + a + "/", Kind::activity},
      {V::post, "/api/areas/", Kind::area},
      {V::patch, "/api/areas/" + r + "/", Kind::area},
      {V::post, "/api/tile-positions/save/", Kind::tiles},
      {V::patch, "/api/auth/profile/", Kind::profile},
      {V::post, "/api/time-tracking/create-entry/", Kind::entry_created},
      {V::patch, "/api/time-tracking/entries/" + e + "/", Kind::entry_patched},
      {V::post, "/api/time-tracking/split-entry/", Kind::other},
      {V::post, "/api/time-tracking/adjust-boundary/", Kind::other},
      {V::post, "/api/time-tracking/replace-activity/", Kind::other},
      {V::post, "/api/activities/reorder/", Kind::other},
      {V::post, "/api/areas/reorder/", Kind::other},
      {V::post, "/api/time-tracking/start/", Kind::other},
      {V::post, "/api/time-tracking/switch/", Kind::other},
      {V::post, "/api/token/refresh/", Kind::other},
      {V::put, "/api/activities/" + a + "/", Kind::activity},
      {V::put, "/api/areas/" + r + "/", Kind::area},
  };
}

// The dumps replace invalid UTF-8 instead of throwing, so a fuzzed string can still be reported.
void expect(bool holds, const std::string& what, const json& sent, const json& answer) {
  if (!holds)
    fuzz::fail(what,
               "sent: " + sent.dump(-1, ' ', false, json::error_handler_t::replace) +
                   "\nanswer: " + answer.dump(-1, ' ', false, json::error_handler_t::replace));
}

// A refusal says what is wrong: per field, or as a whole.
void check_refusal(const json& body) {
  // A body that is not an object, or an empty object, fails. Once "detail" is present, the other
  // keys are not looked at.
  if (!body.is_object() || body.empty()) fuzz::fail("a 400 without messages", body.dump());
  if (body.contains("detail")) {
    if (!body["detail"].is_string() || body["detail"].get_ref<const std::string&>().empty())
      fuzz::fail("a 400 whose detail is not a message", body.dump());
    return;
  }
  // Without a detail, every key must map to a non-empty array of non-empty strings.
  for (const auto& [field, messages] : body.items()) {
    if (!messages.is_array() || messages.empty())
      fuzz::fail("a field of a 400 without messages", body.dump());
    for (const auto& m : messages)
      if (!m.is_string() || m.get_ref<const std::string&>().empty())
        fuzz::fail("a field message of a 400 is not text", body.dump());
  }
}

// A pointer, so that a missing key (nullptr) differs from a key set to JSON null.
const json* member(const json& body, const char* key) {
  auto it = body.find(key);
  return it == body.end() ? nullptr : &*it;
}

// Optional text as the handlers keep it: blank is no value.
void check_optional_text(const json& sent, const json& record, const char* key, bool blank_is_null,
                         const json& body) {
  const json* given = member(sent, key);
  if (!given) return;
  // Null, or with blank_is_null a blank string, must come back as null. Any other string must come
  // back unchanged. Values of other types are not checked.
  if (given->is_null() ||
      (given->is_string() && blank_is_null && is_blank(given->get_ref<const std::string&>()))) {
    expect(record.at(key).is_null(), std::string(key) + " was cleared but is not null", body,
           record);
  } else if (given->is_string()) {
    expect(record.at(key) == *given, std::string(key) + " does not come back as sent", body,
           record);
  }
}

void check_activity(const json& sent, const json& record) {
  if (const json* name = member(sent, "name"); name && name->is_string())
    expect(record.at("name") == *name, "name does not come back as sent", sent, record);
  check_optional_text(sent, record, "icon", true, sent);
  check_optional_text(sent, record, "icon_color", true, sent);
  if (const json* parent = member(sent, "parent_id"); parent && !parent->is_null())
    expect(record.at("parent_id") == *parent, "parent_id does not come back as sent", sent, record);
  if (const json* parent = member(sent, "parent_id"); parent && parent->is_null())
    expect(record.at("parent_id").is_null(), "parent_id was cleared but is not null", sent, record);
  if (const json* trackable = member(sent, "trackable"); trackable && trackable->is_boolean())
    expect(record.at("trackable") == *trackable, "trackable does not come back as sent", sent,
           record);
  // Assignments are compared as sorted (area_id, percentage) pairs, so their order does not
  // matter. A null list must leave the record with none.
  if (const json* list = member(sent, "assignments");
      list && (list->is_array() || list->is_null())) {
    std::vector<std::pair<json, json>> given, kept;
    if (list->is_array())
      for (const auto& a : *list) given.emplace_back(a.at("area_id"), a.at("percentage"));
    for (const auto& a : record.at("assignments"))
      kept.emplace_back(a.at("area_id"), a.at("percentage"));
    std::sort(given.begin(), given.end());
    std::sort(kept.begin(), kept.end());
    expect(given == kept, "the assignments do not come back as sent", sent, record);
  }
  // An absent goal is not checked. A null goal must remove the stored one.
  const json* goal = member(sent, "goal");
  if (!goal) return;
  const json& kept = record.at("goal");
  if (goal->is_null()) {
    expect(kept.is_null(), "the goal was removed but is still there", sent, record);
    return;
  }
  expect(kept.is_object(), "the goal was set but is not there", sent, record);
  expect(kept.at("goalType") == goal->at("goalType"), "goalType does not come back", sent, record);
  expect(kept.at("periodType") == goal->at("periodType"), "periodType does not come back", sent,
         record);
  const json* schedule = member(*goal, "customSchedule");
  if (schedule && !schedule->is_null()) {
    const json& kept_schedule = kept.at("customSchedule");
    expect(kept_schedule.at("type") == schedule->at("type"), "the schedule type does not come back",
           sent, record);
    expect(kept_schedule.at("schedule") == schedule->at("schedule"),
           "the schedule does not come back as sent", sent, record);
    // The target is the sum of the schedule's integer values: {"mon": 30, "tue": 45} must give
    // targetMinutes 75. Values that are not integers are skipped.
    std::int64_t sum = 0;
    for (const auto& [day, minutes] : schedule->at("schedule").items())
      if (minutes.is_number_integer()) sum += minutes.get<std::int64_t>();
    expect(kept.at("targetMinutes") == sum, "targetMinutes is not the schedule's sum", sent,
           record);
  } else {
    // Without a schedule, targetMinutes is echoed as sent and no schedule may appear.
    expect(!kept.contains("customSchedule"), "a schedule appeared that was not sent", sent, record);
    expect(kept.at("targetMinutes") == goal->at("targetMinutes"),
           "targetMinutes does not come back as sent", sent, record);
  }
}

void check_area(const json& sent, const json& record) {
  if (const json* name = member(sent, "name"); name && name->is_string())
    expect(record.at("name") == *name, "name does not come back as sent", sent, record);
  if (const json* color = member(sent, "color")) {
    // Only an empty color counts as cleared; unlike icon, a color of spaces is compared as it was
    // sent.
    if (color->is_null() || (color->is_string() && color->get_ref<const std::string&>().empty()))
      expect(record.at("color").is_null(), "color was cleared but is not null", sent, record);
    else
      expect(record.at("color") == *color, "color does not come back as sent", sent, record);
  }
}

// Tiles are compared as sorted (activityId, col, row) triples, so the order of the positions does
// not matter.
void check_tiles(const json& sent, const json& list) {
  using Tile = std::tuple<json, json, json>;
  std::vector<Tile> given, kept;
  for (const auto& t : sent.at("positions"))
    given.emplace_back(t["activityId"], t["col"], t["row"]);
  for (const auto& t : list) kept.emplace_back(t["activityId"], t["col"], t["row"]);
  std::sort(given.begin(), given.end());
  std::sort(kept.begin(), kept.end());
  expect(given == kept, "the tile positions do not come back as sent", sent, list);
}

void check_profile(const json& sent, const json& body) {
  const json& user = body.at("user");
  if (const json* zone = member(sent, "timezone"); zone && zone->is_string())
    expect(user.at("timezone") == *zone, "timezone does not come back as sent", sent, body);
  // A flag sent as a boolean or as null must come back the same, so null stays null.
  for (const char* key : {"use_areas", "onboarding_completed", "activity_form_tour_completed"})
    if (const json* v = member(sent, key); v && (v->is_boolean() || v->is_null()))
      expect(user.at(key) == *v, std::string(key) + " does not come back as sent", sent, body);
}

// An instant as the service writes it must read back as the same instant.
std::int64_t instant(const json& text, const json& sent, const json& answer) {
  expect(text.is_string(), "an instant is not text", sent, answer);
  auto value = parse_instant(text.get_ref<const std::string&>());
  expect(value.has_value(), "an instant the service wrote does not read back", sent, answer);
  return *value;
}

// Walks the whole answer. Every start_time or end_time string, at any depth, must parse as an
// instant.
void check_instants(const json& value, const json& sent, const json& answer) {
  if (value.is_object()) {
    for (const auto& [key, item] : value.items()) {
      if ((key == "start_time" || key == "end_time") && item.is_string())
        instant(item, sent, answer);
      else
        check_instants(item, sent, answer);
    }
  } else if (value.is_array()) {
    for (const auto& item : value) check_instants(item, sent, answer);
  }
}

// After a merge, the times describe the merged entry, so only activity_id is compared. Otherwise
// times are compared as instants, not as text, so a different spelling of the same instant still
// passes.
void check_entry(const json& sent, const json& entry, bool merged) {
  if (const json* id = member(sent, "activity_id"); id && id->is_number_integer())
    expect(entry.at("activity_id") == *id, "activity_id does not come back as sent", sent, entry);
  if (merged) return;  // touching entries of the same activity became one
  for (const char* key : {"start_time", "end_time"}) {
    const json* given = member(sent, key);
    if (!given || !given->is_string()) continue;
    expect(
        instant(entry.at(key), sent, entry) == *parse_instant(given->get_ref<const std::string&>()),
        std::string(key) + " does not come back as sent", sent, entry);
  }
}

api::Request request(http::verb method, std::string target, const fuzz::World& world,
                     std::string body = {}) {
  // Version 11 is HTTP/1.1. prepare_payload sets Content-Length. The JSON content type is set only
  // when there is a body.
  api::Request req{method, target, 11};
  req.set(http::field::authorization, "Bearer " + world.access_token());
  if (!body.empty()) req.set(http::field::content_type, "application/json");
  req.body() = std::move(body);
  req.prepare_payload();
  return req;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Created on the first input and kept for the life of the process; its folder is removed by the
  // atexit handler set in World's constructor.
  static fuzz::World* world = new fuzz::World();
  static const std::vector<Route> table = routes(*world);
  // An empty input has no byte to pick a route.
  if (size == 0) return 0;
  const Route& route = table[data[0] % table.size()];
  std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

  auto res = world->send(request(route.method, route.target, *world, text));
  const unsigned status = fuzz::status_of(res);
  if (status >= 500) fuzz::fail("the answer's status is " + std::to_string(status), res.body());
  // An empty body becomes null rather than a parse failure. Any other text that does not parse
  // traps.
  json answer = res.body().empty() ? json() : json::parse(res.body(), nullptr, false);
  if (answer.is_discarded()) fuzz::fail("the answer is not JSON", res.body());

  // A body of whitespace alone is checked as {}, so it is not required to be refused.
  const bool blank = text.find_first_not_of(" \t\r\n") == std::string::npos;
  json sent = blank ? json::object() : json::parse(text, nullptr, false);
  // Arrays, scalars and unparseable text (discarded) must all be a 400 with messages.
  if (!sent.is_object()) {
    if (status != 400) fuzz::fail("a body that is not a JSON object was not refused", res.body());
    check_refusal(answer);
    return 0;
  }
  // An object body may be refused, but the refusal must say why.
  if (status == 400) check_refusal(answer);
  if (status >= 200 && status < 300) {
    check_instants(answer, sent, answer);
    switch (route.kind) {
      case Kind::activity: {
        check_activity(sent, answer);
        // Round trip: a GET of the returned id must equal the answer exactly.
        auto stored = world->send(
            request(http::verb::get,
                    "/api/activities/" + std::to_string(answer.at("id").get<Id>()) + "/", *world));
        expect(json::parse(stored.body(), nullptr, false) == answer,
               "the activity reads back other than it was answered", sent, answer);
        break;
      }
      case Kind::area: {
        check_area(sent, answer);
        auto stored = world->send(
            request(http::verb::get,
                    "/api/areas/" + std::to_string(answer.at("id").get<Id>()) + "/", *world));
        expect(json::parse(stored.body(), nullptr, false) == answer,
               "the area reads back other than it was answered", sent, answer);
        break;
      }
      case Kind::tiles:
        check_tiles(sent, answer);
        break;
      case Kind::profile:
        check_profile(sent, answer);
        break;
      case Kind::entry_created:
        // merged_entry_ids lists the entries joined into the new one; when it is non-empty, the
        // times are not compared.
        check_entry(sent, answer.at("entry"), !answer.at("merged_entry_ids").empty());
        break;
      case Kind::entry_patched:
        check_entry(sent, answer, false);
        break;
      case Kind::other:
        break;
    }
  }
  // Brings back the state after setup, so that the next input does not depend on this one.
  world->restore();
  return 0;
}
