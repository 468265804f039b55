/*
 * Chooses a bundle entry's MIME type from its leading bytes and its file extension.
 * detect_mime_type gets the extension's type first. Unless that type is SVG, a match from
 * mime_from_signature wins, and that function compares fixed byte prefixes against the content.
 * Otherwise the extension's type is used, or "application/octet-stream" when the extension is
 * unknown.
 */
#include "bundle/mime.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <string>

namespace velmora::bundle {
namespace {

bool starts_with_bytes(std::string_view content, std::string_view prefix) {
  // substr clamps to the content's length, so content shorter than the prefix compares unequal
  // instead of throwing.
  return content.substr(0, prefix.size()) == prefix;
}

// The caller must ensure at + 4 <= s.size(); the BMP check does this with its 14-byte minimum.
std::uint32_t read_le32(std::string_view s, std::size_t at) {
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < 4; ++i)
    v |= std::uint32_t(static_cast<unsigned char>(s[at + i])) << (8 * i);
  return v;
}

struct Extension {
  std::string_view ext;
  std::string_view mime;
};

// Lookups lowercase the extension and compare it exactly, so each entry here must be lowercase and
// include the dot.
constexpr std::array kExtensions{
    Extension{".html", "text/html"},
    Extension{".htm", "text/html"},
    Extension{".js", "text/javascript"},
    Extension{".mjs", "text/javascript"},
    Extension{".css", "text/css"},
    Extension{".svg", "image/svg+xml"},
    Extension{".json", "application/json"},
    Extension{".map", "application/json"},
    Extension{".webmanifest", "application/manifest+json"},
    Extension{".txt", "text/plain"},
    Extension{".xml", "application/xml"},
    Extension{".wasm", "application/wasm"},
};

}  // namespace

std::string_view mime_from_signature(std::string_view c) {
  using namespace std::string_view_literals;
  // The sv literals keep their embedded NUL bytes; a string_view built from a plain literal would
  // stop at the first "\0".
  if (starts_with_bytes(c, "\x89PNG\r\n\x1a\n"sv)) return "image/png";
  // ICO: reserved 0, type 1, then a non-zero image count.
  if (c.size() >= 6 && starts_with_bytes(c, "\0\0\1\0"sv) && (c[4] != 0 || c[5] != 0)) {
    return "image/vnd.microsoft.icon";
  }
  if (starts_with_bytes(c, "wOFF"sv) || starts_with_bytes(c, "wOF2"sv)) {
    return "application/font-woff";
  }
  if (starts_with_bytes(c, "\0\1\0\0\0"sv)) return "font/ttf";
  if (starts_with_bytes(c, "OTTO\0"sv)) return "font/otf";
  if (starts_with_bytes(c, "\xff\xd8\xff"sv)) return "image/jpeg";
  if (starts_with_bytes(c, "GIF87a"sv) || starts_with_bytes(c, "GIF89a"sv)) return "image/gif";
  if (c.size() >= 12 && starts_with_bytes(c, "RIFF"sv) && c.substr(8, 4) == "WEBP"sv) {
    return "image/webp";
  }
  if (c.size() >= 12 && c.substr(4, 8) == "ftypavif"sv) return "image/avif";
  // "BM" alone starts plenty of text; a bitmap also states its own length.
  if (c.size() >= 14 && starts_with_bytes(c, "BM"sv) && read_le32(c, 2) == c.size()) {
    return "image/bmp";
  }
  return {};
}

std::string_view mime_from_extension(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  // The dot is searched for in the last path component only, so "/a.b/readme" has no extension.
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return {};
  // Only the last extension counts, so "Archive.TAR.GZ" yields ".gz".
  std::string ext(name.substr(dot));
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
  for (const Extension& e : kExtensions) {
    if (e.ext == ext) return e.mime;
  }
  return {};
}

std::string_view detect_mime_type(std::string_view path, std::string_view content) {
  const std::string_view by_extension = mime_from_extension(path);
  // SVG skips the signature test, so its type comes from the extension alone.
  if (by_extension != "image/svg+xml") {
    if (std::string_view by_signature = mime_from_signature(content); !by_signature.empty()) {
      return by_signature;
    }
  }
  return by_extension.empty() ? std::string_view{"application/octet-stream"} : by_extension;
}

}  // namespace velmora::bundle
