/*
 * Helpers that drive the dev identity provider pages the way a browser and an app's backend would.
 * submit_consent and exchange post form-encoded fields to the provider's authorize and token
 * endpoints. consent_code fills the consent form, expects a redirect and reads the code from its
 * location. query_of and claims_of pull values back out of a redirect address and a token's
 * payload.
 */
#include "identity_support.hpp"

#include <gtest/gtest.h>

#include "api/api.hpp"
#include "auth/crypto.hpp"
#include "net/form_post.hpp"

namespace velmora::test {

std::map<std::string, std::string> query_of(const std::string& address) {
  auto q = address.find('?');
  if (q == std::string::npos) return {};
  // Everything after the first question mark is parsed as form fields; an address without one
  // gives an empty map.
  return api::parse_form(std::string_view(address).substr(q + 1));
}

std::string authorize_query(const std::map<std::string, std::string>& members) {
  FormFields fields(members.begin(), members.end());
  return form_body(fields);
}

HttpResult submit_consent(const HttpClient& c, const std::string& provider,
                          std::map<std::string, std::string> members) {
  FormFields fields(members.begin(), members.end());
  return c.request("POST", "/dev-identity/" + provider + "/authorize", form_body(fields),
                   {{"Content-Type", "application/x-www-form-urlencoded"}});
}

std::string consent_code(const HttpClient& c, const std::string& provider, const std::string& email,
                         const std::string& name, const std::string& redirect_uri,
                         const std::string& client_id) {
  // Without an explicit client id, google gets its own local id and any other provider gets the
  // apple one.
  std::string id = !client_id.empty()     ? client_id
                   : provider == "google" ? "velmora-local-google"
                                          : "velmora-local-apple";
  auto res = submit_consent(c, provider,
                            {{"client_id", id},
                             {"redirect_uri", redirect_uri},
                             {"response_type", "code"},
                             {"state", "s1"},
                             {"email", email},
                             {"name", name},
                             {"action", "continue"}});
  EXPECT_EQ(res.status, 302) << res.body;
  // A redirect without a code yields an empty string, because map's operator[] inserts one.
  return query_of(res.header("location"))["code"];
}

HttpResult exchange(const HttpClient& c, const std::string& provider,
                    const std::map<std::string, std::string>& members) {
  FormFields fields(members.begin(), members.end());
  return c.request("POST", "/dev-identity/" + provider + "/token", form_body(fields),
                   {{"Content-Type", "application/x-www-form-urlencoded"}});
}

json claims_of(const std::string& token) {
  auto first = token.find('.');
  auto second = token.find('.', first + 1);
  // The claims are the part between the first and second dots, base64url-decoded; a part that does
  // not decode gives a null json.
  auto payload = base64url_decode(token.substr(first + 1, second - first - 1));
  return payload ? json::parse(*payload) : json();
}

}  // namespace velmora::test
