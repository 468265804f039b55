// Tables generated at build time from the fixture exports beside this file.
#pragma once

#include <string>

#include "bundle/bundle_table.hpp"

namespace velmora::bundle::testing {

// fixture/: pages, a route payload, and one file of each kind the MIME rules tell apart.
const BundleTable& fixture_table();
// fixture-no-landing/: an export whose index.html is missing.
const BundleTable& no_landing_table();

inline std::string fixture_dir() {
  return std::string(VELMORA_TEST_HOST_DIR) + "/tests/bundle/fixture";
}

}  // namespace velmora::bundle::testing
