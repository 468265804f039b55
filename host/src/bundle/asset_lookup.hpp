// Serving the web client's static files from the bundle compiled into the executable.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "bundle/bundle_table.hpp"

namespace velmora::bundle {

struct Asset {
  std::string body;       // decompressed bytes
  std::string mime_type;  // e.g. "text/html"
};

// Resolves a request path of the app origin (path only, no query or fragment) against the
// compiled-in bundle. Safe to call from any thread. nullopt means "not found".
std::optional<Asset> lookup_asset(std::string_view request_path);

// The same resolution against any table (the tests use small fixture tables).
std::optional<Asset> lookup_asset(const BundleTable& table, std::string_view request_path);

// The resolution alone, without decompressing: the entry a request path is served from, or
// nullptr when not even the landing document exists.
const BundleEntry* resolve_entry(const BundleTable& table, std::string_view request_path);

// Exactly the entry with this key ("/track.html"), or nullptr. One hash, one comparison.
const BundleEntry* find_entry(const BundleTable& table, std::string_view key);

// The entry's file bytes; nullopt when its stream does not decode to exactly its size.
std::optional<std::string> decompress_entry(const BundleTable& table, const BundleEntry& entry);

// Decodes %XX escapes (either case of hex digit). A "%" not followed by two hex digits is
// kept as it is rather than guessed at or dropped: such a path then matches no file (unless
// one is literally named so) and the request falls through to the landing document.
std::string percent_decode(std::string_view text);

}  // namespace velmora::bundle
