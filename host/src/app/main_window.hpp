// The rule that keeps the main window on the app: its pages never give way to another site or a
// dropped file. A link the person clicks to somewhere else opens in the default browser.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/platform.hpp"

namespace velmora {

enum class MainWindowNavigation {
  load,          // a page of the app, or a web page in a frame of it: the navigation goes on
  open_outside,  // a link the person clicked to another site: the default browser opens it
  refuse,        // anything else (a dropped file or link, a script leaving the app): nothing;
                 // a web page that would become the window's document is refused once its
                 // answer shows it is not a frame's
};

// app_bases: the addresses the app's pages start with (the app origin, the development
// server), each ending in "/".
MainWindowNavigation decide_main_window_navigation(const platform::Navigation& navigation,
                                                   const std::vector<std::string>& app_bases);

// Event-loop thread. The main window's watcher: loads the app's pages, hands clicked links to
// another site to open_outside (which must not block) and refuses the rest.
platform::NavigationWatcher make_main_window_watcher(
    std::vector<std::string> app_bases, std::function<void(std::string url)> open_outside);

}  // namespace velmora
