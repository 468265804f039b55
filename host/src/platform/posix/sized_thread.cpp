/*
 * Runs one callable on a new POSIX thread with the requested stack size and blocks until it
 * returns. Each failing pthread step becomes a Status message that names the step and the error.
 */
#include "platform/sized_thread.hpp"

#include <pthread.h>

#include <cstring>
#include <string>

namespace velmora::platform {
namespace {

// pthread needs a void*(void*) entry point. The pointer is turned back into the caller's
// std::function and called.
void* run_work(void* work) {
  (*static_cast<const std::function<void()>*>(work))();
  return nullptr;
}

std::string describe(const char* step, int error) {
  return std::string(step) + ": " + std::strerror(error);
}

}  // namespace

// work is passed by address and not copied. The join below keeps the caller's reference alive
// until the thread is done. pthread_attr_setstacksize rejects sizes below PTHREAD_STACK_MIN.
Status run_on_sized_thread(std::size_t stack_bytes, const std::function<void()>& work) {
  pthread_attr_t attributes;
  if (int error = pthread_attr_init(&attributes)) {
    return fail(describe("cannot prepare a thread", error));
  }
  if (int error = pthread_attr_setstacksize(&attributes, stack_bytes)) {
    pthread_attr_destroy(&attributes);
    return fail(describe("cannot set the thread's stack size", error));
  }
  pthread_t thread;
  // The const_cast only fits the void* parameter; run_work calls the function through a const
  // pointer.
  int error =
      pthread_create(&thread, &attributes, run_work, const_cast<std::function<void()>*>(&work));
  // The stack size is fixed when the thread is created, so the attributes can be destroyed
  // whatever the result.
  pthread_attr_destroy(&attributes);
  if (error) return fail(describe("cannot create a thread", error));
  if (int join_error = pthread_join(thread, nullptr)) {
    return fail(describe("cannot wait for a thread", join_error));
  }
  return {};
}

}  // namespace velmora::platform
