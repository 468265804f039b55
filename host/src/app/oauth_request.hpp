// Reading a browser's sign-in redirect: what the loopback receiver makes of the bytes of one
// request, and the page it answers with. No sockets here, so the rules can be tested and fuzzed
// on their own.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace velmora::oauth {

// The receiver reads once into a buffer of this size; anything beyond is never looked at.
inline constexpr std::size_t kRequestBufferBytes = 8192;

inline constexpr std::string_view kResponseHead =
    "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nConnection: close\r\n\r\n";
inline constexpr std::string_view kSuccessBody =
    "<html><body style='font-family:system-ui;text-align:center;padding-top:50px'>"
    "<h2>Authentication successful!</h2><p>You can close this tab and return to Velmora.</p>"
    "<script>window.close()</script></body></html>";

// The bytes as UTF-8 text, each invalid sequence replaced by U+FFFD.
std::string to_utf8_lossy(std::string_view bytes);

// A query value as the browser sent it, decoded: "+" is a space and "%" with up to two
// characters after it is a byte in hexadecimal (an escape that does not read as one is dropped
// with the characters it took). The decoded bytes are read as UTF-8, so "%C3%A9" is "é"; bytes
// that do not form UTF-8 become U+FFFD.
std::string decode_query_value(std::string_view raw);

// The decoded value of the first query parameter called name in the request line of request
// (UTF-8 text). nullopt when the request has no request line, no target, no query, or no such
// parameter with an "=".
std::optional<std::string> find_query_param(std::string_view request, std::string_view name);

// &, <, >, " and ' as character references, so that text shows as text in a page.
std::string html_escape(std::string_view text);

// The failure page, with the description shown as text.
std::string failure_body(std::string_view description);

// What one redirect request says.
struct CallbackRequest {
  enum class Kind {
    provider_error,  // "error" present: the provider refused; description says why
    code,            // "code" present (and no "error")
    nothing,         // neither: a stray connection
  };
  Kind kind = Kind::nothing;
  std::string description;           // provider_error: error_description, else error
  std::string code;                  // code
  std::optional<std::string> state;  // code: the "state" parameter, if any
};

// request: the bytes of the first read, as received.
CallbackRequest read_callback_request(std::string_view request);

// The complete answer to write back (head and body); empty for a stray connection, which gets
// no answer at all.
std::string response_for(const CallbackRequest& request);

}  // namespace velmora::oauth
