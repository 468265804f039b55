/*
 * Checks the fields of activities and their goals before they are stored, and keeps sibling order
 * and area shares consistent. validate_activity reports errors keyed by field name, checks parent
 * links against the caller's own records, and hands any goal to validate_goal on a copy.
 * place_in_order and needs_rebalance work on one sibling group's ids and stored order values.
 * without_area rescales the shares left after an area is removed so that they again sum to 100.
 */
#include "domain/rules.hpp"

#include <algorithm>
#include <cctype>
#include <numeric>

#include "domain/goals.hpp"

namespace velmora {

namespace {

// Weekly schedule keys must match one of these exactly, so capitalised or abbreviated names are
// reported as unknown days.
const std::set<std::string> kWeekdays = {"monday", "tuesday",  "wednesday", "thursday",
                                         "friday", "saturday", "sunday"};

bool is_space(unsigned char c) {
  return std::isspace(c) != 0;
}

// Upper-cases only the first byte, turning a key such as "monday" into the label "Monday"; an
// empty string comes back unchanged.
std::string capitalised(std::string s) {
  if (!s.empty()) s[0] = char(std::toupper((unsigned char)s[0]));
  return s;
}

// Monthly schedule keys are "last" or a day number from 1 to 31 without a leading zero, so "7"
// passes while "07", "0" and "32" fail.
bool is_month_key(const std::string& key) {
  if (key == "last") return true;
  if (key.empty() || key.size() > 2 || key[0] == '0') return false;
  if (!std::all_of(key.begin(), key.end(), [](unsigned char c) { return std::isdigit(c); }))
    return false;
  int n = std::stoi(key);
  return n >= 1 && n <= 31;
}

}  // namespace

// Exactly '#' plus six hex digits in either case, such as "#1a2B3c"; the shorthand "#abc" is
// rejected.
bool is_hex_colour(const std::string& t) {
  return t.size() == 7 && t[0] == '#' &&
         std::all_of(t.begin() + 1, t.end(), [](unsigned char c) { return std::isxdigit(c); });
}

// True for the empty string and for text made only of white space.
bool is_blank(const std::string& t) {
  return std::all_of(t.begin(), t.end(), [](unsigned char c) { return is_space(c); });
}

bool is_valid_email(const std::string& t) {
  auto at = t.find('@');
  if (at == std::string::npos || at == 0 || t.find('@', at + 1) != std::string::npos) return false;
  if (std::any_of(t.begin(), t.end(), [](unsigned char c) { return is_space(c); })) return false;
  // The domain needs a dot with text on both sides of it.
  auto domain = t.substr(at + 1);
  for (std::size_t dot = domain.find('.'); dot != std::string::npos;
       dot = domain.find('.', dot + 1)) {
    if (dot > 0 && dot + 1 < domain.size()) return true;
  }
  return false;
}

// A goal that is neither weekly nor monthly gets one target check, 1 to 1440 minutes, and may not
// carry a custom schedule. A weekly or monthly goal without a schedule gets a target limit scaled
// by its period. With a schedule, every entry is checked, and the target is replaced only when no
// error was found.
std::vector<std::string> validate_goal(Goal& goal) {
  std::vector<std::string> errors;
  bool scheduled =
      goal.period_type == PeriodType::weekly || goal.period_type == PeriodType::monthly;
  if (!scheduled) {
    if (goal.custom_schedule) {
      errors.push_back("A custom schedule is only allowed with a weekly or monthly goal.");
    } else if (goal.target_minutes < 1) {
      errors.push_back("Please set a target duration");
    } else if (goal.target_minutes > kMinutesPerDay) {
      errors.push_back("Target duration cannot exceed 24 hours");
    }
    return errors;
  }
  bool weekly = goal.period_type == PeriodType::weekly;
  if (!goal.custom_schedule) {
    // Weekly allows 1440 * 7 = 10080 minutes, reported as 168 hours; monthly allows 1440 * 31 =
    // 44640 minutes, reported as 744 hours.
    int limit = kMinutesPerDay * (weekly ? 7 : 31);
    if (goal.target_minutes < 1) errors.push_back("Please set a target duration");
    if (goal.target_minutes > limit)
      errors.push_back(std::string("Target duration cannot exceed ") + std::to_string(limit / 60) +
                       " hours");
    return errors;
  }
  const auto& schedule = *goal.custom_schedule;
  if (schedule.type != goal.period_type) {
    errors.push_back("The schedule type must match the goal's period.");
    return errors;
  }
  bool any_goal = false;
  for (const auto& [key, value] : schedule.schedule) {
    // Each unknown key adds its own error and skips its minutes, so several bad keys are all
    // reported in one pass.
    if (weekly ? !kWeekdays.count(key) : !is_month_key(key)) {
      errors.push_back((weekly ? "Unknown day \"" : "Unknown date \"") + key +
                       "\" in the schedule.");
      continue;
    }
    if (!value) continue;
    if (*value < 0) {
      errors.push_back("Schedule minutes cannot be negative.");
    } else if (*value > kMinutesPerDay) {
      // The labels are "Monday" for weekdays, "Last day" for the monthly key "last", and "Day 15"
      // for a date.
      std::string label = weekly ? capitalised(key) : key == "last" ? "Last day" : "Day " + key;
      errors.push_back(label + " cannot exceed 24 hours");
    } else if (*value > 0) {
      any_goal = true;
    }
  }
  // Entries of 0 minutes or with no value are valid but do not count, so a schedule made only of
  // these still fails here.
  if (errors.empty() && !any_goal)
    errors.push_back(weekly ? "Select at least one day with a goal"
                            : "Select at least one date with a goal");
  // derived_target_minutes runs only on a fully valid goal, so it never sees unknown keys or
  // out-of-range minutes.
  if (errors.empty()) goal.target_minutes = derived_target_minutes(goal);
  return errors;
}

// Fields without problems are absent from the map, and one field may hold several messages; an
// empty result means the activity may be stored.
FieldErrors validate_activity(const Activity& a, const OwnedRecords& owned) {
  FieldErrors errors;
  if (is_blank(a.name)) {
    errors["name"].push_back("Name is required");
  } else if (a.name.size() > kMaxNameLength) {
    errors["name"].push_back("Name must be at most 200 characters.");
  }
  if (a.icon && a.icon->size() > kMaxIconLength)
    errors["icon"].push_back("Icon must be at most 64 characters.");
  if (a.icon_color && !is_hex_colour(*a.icon_color))
    errors["icon_color"].push_back("Colour must be # followed by six hexadecimal digits.");

  if (a.parent_id) {
    auto parent = owned.parent_of.find(*a.parent_id);
    if (parent == owned.parent_of.end()) {
      errors["parent_id"].push_back("Parent activity not found.");
    } else if (a.id != 0) {
      // Walk up from the new parent; meeting the activity itself means a cycle.
      std::optional<Id> cursor = *a.parent_id;
      std::size_t steps = 0;
      // The cap of one step more than the number of owned activities ends the walk even if the
      // stored links already hold a loop that does not pass through this activity. The walk also
      // stops at a root or at an id missing from parent_of.
      while (cursor && steps++ <= owned.parent_of.size()) {
        if (*cursor == a.id) {
          errors["parent_id"].push_back(
              "An activity cannot be placed inside itself or one of its children.");
          break;
        }
        auto it = owned.parent_of.find(*cursor);
        cursor = it == owned.parent_of.end() ? std::nullopt : it->second;
      }
    }
  }

  if (!a.trackable && !a.assignments.empty()) {
    errors["assignments"].push_back("Only trackable activities can count toward areas.");
  } else if (!a.assignments.empty()) {
    std::set<Id> seen;
    int total = 0;
    std::string message;
    bool range_error = false;
    // Stops at the first unknown or repeated area, so only that message is reported and the total
    // is not checked.
    for (const auto& as : a.assignments) {
      if (!owned.area_ids.count(as.area_id)) {
        message = "Area not found.";
        break;
      }
      if (!seen.insert(as.area_id).second) {
        message = "Cannot assign the same area multiple times";
        break;
      }
      // A range problem is only noted, because a wrong total takes precedence: 60 and 50 report
      // "current: 110%", while 0 and 100 add up to 100 and report the range message.
      if (as.percentage < 1 || as.percentage > 100) range_error = true;
      total += as.percentage;
    }
    if (message.empty() && total != 100)
      message = "Total percentage must equal 100% (current: " + std::to_string(total) + "%)";
    if (message.empty() && range_error) message = "Each percentage must be between 1 and 100";
    if (!message.empty()) errors["assignments"].push_back(message);
  }

  if (a.goal) {
    // Works on a copy, so the target that validate_goal derives is not written back into the
    // activity passed in.
    Goal goal = *a.goal;
    auto goal_errors = validate_goal(goal);
    if (!goal_errors.empty()) errors["goal"] = goal_errors;
  }
  return errors;
}

// Removes every copy of moved, then inserts it once at the clamped index. For example, [1, 2, 3]
// with 1 moved to index 5 becomes [2, 3] and then [2, 3, 1]. A negative index puts it first, and
// an id not in the group is simply added.
std::vector<Id> place_in_order(std::vector<Id> siblings, Id moved, long index) {
  siblings.erase(std::remove(siblings.begin(), siblings.end(), moved), siblings.end());
  long clamped = std::clamp<long>(index, 0, long(siblings.size()));
  siblings.insert(siblings.begin() + clamped, moved);
  return siblings;
}

// [0, 1, 3] needs a rebalance at index 2; an empty group never does.
bool needs_rebalance(const std::vector<int>& positions) {
  for (std::size_t i = 0; i < positions.size(); ++i)
    if (positions[i] != int(i)) return true;
  return false;
}

std::vector<Assignment> without_area(const std::vector<Assignment>& assignments, Id area_id) {
  std::vector<Assignment> kept;
  for (const auto& a : assignments)
    if (a.area_id != area_id) kept.push_back(a);
  if (kept.empty() || kept.size() == assignments.size()) return kept;
  int total = 0;
  for (const auto& a : kept) total += a.percentage;
  // A sum of zero or less yields no assignments, and this also keeps the divisions below from
  // dividing by zero.
  if (total <= 0) return {};
  std::vector<std::pair<int, std::size_t>> remainders;  // (remainder, row)
  int assigned = 0;
  for (std::size_t i = 0; i < kept.size(); ++i) {
    // Each share is percentage * 100 / total, rounded down. With 33, 33 and 33 left (total 99),
    // each gets 33 with remainder 33, leaving 1 point to hand out.
    int scaled = kept[i].percentage * 100;
    int share = scaled / total;
    remainders.emplace_back(scaled % total, i);
    kept[i].percentage = share;
    assigned += share;
  }
  // The stable sort keeps row order among equal remainders, so in the 33/33/33 case the first row
  // gets the extra point and becomes 34.
  std::stable_sort(remainders.begin(), remainders.end(),
                   [](const auto& x, const auto& y) { return x.first > y.first; });
  // With non-negative percentages, the missing points equal the sum of remainders divided by
  // total, which is less than the row count, so no row gets more than one extra point.
  for (int i = 0; i < 100 - assigned; ++i) kept[remainders[std::size_t(i)].second].percentage += 1;
  // A share that rounded down to 0 still needs 1 %; take it from the largest share.
  for (auto& a : kept) {
    if (a.percentage == 0) {
      auto largest = std::max_element(kept.begin(), kept.end(), [](const auto& x, const auto& y) {
        return x.percentage < y.percentage;
      });
      largest->percentage -= 1;
      a.percentage = 1;
    }
  }
  return kept;
}

}  // namespace velmora
