#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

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
