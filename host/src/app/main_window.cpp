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
  // Documents a page makes for itself stay inside it.
  if (url == "about:blank" || url == "about:srcdoc") return MainWindowNavigation::load;
  if (navigation.stage == platform::Navigation::Stage::main_document) {
    return MainWindowNavigation::refuse;
  }
  if (navigation.user_opened) {
    return check_external_url(url) ? MainWindowNavigation::open_outside
                                   : MainWindowNavigation::refuse;
  }
  // A frame inside the page may load a web page of its own; the page itself cannot, which the
  // main_document stage catches. Nothing else is a frame's business.
  const bool web = url.starts_with("https://") || url.starts_with("http://");
  return web ? MainWindowNavigation::load : MainWindowNavigation::refuse;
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
