#pragma once

#include <boost/beast/http.hpp>
#include <cstdint>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "auth/crypto.hpp"

namespace velmora {

namespace http = boost::beast::http;

// Whether a stand-in provider may send a person back to `redirect_uri`: plain http to a loopback
// host with an explicit port (the desktop host's receiver, a dev server, this service), or an
// address below one of `allowed_origins`. Empty when it may; otherwise the reason, for people.
std::optional<std::string> redirect_uri_problem(const std::string& redirect_uri,
                                                const std::vector<std::string>& allowed_origins);

// Local stand-ins for the Google and Apple authorization pages and token endpoints
// (--dev-identity), shaped like the real ones so that the sign-in flows run on this machine.
// Codes live in memory only: a restart forgets the ones not yet exchanged.
class DevIdentity {
 public:
  static constexpr std::int64_t kIdTokenLifetimeSeconds = 3600;

  DevIdentity(const TokenSigner& signer, std::vector<std::string> allowed_origins,
              std::int64_t code_lifetime_seconds = 300);

  // The service's own address; issuers of the stand-ins' tokens are derived from it.
  void set_origin(const std::string& origin) { origin_ = origin; }
  // "http://127.0.0.1:8787/dev-identity/google" for "google".
  std::string issuer(std::string_view provider) const;

  // Answers a request below "/dev-identity/".
  http::response<http::string_body> handle(const http::request<http::string_body>& req,
                                           std::string_view path, std::string_view query);

  // The claims of an ID token signed by these stand-ins, when its signature and `exp` hold.
  std::optional<nlohmann::json> verify_id_token(std::string_view token,
                                                std::int64_t now_seconds) const;

 private:
  struct Grant {
    std::string provider;
    std::string client_id;
    std::string redirect_uri;
    std::string email;
    std::string name;
    std::int64_t expires_ms = 0;
  };
  using Fields = std::map<std::string, std::string>;

  http::response<http::string_body> authorize(const http::request<http::string_body>& req,
                                              const std::string& provider, const Fields& fields);
  http::response<http::string_body> token(const http::request<http::string_body>& req,
                                          const std::string& provider);
  std::string issue_code(Grant grant);
  std::string subject_of(const std::string& provider, const std::string& email) const;

  TokenSigner id_signer_;
  std::string subject_key_;
  std::vector<std::string> allowed_origins_;
  std::int64_t code_lifetime_ms_;
  std::string origin_;
  std::mutex mutex_;
  std::map<std::string, Grant> grants_;  // by code
};

}  // namespace velmora
