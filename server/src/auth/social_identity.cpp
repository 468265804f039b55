/*
 * Turns a Google or Apple authorization code into a SocialIdentity. exchange_code posts the code
 * to the provider's token endpoint, maps transport and HTTP failures to messages, reads the
 * payload of the answer's id_token with unverified_claims and hands it to identity_from_claims,
 * which checks aud, iss and exp and copies the person's fields. Each failure comes back as the
 * string alternative, prefixed with the provider's label by failed.
 */
#include "auth/social_identity.hpp"

#include <algorithm>

#include "auth/crypto.hpp"
#include "net/form_post.hpp"

namespace velmora {

using nlohmann::json;

namespace {

// "Google" and "no answer" give "Google sign-in failed: no answer".
std::string failed(const api::SocialProvider& provider, const std::string& why) {
  return provider.label + " sign-in failed: " + why;
}

// A missing or non-string claim reads as empty, so callers cannot tell the two apart.
std::string text_claim(const json& claims, const char* key) {
  auto it = claims.find(key);
  return it != claims.end() && it->is_string() ? it->get<std::string>() : "";
}

}  // namespace

// The payload is the text between the first and second dot; "h.p.s" gives "p", and a token with
// fewer than two dots gives nothing. The signature part is not looked at.
std::optional<json> unverified_claims(const std::string& token) {
  auto first = token.find('.');
  auto second = first == std::string::npos ? first : token.find('.', first + 1);
  if (second == std::string::npos) return std::nullopt;
  auto payload = base64url_decode(token.substr(first + 1, second - first - 1));
  if (!payload) return std::nullopt;
  // Parsing without exceptions yields a discarded value on bad JSON, which fails the object check
  // below.
  auto claims = json::parse(*payload, nullptr, false);
  if (!claims.is_object()) return std::nullopt;
  return claims;
}

std::variant<SocialIdentity, std::string> identity_from_claims(
    const json& claims, const api::SocialProvider& provider,
    const std::vector<std::string>& issuers, std::int64_t now_seconds) {
  // `aud` is one text, or a list that must hold our client id.
  auto aud = claims.find("aud");
  bool ours = false;
  if (aud != claims.end() && aud->is_string()) ours = aud->get<std::string>() == provider.client_id;
  if (aud != claims.end() && aud->is_array())
    ours = std::any_of(aud->begin(), aud->end(), [&](const json& a) {
      return a.is_string() && a.get<std::string>() == provider.client_id;
    });
  if (!ours)
    return failed(provider,
                  "the identity token was issued to another app, not to " + provider.client_id);
  std::string iss = text_claim(claims, "iss");
  // iss must equal one of the given issuers exactly.
  if (std::find(issuers.begin(), issuers.end(), iss) == issuers.end())
    return failed(provider, "the identity token comes from an unknown issuer (" + iss + ")");
  auto exp = claims.find("exp");
  // exp is compared as a double, so integer and fractional values both work; exp 1000 at now 1000
  // counts as expired.
  if (exp == claims.end() || !exp->is_number() || exp->get<double>() <= double(now_seconds))
    return failed(provider, "the identity token has expired");
  SocialIdentity identity;
  identity.subject = text_claim(claims, "sub");
  if (identity.subject.empty()) return failed(provider, "the identity token names no user");
  identity.email = text_claim(claims, "email");
  identity.issuer = iss;
  // Apple writes the flag as text.
  auto verified = claims.find("email_verified");
  if (verified != claims.end())
    identity.email_verified =
        verified->is_boolean() ? verified->get<bool>()
                               : (verified->is_string() && verified->get<std::string>() == "true");
  identity.name = text_claim(claims, "name");
  return identity;
}

std::variant<SocialIdentity, std::string> exchange_code(const api::SocialProvider& provider,
                                                        const std::string& code,
                                                        const std::string& redirect_uri,
                                                        std::chrono::milliseconds timeout,
                                                        std::int64_t now_seconds) {
  // Without a configured endpoint no request is made.
  if (provider.token_endpoint.empty())
    return failed(provider,
                  "this service has no token endpoint for it (start it with "
                  "--dev-identity or --" +
                      provider.name + "-token-endpoint)");
  FormFields fields = {{"grant_type", "authorization_code"},
                       {"code", code},
                       {"redirect_uri", redirect_uri},
                       {"client_id", provider.client_id}};
  // client_secret is sent only when one is configured.
  if (!provider.client_secret.empty()) fields.emplace_back("client_secret", provider.client_secret);
  auto answer = post_form(provider.token_endpoint, fields, timeout);
  // Timeouts and unreachable endpoints (status 0) are reported before the body is parsed.
  if (answer.timed_out)
    return failed(provider, "the sign-in service at " + provider.token_endpoint +
                                " did not answer in time (" + answer.error + ")");
  if (answer.status == 0)
    return failed(provider, "the sign-in service at " + provider.token_endpoint +
                                " could not be reached: " + answer.error);
  auto body = json::parse(answer.body, nullptr, false);
  // A 400 with invalid_grant gets its own message; other non-2xx answers name the status and any
  // error text, for example "HTTP 401 (invalid_client)".
  if (answer.status == 400 && body.is_object() && body.value("error", "") == "invalid_grant")
    return failed(provider, "the authorization code was not accepted");
  if (answer.status < 200 || answer.status > 299) {
    std::string detail = body.is_object() && body.contains("error") && body["error"].is_string()
                             ? " (" + body["error"].get<std::string>() + ")"
                             : "";
    return failed(provider, "the sign-in service answered with an error, HTTP " +
                                std::to_string(answer.status) + detail);
  }
  if (!body.is_object() || !body.contains("id_token") || !body["id_token"].is_string())
    return failed(provider, "the sign-in service's answer holds no identity token");
  auto claims = unverified_claims(body["id_token"].get<std::string>());
  if (!claims) return failed(provider, "the identity token could not be read");
  // The claims are checked against the provider's own issuer list.
  return identity_from_claims(*claims, provider, provider.issuers, now_seconds);
}

}  // namespace velmora
