/*
 * Builds the displacement table of a minimal perfect hash over a fixed key list, using the
 * bundle's own hash_key, split_hash and slot_for so that a lookup finds the same slots.
 * build_perfect_hash derives a series of seeds from the attempt number and hands each to try_seed.
 * try_seed hashes every key into buckets of about four keys and rejects the seed if two keys of
 * one bucket share (f1, f2). It then places the buckets, largest first, giving each the first
 * displacement whose slots are all free and distinct. The first seed that places every bucket
 * wins.
 */
#include "perfect_hash_builder.hpp"

#include <algorithm>
#include <numeric>
#include <stdexcept>

#include "bundle/bundle_table.hpp"

namespace velmora::tools {
namespace {

// A displacement packs two 16-bit halves, so a slot index must fit in 16 bits.
constexpr std::size_t kMaxKeys = 1U << 16;
// A seed that fails is replaced, not repaired; once 200 seeds have failed, the keys are taken to
// be unplaceable.
constexpr int kSeedAttempts = 200;
constexpr std::uint32_t kKeysPerBucket = 4;

bool try_seed(const std::vector<std::string>& keys, std::uint64_t seed, PerfectHash& out) {
  const auto n = static_cast<std::uint32_t>(keys.size());
  // One slot per key, so the table is minimal, and at least 1 so that an empty key list still
  // yields a table.
  const std::uint32_t m = std::max<std::uint32_t>(1, n);
  // The bucket count rounds n / 4 up, with a minimum of 1: 10 keys give (10 + 3) / 4 = 3 buckets.
  const std::uint32_t r = std::max<std::uint32_t>(1, (n + kKeysPerBucket - 1) / kKeysPerBucket);

  std::vector<bundle::HashParts> parts(n);
  std::vector<std::vector<std::uint32_t>> buckets(r);
  for (std::uint32_t i = 0; i < n; ++i) {
    parts[i] = bundle::split_hash(bundle::hash_key(keys[i], seed), r, m);
    buckets[parts[i].bucket].push_back(i);
  }
  // Two keys of one bucket with equal (f1, f2) land together under every displacement.
  for (const auto& bucket : buckets) {
    for (std::size_t a = 0; a < bucket.size(); ++a) {
      for (std::size_t b = a + 1; b < bucket.size(); ++b) {
        if (parts[bucket[a]].f1 == parts[bucket[b]].f1 &&
            parts[bucket[a]].f2 == parts[bucket[b]].f2) {
          return false;
        }
      }
    }
  }

  std::vector<std::uint32_t> order(r);
  std::iota(order.begin(), order.end(), 0);
  // Big buckets are placed while most slots are still free. stable_sort keeps equal-sized buckets
  // in index order, so the same keys always produce the same table.
  std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
    return buckets[a].size() > buckets[b].size();
  });

  std::vector<bool> occupied(m, false);
  std::vector<std::uint32_t> displacements(r, 0);
  std::vector<std::uint32_t> slot_of_key(n, 0);
  std::vector<std::uint32_t> slots;
  for (std::uint32_t b : order) {
    const auto& bucket = buckets[b];
    if (bucket.empty()) break;  // sorted by size: the rest are empty too
    bool placed = false;
    // d0 and d1 each run up to m - 1 and become the high and low 16 bits. The kMaxKeys check keeps
    // m below 65536, so d1 never spills into d0's half.
    for (std::uint32_t d0 = 0; d0 < m && !placed; ++d0) {
      for (std::uint32_t d1 = 0; d1 < m && !placed; ++d1) {
        const std::uint32_t displacement = (d0 << 16) | d1;
        slots.clear();
        bool fits = true;
        for (std::uint32_t key : bucket) {
          const std::uint32_t slot = bundle::slot_for(parts[key], displacement, m);
          // A slot is refused if an earlier bucket holds it or if another key of this bucket
          // already chose it.
          if (occupied[slot] || std::find(slots.begin(), slots.end(), slot) != slots.end()) {
            fits = false;
            break;
          }
          slots.push_back(slot);
        }
        if (!fits) continue;
        for (std::size_t k = 0; k < bucket.size(); ++k) {
          occupied[slots[k]] = true;
          slot_of_key[bucket[k]] = slots[k];
        }
        displacements[b] = displacement;
        placed = true;
      }
    }
    if (!placed) return false;
  }
  out = PerfectHash{seed, std::move(displacements), std::move(slot_of_key), m};
  return true;
}

}  // namespace

PerfectHash build_perfect_hash(const std::vector<std::string>& keys) {
  if (keys.size() >= kMaxKeys) {
    throw std::runtime_error("the bundle has " + std::to_string(keys.size()) +
                             " files; the index holds at most " + std::to_string(kMaxKeys - 1));
  }
  PerfectHash result;
  for (int attempt = 0; attempt < kSeedAttempts; ++attempt) {
    // The seeds form a fixed sequence, so rebuilding the same keys repeats the same attempts and
    // the same result.
    const std::uint64_t seed = bundle::detail::finalize(0x76656c6d6f7261ULL + attempt);
    if (try_seed(keys, seed, result)) return result;
  }
  throw std::runtime_error("could not build a perfect hash over " + std::to_string(keys.size()) +
                           " keys (are two keys identical?)");
}

}  // namespace velmora::tools
