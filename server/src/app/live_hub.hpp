#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "domain/records.hpp"

namespace velmora {

// One open live socket, as the hub sees it. `deliver` must not block: it only queues.
class LiveSubscriber {
 public:
  virtual ~LiveSubscriber() = default;
  virtual void deliver(std::shared_ptr<const std::string> message) = 0;
};

// Who listens for which user's changes. Publishing copies the user's list under the lock and
// delivers after releasing it, so a slow socket never holds up a join, a leave or another user.
class LiveHub {
 public:
  // Sessions register the shared pointer that owns them, so a delivery racing a leave finds an
  // expired pointer rather than a destroyed object.
  void join(Id user_id, const std::shared_ptr<LiveSubscriber>& subscriber);
  void leave(Id user_id, LiveSubscriber* subscriber);
  void publish(Id user_id, std::string message);
  std::size_t subscriber_count(Id user_id);

 private:
  std::mutex mutex_;
  std::unordered_map<Id, std::vector<std::weak_ptr<LiveSubscriber>>> by_user_;
};

}  // namespace velmora
