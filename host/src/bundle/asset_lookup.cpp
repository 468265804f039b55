/*
 * Maps a request path to a bundle entry and its decompressed bytes. lookup_asset calls
 * resolve_entry, which percent-decodes the path, strips one leading slash and tries the exact key,
 * then the ".html" key, then the "/index.html" key, each through find_entry. When none matches it
 * falls back to the landing document. decompress_entry then inflates the entry's Brotli stream
 * from the shared blob into a buffer of the entry's recorded size.
 */
#include "bundle/asset_lookup.hpp"

#include <brotli/decode.h>

namespace velmora::bundle {
namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

constexpr std::string_view kLandingKey = "/index.html";

}  // namespace

std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The length test makes sure both hex digits exist: in "a%4" the "%" at i=1 has only 2
    // characters left, so it is copied as it is.
    if (text[i] == '%' && text.size() - i >= 3) {
      const int hi = hex_value(text[i + 1]);
      const int lo = hex_value(text[i + 2]);
      if (hi >= 0 && lo >= 0) {
        // For example, "%2F" gives hi=2 and lo=15, and 2*16+15=47 is '/'; the decoded character
        // then counts as part of the key.
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

const BundleEntry* find_entry(const BundleTable& table, std::string_view key) {
  // Keys longer than any stored key cannot match, so the hash is skipped. Empty spans are refused
  // here because they would make the modulo in split_hash divide by zero.
  if (key.size() > table.max_key_length || table.entries.empty() || table.displacements.empty()) {
    return nullptr;
  }
  const auto slot_count = static_cast<std::uint32_t>(table.entries.size());
  const auto bucket_count = static_cast<std::uint32_t>(table.displacements.size());
  const HashParts parts = split_hash(hash_key(key, table.seed), bucket_count, slot_count);
  const BundleEntry& entry =
      table.entries[slot_for(parts, table.displacements[parts.bucket], slot_count)];
  // The perfect hash sends any key, stored or not, to some slot, so only this comparison tells a
  // hit from a miss. Unused slots hold empty keys, which never equal the "/"-prefixed keys that
  // resolve_entry builds.
  return entry.key == key ? &entry : nullptr;
}

const BundleEntry* resolve_entry(const BundleTable& table, std::string_view request_path) {
  std::string path = percent_decode(request_path);
  // Only one slash is removed, so "//a" looks up "/" + "/a". The request "/docs" tries "/docs",
  // then "/docs.html", then "/docs/index.html".
  if (!path.empty() && path.front() == '/') path.erase(0, 1);
  if (path.empty()) path = "index.html";

  // Every candidate key is "/" + path + one of three suffixes; build them in one buffer.
  std::string key;
  // 12 is the leading '/' plus the 11 characters of "/index.html", the longest suffix, so the key
  // never reallocates.
  key.reserve(path.size() + 12);
  key.push_back('/');
  key += path;
  const std::size_t base = key.size();
  for (std::string_view suffix :
       {std::string_view{}, std::string_view{".html"}, std::string_view{"/index.html"}}) {
    key.resize(base);
    key += suffix;
    if (const BundleEntry* entry = find_entry(table, key)) return entry;
  }
  // Routes without a pre-rendered page (and anything malformed) get the landing document; the
  // web client's router decides what to show.
  return find_entry(table, kLandingKey);
}

std::optional<std::string> decompress_entry(const BundleTable& table, const BundleEntry& entry) {
  // The size is compared with blob size minus offset, after the offset check, so the sum offset +
  // compressed_size is never formed and cannot overflow.
  if (entry.offset > table.blob.size() ||
      entry.compressed_size > table.blob.size() - entry.offset) {
    return std::nullopt;
  }
  // decoded_size goes in as the buffer's capacity and comes back as the number of bytes written.
  std::string body(entry.size, '\0');
  std::size_t decoded_size = body.size();
  // The decoder writes nothing through the output pointer when the size is zero, but it
  // still wants a valid one.
  std::uint8_t empty = 0;
  auto* out = body.empty() ? &empty : reinterpret_cast<std::uint8_t*>(body.data());
  const BrotliDecoderResult result = BrotliDecoderDecompress(
      entry.compressed_size, table.blob.data() + entry.offset, &decoded_size, out);
  // Output shorter than the recorded size is rejected as well as a decoder failure, so a returned
  // body always has exactly entry.size bytes.
  if (result != BROTLI_DECODER_RESULT_SUCCESS || decoded_size != body.size()) return std::nullopt;
  return body;
}

std::optional<Asset> lookup_asset(const BundleTable& table, std::string_view request_path) {
  const BundleEntry* entry = resolve_entry(table, request_path);
  if (entry == nullptr) return std::nullopt;
  std::optional<std::string> body = decompress_entry(table, *entry);
  if (!body) return std::nullopt;
  return Asset{std::move(*body), std::string(entry->mime_type)};
}

}  // namespace velmora::bundle
