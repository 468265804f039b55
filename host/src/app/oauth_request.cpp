/*
 * Turns the raw bytes of one browser redirect into a CallbackRequest, and builds the page sent
 * back for it. read_callback_request first makes the bytes valid UTF-8 with to_utf8_lossy, which
 * is built on valid_sequence. find_query_param then takes the request target from the first line
 * with field, splits its query on "&" and decodes the matching value through decode_query_value,
 * which joins the escaped bytes and passes them through to_utf8_lossy again. response_for turns
 * the result into a complete HTTP answer, escaping the provider's text with html_escape.
 */
#include "app/oauth_request.hpp"

#include <cstdint>
#include <vector>

namespace velmora::oauth {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// Length of the valid UTF-8 sequence at the start of bytes, or 0 when it does not start with
// one; in that case *consumed is how many bytes form the longest prefix that could have started
// a valid sequence (at least 1), which is replaced by a single U+FFFD.
std::size_t valid_sequence(std::string_view bytes, std::size_t* consumed) {
  // bytes must not be empty, since byte(0) is read unchecked; every caller passes a suffix that
  // starts before the end.
  auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); };
  const std::uint8_t lead = byte(0);
  *consumed = 1;
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  // Narrowing the second byte's range rejects overlong forms (E0, F0), UTF-16 surrogates (ED) and
  // code points above U+10FFFF (F4).
  std::uint8_t low = 0x80, high = 0xBF;  // range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    // Lone continuation bytes (80–BF), the overlong leads C0 and C1, and F5–FF start nothing, so
    // *consumed stays 1.
    return 0;
  }
  for (std::size_t i = 1; i < length; ++i) {
    // A truncated sequence at the end counts as one bad prefix: E2 82 with nothing after returns 0
    // with *consumed 2, giving a single U+FFFD.
    if (i >= bytes.size()) return 0;
    const std::uint8_t b = byte(i);
    const bool fits = i == 1 ? (b >= low && b <= high) : (b >= 0x80 && b <= 0xBF);
    if (!fits) return 0;
    *consumed = i + 1;
  }
  return length;
}

// The code points of UTF-8 text, each as its bytes.
std::vector<std::string_view> code_points(std::string_view text) {
  std::vector<std::string_view> points;
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t consumed = 0;
    std::size_t length = valid_sequence(text.substr(i), &consumed);
    // The bad prefix becomes one point of its own, so the loop always advances by at least one
    // byte.
    if (length == 0) length = consumed;  // only on text that was not UTF-8 to begin with
    points.push_back(text.substr(i, length));
    i += length;
  }
  return points;
}

bool is_unicode_space(std::string_view point) {
  if (point.size() == 1) {
    const char c = point[0];
    return c == ' ' || (c >= '\t' && c <= '\r');
  }
  static constexpr std::string_view kSpaces[] = {"\u0085", "\u00A0", "\u1680", "\u2000", "\u2001",
                                                 "\u2002", "\u2003", "\u2004", "\u2005", "\u2006",
                                                 "\u2007", "\u2008", "\u2009", "\u200A", "\u2028",
                                                 "\u2029", "\u202F", "\u205F", "\u3000"};
  for (std::string_view space : kSpaces) {
    if (point == space) return true;
  }
  return false;
}

// The whitespace-separated field at index (0-based) of line, if it has that many.
std::optional<std::string_view> field(std::string_view line, std::size_t index) {
  std::size_t count = 0;
  std::size_t start = std::string_view::npos;
  std::size_t offset = 0;
  // Unicode spaces separate fields as well as ASCII ones. Runs of spaces count once and leading
  // spaces are skipped, so in "GET  /?a=1 HTTP/1.1" index 1 is "/?a=1".
  for (std::string_view point : code_points(line)) {
    if (is_unicode_space(point)) {
      if (start != std::string_view::npos) {
        if (count++ == index) return line.substr(start, offset - start);
        start = std::string_view::npos;
      }
    } else if (start == std::string_view::npos) {
      start = offset;
    }
    offset += point.size();
  }
  // The last field has no space after it and is taken up to the end of the line.
  if (start != std::string_view::npos && count == index) return line.substr(start);
  return std::nullopt;
}

std::optional<std::uint8_t> hex_byte(std::string_view text) {
  // A leading "+" is accepted, as the number reader the redirect handling was built on did.
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  unsigned value = 0;
  for (char c : text) {
    unsigned digit;
    if (c >= '0' && c <= '9') {
      digit = static_cast<unsigned>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      digit = static_cast<unsigned>(c - 'a' + 10);
    } else if (c >= 'A' && c <= 'F') {
      digit = static_cast<unsigned>(c - 'A' + 10);
    } else {
      return std::nullopt;
    }
    // At most two digits reach here from decode_query_value, so value stays within 0–255.
    value = value * 16 + digit;
  }
  return static_cast<std::uint8_t>(value);
}

}  // namespace

std::string to_utf8_lossy(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    std::size_t consumed = 0;
    const std::size_t length = valid_sequence(bytes.substr(i), &consumed);
    if (length > 0) {
      text.append(bytes.substr(i, length));
      i += length;
    } else {
      text.append(kReplacement);
      i += consumed;
    }
  }
  return text;
}

std::string decode_query_value(std::string_view raw) {
  const std::vector<std::string_view> points = code_points(raw);
  std::string bytes;
  bytes.reserve(raw.size());
  for (std::size_t i = 0; i < points.size(); ++i) {
    const std::string_view point = points[i];
    if (point == "+") {
      bytes.push_back(' ');
    } else if (point == "%") {
      std::string taken;
      // Up to two code points are taken even when they are not hex digits; "%zz" is then dropped
      // whole, and a lone "%4" at the end yields byte 0x04.
      for (std::size_t n = 0; n < 2 && i + 1 < points.size(); ++n) taken.append(points[++i]);
      if (auto byte = hex_byte(taken)) bytes.push_back(static_cast<char>(*byte));
    } else {
      bytes.append(point);
    }
  }
  // NOTE: the escapes are bytes of UTF-8 text, so they are put together before being read;
  // taking each byte as a character of its own would turn "é" into "Ã©".
  return to_utf8_lossy(bytes);
}

std::optional<std::string> find_query_param(std::string_view request, std::string_view name) {
  if (request.empty()) return std::nullopt;
  // Only the request line is searched; headers and body are never looked at.
  std::string_view line = request.substr(0, request.find('\n'));
  if (line.ends_with('\r')) line.remove_suffix(1);

  const std::optional<std::string_view> target = field(line, 1);
  if (!target) return std::nullopt;
  const std::size_t question = target->find('?');
  if (question == std::string_view::npos) return std::nullopt;
  std::string_view query = target->substr(question + 1);
  // The query ends at a second "?" if there is one.
  query = query.substr(0, query.find('?'));

  while (true) {
    const std::size_t amp = query.find('&');
    const std::string_view part = query.substr(0, amp);
    const std::size_t equals = part.find('=');
    // The name is compared as sent, without decoding, and the first match wins. A part with no "="
    // is skipped even when its text equals name.
    if (equals != std::string_view::npos && part.substr(0, equals) == name) {
      std::string_view value = part.substr(equals + 1);
      // The value stops at its first further "=", so "a=b=c" gives "b".
      return decode_query_value(value.substr(0, value.find('=')));
    }
    if (amp == std::string_view::npos) return std::nullopt;
    query.remove_prefix(amp + 1);
  }
}

std::string html_escape(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      case '"':
        escaped += "&quot;";
        break;
      case '\'':
        escaped += "&#39;";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

std::string failure_body(std::string_view description) {
  std::string body =
      "<html><body style='font-family:system-ui;text-align:center;padding-top:50px'>"
      "<h2>Authentication failed</h2><p>";
  body += html_escape(description);
  body += "</p><p>You can close this tab.</p></body></html>";
  return body;
}

CallbackRequest read_callback_request(std::string_view request) {
  // Converting once here lets every later search work on valid UTF-8, whatever the browser sent.
  const std::string text = to_utf8_lossy(request);
  CallbackRequest result;
  // "error" is checked first, so a request carrying both "error" and "code" is reported as a
  // refusal.
  if (auto error = find_query_param(text, "error")) {
    result.kind = CallbackRequest::Kind::provider_error;
    auto description = find_query_param(text, "error_description");
    // Without error_description, the error code itself is shown.
    result.description = description ? std::move(*description) : std::move(*error);
    return result;
  }
  if (auto code = find_query_param(text, "code")) {
    result.kind = CallbackRequest::Kind::code;
    result.code = std::move(*code);
    result.state = find_query_param(text, "state");
  }
  return result;
}

std::string response_for(const CallbackRequest& request) {
  switch (request.kind) {
    case CallbackRequest::Kind::provider_error:
      return std::string(kResponseHead) + failure_body(request.description);
    case CallbackRequest::Kind::code:
      return std::string(kResponseHead) + std::string(kSuccessBody);
    case CallbackRequest::Kind::nothing:
      break;
  }
  // A stray connection gets an empty string, which tells the caller to write nothing.
  return {};
}

}  // namespace velmora::oauth
