// A fixed set of threads running queued tasks: the asynchronous host commands run here, and a
// second pool takes blocking socket work so that it never holds up the first.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace velmora {

class WorkerPool {
 public:
  // name shows in thread listings (at most 15 characters are kept).
  WorkerPool(std::string name, std::size_t threads);
  // Drops tasks that have not started. Tasks already running are left to finish on their own
  // (a blocking accept may never return), so the threads are detached, not joined; whatever a
  // task touches must therefore be shared with it, not borrowed.
  ~WorkerPool() { stop(); }

  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // Any thread. A task that throws does not take its thread down; the exception is dropped,
  // so a task that must report failures catches its own.
  void submit(std::function<void()> task);

  // Any thread. What the destructor does, for owners that must let go of queued tasks earlier;
  // later submissions are dropped.
  void stop();

 private:
  struct Shared;
  static void work(const std::shared_ptr<Shared>& shared);
  std::shared_ptr<Shared> shared_;
};

}  // namespace velmora
