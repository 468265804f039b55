/*
 * Decides whether a window's page may call a built-in operation. A command passes only when the
 * capability lists the window and then either names the command outright or grants the group
 * before its first "|" while that group's default set holds the operation after it.
 */
#include "app/capability.hpp"

#include <algorithm>
#include <array>

namespace velmora {
namespace {

struct DefaultOperation {
  std::string_view group;
  std::string_view operation;
};

// The only default sets are event subscription and emission, so granting any other group through
// default_groups allows nothing.
constexpr std::array<DefaultOperation, 4> kDefaultSets{{
    {"plugin:event", "listen"},
    {"plugin:event", "unlisten"},
    {"plugin:event", "emit"},
    {"plugin:event", "emit_to"},
}};

template <typename Range>
bool contains(const Range& range, std::string_view value) {
  return std::find(range.begin(), range.end(), value) != range.end();
}

}  // namespace

bool in_default_set(std::string_view group, std::string_view operation) {
  return std::any_of(kDefaultSets.begin(), kDefaultSets.end(), [&](const DefaultOperation& entry) {
    return entry.group == group && entry.operation == operation;
  });
}

bool capability_allows(const Capability& capability, std::string_view window_label,
                       std::string_view command) {
  if (!contains(capability.windows, window_label)) return false;
  if (contains(capability.allow, command)) return true;
  // For "plugin:event|emit" the group is "plugin:event" and the operation "emit".
  const std::size_t bar = command.find('|');
  if (bar == std::string_view::npos) return false;
  const std::string_view group = command.substr(0, bar);
  return contains(capability.default_groups, group) &&
         in_default_set(group, command.substr(bar + 1));
}

}  // namespace velmora
