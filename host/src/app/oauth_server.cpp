#include "app/oauth_server.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>

#include "app/oauth_request.hpp"

namespace velmora {
namespace {

std::string system_error_text(int error) {
  return std::strerror(error);
}

// Writes all of data, giving up quietly on the first failure: the browser may already have
// gone, and the answer to the page does not depend on it.
void write_quietly(int fd, std::string_view data) {
  while (!data.empty()) {
    // MSG_NOSIGNAL: a browser that hung up must not end the host with SIGPIPE.
    const ssize_t written = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    data.remove_prefix(static_cast<std::size_t>(written));
  }
}

}  // namespace

nlohmann::json OAuthCallback::to_json() const {
  // nlohmann::json keeps members sorted by name, which is also the order the page expects.
  return {{"code", code},
          {"redirect_uri", redirect_uri},
          {"state", state ? nlohmann::json(*state) : nlohmann::json(nullptr)}};
}

std::string oauth_redirect_uri(std::uint16_t port) {
  return "http://localhost:" + std::to_string(port);
}

Result<std::uint16_t> start_oauth_server(OAuthState& state, std::uint16_t port) {
  auto bind_failure = [port](int error) {
    return fail("Failed to bind OAuth server on port " + std::to_string(port) + ": " +
                system_error_text(error));
  };
  UniqueFd listener(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!listener.valid()) return bind_failure(errno);

  // NOTE: on Linux, without SO_REUSEADDR the port stays unusable for a minute after every
  // completed sign-in (the answered connection lingers in TIME_WAIT), so a retry would fail.
  // It does not let a second socket listen while one does: that bind still fails.
  const int on = 1;
  if (::setsockopt(listener.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0) {
    return bind_failure(errno);
  }
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(listener.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener.get(), kOAuthBacklog) != 0) {
    return bind_failure(errno);
  }
  auto bound = local_port(listener.get());
  if (!bound) return Error{bound.error()};

  // The socket it replaces (if any) is closed here, outside the slot's lock.
  std::optional<UniqueFd> replaced = state.replace_listener(std::move(listener));
  return bound.value();
}

Result<std::uint16_t> local_port(int socket_fd) {
  sockaddr_in address{};
  socklen_t length = sizeof address;
  if (::getsockname(socket_fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    return fail(system_error_text(errno));
  }
  return static_cast<std::uint16_t>(ntohs(address.sin_port));
}

Result<OAuthCallback> receive_oauth_callback(UniqueFd listener, std::uint16_t port) {
  int accepted;
  do {
    accepted = ::accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC);
  } while (accepted < 0 && errno == EINTR);
  if (accepted < 0) return fail(system_error_text(errno));
  UniqueFd connection(accepted);

  // One read: a request longer than the buffer, or split over several segments, is cut to
  // what arrived first.
  std::string buffer(oauth::kRequestBufferBytes, '\0');
  ssize_t received;
  do {
    received = ::recv(connection.get(), buffer.data(), buffer.size(), 0);
  } while (received < 0 && errno == EINTR);
  if (received < 0) return fail(system_error_text(errno));
  buffer.resize(static_cast<std::size_t>(received));

  const oauth::CallbackRequest request = oauth::read_callback_request(buffer);
  if (std::string response = oauth::response_for(request); !response.empty()) {
    write_quietly(connection.get(), response);
  }
  connection.reset();
  listener.reset();

  switch (request.kind) {
    case oauth::CallbackRequest::Kind::provider_error:
      return fail("OAuth error: " + request.description);
    case oauth::CallbackRequest::Kind::code:
      return OAuthCallback{request.code, oauth_redirect_uri(port), request.state};
    case oauth::CallbackRequest::Kind::nothing:
      break;
  }
  return fail(std::string(kNoAuthorizationCode));
}

}  // namespace velmora
