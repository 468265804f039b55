/*
 * Issues and checks signed captcha tokens shaped "vc1.<base64url body>.<base64url HMAC of that
 * body text>", where the body carries an expiry in seconds and a random part. `check` verifies
 * signature and expiry, then refuses tokens listed in `spent_`. `consume` adds the token to
 * `spent_` under the mutex, so only the check after it refuses the token.
 */
#include "auth/captcha.hpp"

#include "util/time.hpp"

namespace velmora {

namespace {
std::int64_t now_seconds() {
  return now_millis() / 1000;
}
}  // namespace

std::string LocalCaptcha::issue() {
  // The body is "<expiry>:<random>", for example "1700000600:abc…"; `expiry_of` reads the digits
  // before the colon.
  std::string body = std::to_string(now_seconds() + kLifetimeSeconds) + ":" + random_token(16);
  std::string encoded = base64url_encode(body);
  return "vc1." + encoded + "." + base64url_encode(hmac_sha256(key_, encoded));
}

std::optional<std::int64_t> LocalCaptcha::expiry_of(const std::string& token) const {
  if (token.rfind("vc1.", 0) != 0) return std::nullopt;
  auto dot = token.find('.', 4);
  if (dot == std::string::npos) return std::nullopt;
  std::string encoded = token.substr(4, dot - 4);
  auto signature = base64url_decode(token.substr(dot + 1));
  // The HMAC covers the still-encoded body text, so the signature is checked before anything is
  // decoded.
  if (!signature || !constant_time_equal(*signature, hmac_sha256(key_, encoded)))
    return std::nullopt;
  auto body = base64url_decode(encoded);
  if (!body) return std::nullopt;
  try {
    return std::stoll(body->substr(0, body->find(':')));
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::optional<std::string> LocalCaptcha::check(const std::string& token) {
  if (token.empty()) return "Please complete the verification";
  auto expiry = expiry_of(token);
  if (!expiry) return "Verification failed. Please try again.";
  if (*expiry <= now_seconds()) return "Verification expired. Please verify again.";
  std::lock_guard lock(mutex_);
  if (spent_.count(token)) return "This verification was already used. Please verify again.";
  return std::nullopt;
}

void LocalCaptcha::consume(const std::string& token) {
  auto expiry = expiry_of(token);
  if (!expiry) return;
  std::lock_guard lock(mutex_);
  auto now = now_seconds();
  // Each consume drops tokens already past expiry; `check` refuses those by their expiry alone, so
  // the map only holds tokens that could still pass.
  std::erase_if(spent_, [now](const auto& item) { return item.second <= now; });
  spent_.emplace(token, *expiry);
}

}  // namespace velmora
