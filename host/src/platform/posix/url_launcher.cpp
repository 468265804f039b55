// The desktop's default-handler launcher on Linux and other freedesktop systems: xdg-open.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "platform/platform.hpp"

extern char** environ;

namespace velmora::platform {
namespace {

constexpr const char* kLauncher = "xdg-open";
constexpr std::chrono::milliseconds kPollInterval{10};

// xdg-open's documented exit statuses.
std::string launcher_failure(int status) {
  std::string reason;
  switch (status) {
    case 1:
      reason = "it did not accept the address";
      break;
    case 2:
      reason = "the file the address names does not exist";
      break;
    case 3:
      reason = "no program to open such addresses was found";
      break;
    case 4:
      reason = "the program that opens such addresses failed";
      break;
    default:
      reason = "it ended with status " + std::to_string(status);
  }
  return std::string(kLauncher) + " could not open the address: " + reason;
}

}  // namespace

Status open_with_default_handler(std::string_view url, std::chrono::milliseconds grace) {
  if (url.find('\0') != std::string_view::npos) {
    return fail("the address contains a NUL character");
  }
  // The browser it may start must not read the host's input or write into its output.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);

  std::string launcher(kLauncher);
  std::string address(url);
  char* argv[] = {launcher.data(), address.data(), nullptr};
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, kLauncher, &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    return fail(std::string("cannot start ") + kLauncher + ": " + std::strerror(spawned));
  }

  // Most launchers hand the address over and finish at once; some run the browser in the
  // foreground until it closes. Past the grace period the launcher is left to run, and a
  // thread of its own reaps it when it ends.
  const auto give_up = std::chrono::steady_clock::now() + grace;
  int status = 0;
  for (;;) {
    const pid_t waited = ::waitpid(pid, &status, WNOHANG);
    if (waited == pid) break;
    if (waited < 0 && errno == EINTR) continue;
    if (waited < 0) {
      return fail(std::string("lost track of ") + kLauncher + ": " + std::strerror(errno));
    }
    if (std::chrono::steady_clock::now() >= give_up) {
      std::thread([pid] {
        int ended = 0;
        while (::waitpid(pid, &ended, 0) < 0 && errno == EINTR) {
        }
      }).detach();
      return {};
    }
    std::this_thread::sleep_for(kPollInterval);
  }
  if (WIFEXITED(status)) {
    if (WEXITSTATUS(status) == 0) return {};
    return fail(launcher_failure(WEXITSTATUS(status)));
  }
  if (WIFSIGNALED(status)) {
    return fail(std::string(kLauncher) + " was ended by signal " +
                std::to_string(WTERMSIG(status)));
  }
  return fail(std::string(kLauncher) + " ended abnormally");
}

}  // namespace velmora::platform
