// The tray icon: its menu (show, hide, quit, and while signed in a quick switch between recent
// activities), its readout of the running timer, and what choosing each item does. The page
// says what to show; the host holds no account data beyond these names and hands every
// tracking choice back to the page.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/event_hub.hpp"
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

// The event that carries a tracking choice to the page: {"action": "stop"} or
// {"action": "start", "activityId": n}.
inline constexpr std::string_view kTrayChoiceEvent = "tray-choice";
inline constexpr std::size_t kTrayRecentLimit = 5;
// Longer names would stretch the panel; the menu and readout cut them.
inline constexpr std::size_t kTrayNameLimit = 40;
inline constexpr std::string_view kNotTracking = "Not tracking";

struct TrayActivity {
  std::int64_t id = 0;
  std::string name;
  bool operator==(const TrayActivity&) const = default;
};

struct TrayRunning {
  std::string name;
  std::int64_t started_at_ms = 0;  // Unix milliseconds
  bool operator==(const TrayRunning&) const = default;
};

struct TrayState {
  std::optional<TrayRunning> running;
  std::vector<TrayActivity> recent;  // most recent first, at most kTrayRecentLimit
  bool operator==(const TrayState&) const = default;
};

// Reads {"running": null | {"name", "startedAt"}, "recent": [{"id", "name"}...]}. Recent
// entries past the limit are dropped.
Result<TrayState> parse_tray_state(const nlohmann::json& args);

// The name as one line of at most limit characters (code points): line breaks and other control
// characters become spaces, and a longer name ends in "…". The text is UTF-8 (as JSON gives it).
std::string fit_tray_text(std::string_view name, std::size_t limit = kTrayNameLimit);

// "<activity> · h:mm" while a timer runs (elapsed whole minutes, never negative), otherwise
// "Not tracking".
std::string tray_readout(const TrayState& state, std::int64_t now_ms);

struct TrayMenuItemModel {
  std::string id;  // "show", "hide", "quit", "separator", "stop", "start:<activity id>"
  std::string label;
  bool operator==(const TrayMenuItemModel&) const = default;
};

// Show, Hide, Quit; then, when there is anything to switch, a separator, "Stop <activity>"
// while a timer runs and the recent activities.
std::vector<TrayMenuItemModel> tray_menu_model(const TrayState& state);

// Event-loop thread. "show" shows the main window and then focuses it (even when it is already
// visible, so that it comes to the front), "hide" hides it, "quit" ends the application with
// exit code 0. Ids are compared exactly; any other id, a missing main window and failures of
// the window requests are ignored, since a tray action has nowhere to report them.
void handle_tray_menu(platform::Platform& platform, std::string_view item_id);

// Event-loop thread. Like handle_tray_menu, and "stop" / "start:<id>" go to the page as a
// tray-choice event.
void handle_tray_choice(platform::Platform& platform, EventHub& events, std::string_view item_id);

// Event-loop thread. Creates the menu items in order, the menu and the tray icon showing the
// application's default icon, wired to handler. The first failing step's error is returned;
// without a default icon there is no tray to build.
Result<std::unique_ptr<platform::Tray>> build_tray(platform::Platform& platform,
                                                   const AppContext& context,
                                                   platform::MenuHandler handler);
Result<std::unique_ptr<platform::Tray>> build_tray(platform::Platform& platform,
                                                   const AppContext& context);

// Keeps the tray's menu and readout in step with what the page last said. Event-loop thread.
class TrayController {
 public:
  using Clock = std::function<std::int64_t()>;  // Unix milliseconds
  // How often the readout is looked at while a timer runs; it changes once a minute.
  static constexpr std::chrono::seconds kRefreshPeriod{5};

  TrayController(platform::Platform& platform, platform::Tray* tray, Clock clock);

  // Applies the state at once. The menu is rebuilt only when its items change, so a burst of
  // updates costs little and ends showing the last.
  Status update(TrayState state);
  // Re-reads the clock for the readout.
  void refresh();

  const TrayState& state() const { return state_; }
  const std::string& label() const { return label_; }

 private:
  platform::Platform& platform_;
  platform::Tray* tray_;
  Clock clock_;
  TrayState state_;
  std::vector<TrayMenuItemModel> menu_;
  std::string label_;
  std::unique_ptr<platform::Timer> timer_;
};

}  // namespace velmora
