/*
 * Lets a user read and replace the layout of activity tiles. A GET returns the stored positions. A
 * POST replaces the whole set, but only after every item passes its checks, so a rejected request
 * writes nothing. The store's replace call therefore only sees a list in which each activity is
 * owned and listed once, and each tile has its own cell in columns 0–11 and rows 0–kMaxTileRow.
 * Both handlers answer with the list as read back from the store.
 */
#include <set>

#include "api/api.hpp"
#include "domain/codec.hpp"

namespace velmora::api {

namespace {

// Far more rows than any arrangement needs; a bigger row would only make every client draw
// empty rows down to it. Clients use the same bound.
constexpr std::int64_t kMaxTileRow = 999;

json tile_list(Context& ctx) {
  json out = json::array();
  for (const auto& t : ctx.store.tile_positions(ctx.me().id)) out.push_back(to_json(t));
  return out;
}

Response list(Context& ctx) {
  return Response::ok(tile_list(ctx));
}

Response save(Context& ctx) {
  const json& body = ctx.body();
  auto positions = body.find("positions");
  if (positions == body.end() || !positions->is_array())
    throw field_errors({{"positions", {"positions must be the whole list of tile positions."}}});
  // Only the keys of parent_of are used: an activity id counts as owned when it is a key there.
  auto owned = ctx.store.owned_records(ctx.me().id).parent_of;
  std::vector<TilePosition> tiles;
  std::set<Id> activities;
  std::set<std::pair<std::int64_t, std::int64_t>> cells;
  std::string problem;
  // The first bad item ends the request with that one message, so the client sees one problem at a
  // time.
  for (const auto& item : *positions) {
    auto field = [&](const char* key) -> std::optional<std::int64_t> {
      if (!item.is_object()) return std::nullopt;
      auto it = item.find(key);
      if (it == item.end()) return std::nullopt;
      return whole_number(*it);
    };
    auto id = field("activityId"), col = field("col"), row = field("row");
    if (!id || !col || !row) {
      problem = "Each tile position needs whole-number activityId, col and row.";
    } else if (*col < 0 || *col > 11) {
      problem = "col must be from 0 to 11.";
    } else if (*row < 0 || *row > kMaxTileRow) {
      problem = "row must be from 0 to " + std::to_string(kMaxTileRow) + ".";
    } else if (!owned.count(*id)) {
      problem = "Activity " + std::to_string(*id) + " not found.";
    } else if (!activities.insert(*id).second) {
      problem = "Activity " + std::to_string(*id) + " has more than one position.";
    } else if (!cells.insert({*row, *col}).second) {
      problem = "Two tiles cannot share the cell at row " + std::to_string(*row) + ", col " +
                std::to_string(*col) + ".";
    }
    if (!problem.empty()) throw field_errors({{"positions", {problem}}});
    // Narrowing to int cannot lose anything, because col was held to 0–11 and row to 0–999 above.
    tiles.push_back({*id, int(*col), int(*row)});
  }
  ctx.store.replace_tile_positions(ctx.me().id, tiles);
  // Answers with what the store now holds rather than echoing the request body.
  return Response::ok(tile_list(ctx));
}

}  // namespace

void add_tile_routes(std::vector<Route>& r) {
  r.push_back({http::verb::get, "tile-positions/", true, TxMode::read, list});
  r.push_back({http::verb::post, "tile-positions/save/", true, TxMode::write, save});
}

}  // namespace velmora::api
