/*
 * Decides whether the local HTTP service is already answering on its host and port, and starts it
 * as a child process when nothing is there. probe_service connects without blocking, sends one GET
 * for /api/ and sorts the result into three kinds: service (an HTTP/1.x head with a JSON content
 * type), foreign (something holds the port but does not answer that way) or nothing (refused, or
 * an address or socket it cannot use). ensure_local_service probes first and starts a process only
 * on nothing. It checks the program and data folder, forks and execs with output sent to the log,
 * then alternates exit checks and probes until the child answers, exits or runs out of time.
 * StartedService keeps the child's pid, and stop() ends the child with SIGTERM, then SIGKILL.
 */
#include "platform/local_service.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

namespace velmora::platform {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Pause between start-up rounds; four of them (200 ms) also bound each probe made while waiting
// for the child.
constexpr milliseconds kPollInterval{50};
// Time stop() allows after SIGTERM before it falls back to SIGKILL.
constexpr milliseconds kStopTimeout{5000};

// Closes the descriptor when it leaves scope, so every early return in probe_service releases the
// socket.
struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

// Clamped at 0 because a negative poll timeout would block without limit; with 0 a passed deadline
// turns each poll into one immediate check. Example: 30 ms before the deadline gives 30, 5 ms
// after it gives 0.
int remaining_ms(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// Both strings are taken by value and lower-cased byte by byte, so the search ignores ASCII case,
// as HTTP header names require.
bool ascii_contains(std::string haystack, std::string needle) {
  auto lower = [](std::string& text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  };
  lower(haystack);
  lower(needle);
  return haystack.find(needle) != std::string::npos;
}

// The last few lines the service wrote: its own words about why it ended.
std::string log_tail(const std::string& path) {
  // An empty path, or a file that cannot be read, yields an empty tail; the caller then falls back
  // to exit_text.
  if (path.empty()) return {};
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    // Blank lines are skipped so they do not use up the four kept slots.
    if (!line.empty()) lines.push_back(line);
  }
  const std::size_t keep = 4;
  std::string text;
  for (std::size_t i = lines.size() > keep ? lines.size() - keep : 0; i < lines.size(); ++i) {
    if (!text.empty()) text += '\n';
    text += lines[i];
  }
  return text;
}

// Reads a waitpid status: exit(2) gives "it ended with status 2", and SIGKILL gives "it was ended
// by signal 9".
std::string exit_text(int status) {
  if (WIFEXITED(status)) return "it ended with status " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return "it was ended by signal " + std::to_string(WTERMSIG(status));
  return "it ended";
}

std::string address_text(const ServiceLaunch& launch) {
  return launch.host + ":" + std::to_string(launch.port);
}

}  // namespace

// One deadline covers connect, send and receive together, so the whole probe never takes much
// longer than timeout.
ServiceProbe probe_service(const std::string& host, int port, milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  // Only a dotted IPv4 literal passes inet_pton; a name such as "localhost" returns nothing here.
  if (::inet_pton(AF_INET, host.c_str(), &address.sin_addr) != 1) return ServiceProbe::nothing;

  Fd sock{::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0)};
  if (sock.fd < 0) return ServiceProbe::nothing;
  if (::connect(sock.fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    // A connect error other than EINPROGRESS, such as an immediate refusal, counts as nothing; an
    // immediate success skips the wait.
    if (errno != EINPROGRESS) return ServiceProbe::nothing;
    pollfd waiting{sock.fd, POLLOUT, 0};
    // A timeout counts as foreign, not nothing, so ensure_local_service never starts a second
    // process on a port that something may hold.
    if (::poll(&waiting, 1, remaining_ms(deadline)) <= 0) return ServiceProbe::foreign;
    int error = 0;
    socklen_t size = sizeof error;
    ::getsockopt(sock.fd, SOL_SOCKET, SO_ERROR, &error, &size);
    // Refusal means nobody listens. This is the only outcome after a pending connect that lets a
    // start go ahead.
    if (error == ECONNREFUSED) return ServiceProbe::nothing;
    if (error != 0) return ServiceProbe::foreign;
  }

  // Connection: close makes the server end the reply, so recv returning 0 marks its end.
  const std::string request = "GET /api/ HTTP/1.1\r\nHost: " + host + ":" + std::to_string(port) +
                              "\r\nAccept: application/json\r\nConnection: close\r\n\r\n";
  std::size_t sent = 0;
  while (sent < request.size()) {
    // MSG_NOSIGNAL turns a write to a closed peer into an EPIPE error instead of a SIGPIPE that
    // would end the host.
    ssize_t n = ::send(sock.fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
    if (n > 0) {
      sent += static_cast<std::size_t>(n);
      continue;
    }
    // EAGAIN means the send buffer is full, so it waits for room within the deadline. A zero
    // write, any other error or a timed-out wait counts as foreign.
    if (n < 0 && errno == EAGAIN) {
      pollfd waiting{sock.fd, POLLOUT, 0};
      if (::poll(&waiting, 1, remaining_ms(deadline)) > 0) continue;
    }
    return ServiceProbe::foreign;
  }

  // The head of the answer is enough: the status line and the content type.
  std::string answer;
  // Reading stops at the blank line that ends the head, after about 8 KiB, at the deadline, or
  // when the peer closes.
  while (answer.size() < 8192 && answer.find("\r\n\r\n") == std::string::npos) {
    pollfd waiting{sock.fd, POLLIN, 0};
    if (::poll(&waiting, 1, remaining_ms(deadline)) <= 0) break;
    char buffer[2048];
    ssize_t n = ::recv(sock.fd, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    answer.append(buffer, static_cast<std::size_t>(n));
  }
  const std::size_t head_end = answer.find("\r\n\r\n");
  // The status code itself is not checked: any complete HTTP/1.x head passes this step.
  if (!answer.starts_with("HTTP/1.") || head_end == std::string::npos) {
    return ServiceProbe::foreign;
  }
  // The leading CRLF anchors the match at the start of a header line. Because it is a substring
  // search, "application/json; charset=utf-8" also matches.
  return ascii_contains(answer.substr(0, head_end), "\r\ncontent-type: application/json")
             ? ServiceProbe::service
             : ServiceProbe::foreign;
}

// pid_ is cleared first, so a second call does nothing. A child that has already exited is reaped
// at once; otherwise it gets SIGTERM and is polled every 20 ms. ECHILD means the child was already
// reaped, so the loop stops. SIGKILL and a blocking wait follow only when stop_timeout_ runs out.
void StartedService::stop() {
  if (pid_ <= 0) return;
  const pid_t pid = pid_;
  pid_ = 0;
  int status = 0;
  if (::waitpid(pid, &status, WNOHANG) == pid) return;
  ::kill(pid, SIGTERM);
  const auto deadline = Clock::now() + stop_timeout_;
  while (Clock::now() < deadline) {
    pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid || (done < 0 && errno == ECHILD)) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, &status, 0);
}

// An empty state means the service answers, whether it was already running or was just started
// here. started is set only when this call launched the child, and problem holds text for the
// user.
ServiceState ensure_local_service(const ServiceLaunch& launch) {
  ServiceState state;
  const std::string where = address_text(launch);
  switch (probe_service(launch.host, launch.port)) {
    case ServiceProbe::service:
      return state;
    // Something else holds the port, so no start is tried.
    case ServiceProbe::foreign:
      state.problem = "Another program is using port " + std::to_string(launch.port) + " on " +
                      launch.host +
                      ", where the Velmora service has to run, and it is not the Velmora "
                      "service. Close that program and start Velmora again.";
      return state;
    case ServiceProbe::nothing:
      break;
  }

  // Checked before forking so the message can name the cause; strerror reads the errno that access
  // left.
  if (::access(launch.program.c_str(), X_OK) != 0) {
    state.problem = "The Velmora service is not running on " + where +
                    " and cannot be started: " + launch.program +
                    " is missing or not executable (" + std::strerror(errno) +
                    "). Reinstall Velmora.";
    return state;
  }
  std::error_code error;
  // create_directories succeeds when the folder already exists, so only a real failure sets error.
  std::filesystem::create_directories(launch.data_dir, error);
  if (error) {
    state.problem = "The Velmora service cannot start: its data folder " + launch.data_dir +
                    " cannot be created (" + error.message() +
                    "). Make it writable and start Velmora again.";
    return state;
  }
  // The service needs W_OK to create files in the folder and X_OK to reach them.
  if (::access(launch.data_dir.c_str(), W_OK | X_OK) != 0) {
    state.problem = "The Velmora service cannot start: its data folder " + launch.data_dir +
                    " cannot be written (" + std::strerror(errno) +
                    "). Make it writable and start Velmora again.";
    return state;
  }

  int log_fd = -1;
  if (!launch.log_path.empty()) {
    // A failure to create the log's folder is not checked here. It shows up as a failed open,
    // which falls back to /dev/null.
    std::filesystem::create_directories(std::filesystem::path(launch.log_path).parent_path(),
                                        error);
    log_fd = ::open(launch.log_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  }
  // The child's output is discarded when there is no log path or the log cannot be opened.
  if (log_fd < 0) log_fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  // O_CLOEXEC closes these originals at exec. dup2 clears that flag on the copies, so the child's
  // descriptors 0, 1 and 2 survive.
  const int null_fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);

  // Everything the child needs is prepared here: between fork and exec only async-signal-safe
  // calls are allowed.
  std::vector<std::string> args = {launch.program,
                                   "--data-dir",
                                   launch.data_dir,
                                   "--bind",
                                   launch.host,
                                   "--port",
                                   std::to_string(launch.port)};
  // The pointers are taken only after args is complete, so no reallocation moves the strings. args
  // lives until after execv.
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  // Read before fork so the child can tell whether its parent died before prctl took effect.
  const pid_t parent = ::getpid();

  const pid_t pid = ::fork();
  if (pid == 0) {
    // A host that crashes or is killed must not leave its service behind holding the port.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    // If the parent exited before prctl, the death signal would never arrive; the child has been
    // re-parented, so it quits.
    if (::getppid() != parent) ::_exit(127);
    ::dup2(null_fd, STDIN_FILENO);
    ::dup2(log_fd, STDOUT_FILENO);
    ::dup2(log_fd, STDERR_FILENO);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  // Saved at once because the close calls below may overwrite errno.
  const int fork_errno = errno;
  // Only the child needs these descriptors; the parent closes its copies whether or not fork
  // succeeded.
  if (log_fd >= 0) ::close(log_fd);
  if (null_fd >= 0) ::close(null_fd);
  if (pid < 0) {
    state.problem = std::string("The Velmora service cannot start: ") + std::strerror(fork_errno);
    return state;
  }

  // Each round reaps the child if it has exited, then probes for up to 200 ms, then sleeps 50 ms,
  // until ready_timeout passes.
  const auto deadline = Clock::now() + launch.ready_timeout;
  while (Clock::now() < deadline) {
    int status = 0;
    // Reaping here also keeps the exited child from lingering as a zombie.
    if (::waitpid(pid, &status, WNOHANG) == pid) {
      // Another app that started at the same moment may have won the port with its own service.
      if (probe_service(launch.host, launch.port) == ServiceProbe::service) return state;
      // The service's own last lines are preferred over the bare exit status as the reason.
      std::string said = log_tail(launch.log_path);
      state.problem = "The Velmora service could not start on " + where + ": " +
                      (said.empty() ? exit_text(status) : said) +
                      (launch.log_path.empty() ? "" : "\n(Its log: " + launch.log_path + ")");
      return state;
    }
    if (probe_service(launch.host, launch.port, kPollInterval * 4) == ServiceProbe::service) {
      // The pid now belongs to StartedService, which is the only way to stop the child afterwards.
      state.started = std::make_unique<StartedService>(pid, kStopTimeout);
      return state;
    }
    std::this_thread::sleep_for(kPollInterval);
  }
  // A temporary StartedService is used only to run the SIGTERM-then-SIGKILL sequence on the child
  // that never answered.
  StartedService(pid, kStopTimeout).stop();
  // Whole seconds by integer division: a ready_timeout of 2500 ms reads "within 2 s".
  state.problem = "The Velmora service did not answer on " + where + " within " +
                  std::to_string(launch.ready_timeout.count() / 1000) + " s." +
                  (launch.log_path.empty() ? "" : " Its log: " + launch.log_path);
  return state;
}

}  // namespace velmora::platform
