// Serving the web client's static files from the bundle compiled into the executable.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velmora::bundle {

struct Asset {
  std::string body;       // decompressed bytes
  std::string mime_type;  // e.g. "text/html"
};

// Resolves a request path of the app origin (path only, no query or fragment) against the
// compiled-in bundle. Safe to call from any thread. nullopt means "not found".
std::optional<Asset> lookup_asset(std::string_view request_path);

}  // namespace velmora::bundle
