// Running one piece of work on a thread with a chosen stack size and waiting for it.
#pragma once

#include <cstddef>
#include <functional>

#include "app/result.hpp"

namespace velmora::platform {

// Any thread. Runs work on a new thread whose stack is stack_bytes large and returns once that
// thread has finished. Fails, without running work, when the thread cannot be created.
Status run_on_sized_thread(std::size_t stack_bytes, const std::function<void()>& work);

}  // namespace velmora::platform
