// Host events: pages subscribe by event name through their bridge, and the host (or a page)
// emits to every subscriber. A subscription belongs to the document that made it and goes away
// with that document or its window.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "app/result.hpp"
#include "platform/platform.hpp"

namespace velmora {

// Letters, digits, "-", "/", ":" and "_", at least one: the names the page and host agree on.
bool is_valid_event_name(std::string_view name);

class EventHub {
 public:
  explicit EventHub(platform::Platform& platform) : platform_(platform) {}

  // Event-loop thread. Subscribes the page of window_label to event; handler is the page's own
  // handle for the function to call. Answers the subscription's id.
  Result<std::uint64_t> listen(std::string_view window_label, std::string_view event,
                               std::uint64_t handler);
  // Event-loop thread. Ends the subscription; an unknown id is not an error.
  void unlisten(std::string_view window_label, std::string_view event, std::uint64_t id);
  // Event-loop thread. Drops every subscription of the window's current document.
  void forget_window(std::string_view window_label);

  // Event-loop thread. Delivers {"event", "id", "handler", "payload"} to every subscriber of
  // event, in the order they subscribed. Windows that have gone are skipped.
  void emit(std::string_view event, const nlohmann::json& payload);

  // Event-loop thread.
  std::size_t subscriptions() const { return listeners_.size(); }

 private:
  struct Listener {
    std::uint64_t id;
    std::string window_label;
    std::string event;
    std::uint64_t handler;
  };
  platform::Platform& platform_;
  std::vector<Listener> listeners_;
  std::uint64_t next_id_ = 1;
};

}  // namespace velmora
