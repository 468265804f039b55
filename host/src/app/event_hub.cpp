/*
 * Keeps the subscriptions that pages make by event name and window, and delivers emitted events to
 * them. listen validates the name and assigns an increasing id. unlisten and forget_window remove
 * entries, and emit sends each matching subscriber a JSON message through its window.
 */
#include "app/event_hub.hpp"

#include <algorithm>

namespace velmora {

bool is_valid_event_name(std::string_view name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '/' || c == ':' || c == '_';
  });
}

Result<std::uint64_t> EventHub::listen(std::string_view window_label, std::string_view event,
                                       std::uint64_t handler) {
  if (!is_valid_event_name(event)) {
    return fail("\"" + std::string(event) +
                "\" is not a valid event name (letters, digits, \"-\", \"/\", \":\" and \"_\")");
  }
  // Ids start at 1 and only grow, so an id is never handed out twice.
  const std::uint64_t id = next_id_++;
  listeners_.push_back({id, std::string(window_label), std::string(event), handler});
  return id;
}

void EventHub::unlisten(std::string_view window_label, std::string_view event, std::uint64_t id) {
  // All three fields must match, so a page cannot end another window's subscription by guessing
  // its id.
  std::erase_if(listeners_, [&](const Listener& listener) {
    return listener.id == id && listener.window_label == window_label && listener.event == event;
  });
}

void EventHub::forget_window(std::string_view window_label) {
  std::erase_if(listeners_,
                [&](const Listener& listener) { return listener.window_label == window_label; });
}

void EventHub::emit(std::string_view event, const nlohmann::json& payload) {
  // Copied first: a page's handler never runs inside this loop (delivery is a message), but a
  // window lookup must not see the list change under it either.
  const std::vector<Listener> targets = listeners_;
  for (const Listener& listener : targets) {
    if (listener.event != event) continue;
    platform::Window* window = platform_.find_window(listener.window_label);
    if (window == nullptr) continue;
    const nlohmann::json message{{"event", listener.event},
                                 {"id", listener.id},
                                 {"handler", listener.handler},
                                 {"payload", payload}};
    // The output is compact with non-ASCII characters kept as they are, and invalid UTF-8 in the
    // payload is replaced instead of throwing.
    window->deliver_event(message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
  }
}

}  // namespace velmora
