/*
 * Opens a second window on a provider's sign-in page and watches every navigation in it. The
 * watcher and the closed callback share one heap flag, ended. The watcher sets it once the
 * redirect prefix is reached. The closed callback reads it, so a close that follows a reported
 * redirect emits no closed event. Both lambdas are handed to the platform and run after
 * open_sign_in_window has returned, so the flag lives in a shared_ptr rather than on the stack.
 */
#include "app/sign_in_window.hpp"

namespace velmora {

bool matches_redirect_prefix(std::string_view url, std::string_view prefix) {
  return url.starts_with(prefix);
}

platform::NavigationWatcher make_sign_in_watcher(platform::Platform& platform,
                                                 std::shared_ptr<EventHub> events,
                                                 std::string redirect_prefix, std::string label,
                                                 std::shared_ptr<bool> ended) {
  return
      [&platform, events = std::move(events), prefix = std::move(redirect_prefix),
       label = std::move(label), ended = std::move(ended)](const platform::Navigation& navigation) {
        const std::string_view url = navigation.url;
        // Returning true lets the navigation go ahead; only the matching navigation is refused, at
        // the end of this lambda.
        if (!matches_redirect_prefix(url, prefix)) return true;
        *ended = true;
        events->emit(kOAuthCallbackEvent, nlohmann::json(std::string(url)));
        // The window is looked up by label at this moment; if it is already gone nothing is
        // closed, and the close result is dropped because a watcher has nowhere to report it.
        if (platform::Window* window = platform.find_window(label)) (void)window->close();
        return false;
      };
}

Status open_sign_in_window(platform::Platform& platform, std::shared_ptr<EventHub> events,
                           const SignInWindowRequest& request) {
  WindowSettings settings;
  settings.label = request.label;
  settings.url = request.url;
  settings.title = request.title;
  settings.width = kSignInWindowWidth;
  settings.height = kSignInWindowHeight;
  // Placed by the system like any new window; everything else keeps the defaults (resizable,
  // decorated, visible and focused, not owned by the main window).
  settings.center = false;
  auto ended = std::make_shared<bool>(false);
  // The fourth member turns the page bridge off for this remote page; the last is the closed
  // callback, which captures the flag and the label by value.
  platform::WindowRequest window{
      settings, request.url,
      make_sign_in_watcher(platform, events, request.redirect_prefix, request.label, ended),
      /*bridge=*/false, [events, ended, label = request.label] {
        if (!*ended) events->emit(kOAuthWindowClosedEvent, nlohmann::json(label));
      }};
  auto created = platform.create_window(window);
  // Only success or failure is returned; the platform's text is passed on unchanged.
  if (!created) return Error{created.error()};
  return {};
}

}  // namespace velmora
