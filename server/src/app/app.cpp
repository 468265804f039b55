/*
 * Answers each HTTP request to the server. It first refuses foreign Host names, which guards
 * against rebinding, then handles CORS preflights and headers and requires JSON bodies on API
 * calls. It then dispatches to the API, the dev identity handler, or static files under an
 * optional web root. Static paths are percent-decoded, screened for "..", backslashes and NUL, and
 * resolved inside the canonical root with .html and /index.html fallbacks, ending at index.html.
 * admit_live checks a live-channel request's host, path, origin and signed token, reserves a seat,
 * and then confirms the session still stands.
 */
#include "app/app.hpp"

#include <boost/asio/ip/address.hpp>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "util/time.hpp"

namespace velmora {

namespace fs = std::filesystem;

namespace {

// extension() includes the dot and the match is case-sensitive, so FILE.PNG gets
// application/octet-stream.
std::string_view mime_type(const fs::path& path) {
  static const std::pair<const char*, const char*> types[] = {
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".json", "application/json"},
      {".txt", "text/plain; charset=utf-8"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".gif", "image/gif"},
      {".webp", "image/webp"},
      {".ico", "image/vnd.microsoft.icon"},
      {".woff", "font/woff"},
      {".woff2", "font/woff2"},
      {".map", "application/json"},
      {".wasm", "application/wasm"},
  };
  auto ext = path.extension().string();
  for (auto& [e, type] : types)
    if (ext == e) return type;
  return "application/octet-stream";
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Returns nullopt for a "%" not followed by two hex digits. "+" is kept as is, and decoded bytes
// may be anything, including NUL, which the caller screens.
std::optional<std::string> percent_decode(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    if (i + 2 >= text.size() || hex_value(text[i + 1]) < 0 || hex_value(text[i + 2]) < 0)
      return std::nullopt;
    out += char(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
    i += 2;
  }
  return out;
}

std::string lower(std::string_view text) {
  std::string out(text);
  for (auto& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The host name of a Host header value: without the port, brackets kept for IPv6, lower case,
// without a final dot.
std::string host_name(std::string_view value) {
  // "[::1]:8080" keeps "[::1]". Otherwise the last colon starts the port, so "Example.COM.:443"
  // becomes "example.com".
  if (!value.empty() && value.front() == '[') return lower(value.substr(0, value.find(']') + 1));
  auto colon = value.rfind(':');
  if (colon != std::string_view::npos) value = value.substr(0, colon);
  if (!value.empty() && value.back() == '.') value.remove_suffix(1);
  return lower(value);
}

// Bracketed text must parse as IPv6 and anything else as IPv4, so every host name returns false.
bool is_ip_literal(const std::string& host) {
  boost::system::error_code ec;
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
    boost::asio::ip::make_address_v6(host.substr(1, host.size() - 2), ec);
  } else {
    boost::asio::ip::make_address_v4(host, ec);
  }
  return !ec;
}

// "application/json", with or without parameters such as a charset.
bool is_json_media_type(std::string_view value) {
  // Only the part before ";" is compared, trimmed and lower-cased, so "Application/JSON;
  // charset=utf-8" passes.
  auto type = value.substr(0, value.find(';'));
  while (!type.empty() && (type.back() == ' ' || type.back() == '\t')) type.remove_suffix(1);
  while (!type.empty() && (type.front() == ' ' || type.front() == '\t')) type.remove_prefix(1);
  return lower(type) == "application/json";
}

// Compares paths component by component, so /srv/web2 is not inside /srv/web, as a plain string
// prefix test would claim.
bool inside(const fs::path& root, const fs::path& candidate) {
  auto r = root.begin(), c = candidate.begin();
  for (; r != root.end(); ++r, ++c)
    if (c == candidate.end() || *r != *c) return false;
  return true;
}

}  // namespace

std::optional<std::string> resolve_site_file(const std::string& root_text, std::string_view path) {
  std::error_code ec;
  // The root is canonicalized on every call; a root that cannot be resolved gives nullopt.
  fs::path root = fs::canonical(root_text, ec);
  if (ec) return std::nullopt;
  auto decoded = percent_decode(path);
  // A bad escape leaves rel empty and usable false, so the request falls through to index.html.
  std::string rel = decoded ? *decoded : std::string();
  if (!rel.empty() && rel.front() == '/') rel.erase(0, 1);
  bool usable =
      decoded && rel.find('\0') == std::string::npos && rel.find('\\') == std::string::npos;
  if (usable) {
    // ".." is refused only as a whole component; a name such as "..foo" passes.
    for (const auto& part : fs::path(rel))
      if (part == "..") usable = false;
  }
  auto try_file = [&](const std::string& candidate) -> std::optional<std::string> {
    if (candidate.empty()) return std::nullopt;
    // weakly_canonical resolves existing symlinks, so inside() rejects a link that points out of
    // the root.
    fs::path full = fs::weakly_canonical(root / candidate, ec);
    if (ec || !inside(root, full) || !fs::is_regular_file(full, ec)) return std::nullopt;
    return full.string();
  };
  if (usable && !rel.empty()) {
    // Tried in order: "about" looks for about, then about.html, then about/index.html.
    for (const auto& candidate : {rel, rel + ".html", rel + "/index.html"})
      if (auto found = try_file(candidate)) return found;
  }
  // Anything not found, unusable paths included, gets index.html; nullopt only when that is
  // missing too.
  return try_file("index.html");
}

// Takes the last "token=" pair of the query, raw and not percent-decoded. No query or no token
// gives an empty string.
std::string live_access_token(std::string_view target) {
  auto qmark = target.find('?');
  if (qmark == std::string_view::npos) return {};
  std::string_view query = target.substr(qmark + 1);
  std::string token;
  std::size_t start = 0;
  while (start <= query.size()) {
    auto amp = query.find('&', start);
    auto pair = query.substr(start, amp == std::string_view::npos ? amp : amp - start);
    if (pair.substr(0, 6) == "token=") token = std::string(pair.substr(6));
    if (amp == std::string_view::npos) break;
    start = amp + 1;
  }
  return token;
}

App::App(api::Services& services, std::set<std::string> allowed_origins,
         std::optional<std::string> web_root)
    : services_(services),
      api_(services),
      allowed_origins_(std::move(allowed_origins)),
      web_root_(std::move(web_root)) {}

void App::add_cors(const http::request_header<>& req,
                   http::response<http::string_body>& res) const {
  auto origin = req.find(http::field::origin);
  // Vary: Origin goes on every response because the allow-origin header depends on the Origin
  // header; only an exact match in allowed_origins_ gets that header.
  res.set(http::field::vary, "Origin");
  if (origin == req.end() || !allowed_origins_.count(std::string(origin->value()))) return;
  res.set(http::field::access_control_allow_origin, origin->value());
}

std::optional<http::response<http::string_body>> App::admit_live(const api::Request& req,
                                                                 LiveAdmission& admission) {
  std::string_view target = req.target();
  auto qmark = target.find('?');
  if (auto refusal = refuse_foreign_host(req)) return refusal;
  if (target.substr(0, qmark) != "/ws/time-tracking/")
    return refuse(req, http::status::not_found, "Not found.");
  auto origin = req.find(http::field::origin);
  // A request that sends no Origin passes this check.
  if (origin != req.end() && !allowed_origins_.count(std::string(origin->value())))
    return refuse(req, http::status::forbidden, "This origin may not open the live channel.");
  // The token comes from the query string and is checked against the current time in seconds.
  auto claims = services_.signer.verify(live_access_token(target), now_millis() / 1000);
  const auto not_valid = [&] {
    return refuse(req, http::status::unauthorized,
                  "The live channel needs a valid access token; sign in again.");
  };
  // The token must be an access token with an integer user_id and a string sid; every failure
  // gives the same 401.
  if (!claims || claims->value("type", "") != "access" || !claims->contains("user_id") ||
      !(*claims)["user_id"].is_number_integer() || !claims->contains("sid") ||
      !(*claims)["sid"].is_string())
    return not_valid();
  Id user_id = (*claims)["user_id"].get<Id>();
  std::string session = (*claims)["sid"].get<std::string>();
  std::shared_ptr<LiveSeat> seat;
  if (services_.live) {
    std::optional<LiveHub::Refusal> full;
    seat = services_.live->reserve(user_id, session, full);
    if (full == LiveHub::Refusal::account_full)
      return refuse(req, http::status::too_many_requests,
                    "This account already has " +
                        std::to_string(services_.live->limits().per_account) +
                        " live connections open. Close a window or tab and try again.");
    if (full == LiveHub::Refusal::service_full)
      return refuse(req, http::status::service_unavailable,
                    "The service has too many live connections open. Try again later.");
  }
  // Checked after the seat is taken: a session that ends from here on finds the seat and closes
  // the socket, one that ended before is seen here.
  bool standing = false;
  // If the lookup throws, the reserved seat is released before rethrowing, so a failed check does
  // not keep one of the account's slots.
  try {
    auto lease = services_.pool.acquire();
    Store store(*lease);
    standing = store.user(user_id) && store.session_active(user_id, session);
  } catch (...) {
    if (services_.live) services_.live->release(seat);
    throw;
  }
  if (!standing) {
    if (services_.live) services_.live->release(seat);
    return not_valid();
  }
  admission.user_id = user_id;
  admission.seat = std::move(seat);
  // The token's exp, in seconds since the epoch, becomes a time point for the caller.
  admission.token_expires = std::chrono::system_clock::time_point(
      std::chrono::seconds((*claims)["exp"].get<std::int64_t>()));
  return std::nullopt;
}

void App::allow_host(std::string host) {
  // Stored in the same normalized form host_name gives incoming headers, so "Example.com:443" and
  // "example.com" match.
  allowed_hosts_.insert(host_name(host));
}

std::optional<http::response<http::string_body>> App::refuse_foreign_host(
    const http::request_header<>& req) {
  // Clients that send no Host header are not browsers, which rebinding needs.
  auto field = req.find(http::field::host);
  if (field == req.end()) return std::nullopt;
  std::string host = host_name(field->value());
  // An address typed as numbers cannot be re-pointed, and every name below "localhost" stays on
  // this machine.
  if (is_ip_literal(host) || allowed_hosts_.count(host) ||
      (host.size() > 10 && host.compare(host.size() - 10, 10, ".localhost") == 0))
    return std::nullopt;
  return refuse(req, http::status::bad_request,
                "This service answers only requests addressed to this machine, not to \"" +
                    host.substr(0, 253) +
                    "\". To reach it under that name, start it with --site-url naming it.");
}

http::response<http::string_body> App::refuse(const http::request_header<>& header,
                                              http::status status, const std::string& detail) {
  // Refusals ask for the connection to close and carry CORS headers, so an allowed page can read
  // the detail.
  auto res = api::json_response(status, {{"detail", detail}}, header.version(), false);
  add_cors(header, res);
  return res;
}

// Paths outside /api/, static files included, run on io; API paths are looked up by method and by
// the path without "/api/".
api::Runs App::runs_on(const api::Request& req) const {
  std::string_view target = req.target();
  std::string_view path = target.substr(0, target.find('?'));
  if (path.substr(0, 5) != "/api/") return api::Runs::io;
  return api_.runs_on(req.method(), path.substr(5));
}

http::response<http::string_body> App::handle(const api::Request& req, const std::string& client) {
  std::string_view target = req.target();
  auto qmark = target.find('?');
  std::string_view path = target.substr(0, qmark);
  std::string_view query = qmark == std::string_view::npos ? "" : target.substr(qmark + 1);
  bool is_api = path.substr(0, 5) == "/api/";
  // The host check runs before anything else, OPTIONS included.
  if (auto refusal = refuse_foreign_host(req)) return std::move(*refusal);

  // Preflight: an allowed origin gets 204 with the allowed methods and headers, cached for 600
  // seconds; any other origin gets 403 with no allow headers.
  if (req.method() == http::verb::options) {
    auto origin = req.find(http::field::origin);
    bool allowed = origin != req.end() && allowed_origins_.count(std::string(origin->value()));
    http::response<http::string_body> res{
        allowed ? http::status::no_content : http::status::forbidden, req.version()};
    res.keep_alive(req.keep_alive());
    if (allowed) {
      res.set(http::field::access_control_allow_methods, "GET, POST, PUT, PATCH, DELETE, OPTIONS");
      res.set(http::field::access_control_allow_headers,
              "Content-Type, Authorization, X-Client-Type, X-Client-Version");
      res.set(http::field::access_control_max_age, "600");
    }
    add_cors(req, res);
    res.prepare_payload();
    return res;
  }

  http::response<http::string_body> res;
  auto content_type = req.find(http::field::content_type);
  if (is_api && !req.body().empty() &&
      (content_type == req.end() || !is_json_media_type(content_type->value()))) {
    // Without this a page of any origin could send a form or text body to the endpoints that
    // need no token, as a "simple" request that skips the CORS preflight.
    res = api::json_response(
        http::status::unsupported_media_type,
        {{"detail",
          "Send the request body as JSON, with the header Content-Type: application/json."}},
        req.version(), req.keep_alive());
  } else if (is_api) {
    res = api_.handle(req, path.substr(5), query, client);
  } else if (dev_identity_ && path.substr(0, 14) == "/dev-identity/") {
    // The dev identity handler's response goes back as is, without add_cors.
    return dev_identity_->handle(req, path, query);
  } else if (web_root_ && (req.method() == http::verb::get || req.method() == http::verb::head)) {
    res = serve_static(req, path);
  } else {
    res = api::json_response(http::status::not_found, {{"detail", "Not found."}}, req.version(),
                             req.keep_alive());
  }
  add_cors(req, res);
  return res;
}

http::response<http::string_body> App::serve_static(const api::Request& req,
                                                    std::string_view path) {
  auto file = resolve_site_file(*web_root_, path);
  std::string content;
  if (file) {
    std::ifstream in(*file, std::ios::binary);
    std::ostringstream buffer;
    buffer << in.rdbuf();
    // A file that vanished or could not be read counts as not found.
    if (in)
      content = buffer.str();
    else
      file.reset();
  }
  if (!file) {
    return api::json_response(
        http::status::not_found,
        {{"detail", "Nothing to serve here: the web root has no index.html."}}, req.version(),
        req.keep_alive());
  }
  http::response<http::string_body> res{http::status::ok, req.version()};
  res.set(http::field::content_type, mime_type(*file));
  res.set(http::field::cache_control, "no-cache");
  res.keep_alive(req.keep_alive());
  std::size_t size = content.size();
  // HEAD gets no body, but Content-Length is set after prepare_payload to the size a GET would
  // send.
  if (req.method() != http::verb::head) res.body() = std::move(content);
  res.prepare_payload();
  if (req.method() == http::verb::head) res.content_length(size);
  return res;
}

}  // namespace velmora
