// The application's build-time configuration: what host/manifest.json says, turned into
// constants by the generator in host/tools/ and compiled into the executable. Nothing here is
// read from disk at run time.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace velmora {

struct WindowSettings {
  std::string_view label;
  std::string_view url;  // a bundle path such as "index.html"
  std::string_view title;
  bool create = false;
  int width = 0;
  int height = 0;
  int min_width = 0;
  int min_height = 0;
  bool center = true;
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  bool decorations = true;
  bool visible = true;
  bool focus = true;
  bool fullscreen = false;
  bool maximized = false;
  bool always_on_top = false;
  bool skip_taskbar = false;
  bool drag_drop = true;
  bool zoom_hotkeys = false;
  bool javascript = true;
  bool shadow = true;
  bool focusable = true;
  bool transparent = false;
  bool always_on_bottom = false;
  bool visible_on_all_workspaces = false;
  bool content_protected = false;
  bool browser_extensions = false;
  bool incognito = false;
  // false: the bundle's pages are served over the plain app scheme, not a secure variant.
  bool use_https_scheme = false;
};

struct Capability {
  std::string_view identifier;
  std::span<const std::string_view> windows;         // window labels it applies to
  bool app_origin_only = true;                       // never granted to remote pages
  std::span<const std::string_view> default_groups;  // e.g. "plugin:event"
  std::span<const std::string_view> allow;           // e.g. "plugin:window|set_theme"
};

struct AppContext {
  std::string_view product_name;
  std::string_view version;
  std::string_view identifier;
  std::string_view origin;   // "velmora://localhost/"
  std::string_view dev_url;  // empty unless built as a development build
  std::span<const WindowSettings> windows;
  Capability capability;
  // The default window icon (PNG bytes), also used by the tray.
  std::span<const std::uint8_t> default_icon_png;
  // "'sha256-...'" source strings of every script in the bundle, kept for a content policy.
  std::span<const std::string_view> script_hashes;
};

// The compiled-in context. Cheap to call; the data is static.
const AppContext& generated_context();

}  // namespace velmora
