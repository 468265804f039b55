#pragma once

#include <chrono>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <variant>

#include "api/api.hpp"

namespace velmora {

// Who a Google or Apple sign-in says the person is.
struct SocialIdentity {
  std::string subject;  // the provider's stable id of the person
  std::string email;    // may be empty (Apple shares it only sometimes)
  bool email_verified = false;
  std::string name;
  std::string issuer;  // `iss` of the ID token
};

// The identity in ID token claims, after checking `aud` (our client id), `iss` (one of
// `issuers`) and `exp`. Holds the message for people when a check fails.
std::variant<SocialIdentity, std::string> identity_from_claims(
    const nlohmann::json& claims, const api::SocialProvider& provider,
    const std::vector<std::string>& issuers, std::int64_t now_seconds);

// Exchanges an authorization code at the provider's token endpoint and reads the ID token of the
// answer. Blocks for up to `timeout`. Holds the message for people when it fails.
std::variant<SocialIdentity, std::string> exchange_code(const api::SocialProvider& provider,
                                                        const std::string& code,
                                                        const std::string& redirect_uri,
                                                        std::chrono::milliseconds timeout,
                                                        std::int64_t now_seconds);

// The payload of a JSON Web Token without checking its signature (only for tokens received
// straight from the provider over the back channel). Empty when it cannot be read.
std::optional<nlohmann::json> unverified_claims(const std::string& token);

}  // namespace velmora
