// The sign-in window: a second native window on a provider's remote sign-in page, watched so
// that the provider's final redirect is reported to the app's pages instead of being loaded.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "app/event_hub.hpp"
#include "app/result.hpp"
#include "platform/platform.hpp"

namespace velmora {

inline constexpr std::string_view kOAuthCallbackEvent = "oauth-webview-callback";
// Emitted with the window's label when the person closes the sign-in window before the sign-in
// has ended, so that the page can give up on it.
inline constexpr std::string_view kOAuthWindowClosedEvent = "oauth-webview-closed";
inline constexpr int kSignInWindowWidth = 500;
inline constexpr int kSignInWindowHeight = 700;

struct SignInWindowRequest {
  std::string url;              // the remote sign-in page, already checked to be absolute
  std::string redirect_prefix;  // where the sign-in ends
  std::string label;
  std::string title;
};

// Whether a navigation to url ends the sign-in: url begins with prefix, compared byte for byte
// and case-sensitively. This is a text comparison, not a parsed-URL one, so a prefix followed
// directly by more host characters matches too.
bool matches_redirect_prefix(std::string_view url, std::string_view prefix);

// Event-loop thread. The watcher of a sign-in window: a navigation that matches the prefix is
// emitted as kOAuthCallbackEvent (the whole URL as payload) to every subscriber, the window
// labelled label is asked to close, and the navigation is refused; any other navigation is
// allowed. Sets *ended once it has reported the redirect.
platform::NavigationWatcher make_sign_in_watcher(platform::Platform& platform,
                                                 std::shared_ptr<EventHub> events,
                                                 std::string redirect_prefix, std::string label,
                                                 std::shared_ptr<bool> ended);

// Event-loop thread. Creates the window (500 x 700, the platform's defaults otherwise, no page
// bridge) and returns once it exists; it then loads the page on its own. If it goes before the
// redirect has been reported, kOAuthWindowClosedEvent is emitted. Fails with the platform's
// text, for instance while a window with the same label is open.
Status open_sign_in_window(platform::Platform& platform, std::shared_ptr<EventHub> events,
                           const SignInWindowRequest& request);

}  // namespace velmora
