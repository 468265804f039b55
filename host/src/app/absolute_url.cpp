#include "app/absolute_url.hpp"

#include <uriparser/Uri.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

namespace velmora {
namespace {

std::string_view range_text(const UriTextRangeA& range) {
  if (range.first == nullptr || range.afterLast == nullptr) return {};
  return std::string_view(range.first, static_cast<std::size_t>(range.afterLast - range.first));
}

bool is_web_scheme(std::string_view scheme) {
  static constexpr std::array<std::string_view, 5> kWebSchemes{"http", "https", "ws", "wss", "ftp"};
  std::string lower(scheme);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return std::find(kWebSchemes.begin(), kWebSchemes.end(), lower) != kWebSchemes.end();
}

}  // namespace

Status check_absolute_url(std::string_view url) {
  if (url.empty()) return fail("the address is empty");
  const std::string quoted = "\"" + std::string(url) + "\"";

  UriUriA uri;
  const char* error_at = nullptr;
  if (uriParseSingleUriExA(&uri, url.data(), url.data() + url.size(), &error_at) != URI_SUCCESS) {
    std::string text = quoted + " is not a valid URL";
    if (error_at != nullptr && error_at >= url.data() && error_at <= url.data() + url.size()) {
      text += ": unexpected character at position " + std::to_string(error_at - url.data() + 1);
    }
    return fail(text);
  }
  const std::string_view scheme = range_text(uri.scheme);
  const std::string_view host = range_text(uri.hostText);
  const bool has_host = uri.hostText.first != nullptr && !host.empty();
  uriFreeUriMembersA(&uri);

  if (scheme.empty()) {
    return fail(quoted + " is not an absolute URL: it has no scheme such as \"https:\"");
  }
  if (is_web_scheme(scheme) && !has_host) return fail(quoted + " is not a valid URL: no host");
  return {};
}

}  // namespace velmora
