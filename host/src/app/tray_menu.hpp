// The tray icon's menu: three plain items, and what choosing each one does.
#pragma once

#include <array>
#include <memory>
#include <string_view>

#include "app/result.hpp"
#include "context/app_context.hpp"
#include "platform/platform.hpp"

namespace velmora {

struct TrayMenuEntry {
  std::string_view id;
  std::string_view label;
};

inline constexpr std::array<TrayMenuEntry, 3> kTrayMenu{{
    {"show", "Show"},
    {"hide", "Hide"},
    {"quit", "Quit"},
}};

inline constexpr std::string_view kMainWindowLabel = "main";

// Event-loop thread. "show" shows the main window and then focuses it (even when it is already
// visible, so that it comes to the front), "hide" hides it, "quit" ends the application with
// exit code 0. Ids are compared exactly; any other id, a missing main window and failures of
// the window requests are ignored, since a tray action has nowhere to report them.
void handle_tray_menu(platform::Platform& platform, std::string_view item_id);

// Event-loop thread. Creates the menu items in order, the menu and the tray icon showing the
// application's default icon, wired to handle_tray_menu. The first failing step's error is
// returned; without a default icon there is no tray to build.
Result<std::unique_ptr<platform::Tray>> build_tray(platform::Platform& platform,
                                                   const AppContext& context);

}  // namespace velmora
