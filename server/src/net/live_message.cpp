/*
 * Turns one live-channel text frame into a LiveAnswer. Invalid JSON, or a frame without a string
 * "type", gets an error reply. "ping" gets a pong, "get_current_state" asks for the user's state,
 * and any other type gets an empty answer.
 */
#include "net/live_message.hpp"

#include <nlohmann/json.hpp>

namespace velmora {

using nlohmann::json;

LiveAnswer answer_live_message(std::string_view text) {
  auto reply = [](const json& message) {
    return LiveAnswer{message.dump(-1, ' ', false, json::error_handler_t::replace), false};
  };
  // Parsing without exceptions turns bad input into a discarded value instead of throwing.
  json message = json::parse(text, nullptr, false);
  if (message.is_discarded())
    return reply({{"type", "error"}, {"message", "The message is not valid JSON."}});
  auto type = message.is_object() ? message.find("type") : message.end();
  if (!message.is_object() || type == message.end() || !type->is_string())
    return reply({{"type", "error"}, {"message", "A message is a JSON object with a \"type\"."}});
  const auto& name = type->get_ref<const std::string&>();
  if (name == "ping") return reply({{"type", "pong"}});
  if (name == "get_current_state") return {std::nullopt, true};
  return {};
}

}  // namespace velmora
