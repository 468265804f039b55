#include "app/live_hub.hpp"

#include <algorithm>

namespace velmora {

void LiveHub::join(Id user_id, const std::shared_ptr<LiveSubscriber>& subscriber) {
  std::lock_guard lock(mutex_);
  by_user_[user_id].push_back(subscriber);
}

void LiveHub::leave(Id user_id, LiveSubscriber* subscriber) {
  std::lock_guard lock(mutex_);
  auto it = by_user_.find(user_id);
  if (it == by_user_.end()) return;
  auto& list = it->second;
  list.erase(std::remove_if(list.begin(), list.end(),
                            [&](const std::weak_ptr<LiveSubscriber>& w) {
                              auto s = w.lock();
                              return !s || s.get() == subscriber;
                            }),
             list.end());
  if (list.empty()) by_user_.erase(it);
}

void LiveHub::publish(Id user_id, std::string message) {
  std::vector<std::shared_ptr<LiveSubscriber>> targets;
  {
    std::lock_guard lock(mutex_);
    auto it = by_user_.find(user_id);
    if (it == by_user_.end()) return;
    targets.reserve(it->second.size());
    for (const auto& w : it->second)
      if (auto s = w.lock()) targets.push_back(std::move(s));
  }
  auto shared = std::make_shared<const std::string>(std::move(message));
  for (const auto& s : targets) s->deliver(shared);
}

std::size_t LiveHub::subscriber_count(Id user_id) {
  std::lock_guard lock(mutex_);
  auto it = by_user_.find(user_id);
  return it == by_user_.end() ? 0 : it->second.size();
}

}  // namespace velmora
