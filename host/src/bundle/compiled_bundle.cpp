/*
 * Binds the one-argument lookup_asset to the compiled-in table.
 */
#include "bundle/asset_lookup.hpp"

namespace velmora::bundle {

std::optional<Asset> lookup_asset(std::string_view request_path) {
  return lookup_asset(compiled_table(), request_path);
}

}  // namespace velmora::bundle
