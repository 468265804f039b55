/*
 * Builds the single-instance id. The default data home gives the bare identifier, and any other
 * data home adds a hash of its path, so separate profiles run side by side.
 */
#include <cstdint>
#include <cstdio>

#include "platform/single_instance.hpp"

namespace velmora::platform {

std::string instance_id(std::string_view identifier, const std::string& data_home,
                        const std::string& default_data_home) {
  // Strips trailing slashes but keeps a lone "/", so "/a/" and "/a" compare equal.
  auto trimmed = [](std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
  };
  std::string id(identifier);
  if (trimmed(data_home) == trimmed(default_data_home)) return id;
  // FNV-1a: stable across runs and builds, which std::hash does not promise.
  std::uint64_t hash = 14695981039346656037ull;
  for (unsigned char c : trimmed(data_home)) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  char suffix[32];
  // The 64-bit hash becomes 16 zero-padded hex digits.
  std::snprintf(suffix, sizeof suffix, ".profile_%016llx", static_cast<unsigned long long>(hash));
  return id + suffix;
}

}  // namespace velmora::platform
