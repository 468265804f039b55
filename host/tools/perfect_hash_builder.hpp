// Places a fixed set of keys into a minimal perfect hash (hash and displace): keys are hashed
// into small buckets, and the buckets, largest first, each get the first displacement that
// moves all their keys into free slots.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace velmora::tools {

struct PerfectHash {
  std::uint64_t seed = 0;
  std::vector<std::uint32_t> displacements;  // one per bucket
  std::vector<std::uint32_t> slot_of_key;    // same order as the keys given
  std::uint32_t slot_count = 0;              // max(1, number of keys)
};

// Throws std::runtime_error when the keys cannot be placed (too many keys, or duplicates).
PerfectHash build_perfect_hash(const std::vector<std::string>& keys);

}  // namespace velmora::tools
