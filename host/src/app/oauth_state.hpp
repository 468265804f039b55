// The one piece of state the host shares between threads: the sign-in attempt's listener, parked
// in a slot after start_oauth_server and held by wait_for_oauth_callback while it serves it.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>

#include "app/result.hpp"
#include "app/unique_fd.hpp"

namespace velmora {

// The listening socket of one sign-in attempt, shared by whoever holds the attempt (the slot or
// a running wait) and whoever replaces it. Cancelling stops it listening at once, so the port is
// free again when cancel() returns, and wakes the wait that serves it; the descriptor is closed
// when the last owner lets go.
class OAuthListener {
 public:
  // Any thread. listener: a bound, listening, non-blocking socket on port.
  static Result<std::shared_ptr<OAuthListener>> create(UniqueFd listener, std::uint16_t port);

  OAuthListener(const OAuthListener&) = delete;
  OAuthListener& operator=(const OAuthListener&) = delete;

  std::uint16_t port() const { return port_; }

  // Any thread. Idempotent.
  void cancel();
  // Any thread.
  bool cancelled() const;

  // Any thread. One non-blocking accept on the listener: the new connection (non-blocking), or
  // an invalid descriptor with errno set; ECANCELED once the attempt is cancelled.
  UniqueFd accept_connection();

  // For poll(): becomes readable once the attempt is cancelled.
  int wake_fd() const { return wake_read_.get(); }
  // For poll() only; whoever polls it checks cancelled() before acting on what poll() says.
  int poll_fd() const { return listen_fd_; }

 private:
  OAuthListener(UniqueFd listener, std::uint16_t port, UniqueFd wake_read, UniqueFd wake_write);

  // Guards cancelled_: no accept starts once the attempt is cancelled.
  mutable std::mutex mutex_;
  UniqueFd listener_;
  bool cancelled_ = false;
  const int listen_fd_;
  const std::uint16_t port_;
  UniqueFd wake_read_;
  UniqueFd wake_write_;
};

class OAuthState {
 public:
  // Any thread. Takes the parked listener out for a wait to serve, leaving the slot empty; the
  // state keeps track of it as the one being served, so that a later start can still end it.
  std::shared_ptr<OAuthListener> take_listener() {
    std::lock_guard lock(mutex_);
    // A second wait finds the slot empty and leaves the running one as it is.
    if (!parked_) return nullptr;
    serving_ = std::exchange(parked_, nullptr);
    return serving_;
  }

  // Any thread. Parks a new listener; hands back the attempts it replaces (parked or being
  // served) so the caller cancels them outside the lock.
  std::pair<std::shared_ptr<OAuthListener>, std::shared_ptr<OAuthListener>> replace_listener(
      std::shared_ptr<OAuthListener> listener) {
    std::lock_guard lock(mutex_);
    return {std::exchange(parked_, std::move(listener)), std::exchange(serving_, nullptr)};
  }

  // Any thread. Takes every pending attempt out (parked or being served) for cancelling.
  std::pair<std::shared_ptr<OAuthListener>, std::shared_ptr<OAuthListener>> take_all() {
    std::lock_guard lock(mutex_);
    return {std::exchange(parked_, nullptr), std::exchange(serving_, nullptr)};
  }

  // Any thread. A wait is done with listener; a newer attempt already in its place stays.
  void finished(const std::shared_ptr<OAuthListener>& listener) {
    std::lock_guard lock(mutex_);
    if (serving_ == listener) serving_ = nullptr;
  }

  // Any thread. Whether a listener is parked, waiting to be served.
  bool has_listener() const {
    std::lock_guard lock(mutex_);
    return parked_ != nullptr;
  }
  // Any thread. Whether a wait is serving a listener.
  bool serving() const {
    std::lock_guard lock(mutex_);
    return serving_ != nullptr;
  }

 private:
  // NOTE: held only to swap pointers, which cannot throw, so no holder can leave the slot
  // half-changed: the lock has no poisoned state to report.
  mutable std::mutex mutex_;
  std::shared_ptr<OAuthListener> parked_;
  std::shared_ptr<OAuthListener> serving_;
};

}  // namespace velmora
