// The application manifest (host/manifest.json), read at build time and written out as the
// constants behind velmora::generated_context().
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace velmora::tools {

struct ManifestWindow {
  // (member of WindowSettings, its value as C++ text), in the struct's declaration order.
  std::vector<std::pair<std::string, std::string>> fields;
};

struct Manifest {
  std::string product_name;
  std::string version;
  std::string identifier;
  std::string origin;
  std::vector<ManifestWindow> windows;
  std::string capability_identifier;
  std::vector<std::string> capability_windows;
  bool capability_app_origin_only = true;
  std::vector<std::string> capability_default_groups;
  std::vector<std::string> capability_allow;
  std::filesystem::path default_icon;  // the icon set's "icon.png"
};

// Throws std::runtime_error naming the file and the setting that is missing or malformed.
Manifest read_manifest(const std::filesystem::path& file);

struct ContextInputs {
  std::string dev_url;
  std::string blob_symbol;
  std::size_t icon_offset = 0;
  std::size_t icon_size = 0;
  std::string script_hashes_symbol;  // an array of std::string_view, or empty for none
};

// C++ source defining velmora::generated_context().
std::string emit_context(const Manifest& manifest, const ContextInputs& inputs);

}  // namespace velmora::tools
