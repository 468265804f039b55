// The in-memory layout of a site bundle: an immutable table of Brotli streams keyed by path,
// indexed by a minimal perfect hash. The generator in host/tools/ writes these tables as C++
// source; the same hash function is used there to place the keys and here to find them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace velmora::bundle {

struct BundleEntry {
  std::string_view key;      // "/index.html"; empty in an unused slot
  std::uint32_t offset = 0;  // of the Brotli stream in the table's blob
  std::uint32_t compressed_size = 0;
  std::uint32_t size = 0;      // of the file itself, so one exact-size decode suffices
  std::string_view mime_type;  // decided at build time from the file's content and name
};

struct BundleTable {
  std::uint64_t seed = 0;
  // One displacement per bucket: the high 16 bits multiply the key's second hash, the low 16
  // bits are added (hash-and-displace).
  std::span<const std::uint32_t> displacements;
  std::span<const BundleEntry> entries;  // indexed by slot
  std::span<const std::uint8_t> blob;
  std::size_t max_key_length = 0;  // longer request paths cannot match and skip the hash
  // "'sha256-...'" source strings of every ".js" entry, sorted by key.
  std::span<const std::string_view> script_hashes;
};

// The table compiled into the executable from the web client's static export.
const BundleTable& compiled_table();

namespace detail {

constexpr std::uint64_t kMultiplier = 0x9e3779b97f4a7c15ULL;

constexpr std::uint64_t finalize(std::uint64_t h) {
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdULL;
  h ^= h >> 33;
  h *= 0xc4ceb9fe1a85ec53ULL;
  h ^= h >> 33;
  return h;
}

// Little-endian whatever the machine, so a table generated on one host reads the same on
// another.
inline std::uint64_t load_word(const char* p, std::size_t n) {
  std::uint64_t w = 0;
  for (std::size_t i = 0; i < n; ++i)
    w |= std::uint64_t(static_cast<unsigned char>(p[i])) << (8 * i);
  return w;
}

}  // namespace detail

inline std::uint64_t hash_key(std::string_view key, std::uint64_t seed) {
  std::uint64_t h = seed ^ (key.size() * detail::kMultiplier);
  const char* p = key.data();
  std::size_t n = key.size();
  for (; n >= 8; p += 8, n -= 8) {
    h = (h ^ detail::load_word(p, 8)) * detail::kMultiplier;
    h = (h << 29) | (h >> 35);
  }
  h ^= detail::load_word(p, n);
  return detail::finalize(h);
}

// Where a key with hash `h` lands: its bucket, and the two values the bucket's displacement
// combines into a slot.
struct HashParts {
  std::uint32_t bucket;
  std::uint32_t f1;
  std::uint32_t f2;
};

inline HashParts split_hash(std::uint64_t h, std::uint32_t bucket_count, std::uint32_t slot_count) {
  const std::uint64_t g = h * detail::kMultiplier;
  return {static_cast<std::uint32_t>((h >> 32) % bucket_count),
          static_cast<std::uint32_t>(std::uint32_t(h) % slot_count),
          static_cast<std::uint32_t>((g >> 32) % slot_count)};
}

inline std::uint32_t slot_for(const HashParts& parts, std::uint32_t displacement,
                              std::uint32_t slot_count) {
  const std::uint64_t d0 = displacement >> 16;
  const std::uint64_t d1 = displacement & 0xffffU;
  return static_cast<std::uint32_t>((parts.f1 + d0 * parts.f2 + d1) % slot_count);
}

}  // namespace velmora::bundle
