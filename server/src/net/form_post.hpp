#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace velmora {

// An absolute http or https address taken apart.
struct Url {
  bool tls = false;
  std::string host;  // without brackets for IPv6
  std::string port;
  std::string target;  // path and query, at least "/"

  static std::optional<Url> parse(const std::string& text);
};

struct FormPostResult {
  int status = 0;  // 0 when no answer arrived
  std::string body;
  std::string error;  // why no answer arrived, for people
  bool timed_out = false;
};

using FormFields = std::vector<std::pair<std::string, std::string>>;

// Percent-encodes for application/x-www-form-urlencoded and query strings.
std::string form_encode(const std::string& text);
std::string form_body(const FormFields& fields);

// POSTs a form and reads the answer (at most 256 KiB). https verifies the certificate against
// the system's trusted authorities and the host name. Blocks the calling thread for at most
// `timeout`; call it from a worker, never from an I/O thread (the address may be this service's
// own).
FormPostResult post_form(const std::string& url, const FormFields& fields,
                         std::chrono::milliseconds timeout);

}  // namespace velmora
