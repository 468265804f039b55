#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "auth/crypto.hpp"

namespace velmora {

// Checks the captcha token of a sign-up. `check` leaves the token usable, so a sign-up refused
// for another field can be sent again; `consume` spends it once the account exists.
class CaptchaVerifier {
 public:
  virtual ~CaptchaVerifier() = default;
  // An empty result means the token is good; otherwise the message to show.
  virtual std::optional<std::string> check(const std::string& token) = 0;
  virtual void consume(const std::string& token) = 0;
};

// The stand-in for the captcha service: tokens are issued by this service itself
// (GET captcha/token/), signed, valid for ten minutes and good for one sign-up.
class LocalCaptcha : public CaptchaVerifier {
 public:
  static constexpr std::int64_t kLifetimeSeconds = 600;

  explicit LocalCaptcha(const TokenSigner& signer) : key_(signer.derive("captcha")) {}
  std::string issue();
  std::optional<std::string> check(const std::string& token) override;
  void consume(const std::string& token) override;

 private:
  std::optional<std::int64_t> expiry_of(const std::string& token) const;

  std::string key_;
  std::mutex mutex_;
  std::map<std::string, std::int64_t> spent_;  // token -> expiry, forgotten once expired
};

}  // namespace velmora
