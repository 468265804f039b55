// The one piece of state the host shares between threads: the pending sign-in listener.
#pragma once

#include <mutex>
#include <optional>
#include <utility>

#include "app/unique_fd.hpp"

namespace velmora {

class OAuthState {
 public:
  // Any thread. Takes the pending listener out, leaving the slot empty.
  std::optional<UniqueFd> take_listener() {
    std::lock_guard lock(mutex_);
    return std::exchange(listener_, std::nullopt);
  }

  // Any thread. Stores a new listener and hands back the one it replaces, so the caller closes
  // it outside the lock.
  std::optional<UniqueFd> replace_listener(UniqueFd listener) {
    std::lock_guard lock(mutex_);
    return std::exchange(listener_, std::move(listener));
  }

  // Any thread.
  bool has_listener() const {
    std::lock_guard lock(mutex_);
    return listener_.has_value();
  }

 private:
  // NOTE: held only for the swap of the slot, which cannot throw, so no holder can leave the
  // slot half-changed: the lock has no poisoned state to report.
  mutable std::mutex mutex_;
  std::optional<UniqueFd> listener_;
};

}  // namespace velmora
