// A small compiled-in context for the tests: the main window of the manifest, a window that is
// declared but not created at start-up, and a stand-in icon.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "context/app_context.hpp"

namespace velmora::testing {

inline constexpr std::array<std::uint8_t, 8> kIconBytes{0x89, 'P',  'N',  'G',
                                                        '\r', '\n', 0x1a, '\n'};

inline const std::array<WindowSettings, 2> kWindows{{
    {.label = "main",
     .url = "index.html",
     .title = "Velmora",
     .create = true,
     .width = 1200,
     .height = 800,
     .min_width = 800,
     .min_height = 600},
    {.label = "later", .url = "track.html", .title = "Later", .create = false},
}};

inline AppContext make_context() {
  AppContext context{};
  context.product_name = "Velmora";
  context.version = "1.25.0";
  context.identifier = "app.velmora.desktop";
  context.origin = "velmora://localhost/";
  context.windows = kWindows;
  context.default_icon_png = kIconBytes;
  return context;
}

}  // namespace velmora::testing
