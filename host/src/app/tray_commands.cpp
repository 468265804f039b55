/*
 * Registers the two tray commands, both limited to the main window and answered synchronously.
 * Each handler looks up the shared DesktopPresence on every call and touches only the parts the
 * setup hook created, so both commands succeed without a tray or an idle monitor.
 */
#include "app/tray_commands.hpp"

namespace velmora {

Status register_tray_commands(CommandTable& table) {
  auto set_state = [](const Json& args, CommandContext& context) -> CommandResult {
    auto presence = context.state->get<DesktopPresence>();
    if (!presence) return fail("the tray state is not registered");
    auto state = parse_tray_state(args);
    if (!state) return Error{state.error()};
    // Read before the state is moved away. Tracking is switched only after the tray update, so a
    // failed update leaves it unchanged.
    const bool running = state.value().running.has_value();
    if (presence->tray) {
      if (Status status = presence->tray->update(std::move(state).value()); !status) {
        return Error{status.error()};
      }
    }
    if (presence->idle) presence->idle->set_tracking(running);
    return Json(nullptr);
  };

  auto set_threshold = [](const Json& args, CommandContext& context) -> CommandResult {
    auto presence = context.state->get<DesktopPresence>();
    if (!presence) return fail("the tray state is not registered");
    auto minutes = args.find("minutes");
    std::optional<std::chrono::seconds> threshold;
    // A missing or null "minutes" leaves the threshold empty. Example: 30 becomes 1800 seconds; 0,
    // 1441 and 2.5 are refused.
    if (minutes != args.end() && !minutes->is_null()) {
      if (!minutes->is_number_integer() || minutes->get<std::int64_t>() < 1 ||
          minutes->get<std::int64_t>() > kMaxIdleMinutes) {
        return fail("\"minutes\" must be a whole number from 1 to " +
                    std::to_string(kMaxIdleMinutes) + ", or null");
      }
      threshold = std::chrono::minutes(minutes->get<std::int64_t>());
    }
    // Read before the threshold changes, and false when there is no idle monitor.
    const bool available = presence->idle && presence->idle->available();
    if (presence->idle) presence->idle->set_threshold(threshold);
    return Json{{"available", available}};
  };

  // Both registrations run before any check, because the list is built first; the first failure is
  // then returned.
  for (Status status :
       {table.add_sync_for_window("set_tray_state", std::string(kMainWindowLabel), set_state),
        table.add_sync_for_window("set_idle_threshold", std::string(kMainWindowLabel),
                                  set_threshold)}) {
    if (!status) return status;
  }
  return {};
}

}  // namespace velmora
