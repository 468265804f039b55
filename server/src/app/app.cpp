#include "app/app.hpp"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "util/time.hpp"

namespace velmora {

namespace fs = std::filesystem;

namespace {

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

bool inside(const fs::path& root, const fs::path& candidate) {
  auto r = root.begin(), c = candidate.begin();
  for (; r != root.end(); ++r, ++c)
    if (c == candidate.end() || *r != *c) return false;
  return true;
}

}  // namespace

std::optional<std::string> resolve_site_file(const std::string& root_text, std::string_view path) {
  std::error_code ec;
  fs::path root = fs::canonical(root_text, ec);
  if (ec) return std::nullopt;
  auto decoded = percent_decode(path);
  std::string rel = decoded ? *decoded : std::string();
  if (!rel.empty() && rel.front() == '/') rel.erase(0, 1);
  bool usable =
      decoded && rel.find('\0') == std::string::npos && rel.find('\\') == std::string::npos;
  if (usable) {
    for (const auto& part : fs::path(rel))
      if (part == "..") usable = false;
  }
  auto try_file = [&](const std::string& candidate) -> std::optional<std::string> {
    if (candidate.empty()) return std::nullopt;
    fs::path full = fs::weakly_canonical(root / candidate, ec);
    if (ec || !inside(root, full) || !fs::is_regular_file(full, ec)) return std::nullopt;
    return full.string();
  };
  if (usable && !rel.empty()) {
    for (const auto& candidate : {rel, rel + ".html", rel + "/index.html"})
      if (auto found = try_file(candidate)) return found;
  }
  return try_file("index.html");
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
  res.set(http::field::vary, "Origin");
  if (origin == req.end() || !allowed_origins_.count(std::string(origin->value()))) return;
  res.set(http::field::access_control_allow_origin, origin->value());
}

std::optional<http::response<http::string_body>> App::admit_live(const api::Request& req,
                                                                 Id& user_id) {
  std::string_view target = req.target();
  auto qmark = target.find('?');
  if (target.substr(0, qmark) != "/ws/time-tracking/")
    return refuse(req, http::status::not_found, "Not found.");
  auto origin = req.find(http::field::origin);
  if (origin != req.end() && !allowed_origins_.count(std::string(origin->value())))
    return refuse(req, http::status::forbidden, "This origin may not open the live channel.");
  std::string token;
  if (qmark != std::string_view::npos) {
    std::string_view query = target.substr(qmark + 1);
    std::size_t start = 0;
    while (start <= query.size()) {
      auto amp = query.find('&', start);
      auto pair = query.substr(start, amp == std::string_view::npos ? amp : amp - start);
      if (pair.substr(0, 6) == "token=") token = std::string(pair.substr(6));
      if (amp == std::string_view::npos) break;
      start = amp + 1;
    }
  }
  auto claims = services_.signer.verify(token, now_millis() / 1000);
  std::optional<Id> id;
  if (claims && claims->value("type", "") == "access" && claims->contains("user_id") &&
      (*claims)["user_id"].is_number_integer())
    id = (*claims)["user_id"].get<Id>();
  if (id) {
    auto lease = services_.pool.acquire();
    Store store(*lease);
    if (!store.user(*id)) id.reset();
  }
  if (!id)
    return refuse(req, http::status::unauthorized,
                  "The live channel needs a valid access token; sign in again.");
  user_id = *id;
  return std::nullopt;
}

http::response<http::string_body> App::refuse(const http::request_header<>& header,
                                              http::status status, const std::string& detail) {
  auto res = api::json_response(status, {{"detail", detail}}, header.version(), false);
  add_cors(header, res);
  return res;
}

bool App::runs_on_worker(const api::Request& req) const {
  std::string_view target = req.target();
  std::string_view path = target.substr(0, target.find('?'));
  return path.substr(0, 5) == "/api/" && api_.runs_on_worker(req.method(), path.substr(5));
}

http::response<http::string_body> App::handle(const api::Request& req) {
  std::string_view target = req.target();
  auto qmark = target.find('?');
  std::string_view path = target.substr(0, qmark);
  std::string_view query = qmark == std::string_view::npos ? "" : target.substr(qmark + 1);
  bool is_api = path.substr(0, 5) == "/api/";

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
  if (is_api) {
    res = api_.handle(req, path.substr(5), query);
  } else if (dev_identity_ && path.substr(0, 14) == "/dev-identity/") {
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
  if (req.method() != http::verb::head) res.body() = std::move(content);
  res.prepare_payload();
  if (req.method() == http::verb::head) res.content_length(size);
  return res;
}

}  // namespace velmora
