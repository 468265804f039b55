/*
 * Parses an address with uriparser into its lower-cased scheme, its host, and whether that host is
 * this computer, then applies one of three policies to the result. parse_absolute rejects empty
 * text, control characters, unparsable text, a missing scheme and a web scheme without a host.
 * check_absolute_url stops after those checks, check_external_url also limits the scheme, and
 * check_sign_in_page_url requires https or loopback http. Every failure becomes an error text that
 * quotes the address.
 */
#include "app/absolute_url.hpp"

#include <uriparser/Uri.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

namespace velmora {
namespace {

// Yields an empty view when either end of the range is null, as uriparser leaves it for a part the
// address lacks.
std::string_view range_text(const UriTextRangeA& range) {
  if (range.first == nullptr || range.afterLast == nullptr) return {};
  return std::string_view(range.first, static_cast<std::size_t>(range.afterLast - range.first));
}

std::string lower(std::string_view text) {
  std::string result(text);
  std::transform(result.begin(), result.end(), result.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return result;
}

bool is_web_scheme(std::string_view scheme) {
  static constexpr std::array<std::string_view, 5> kWebSchemes{"http", "https", "ws", "wss", "ftp"};
  return std::find(kWebSchemes.begin(), kWebSchemes.end(), lower(scheme)) != kWebSchemes.end();
}

std::string quoted(std::string_view url) {
  return "\"" + std::string(url) + "\"";
}

// The parts of an absolute URL the checks look at.
struct ParsedUrl {
  std::string scheme;  // lower case
  std::string host;    // lower case, without the brackets of an IPv6 literal
  bool loopback = false;
};

Result<ParsedUrl> parse_absolute(std::string_view url) {
  if (url.empty()) return fail("the address is empty");
  // Checked first so that the text of the error can quote the address safely.
  if (std::any_of(url.begin(), url.end(), [](unsigned char c) { return c < 0x20 || c == 0x7F; })) {
    return fail("the address contains a control character");
  }
  UriUriA uri;
  const char* error_at = nullptr;
  if (uriParseSingleUriExA(&uri, url.data(), url.data() + url.size(), &error_at) != URI_SUCCESS) {
    std::string text = quoted(url) + " is not a valid URL";
    // error_at is used only when it points inside the address or just past its end. The position
    // is one-based, so a pointer at url.data() + 4 reports position 5.
    if (error_at != nullptr && error_at >= url.data() && error_at <= url.data() + url.size()) {
      text += ": unexpected character at position " + std::to_string(error_at - url.data() + 1);
    }
    return fail(text);
  }
  ParsedUrl parsed;
  parsed.scheme = lower(range_text(uri.scheme));
  // An empty host range counts as no host, the same as an absent one.
  const bool has_host = uri.hostText.first != nullptr && !range_text(uri.hostText).empty();
  parsed.host = lower(range_text(uri.hostText));
  // For an IP literal, loopback is read from the parsed bytes: any 127.x.y.z counts, and for IPv6
  // only ::1 does. A named host counts only when it is exactly localhost after lowering.
  if (uri.hostData.ip4 != nullptr) {
    parsed.loopback = uri.hostData.ip4->data[0] == 127;
  } else if (uri.hostData.ip6 != nullptr) {
    static constexpr std::array<unsigned char, 16> kIp6Loopback{0, 0, 0, 0, 0, 0, 0, 0,
                                                                0, 0, 0, 0, 0, 0, 0, 1};
    parsed.loopback = std::equal(kIp6Loopback.begin(), kIp6Loopback.end(), uri.hostData.ip6->data);
  } else {
    parsed.loopback = parsed.host == "localhost";
  }
  // The ip4 and ip6 data read above belong to uri and are released here, after parsed holds its
  // own copies of everything needed.
  uriFreeUriMembersA(&uri);

  if (parsed.scheme.empty()) {
    return fail(quoted(url) + " is not an absolute URL: it has no scheme such as \"https:\"");
  }
  // mailto, a custom scheme and the like pass without a host; only the five web schemes demand
  // one.
  if (is_web_scheme(parsed.scheme) && !has_host) {
    return fail(quoted(url) + " is not a valid URL: no host");
  }
  return parsed;
}

}  // namespace

Status check_absolute_url(std::string_view url) {
  auto parsed = parse_absolute(url);
  if (!parsed) return Error{parsed.error()};
  return {};
}

Status check_external_url(std::string_view url) {
  auto parsed = parse_absolute(url);
  if (!parsed) return Error{parsed.error()};
  const std::string& scheme = parsed.value().scheme;
  if (scheme != "http" && scheme != "https" && scheme != "mailto") {
    return fail(quoted(url) +
                " was not opened: only http, https and mailto addresses open in another program");
  }
  return {};
}

Status check_sign_in_page_url(std::string_view url) {
  auto parsed = parse_absolute(url);
  if (!parsed) return Error{parsed.error()};
  const ParsedUrl& page = parsed.value();
  if (page.scheme == "https" || (page.scheme == "http" && page.loopback)) return {};
  return fail(quoted(url) +
              " was not opened: the sign-in window loads only https addresses, or http ones on "
              "this computer");
}

}  // namespace velmora
