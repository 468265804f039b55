// The way back to the event-loop thread for work that finishes elsewhere. Worker threads may
// outlive the event loop (see WorkerPool), so they post through this guard, which drops tasks
// once the loop has ended instead of touching a platform that is gone.
#pragma once

#include <functional>
#include <memory>
#include <mutex>

#include "platform/platform.hpp"

namespace velmora {

class LoopDispatcher {
 public:
  explicit LoopDispatcher(platform::Platform& platform) : platform_(&platform) {}

  // Any thread. Runs task on the event-loop thread, or never if the loop has ended.
  void dispatch(std::function<void()> task) {
    std::lock_guard lock(mutex_);
    if (platform_) platform_->dispatch(std::move(task));
  }

  // Event-loop thread, once the loop has ended.
  void close() {
    std::lock_guard lock(mutex_);
    platform_ = nullptr;
  }

 private:
  std::mutex mutex_;
  platform::Platform* platform_;
};

}  // namespace velmora
