/*
 * Runs queued tasks on detached threads that share one mutex-guarded queue with the pool. submit
 * appends a task under the lock and wakes one thread. Each thread waits for a task or the stop
 * flag, takes the front task and runs it with the lock released. stop sets the flag, empties the
 * queue and wakes every thread so each returns. Every thread holds its own reference to the shared
 * state, so that state outlives the pool.
 */
#include "app/worker_pool.hpp"

#include <pthread.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace velmora {

struct WorkerPool::Shared {
  std::mutex mutex;
  std::condition_variable wake;
  std::deque<std::function<void()>> tasks;
  bool stopping = false;
};

WorkerPool::WorkerPool(std::string name, std::size_t threads)
    : shared_(std::make_shared<Shared>()) {
  // Truncated to 15 bytes because Linux limits thread names to 16 bytes including the terminator,
  // and pthread_setname_np rejects a longer one.
  name.resize(std::min<std::size_t>(name.size(), 15));
  for (std::size_t i = 0; i < threads; ++i) {
    std::thread thread([shared = shared_] { work(shared); });
    pthread_setname_np(thread.native_handle(), name.c_str());
    thread.detach();
  }
}

void WorkerPool::stop() {
  std::deque<std::function<void()>> dropped;
  {
    std::lock_guard lock(shared_->mutex);
    shared_->stopping = true;
    dropped.swap(shared_->tasks);
  }
  shared_->wake.notify_all();
  // Dropped tasks are destroyed here, outside the lock, since they may own this pool's owner.
}

void WorkerPool::submit(std::function<void()> task) {
  {
    std::lock_guard lock(shared_->mutex);
    if (shared_->stopping) return;
    shared_->tasks.push_back(std::move(task));
  }
  shared_->wake.notify_one();
}

void WorkerPool::work(const std::shared_ptr<Shared>& shared) {
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock lock(shared->mutex);
      shared->wake.wait(lock, [&] { return shared->stopping || !shared->tasks.empty(); });
      // Returning while tasks remain cannot lose work, because stop empties the queue under this
      // same lock.
      if (shared->stopping) return;
      task = std::move(shared->tasks.front());
      shared->tasks.pop_front();
    }
    try {
      task();
    } catch (...) {
      // Documented: tasks report their own failures.
    }
  }
}

}  // namespace velmora
