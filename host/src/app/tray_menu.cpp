#include "app/tray_menu.hpp"

#include <string>
#include <vector>

namespace velmora {

void handle_tray_menu(platform::Platform& platform, std::string_view item_id) {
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

Result<std::unique_ptr<platform::Tray>> build_tray(platform::Platform& platform,
                                                   const AppContext& context) {
  std::vector<std::unique_ptr<platform::MenuItem>> items;
  for (const TrayMenuEntry& entry : kTrayMenu) {
    auto item = platform.create_menu_item(entry.id, entry.label);
    if (!item) {
      return fail("cannot create the tray menu item \"" + std::string(entry.id) +
                  "\": " + item.error());
    }
    items.push_back(std::move(item).value());
  }
  auto menu = platform.create_menu(std::move(items));
  if (!menu) return fail("cannot create the tray menu: " + menu.error());
  if (context.default_icon_png.empty()) {
    return fail("the application has no default window icon for the tray");
  }
  auto tray = platform.create_tray(
      context.default_icon_png, std::move(menu).value(),
      [&platform](std::string_view item_id) { handle_tray_menu(platform, item_id); });
  if (!tray) return fail("cannot create the tray icon: " + tray.error());
  return std::move(tray).value();
}

}  // namespace velmora
