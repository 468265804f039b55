#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/live_hub.hpp"
#include "app/rate_limiter.hpp"
#include "auth/crypto.hpp"

namespace velmora {

struct ServerConfig {
  std::string data_dir;
  std::string bind = "127.0.0.1";
  unsigned short port = 8787;  // 0 picks a free port
  std::optional<std::string> web_root;
  std::int64_t access_ttl_seconds = 15 * 60;
  std::int64_t refresh_ttl_seconds = 30 * 24 * 3600;
  PasswordCost password_cost = PasswordCost::interactive;
  bool sample_data = true;
  std::vector<std::string> extra_origins;
  std::string site_url;  // empty: the server's own address
  int io_threads = 2;
  // Open connections (HTTP and live) at most; more are answered 503 and closed.
  std::size_t max_connections = 4096;
  LiveLimits live_limits;
  RateLimits rate_limits;
  // Serve the stand-in Google and Apple sign-in pages and token endpoints below /dev-identity/.
  bool dev_identity = false;
  std::int64_t dev_identity_code_seconds = 300;
  std::string google_client_id = "velmora-local-google";
  std::string google_client_secret;   // read from a file by main, never given on a command line
  std::string google_token_endpoint;  // empty: this service's stand-in under --dev-identity
  std::string apple_client_id = "velmora-local-apple";
  std::string apple_client_secret;
  std::string apple_token_endpoint;
  std::int64_t provider_timeout_ms = 10000;
};

// Opens the data folder and the database on construction; `start` binds and serves on its own
// threads until `stop`.
class Server {
 public:
  explicit Server(ServerConfig config);
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Returns the bound port.
  unsigned short start();
  void stop();
  // Blocks until SIGINT or SIGTERM, then stops.
  void wait_for_signal();
  std::string origin() const;
  const std::string& outbox_folder() const;
  const std::string& database_path() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Prepares the data folder (mode 0700) and returns the database path inside it.
std::string prepare_data_dir(const std::string& data_dir);

}  // namespace velmora
