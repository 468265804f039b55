#include "app/main_window.hpp"

#include <algorithm>

#include "app/absolute_url.hpp"

namespace velmora {

MainWindowNavigation decide_main_window_navigation(const platform::Navigation& navigation,
                                                   const std::vector<std::string>& app_bases) {
  const std::string_view url = navigation.url;
  if (std::any_of(app_bases.begin(), app_bases.end(), [url](const std::string& base) {
        return !base.empty() && url.starts_with(base);
      })) {
    return MainWindowNavigation::load;
  }
  // Frames a page makes for itself stay inside it.
  if (url == "about:blank" || url == "about:srcdoc") return MainWindowNavigation::load;
  if (navigation.user_opened && check_external_url(url)) return MainWindowNavigation::open_outside;
  return MainWindowNavigation::refuse;
}

platform::NavigationWatcher make_main_window_watcher(
    std::vector<std::string> app_bases, std::function<void(std::string url)> open_outside) {
  return [bases = std::move(app_bases),
          open_outside = std::move(open_outside)](const platform::Navigation& navigation) {
    switch (decide_main_window_navigation(navigation, bases)) {
      case MainWindowNavigation::load:
        return true;
      case MainWindowNavigation::open_outside:
        if (open_outside) open_outside(std::string(navigation.url));
        return false;
      case MainWindowNavigation::refuse:
        return false;
    }
    return false;
  };
}

}  // namespace velmora
