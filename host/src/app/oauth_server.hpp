// The loopback sign-in receiver: a one-shot HTTP listener on 127.0.0.1 that takes the browser's
// redirect after a provider's consent page and hands the authorization code to the page.
// start_oauth_server opens the listener and parks it in OAuthState; receive_oauth_callback
// serves exactly one connection on it.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "app/oauth_state.hpp"
#include "app/result.hpp"
#include "app/unique_fd.hpp"

namespace velmora {

inline constexpr std::uint16_t kOAuthPort = 21849;
inline constexpr int kOAuthBacklog = 128;

inline constexpr std::string_view kNoOAuthServer = "No OAuth server running";
inline constexpr std::string_view kNoAuthorizationCode = "No authorization code in callback";

struct OAuthCallback {
  std::string code;
  std::string redirect_uri;
  std::optional<std::string> state;

  // {"code", "redirect_uri", "state"} in that order; state is null when the redirect had none.
  nlohmann::json to_json() const;
};

// "http://localhost:" + port, with no path: what the provider was told to redirect to.
std::string oauth_redirect_uri(std::uint16_t port);

// Any thread. Binds 127.0.0.1:port and listens, then stores the socket in the state's slot,
// closing any socket the slot held. Answers the listener's port. Fails, leaving the slot as it
// was, when the port is taken: "Failed to bind OAuth server on port <port>: <reason>".
Result<std::uint16_t> start_oauth_server(OAuthState& state, std::uint16_t port = kOAuthPort);

// Any thread. The local port of a bound socket.
Result<std::uint16_t> local_port(int socket_fd);

// Blocks until one connection arrives on listener (no time-out), reads it once, answers it and
// closes both sockets. The result is the code with the redirect URI for port, or the provider's
// refusal ("OAuth error: ..."), or kNoAuthorizationCode for a request that carries neither.
Result<OAuthCallback> receive_oauth_callback(UniqueFd listener, std::uint16_t port);

}  // namespace velmora
