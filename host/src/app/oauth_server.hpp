// The loopback sign-in receiver: an HTTP listener on 127.0.0.1 that takes the browser's redirect
// after a provider's consent page and hands the authorization code to the page.
// start_oauth_server opens the listener and parks it in OAuthState; receive_oauth_callback
// serves it until one request carries the provider's answer.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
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
// The page treats both as the person giving up, not as a failure to report.
inline constexpr std::string_view kSignInReplaced =
    "Sign-in cancelled: a newer sign-in attempt took its place";
inline constexpr std::string_view kSignInTimedOut =
    "Sign-in timed out: the browser did not come back within 5 minutes";

struct ReceiverLimits {
  // How long a wait serves the listener before giving up on the browser.
  std::chrono::milliseconds wait = std::chrono::minutes(5);
  // How long one connection may take to send its request. Browsers open speculative
  // connections that send nothing; they are closed after this without ending the wait.
  std::chrono::milliseconds read = std::chrono::seconds(5);
  // Connections read at the same time; the oldest is dropped to make room for a new one.
  std::size_t connections = 32;
};

struct OAuthCallback {
  std::string code;
  std::string redirect_uri;
  std::optional<std::string> state;

  // {"code", "redirect_uri", "state"} in that order; state is null when the redirect had none.
  nlohmann::json to_json() const;
};

// "http://localhost:" + port, with no path: what the provider was told to redirect to.
std::string oauth_redirect_uri(std::uint16_t port);

// Any thread. Ends any earlier attempt first (the parked listener is closed, a running wait
// fails with kSignInReplaced), so that an abandoned attempt never keeps the port; then binds
// 127.0.0.1:port, listens and parks the socket in the state's slot. Answers the listener's port.
// Fails when another program holds the port: "Failed to bind OAuth server on port <port>:
// <reason>".
Result<std::uint16_t> start_oauth_server(OAuthState& state, std::uint16_t port = kOAuthPort);

// Any thread. The local port of a bound socket.
Result<std::uint16_t> local_port(int socket_fd);

// Blocking-pool thread. Accepts connections on listener until one sends a request that carries
// "code" or "error"; each connection is read once (at most kRequestBufferBytes), and one that
// carries neither, or sends nothing within limits.read, is closed without an answer. The
// answering request gets its page; then every socket is closed. The result is the code with
// the redirect URI for the listener's port, or the provider's refusal ("OAuth error: ..."),
// kSignInReplaced once the listener is cancelled, or kSignInTimedOut after limits.wait.
Result<OAuthCallback> receive_oauth_callback(const std::shared_ptr<OAuthListener>& listener,
                                             const ReceiverLimits& limits = {});

}  // namespace velmora
