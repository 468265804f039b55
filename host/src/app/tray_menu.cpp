/*
 * Turns the page's tray JSON into a TrayState, renders that state as a readout and a menu model,
 * and builds native menus from the model. TrayController keeps the last state, the model behind
 * the current native menu and the last label. update compares models, so the native menu is
 * replaced only when its items differ; refresh compares labels, so the tray text is set only when
 * it changes. handle_tray_choice sends tracking choices to the page and passes window actions to
 * handle_tray_menu.
 */
#include "app/tray_menu.hpp"

#include <algorithm>
#include <string>
#include <vector>

namespace velmora {
namespace {

using Json = nlohmann::json;

constexpr std::string_view kStartPrefix = "start:";

// UTF-8 continuation bytes have the form 10xxxxxx.
bool is_continuation(unsigned char c) {
  return (c & 0xC0) == 0x80;
}

// Example: 7 gives "07", 42 stays "42".
std::string two_digits(std::int64_t value) {
  return (value < 10 ? "0" : "") + std::to_string(value);
}

}  // namespace

Result<TrayState> parse_tray_state(const Json& args) {
  TrayState state;
  auto running = args.find("running");
  if (running != args.end() && !running->is_null()) {
    if (!running->is_object()) return fail("\"running\" must be an object or null");
    auto name = running->find("name");
    auto started = running->find("startedAt");
    if (name == running->end() || !name->is_string()) {
      return fail("missing argument \"running.name\" (a string)");
    }
    if (started == running->end() || !started->is_number()) {
      return fail("missing argument \"running.startedAt\" (milliseconds since 1970)");
    }
    // startedAt may be any JSON number; the cast cuts a fraction toward zero. The name is stored
    // as sent and cut only for display.
    state.running =
        TrayRunning{name->get<std::string>(), static_cast<std::int64_t>(started->get<double>())};
  }
  auto recent = args.find("recent");
  if (recent != args.end() && !recent->is_null()) {
    if (!recent->is_array()) return fail("\"recent\" must be a list");
    for (const Json& item : *recent) {
      // Entries past the limit are skipped unchecked, so a malformed sixth entry is not an error.
      if (state.recent.size() == kTrayRecentLimit) break;
      auto id = item.is_object() ? item.find("id") : item.end();
      auto name = item.is_object() ? item.find("name") : item.end();
      // The first bad entry refuses the whole state; nothing partial is returned.
      if (!item.is_object() || id == item.end() || !id->is_number_integer() || name == item.end() ||
          !name->is_string()) {
        return fail("every recent activity needs an \"id\" (a whole number) and a \"name\"");
      }
      state.recent.push_back({id->get<std::int64_t>(), name->get<std::string>()});
    }
  }
  return state;
}

std::string fit_tray_text(std::string_view name, std::size_t limit) {
  std::string out;
  std::size_t characters = 0;
  // Each pass takes one character: a lead byte and the continuation bytes that follow it.
  for (std::size_t i = 0; i < name.size();) {
    std::size_t length = 1;
    while (i + length < name.size() && is_continuation(name[i + length])) ++length;
    // The check comes before a character is added, so a name of exactly limit characters stays
    // whole. Example with limit 3: "abcd" collects "abc", then drops "c" and returns "ab…", three
    // characters in all.
    if (characters == limit) {
      // Room for the ellipsis: the last character kept gives way to it.
      std::size_t cut = out.size();
      // Steps back to the lead byte of the last kept character, so a multi-byte character is never
      // split.
      do {
        --cut;
      } while (cut > 0 && is_continuation(out[cut]));
      out.resize(cut);
      return out + "…";
    }
    const unsigned char lead = name[i];
    // Multi-byte characters have a lead byte of 0x80 or more, so only single control bytes and DEL
    // become spaces.
    if (lead < 0x20 || lead == 0x7F) {
      out += ' ';
    } else {
      out.append(name.substr(i, length));
    }
    ++characters;
    i += length;
  }
  return out;
}

std::string tray_readout(const TrayState& state, std::int64_t now_ms) {
  if (!state.running) return std::string(kNotTracking);
  // A start in the future counts as zero elapsed. Example: 65 minutes gives "1:05"; hours are not
  // capped, so 1500 minutes reads "25:00".
  const std::int64_t minutes =
      std::max<std::int64_t>(0, now_ms - state.running->started_at_ms) / 60000;
  return fit_tray_text(state.running->name) + " · " + std::to_string(minutes / 60) + ":" +
         two_digits(minutes % 60);
}

std::vector<TrayMenuItemModel> tray_menu_model(const TrayState& state) {
  std::vector<TrayMenuItemModel> items;
  for (const TrayMenuEntry& entry : kTrayMenu) {
    items.push_back({std::string(entry.id), std::string(entry.label)});
  }
  // The separator appears only when something follows it.
  if (!state.running && state.recent.empty()) return items;
  items.push_back({"separator", ""});
  if (state.running) items.push_back({"stop", "Stop " + fit_tray_text(state.running->name)});
  for (const TrayActivity& activity : state.recent) {
    items.push_back(
        {std::string(kStartPrefix) + std::to_string(activity.id), fit_tray_text(activity.name)});
  }
  return items;
}

void handle_tray_menu(platform::Platform& platform, std::string_view item_id) {
  // Quit is handled before the main window is looked up, so it works even when there is no main
  // window.
  if (item_id == "quit") {
    platform.quit(0);
    return;
  }
  platform::Window* main_window = platform.find_window(kMainWindowLabel);
  if (main_window == nullptr) return;
  if (item_id == "show") {
    (void)main_window->show();
    (void)main_window->focus();
  } else if (item_id == "hide") {
    (void)main_window->hide();
  }
}

void handle_tray_choice(platform::Platform& platform, EventHub& events, std::string_view item_id) {
  if (item_id == "stop") {
    events.emit(kTrayChoiceEvent, Json{{"action", "stop"}});
    return;
  }
  if (item_id.starts_with(kStartPrefix)) {
    const std::string digits(item_id.substr(kStartPrefix.size()));
    // Only plain decimal digits pass; "start:", "start:-1" and "start:4a" are ignored.
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos) return;
    events.emit(kTrayChoiceEvent, Json{{"action", "start"}, {"activityId", std::stoll(digits)}});
    return;
  }
  // Any other id, including "separator", goes to the window actions.
  handle_tray_menu(platform, item_id);
}

namespace {

Result<std::unique_ptr<platform::Menu>> build_menu(platform::Platform& platform,
                                                   const std::vector<TrayMenuItemModel>& model) {
  // Items are created in model order; the first failure abandons the items made so far.
  std::vector<std::unique_ptr<platform::MenuItem>> items;
  for (const TrayMenuItemModel& entry : model) {
    auto item = platform.create_menu_item(entry.id, entry.label);
    if (!item) {
      return fail("cannot create the tray menu item \"" + entry.id + "\": " + item.error());
    }
    items.push_back(std::move(item).value());
  }
  auto menu = platform.create_menu(std::move(items));
  if (!menu) return fail("cannot create the tray menu: " + menu.error());
  return menu;
}

}  // namespace

Result<std::unique_ptr<platform::Tray>> build_tray(platform::Platform& platform,
                                                   const AppContext& context,
                                                   platform::MenuHandler handler) {
  // The first menu comes from an empty state, so it holds only Show, Hide and Quit. The menu is
  // built before the icon check.
  auto menu = build_menu(platform, tray_menu_model({}));
  if (!menu) return Error{menu.error()};
  if (context.default_icon_png.empty()) {
    return fail("the application has no default window icon for the tray");
  }
  auto tray =
      platform.create_tray(context.default_icon_png, std::move(menu).value(), std::move(handler));
  if (!tray) return fail("cannot create the tray icon: " + tray.error());
  return std::move(tray).value();
}

Result<std::unique_ptr<platform::Tray>> build_tray(platform::Platform& platform,
                                                   const AppContext& context) {
  // With this handler only show, hide and quit take effect; stop and start ids reach
  // handle_tray_menu and are ignored.
  return build_tray(platform, context,
                    [&platform](std::string_view item_id) { handle_tray_menu(platform, item_id); });
}

TrayController::TrayController(platform::Platform& platform, platform::Tray* tray, Clock clock)
    : platform_(platform), tray_(tray), clock_(std::move(clock)), menu_(tray_menu_model({})) {
  refresh();
}

Status TrayController::update(TrayState state) {
  const bool was_running = state_.running.has_value();
  state_ = std::move(state);
  refresh();
  // The timer starts only on the change from not running to running, so switching activities keeps
  // the existing timer; a state without a running entry drops it. The controller owns the timer
  // that captures this.
  if (state_.running && !was_running) {
    timer_ = platform_.start_timer(kRefreshPeriod, [this] { refresh(); });
  } else if (!state_.running) {
    timer_.reset();
  }
  auto model = tray_menu_model(state_);
  // Without a tray the model is not stored.
  if (model == menu_ || tray_ == nullptr) return {};
  auto menu = build_menu(platform_, model);
  if (!menu) return Error{menu.error()};
  // menu_ changes only after the tray has accepted the new menu, so a failed rebuild is tried
  // again on the next update with the same items.
  if (Status status = tray_->set_menu(std::move(menu).value()); !status) return status;
  menu_ = std::move(model);
  return {};
}

void TrayController::refresh() {
  std::string label = tray_readout(state_, clock_());
  // Because the text is compared first, the five-second timer leaves the tray alone until the
  // minute changes.
  if (label == label_) return;
  label_ = std::move(label);
  if (tray_ != nullptr) tray_->set_label(label_);
}

}  // namespace velmora
