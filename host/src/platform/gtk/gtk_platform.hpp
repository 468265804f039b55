// The GTK 3 + WebKitGTK 4.1 + Ayatana AppIndicator backend of the platform seam.
#pragma once

#include <memory>

#include "platform/platform.hpp"

namespace velmora::platform {

struct GtkOptions {
  // Serves every request of the app origin.
  AssetSource assets;
  // Lets WebKitWebDriver drive the webviews. Only for the end-to-end tests and benchmarks.
  bool automation = false;
};

// Main thread. The returned platform is initialised by Platform::init().
std::unique_ptr<Platform> make_gtk_platform(GtkOptions options);

}  // namespace velmora::platform
