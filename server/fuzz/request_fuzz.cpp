// libFuzzer target: whole requests as a caller writes them ("METHOD /target", header lines, a
// blank line, the body), answered by the real App: host check, routing of every route, path
// parameters, query strings, the bearer-token reader, the stand-in sign-in pages and each
// handler against a database with one account. A request without an Authorization line carries
// the account's valid access token, so the handlers behind the sign-in are reached.
// Beyond the sanitizers' checks it traps when an exception escapes, when the answer is a 5xx
// (the database is private and never busy, so a 5xx is always a fault), or when an API answer is
// not JSON.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_world.hpp"

using namespace velmora;

namespace {

// One line of `text` from `pos`, without its "\n" (and a "\r" before it).
std::string_view next_line(std::string_view text, std::size_t& pos) {
  auto end = text.find('\n', pos);
  auto line = text.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
  pos = end == std::string_view::npos ? text.size() : end + 1;
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

// What an HTTP parser would hand over: no control characters in the start line or headers.
bool carriable(std::string_view text) {
  for (char c : text)
    if ((static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7f) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzz::World* world = new fuzz::World();
  std::string_view input(reinterpret_cast<const char*>(data), size);

  std::size_t pos = 0;
  std::string_view start = next_line(input, pos);
  auto space = start.find(' ');
  if (space == std::string_view::npos || space == 0) return 0;
  std::string_view method = start.substr(0, space);
  std::string_view target = start.substr(space + 1);
  if (target.empty() || !carriable(start) || target.find(' ') != std::string_view::npos) return -1;

  api::Request req;
  req.version(11);
  req.method_string(method);
  req.target(target);
  bool authorization = false;
  bool content_type = false;
  while (pos < input.size()) {
    std::string_view line = next_line(input, pos);
    if (line.empty()) break;
    auto colon = line.find(':');
    if (colon == std::string_view::npos || colon == 0 || !carriable(line)) return -1;
    std::string_view name = line.substr(0, colon);
    std::string_view value = line.substr(colon + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
      value.remove_prefix(1);
    if (name.find_first_of(" \t") != std::string_view::npos) return -1;
    try {
      req.insert(name, value);
    } catch (const std::exception&) {
      return -1;  // a name or value Beast would not carry
    }
    authorization = authorization || http::string_to_field(name) == http::field::authorization;
    content_type = content_type || http::string_to_field(name) == http::field::content_type;
  }
  if (!authorization) req.set(http::field::authorization, "Bearer " + world->access_token());
  req.body() = std::string(input.substr(pos));
  if (!req.body().empty() && !content_type) req.set(http::field::content_type, "application/json");
  req.prepare_payload();

  auto res = world->send(req);
  const unsigned status = fuzz::status_of(res);
  // The stand-in pages answer in HTML; everything else in JSON. They refuse new sign-ins with a
  // 503 while too many codes wait to be exchanged, which a long run reaches.
  const bool sign_in_page = target.substr(0, 14) == "/dev-identity/";
  const bool codes_full = sign_in_page && status == 503;
  if (status < 200 || (status >= 500 && !codes_full))
    fuzz::fail("the answer's status is " + std::to_string(status), res.body());
  if (!sign_in_page && status != 204 && !res.body().empty() && !nlohmann::json::accept(res.body()))
    fuzz::fail("the answer is not JSON", res.body());

  if (req.method() != http::verb::get) world->restore();
  return 0;
}
