#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velmora {

// What the live channel does with one text frame from a client: send `reply` (JSON), send the
// user's current state, or nothing (a type meant for newer clients).
struct LiveAnswer {
  std::optional<std::string> reply;
  bool wants_current_state = false;
};

LiveAnswer answer_live_message(std::string_view text);

}  // namespace velmora
