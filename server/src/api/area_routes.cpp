/*
 * Serves the signed-in user's areas: list, create, fetch, update, delete and reorder. Every
 * handler reads and writes through ctx.store, keyed by ctx.me().id. Create and update share
 * read_area, which checks the JSON body onto an Area and reports every problem in one
 * field_errors. Fetch, update and delete first load the area through owned_area, so an id that
 * does not match one of the user's areas answers not found. Reorder checks its two integers, then
 * writes the positions of all the user's areas in a single call.
 */
#include "api/api.hpp"
#include "domain/codec.hpp"
#include "domain/rules.hpp"

namespace velmora::api {

namespace {

// Keeps the order that store.areas returns, so the list that reorder sends back shows the
// positions after its write.
json area_list(Context& ctx) {
  json out = json::array();
  for (const auto& a : ctx.store.areas(ctx.me().id)) out.push_back(to_json(a));
  return out;
}

// Reads name and colour onto `area`; on create both are expected.
void read_area(const json& body, Area& area, bool creating) {
  FieldErrors errors;
  if (auto name = read_text(body, "name", errors)) {
    area.name = *name;
  } else if (!errors.count("name") && (creating || has(body, "name"))) {
    errors["name"].push_back("Name is required");
  }
  // Checks area.name, which on update may be the stored value, so the blank and length rules apply
  // even when the body leaves name out.
  if (!errors.count("name")) {
    if (is_blank(area.name)) {
      errors["name"] = {"Name is required"};
    } else if (area.name.size() > kMaxNameLength) {
      errors["name"] = {"Name must be at most 200 characters."};
    }
  }
  if (auto color = read_text(body, "color", errors)) {
    // An empty string or a JSON null clears the colour. An absent key leaves the colour unchanged.
    if (color->empty()) {
      area.color.reset();
    } else if (is_hex_colour(*color)) {
      area.color = *color;
    } else {
      errors["color"].push_back("Colour must be # followed by six hexadecimal digits.");
    }
  } else if (is_null(body, "color")) {
    area.color.reset();
  }
  if (!errors.empty()) throw field_errors(errors);
}

Area owned_area(Context& ctx) {
  auto area = ctx.store.area(ctx.me().id, ctx.param_id(0));
  if (!area) throw not_found();
  return *area;
}

Response list(Context& ctx) {
  return Response::ok(area_list(ctx));
}

Response create(Context& ctx) {
  Area area;
  read_area(ctx.body(), area, true);
  return Response::created(
      to_json(ctx.store.create_area(ctx.me().id, area.name, area.color, ctx.now)));
}

Response get(Context& ctx) {
  return Response::ok(to_json(owned_area(ctx)));
}

Response update(Context& ctx) {
  Area area = owned_area(ctx);
  read_area(ctx.body(), area, false);
  ctx.store.update_area(ctx.me().id, area, ctx.now);
  return Response::ok(to_json(*ctx.store.area(ctx.me().id, area.id)));
}

Response remove(Context& ctx) {
  Area area = owned_area(ctx);
  // Only the exact text true in the force parameter deletes an area that activities still use;
  // force=1 still gets the conflict.
  bool force = ctx.query.count("force") && ctx.query["force"] == "true";
  int used = ctx.store.activities_using_area(ctx.me().id, area.id);
  if (used > 0 && !force) {
    throw ApiError{http::status::conflict,
                   {{"detail", "\"" + area.name + "\" is used by " + std::to_string(used) +
                                   (used == 1 ? " activity" : " activities") +
                                   ". Remove it from their area assignments first."},
                    {"activity_count", used}}};
  }
  ctx.store.delete_area(ctx.me().id, area.id, ctx.now);
  return Response::no_content();
}

Response reorder(Context& ctx) {
  const json& body = ctx.body();
  FieldErrors errors;
  auto area_id = read_int(body, "area_id", errors);
  auto new_order = read_int(body, "new_order", errors);
  if (!errors.count("area_id") && !area_id) errors["area_id"].push_back("This field is required.");
  if (!errors.count("new_order") && !new_order)
    errors["new_order"].push_back("This field is required.");
  if (new_order && *new_order < 0) errors["new_order"].push_back("Must be 0 or more.");
  if (!errors.empty()) throw field_errors(errors);
  auto areas = ctx.store.areas(ctx.me().id);
  std::vector<Id> ids;
  std::vector<int> positions;
  for (const auto& a : areas) {
    ids.push_back(a.id);
    positions.push_back(a.position);
  }
  if (std::find(ids.begin(), ids.end(), *area_id) == ids.end()) throw not_found();
  // Computed from the positions read before the write, so rebalanced tells whether the old
  // positions needed it.
  bool rebalanced = needs_rebalance(positions);
  ctx.store.set_area_positions(ctx.me().id, place_in_order(ids, *area_id, long(*new_order)));
  return Response::ok({{"areas", area_list(ctx)}, {"rebalanced", rebalanced}});
}

}  // namespace

// PUT and PATCH both go to update, so a PUT that omits name or colour keeps the stored value
// instead of clearing it.
void add_area_routes(std::vector<Route>& r) {
  using V = http::verb;
  r.push_back({V::get, "areas/", true, TxMode::read, list});
  r.push_back({V::post, "areas/", true, TxMode::write, create});
  r.push_back({V::post, "areas/reorder/", true, TxMode::write, reorder});
  r.push_back({V::get, "areas/{id}/", true, TxMode::read, get});
  r.push_back({V::patch, "areas/{id}/", true, TxMode::write, update});
  r.push_back({V::put, "areas/{id}/", true, TxMode::write, update});
  r.push_back({V::delete_, "areas/{id}/", true, TxMode::write, remove});
}

}  // namespace velmora::api
