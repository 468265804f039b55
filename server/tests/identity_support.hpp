#pragma once

#include <map>
#include <string>

#include "test_server.hpp"

namespace velmora::test {

// The members of an address's query, decoded.
std::map<std::string, std::string> query_of(const std::string& address);

// The query of an authorization request as the sign-in pages build it.
std::string authorize_query(const std::map<std::string, std::string>& members);

// Posts the stand-in's consent form ("continue" or "cancel") and returns the answer.
HttpResult submit_consent(const HttpClient& c, const std::string& provider,
                          std::map<std::string, std::string> members);

// Runs the consent with "Continue" and returns the code sent back to `redirect_uri`.
std::string consent_code(const HttpClient& c, const std::string& provider, const std::string& email,
                         const std::string& name = "Ann Example",
                         const std::string& redirect_uri = "http://localhost:5555",
                         const std::string& client_id = "");

// Exchanges a code at the stand-in's token endpoint.
HttpResult exchange(const HttpClient& c, const std::string& provider,
                    const std::map<std::string, std::string>& members);

// The payload of a JSON Web Token, unchecked.
json claims_of(const std::string& token);

}  // namespace velmora::test
