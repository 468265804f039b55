/*
 * Splits absolute http and https addresses into scheme, host, port and target, and percent-encodes
 * form fields, with no networking involved. Url::parse returns nothing for an address it cannot
 * use, so callers never get a partly filled Url. form_body joins the encoded fields in the order
 * given.
 */
#include <cctype>

#include "net/form_post.hpp"

// Addresses and form encoding, apart from the request itself: the stand-in sign-in pages and the
// address checks need them without any networking.
namespace velmora {

namespace {

// Allowing at most five digits keeps std::stoi from overflowing. "0" and "65536" are refused,
// while "08080" is read as 8080.
bool valid_port(const std::string& port) {
  if (port.empty() || port.size() > 5) return false;
  for (char c : port)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  int value = std::stoi(port);
  return value >= 1 && value <= 65535;
}

}  // namespace

std::optional<Url> Url::parse(const std::string& text) {
  Url url;
  std::string rest;
  if (text.rfind("https://", 0) == 0) {
    url.tls = true;
    rest = text.substr(8);
  } else if (text.rfind("http://", 0) == 0) {
    rest = text.substr(7);
  } else {
    return std::nullopt;
  }
  auto path_start = rest.find_first_of("/?#");
  std::string authority = rest.substr(0, path_start);
  url.target = path_start == std::string::npos ? "/" : rest.substr(path_start);
  if (url.target.find('#') != std::string::npos) url.target.erase(url.target.find('#'));
  if (url.target.empty() || url.target.front() != '/') url.target.insert(0, "/");
  if (authority.empty() || authority.find('@') != std::string::npos) return std::nullopt;
  std::string port;
  // IPv6 literals are bracketed, so their colons are not taken for the port separator.
  if (authority.front() == '[') {
    auto close = authority.find(']');
    if (close == std::string::npos) return std::nullopt;
    url.host = authority.substr(1, close - 1);
    std::string after = authority.substr(close + 1);
    if (!after.empty()) {
      if (after.front() != ':') return std::nullopt;
      port = after.substr(1);
    }
  } else {
    auto colon = authority.find(':');
    url.host = authority.substr(0, colon);
    if (colon != std::string::npos) port = authority.substr(colon + 1);
  }
  if (url.host.empty()) return std::nullopt;
  for (char c : url.target)
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) return std::nullopt;
  url.port = port.empty() ? (url.tls ? "443" : "80") : port;
  if (!valid_port(url.port)) return std::nullopt;
  return url;
}

std::string form_encode(const std::string& text) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    // Only letters, digits and -_.~ pass unchanged. A space becomes %20, not '+', and every other
    // byte, including each byte of UTF-8, becomes % plus two upper-case hex digits.
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += char(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

std::string form_body(const FormFields& fields) {
  std::string out;
  for (const auto& [name, value] : fields) {
    if (!out.empty()) out += '&';
    out += form_encode(name) + "=" + form_encode(value);
  }
  return out;
}

}  // namespace velmora
