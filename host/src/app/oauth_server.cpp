#include "app/oauth_server.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <vector>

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

using Clock = std::chrono::steady_clock;

// A connection accepted but not read yet.
struct Connection {
  UniqueFd fd;
  Clock::time_point read_by;
};

// One read of at most the request buffer; the connection is done with either way.
std::string read_once(int fd) {
  std::string buffer(oauth::kRequestBufferBytes, '\0');
  ssize_t received;
  do {
    received = ::recv(fd, buffer.data(), buffer.size(), 0);
  } while (received < 0 && errno == EINTR);
  buffer.resize(received > 0 ? static_cast<std::size_t>(received) : 0);
  return buffer;
}

// Milliseconds until the instant, rounded up so that poll() does not wake just before it.
int poll_timeout(Clock::time_point now, Clock::time_point until) {
  if (until <= now) return 0;
  const auto wait = std::chrono::ceil<std::chrono::milliseconds>(until - now).count();
  return static_cast<int>(std::min<long long>(wait, 60'000));
}

bool is_transient_accept_error(int error) {
  return error == EINTR || error == ECONNABORTED || error == EPROTO || error == EPERM;
}

bool is_descriptor_shortage(int error) {
  return error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM;
}

}  // namespace

Result<std::shared_ptr<OAuthListener>> OAuthListener::create(UniqueFd listener,
                                                             std::uint16_t port) {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return fail(system_error_text(errno));
  UniqueFd wake_read(ends[0]);
  UniqueFd wake_write(ends[1]);
  return std::shared_ptr<OAuthListener>(
      new OAuthListener(std::move(listener), port, std::move(wake_read), std::move(wake_write)));
}

OAuthListener::OAuthListener(UniqueFd listener, std::uint16_t port, UniqueFd wake_read,
                             UniqueFd wake_write)
    : listener_(std::move(listener)),
      listen_fd_(listener_.get()),
      port_(port),
      wake_read_(std::move(wake_read)),
      wake_write_(std::move(wake_write)) {}

void OAuthListener::cancel() {
  std::lock_guard lock(mutex_);
  if (cancelled_) return;
  cancelled_ = true;
  // Shut down, not closed: a wait may be polling the socket, which keeps a closed socket
  // listening until poll() returns. A shut-down socket stops listening at once, so the next
  // start can bind the port right away; the descriptor itself goes with the last owner.
  ::shutdown(listener_.get(), SHUT_RDWR);
  const char byte = 1;
  // The pipe is empty until now, so the byte always fits; a wait polling it wakes at once.
  (void)!::write(wake_write_.get(), &byte, 1);
}

bool OAuthListener::cancelled() const {
  std::lock_guard lock(mutex_);
  return cancelled_;
}

UniqueFd OAuthListener::accept_connection() {
  std::lock_guard lock(mutex_);
  if (cancelled_) {
    errno = ECANCELED;
    return UniqueFd();
  }
  return UniqueFd(::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
}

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
  // An abandoned attempt (a browser tab closed before the consent finished) must not keep the
  // port, or every retry would fail until the app restarts: it ends before the new bind.
  auto [parked, serving] = state.take_all();
  if (parked) parked->cancel();
  if (serving) serving->cancel();

  auto bind_failure = [port](int error) {
    return fail("Failed to bind OAuth server on port " + std::to_string(port) + ": " +
                system_error_text(error));
  };
  UniqueFd listener(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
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
  auto created = OAuthListener::create(std::move(listener), bound.value());
  if (!created) return Error{created.error()};

  // Another start may have slipped in between; the newest listener wins, the others end.
  auto [replaced, running] = state.replace_listener(std::move(created).value());
  if (replaced) replaced->cancel();
  if (running) running->cancel();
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

namespace {

// What one request means for the wait: its answer, or nothing for a stray one.
std::optional<Result<OAuthCallback>> serve_request(int fd, std::uint16_t port) {
  const oauth::CallbackRequest request = oauth::read_callback_request(read_once(fd));
  switch (request.kind) {
    case oauth::CallbackRequest::Kind::nothing:
      return std::nullopt;
    case oauth::CallbackRequest::Kind::provider_error:
      write_quietly(fd, oauth::response_for(request));
      return Result<OAuthCallback>(fail("OAuth error: " + request.description));
    case oauth::CallbackRequest::Kind::code:
      write_quietly(fd, oauth::response_for(request));
      return Result<OAuthCallback>(
          OAuthCallback{request.code, oauth_redirect_uri(port), request.state});
  }
  return std::nullopt;
}

}  // namespace

Result<OAuthCallback> receive_oauth_callback(const std::shared_ptr<OAuthListener>& listener,
                                             const ReceiverLimits& limits) {
  const Clock::time_point give_up = Clock::now() + limits.wait;
  // However the wait ends, the port is free again afterwards.
  struct CloseWhenDone {
    const std::shared_ptr<OAuthListener>& listener;
    ~CloseWhenDone() { listener->cancel(); }
  } close_when_done{listener};
  const std::size_t capacity = std::max<std::size_t>(limits.connections, 1);
  // Oldest first. Every connection is closed when the wait ends, whatever ends it.
  std::deque<Connection> connections;
  std::vector<pollfd> watched;

  for (;;) {
    if (listener->cancelled()) return fail(std::string(kSignInReplaced));
    Clock::time_point now = Clock::now();
    if (now >= give_up) return fail(std::string(kSignInTimedOut));
    // Connections that kept silent too long are strays; they go without ending the wait.
    std::erase_if(connections, [now](const Connection& c) { return c.read_by <= now; });

    Clock::time_point next = give_up;
    watched.clear();
    watched.push_back({listener->wake_fd(), POLLIN, 0});
    watched.push_back({listener->poll_fd(), POLLIN, 0});
    for (const Connection& c : connections) {
      watched.push_back({c.fd.get(), POLLIN, 0});
      next = std::min(next, c.read_by);
    }
    const int ready = ::poll(watched.data(), watched.size(), poll_timeout(now, next));
    if (ready < 0) {
      if (errno == EINTR) continue;
      return fail(system_error_text(errno));
    }
    if (watched[0].revents != 0 || listener->cancelled()) {
      return fail(std::string(kSignInReplaced));
    }

    // Requests that have arrived, in the order their connections came.
    std::size_t index = 2;
    for (auto it = connections.begin(); it != connections.end(); ++index) {
      if (watched[index].revents == 0) {
        ++it;
        continue;
      }
      if (auto answer = serve_request(it->fd.get(), listener->port())) return std::move(*answer);
      it = connections.erase(it);
    }

    if (watched[1].revents == 0) continue;
    for (;;) {
      UniqueFd accepted = listener->accept_connection();
      if (accepted.valid()) {
        if (connections.size() >= capacity) connections.pop_front();
        connections.push_back({std::move(accepted), Clock::now() + limits.read});
        continue;
      }
      const int error = errno;
      if (error == EAGAIN || error == EWOULDBLOCK) break;
      if (error == ECANCELED) return fail(std::string(kSignInReplaced));
      if (is_transient_accept_error(error)) continue;
      // Out of descriptors: let the oldest connection go, or give up when there is none to
      // spare, rather than spin on a listener that stays readable.
      if (is_descriptor_shortage(error) && !connections.empty()) {
        connections.pop_front();
        break;
      }
      return fail(system_error_text(error));
    }
  }
}

}  // namespace velmora
