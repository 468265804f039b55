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

  // `client` is the peer's address, for the limits kept per client.
  http::response<http::string_body> handle(const api::Request& req, const std::string& client = "");
  // A refusal made before the request was read whole (for example a body over the limit).
  http::response<http::string_body> refuse(const http::request_header<>& header,
                                           http::status status, const std::string& detail);
  void allow_origin(const std::string& origin) { allowed_origins_.insert(origin); }
  // Another name the Host header may carry besides IP addresses and "localhost" (the configured
  // site's host). Other names are refused, so a page on a name that an attacker points at this
  // machine (DNS rebinding) cannot read the API.
  void allow_host(std::string host);
  // Serves the stand-in sign-in providers below "/dev-identity/"; null serves none.
  void set_dev_identity(DevIdentity* dev_identity) { dev_identity_ = dev_identity; }
  // Where the request is handled: waits on another service and password hashing never run on
  // the I/O threads.
  api::Runs runs_on(const api::Request& req) const;

  // Whether a WebSocket upgrade may open the live channel: empty with `admission` filled when it
  // may, else the refusal to send. Browsers must come from an allowed origin; other clients send
  // none. The access token's session must stand, and the socket caps leave room.
  std::optional<http::response<http::string_body>> admit_live(const api::Request& req,
                                                              LiveAdmission& admission);
  api::Services& services() { return services_; }

 private:
  void add_cors(const http::request_header<>& req, http::response<http::string_body>& res) const;
  std::optional<http::response<http::string_body>> refuse_foreign_host(
      const http::request_header<>& req);
  http::response<http::string_body> serve_static(const api::Request& req, std::string_view path);

  api::Services& services_;
  api::Api api_;
  std::set<std::string> allowed_origins_;
  std::set<std::string> allowed_hosts_ = {"localhost"};
  std::optional<std::string> web_root_;
  DevIdentity* dev_identity_ = nullptr;
};

// The access token a live-channel upgrade carries in its query ("?token=..."; the last one
// wins), as sent: browsers cannot set headers on a WebSocket. Empty when there is none.
std::string live_access_token(std::string_view target);

// The file a site path resolves to: the path, the path + ".html", the path + "/index.html", else
// "index.html"; never anything outside `root`. Empty when nothing fits.
std::optional<std::string> resolve_site_file(const std::string& root, std::string_view path);

}  // namespace velmora
