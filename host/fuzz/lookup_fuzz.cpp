// libFuzzer target: percent-decoding and lookup of arbitrary request paths against the
// fixture bundle. Beyond the sanitizers' checks, it traps when a lookup breaks one of the
// rules the host relies on.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "bundle/asset_lookup.hpp"

namespace velmora::bundle::testing {
const BundleTable& fixture_table();
const BundleTable& no_landing_table();
}  // namespace velmora::bundle::testing

using namespace velmora::bundle;

namespace {

bool within(const BundleTable& table, const BundleEntry* entry) {
  return entry >= table.entries.data() && entry < table.entries.data() + table.entries.size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  const std::string decoded = percent_decode(input);
  if (decoded.size() > input.size()) __builtin_trap();
  if (input.find('%') == std::string_view::npos && decoded != input) __builtin_trap();

  // The fixture has a landing document, so every path resolves to some entry of the table.
  const BundleTable& table = testing::fixture_table();
  const BundleEntry* entry = resolve_entry(table, input);
  if (entry == nullptr || !within(table, entry) || entry->key.empty()) __builtin_trap();
  const auto asset = lookup_asset(table, input);
  if (!asset || asset->body.size() != entry->size || asset->mime_type != entry->mime_type) {
    __builtin_trap();
  }

  const BundleTable& bare = testing::no_landing_table();
  const BundleEntry* bare_entry = resolve_entry(bare, input);
  if (bare_entry != nullptr && !within(bare, bare_entry)) __builtin_trap();
  if (lookup_asset(bare, input).has_value() != (bare_entry != nullptr)) __builtin_trap();
  return 0;
}
