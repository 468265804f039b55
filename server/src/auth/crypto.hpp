#pragma once

#include <chrono>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace velmora {

std::string base64url_encode(std::string_view bytes);
std::optional<std::string> base64url_decode(std::string_view text);
std::string hmac_sha256(std::string_view key, std::string_view message);
std::string sha256_hex(std::string_view data);
// Unguessable text for links and refresh tokens (base64url of `bytes` random bytes).
std::string random_token(std::size_t bytes = 32);
bool constant_time_equal(std::string_view a, std::string_view b);

// HS256 JSON Web Tokens.
class TokenSigner {
 public:
  explicit TokenSigner(std::string secret) : secret_(std::move(secret)) {}
  std::string sign(const nlohmann::json& payload) const;
  // The payload when the signature, the algorithm and `exp` (seconds) hold; null otherwise.
  std::optional<nlohmann::json> verify(std::string_view token, std::int64_t now_seconds) const;
  // A key for another purpose, derived so that tokens of one kind never pass as another.
  std::string derive(std::string_view purpose) const { return hmac_sha256(secret_, purpose); }

 private:
  std::string secret_;
};

enum class PasswordCost { interactive, minimum };

std::string hash_password(const std::string& password, PasswordCost cost);
bool verify_password(const std::string& hash, const std::string& password);

// Reads the per-install signing secret from `path`, creating it (mode 0600) on first start.
std::string load_or_create_secret(const std::string& path);

}  // namespace velmora
