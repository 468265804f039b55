#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "domain/records.hpp"

namespace velmora {

inline constexpr std::size_t kMaxNameLength = 200;
inline constexpr std::size_t kMaxIconLength = 64;
inline constexpr int kMinutesPerDay = 1440;

bool is_hex_colour(const std::string& text);

// True when the text has something other than white space.
bool is_blank(const std::string& text);

// The email rule of the sign-in forms: text@text.text with no white space or second "@".
bool is_valid_email(const std::string& text);

// What an activity may refer to: the caller's own areas and activities (id -> parent).
struct OwnedRecords {
  std::set<Id> area_ids;
  std::map<Id, std::optional<Id>> parent_of;
};

// Field errors of an activity as it would be stored (id 0 for a new one).
FieldErrors validate_activity(const Activity& activity, const OwnedRecords& owned);

// Field errors of a goal; on success `goal.target_minutes` is derived from a schedule.
std::vector<std::string> validate_goal(Goal& goal);

// The ids of a sibling group after moving `moved` to `index` (clamped to the group's size).
std::vector<Id> place_in_order(std::vector<Id> siblings, Id moved, long index);

// Order values are kept dense (0..n-1); a group whose stored values are not is rebalanced.
bool needs_rebalance(const std::vector<int>& positions_in_order);

// The assignments of an activity once an area is gone: the remaining shares are scaled up so that
// they again add up to 100 (largest remainders first, earlier rows winning ties).
std::vector<Assignment> without_area(const std::vector<Assignment>& assignments, Id area_id);

}  // namespace velmora
