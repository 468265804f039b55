#pragma once

// The service as the fuzz targets drive it: the real App (routing, handlers, stand-in sign-in
// pages) over a SQLite database in a temporary folder that holds one account with the sample
// data and a standing session. No sockets and no threads.
#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "api/api.hpp"
#include "app/app.hpp"
#include "auth/dev_identity.hpp"

namespace velmora::fuzz {

// Traps with a message: libFuzzer keeps the input that got here.
[[noreturn]] void fail(std::string_view what, std::string_view detail = {});

class World {
 public:
  static constexpr const char* kEmail = "fuzz@example.com";
  static constexpr const char* kPassword = "correct horse battery";
  static constexpr const char* kRefreshToken = "fuzz-refresh-token";

  World();
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  // Answers the request as the service would; traps when an exception escapes.
  http::response<http::string_body> send(const api::Request& req);
  // Puts the database back as it was after setup (and forgets cached activity lists), so that
  // every input starts from the same state and a crash replays from its input alone.
  void restore();

  const std::string& access_token() const { return access_; }
  Id user_id() const { return user_id_; }
  api::Services& services() { return *services_; }
  DevIdentity& dev_identity() { return *dev_identity_; }
  const TokenSigner& signer() const { return *signer_; }

 private:
  std::filesystem::path dir_;
  std::unique_ptr<TokenSigner> signer_;
  std::unique_ptr<LocalCaptcha> captcha_;
  std::unique_ptr<Outbox> outbox_;
  std::unique_ptr<ActivityCache> activity_cache_;
  std::unique_ptr<DevIdentity> dev_identity_;
  std::unique_ptr<db::Pool> pool_;
  std::unique_ptr<api::Services> services_;
  std::unique_ptr<App> app_;
  sqlite3* snapshot_ = nullptr;
  std::string access_;
  Id user_id_ = 0;
  unsigned sends_ = 0;
};

// The status of an answer, as a number.
inline unsigned status_of(const http::response<http::string_body>& res) {
  return res.result_int();
}

}  // namespace velmora::fuzz
