// The MIME type a bundle entry is served with. Decided once, when the bundle is generated.
#pragma once

#include <string_view>

namespace velmora::bundle {

// The type recognised from the content's leading bytes ("image/png", "application/font-woff",
// ...), or empty when the content has no binary signature we know. Text is never recognised
// here: text files are told apart by their extension.
std::string_view mime_from_signature(std::string_view content);

// The type for a file name's extension (case-insensitive), or empty for an unknown one.
std::string_view mime_from_extension(std::string_view path);

// Signature first, except for ".svg" (an XML text whose leading bytes say nothing reliable);
// then the extension; "application/octet-stream" when neither says anything.
std::string_view detect_mime_type(std::string_view path, std::string_view content);

}  // namespace velmora::bundle
