// The page's side of the tray readout and idle detection: two host commands for the main
// window only. The page reports what runs; the host reports choices and breaks back as events.
#pragma once

#include <memory>
#include <string>

#include "app/commands.hpp"
#include "app/idle_monitor.hpp"
#include "app/tray_menu.hpp"

namespace velmora {

// Filled by the set-up step on the event-loop thread before any window opens; either part may
// stay empty (no tray, no idle source), and the commands then change nothing there.
struct DesktopPresence {
  std::unique_ptr<TrayController> tray;
  std::unique_ptr<IdleMonitor> idle;
};

// Longest break threshold a page may set, a full day.
inline constexpr int kMaxIdleMinutes = 24 * 60;

// - "set_tray_state" (the TrayState JSON): what the tray shows; answers null.
// - "set_idle_threshold" ({"minutes": 1..1440 | null}): null turns detection off; answers
//   {"available": whether this desktop can tell idle time}.
Status register_tray_commands(CommandTable& table);

}  // namespace velmora
