#pragma once

#include <boost/beast/http.hpp>
#include <optional>
#include <set>
#include <string>

#include "api/api.hpp"
#include "auth/dev_identity.hpp"

namespace velmora {

namespace http = boost::beast::http;

// Turns one HTTP request into one response: CORS, the API below "/api/", and the optional static
// site. It never sees a socket.
class App {
 public:
  App(api::Services& services, std::set<std::string> allowed_origins,
      std::optional<std::string> web_root);

  http::response<http::string_body> handle(const api::Request& req);
  // A refusal made before the request was read whole (for example a body over the limit).
  http::response<http::string_body> refuse(const http::request_header<>& header,
                                           http::status status, const std::string& detail);
  void allow_origin(const std::string& origin) { allowed_origins_.insert(origin); }
  // Serves the stand-in sign-in providers below "/dev-identity/"; null serves none.
  void set_dev_identity(DevIdentity* dev_identity) { dev_identity_ = dev_identity; }
  // Whether the request waits on another service and must be handled off the I/O threads.
  bool runs_on_worker(const api::Request& req) const;

  // Whether a WebSocket upgrade may open the live channel: empty with `user_id` set when it may,
  // else the refusal to send. Browsers must come from an allowed origin; other clients send none.
  std::optional<http::response<http::string_body>> admit_live(const api::Request& req, Id& user_id);
  api::Services& services() { return services_; }

 private:
  void add_cors(const http::request_header<>& req, http::response<http::string_body>& res) const;
  http::response<http::string_body> serve_static(const api::Request& req, std::string_view path);

  api::Services& services_;
  api::Api api_;
  std::set<std::string> allowed_origins_;
  std::optional<std::string> web_root_;
  DevIdentity* dev_identity_ = nullptr;
};

// The file a site path resolves to: the path, the path + ".html", the path + "/index.html", else
// "index.html"; never anything outside `root`. Empty when nothing fits.
std::optional<std::string> resolve_site_file(const std::string& root, std::string_view path);

}  // namespace velmora
