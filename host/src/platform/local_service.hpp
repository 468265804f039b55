// The local Velmora service the web client talks to, seen from the host: whether something
// answers on its address, and a velmora-server the host started itself and stops again.
// POSIX only (host/src/platform/posix/local_service.cpp); no toolkit types.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <memory>
#include <string>

#include "app/result.hpp"

namespace velmora::platform {

// The address the web client is built against (its default API base, http://127.0.0.1:8787/).
inline constexpr const char* kServiceHost = "127.0.0.1";
inline constexpr int kServicePort = 8787;

enum class ServiceProbe {
  nothing,  // nobody listens there
  service,  // an HTTP service that answers the API's JSON
  foreign,  // something listens but does not answer like the service
};

// Any thread; blocks for at most timeout. Connects to host:port and asks for /api/.
ServiceProbe probe_service(const std::string& host, int port,
                           std::chrono::milliseconds timeout = std::chrono::milliseconds(1500));

struct ServiceLaunch {
  std::string program;   // velmora-server, an absolute path
  std::string data_dir;  // created when missing
  std::string host = kServiceHost;
  int port = kServicePort;
  std::string log_path;  // the service's output; empty discards it
  std::chrono::milliseconds ready_timeout{15000};
};

// A velmora-server started by this process. Destroying it stops the service (SIGTERM, then
// SIGKILL after stop_timeout); the service also ends when this process dies, however it dies.
class StartedService {
 public:
  StartedService(pid_t pid, std::chrono::milliseconds stop_timeout)
      : pid_(pid), stop_timeout_(stop_timeout) {}
  StartedService(const StartedService&) = delete;
  StartedService& operator=(const StartedService&) = delete;
  ~StartedService() { stop(); }

  pid_t pid() const { return pid_; }
  // Idempotent. Returns once the process has ended.
  void stop();

 private:
  pid_t pid_;
  std::chrono::milliseconds stop_timeout_;
};

// The result of making sure a service answers on the launch's address.
struct ServiceState {
  // Set when this process started the service and must stop it.
  std::unique_ptr<StartedService> started;
  // Empty when a service answers; otherwise why none does, in words a person can act on.
  std::string problem;
};

// Main thread, before the window opens; blocks for at most about launch.ready_timeout. A
// service already answering is used as it is; when nothing listens, launch.program is started
// with an argument vector (no shell) bound to the loopback address; anything else that holds
// the port, a data folder that cannot be written, or a program that ends or never answers is
// reported in problem.
ServiceState ensure_local_service(const ServiceLaunch& launch);

}  // namespace velmora::platform
