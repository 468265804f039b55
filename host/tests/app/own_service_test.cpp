// The host's own service: where it is found, how the port is probed, and every way starting it
// can end, against small stand-in programs and listeners and once against the real service.
#include "app/own_service.hpp"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

#include "platform/local_service.hpp"
#include "platform/single_instance.hpp"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using platform::ServiceProbe;

// Builds an EnvLookup from a map. Names not in the map read as an empty string, so each case sets
// only the variables it needs.
EnvLookup env_of(std::map<std::string, std::string> values) {
  return [values = std::move(values)](const char* name) {
    auto it = values.find(name);
    return it == values.end() ? std::string() : it->second;
  };
}

class TempDir {
 public:
  TempDir() {
    char pattern[] = "/tmp/velmora-own-service-XXXXXX";
    // mkdtemp fills in the XXXXXX in the local pattern, and path_ copies the result before the
    // array goes out of scope.
    path_ = ::mkdtemp(pattern);
  }
  // Removes the directory and everything the test created in it.
  ~TempDir() { fs::remove_all(path_); }
  const std::string& path() const { return path_; }
  // Writes a /bin/sh script and marks it 0755, so it can be started as a program by path.
  std::string script(const std::string& name, const std::string& body) const {
    std::string file = path_ + "/" + name;
    std::ofstream(file) << "#!/bin/sh\n" << body << "\n";
    ::chmod(file.c_str(), 0755);
    return file;
  }

 private:
  std::string path_;
};

// A loopback listener that answers every connection with a fixed reply (or keeps silent).
class Listener {
 public:
  // Binds loopback with port 0 so the system picks a free port, reads that port back with
  // getsockname, then starts the accept thread.
  explicit Listener(std::string reply, bool silent = false)
      : reply_(std::move(reply)), silent_(silent) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(fd_, 8);
    socklen_t size = sizeof address;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  ~Listener() {
    // shutdown wakes the accept blocked in serve so it returns an error and the thread ends. The
    // join comes before held_ is closed because serve appends to held_ on that thread.
    stopping_ = true;
    ::shutdown(fd_, SHUT_RDWR);
    ::close(fd_);
    thread_.join();
    for (int held : held_) ::close(held);
  }
  int port() const { return port_; }

 private:
  // A non-silent listener reads once, sends its fixed reply whatever was asked, and closes. A
  // silent one keeps each connection open unanswered until destruction.
  void serve() {
    while (!stopping_) {
      int client = ::accept(fd_, nullptr, nullptr);
      if (client < 0) return;
      if (silent_) {
        held_.push_back(client);
        continue;
      }
      char buffer[4096];
      (void)::recv(client, buffer, sizeof buffer, 0);
      (void)::send(client, reply_.data(), reply_.size(), MSG_NOSIGNAL);
      ::close(client);
    }
  }

  std::string reply_;
  bool silent_;
  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::vector<int> held_;
  std::thread thread_;
};

// The reply probe_service classifies as the service in ProbeTellsTheServiceFromOtherListeners.
// Content-Length 23 matches the 23-byte JSON body.
const std::string kServiceReply =
    "HTTP/1.1 404 Not Found\r\nContent-Type: application/json\r\nContent-Length: 23\r\n\r\n"
    "{\"detail\":\"Not found.\"}";

// Binds to get a free port, then closes without listening. Connecting to it is refused unless
// another process takes the port meanwhile.
int closed_port() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t size = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
  ::close(fd);
  return ntohs(address.sin_port);
}

// HOME gives the defaults, absolute XDG values override them, and relative XDG values fall back to
// the HOME defaults.
TEST(OwnService, FoldersFollowTheBaseDirectoryRules) {
  struct Case {
    std::map<std::string, std::string> env;
    std::string data;
    std::string cache;
  } cases[] = {
      {{{"HOME", "/home/a"}}, "/home/a/.local/share", "/home/a/.cache"},
      {{{"HOME", "/home/a"}, {"XDG_DATA_HOME", "/d"}, {"XDG_CACHE_HOME", "/c"}}, "/d", "/c"},
      // Relative values are to be ignored.
      {{{"HOME", "/home/a"}, {"XDG_DATA_HOME", "d"}, {"XDG_CACHE_HOME", "c"}},
       "/home/a/.local/share",
       "/home/a/.cache"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(user_data_home(env_of(c.env)), c.data);
    EXPECT_EQ(user_cache_home(env_of(c.env)), c.cache);
  }
}

// The service must be an executable named velmora-server in the host's folder. It is absent first,
// then present but not executable, then executable. XDG_CACHE_HOME is unset, so the log goes under
// HOME's .cache in a folder named by the app id.
TEST(OwnService, TheServiceIsStartedOnlyWhenInstalledBesideTheHost) {
  TempDir dir;
  const std::string host = dir.path() + "/velmora";
  const auto env = env_of({{"HOME", "/home/a"}, {"XDG_DATA_HOME", "/d"}});
  EXPECT_FALSE(installed_service_launch(host, "app.velmora.desktop", env));

  std::ofstream(dir.path() + "/velmora-server") << "not executable";
  EXPECT_FALSE(installed_service_launch(host, "app.velmora.desktop", env));

  ::chmod((dir.path() + "/velmora-server").c_str(), 0755);
  auto launch = installed_service_launch(host, "app.velmora.desktop", env);
  ASSERT_TRUE(launch);
  EXPECT_EQ(launch->program, dir.path() + "/velmora-server");
  EXPECT_EQ(launch->data_dir, "/d/velmora-server");
  EXPECT_EQ(launch->log_path, "/home/a/.cache/app.velmora.desktop/velmora-server.log");
  EXPECT_EQ(launch->host, "127.0.0.1");
  EXPECT_EQ(launch->port, 8787);
}

TEST(OwnService, TheProblemPageShowsTheReasonAsText) {
  // The angle brackets and the ampersand must appear escaped, and the newline must split the
  // reason into two paragraphs.
  const std::string page = service_problem_page("Port <b>8787</b> & more\nsecond line");
  EXPECT_NE(page.find("<p>Port &lt;b&gt;8787&lt;/b&gt; &amp; more</p><p>second line</p>"),
            std::string::npos);
  EXPECT_EQ(page.find("<b>"), std::string::npos);
  EXPECT_NE(page.find("role=\"alert\""), std::string::npos);
}

TEST(OwnService, EachProfileHasItsOwnInstance) {
  const std::string home = "/home/a/.local/share";
  // The default data directory, with or without a trailing slash, gives the bare id. Any other
  // directory gets a profile suffix that is stable for that directory and different between
  // directories.
  EXPECT_EQ(platform::instance_id("app.velmora.desktop", home, home), "app.velmora.desktop");
  EXPECT_EQ(platform::instance_id("app.velmora.desktop", home + "/", home), "app.velmora.desktop");
  const std::string other = platform::instance_id("app.velmora.desktop", "/tmp/x", home);
  EXPECT_TRUE(other.starts_with("app.velmora.desktop.profile_")) << other;
  EXPECT_EQ(other, platform::instance_id("app.velmora.desktop", "/tmp/x", home));
  EXPECT_NE(other, platform::instance_id("app.velmora.desktop", "/tmp/y", home));
}

TEST(OwnService, ProbeTellsTheServiceFromOtherListeners) {
  Listener service(kServiceReply);
  Listener web_page("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n\r\n<html></html>");
  Listener garbage("SSH-2.0-OpenSSH_9.2\r\n");
  // A listener that accepts but never replies must count as foreign, not nothing, within the 300
  // ms probe timeout.
  Listener silent("", /*silent=*/true);
  struct Case {
    const char* what;
    int port;
    ServiceProbe expected;
  } cases[] = {
      {"nobody listening", closed_port(), ServiceProbe::nothing},
      {"the service", service.port(), ServiceProbe::service},
      {"a web page", web_page.port(), ServiceProbe::foreign},
      {"another protocol", garbage.port(), ServiceProbe::foreign},
      {"a listener that never answers", silent.port(), ServiceProbe::foreign},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::probe_service("127.0.0.1", c.port, 300ms), c.expected) << c.what;
  }
}

class EnsureService : public ::testing::Test {
 protected:
  platform::ServiceLaunch launch(const std::string& program, int port) {
    platform::ServiceLaunch launch;
    launch.program = program;
    launch.data_dir = dir_.path() + "/data";
    launch.port = port;
    launch.log_path = dir_.path() + "/cache/velmora-server.log";
    launch.ready_timeout = 3s;
    return launch;
  }
  // A stand-in that records that it ran and its arguments.
  std::string recorder(const std::string& then) {
    return dir_.script("recorder-" + std::to_string(++scripts_),
                       "echo \"$$ $*\" > \"" + dir_.path() + "/ran\"\n" + then);
  }
  bool ran() const { return fs::exists(dir_.path() + "/ran"); }
  std::string ran_with() const {
    std::ifstream in(dir_.path() + "/ran");
    std::string line;
    std::getline(in, line);
    return line;
  }

  TempDir dir_;
  int scripts_ = 0;
};

TEST_F(EnsureService, AServiceAlreadyAnsweringIsUsedAsItIs) {
  Listener service(kServiceReply);
  // started stays null because nothing was launched, and the recorder never ran.
  auto state = platform::ensure_local_service(launch(recorder("exit 0"), service.port()));
  EXPECT_EQ(state.problem, "");
  EXPECT_EQ(state.started, nullptr);
  EXPECT_FALSE(ran());
}

TEST_F(EnsureService, ProblemsAreReportedWithTheirReason) {
  Listener foreign("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n\r\nhello");
  std::ofstream(dir_.path() + "/file") << "x";
  struct Case {
    const char* what;
    std::string program;
    int port;
    std::string data_dir;  // empty: the fixture's
    std::string reason;
    bool runs;
  } cases[] = {
      {"port held by another program", recorder("exit 0"), foreign.port(), "",
       "Another program is using port " + std::to_string(foreign.port()), false},
      {"program missing", dir_.path() + "/absent", closed_port(), "", "is missing", false},
      {"data folder that cannot be created", recorder("exit 0"), closed_port(),
       dir_.path() + "/file/data", "cannot be created", false},
      {"service that ends at once",
       recorder("echo 'velmora-server: cannot open the database' >&2; exit 1"), closed_port(), "",
       "velmora-server: cannot open the database", true},
      {"service that ends silently", recorder("exit 3"), closed_port(), "", "status 3", true},
  };
  for (Case& c : cases) {
    // Removed between cases so ran() reflects only the current case.
    fs::remove(dir_.path() + "/ran");
    auto settings = launch(c.program, c.port);
    if (!c.data_dir.empty()) settings.data_dir = c.data_dir;
    auto state = platform::ensure_local_service(settings);
    EXPECT_NE(state.problem.find(c.reason), std::string::npos) << c.what << ": " << state.problem;
    EXPECT_EQ(state.started, nullptr) << c.what;
    EXPECT_EQ(ran(), c.runs) << c.what;
  }
}

TEST_F(EnsureService, TheServiceGetsItsAddressAndDataFolderAsSeparateArguments) {
  const int port = closed_port();
  auto settings = launch(recorder("exit 1"), port);
  // Spaces, a semicolon and $( ) in the folder name. The recorded arguments show it arrived as one
  // literal argument, no pwned file appears, and the folder is created under that exact name.
  settings.data_dir = dir_.path() + "/data with space; $(touch pwned)";
  (void)platform::ensure_local_service(settings);
  EXPECT_NE(ran_with().find(" --data-dir " + settings.data_dir + " --bind 127.0.0.1 --port " +
                            std::to_string(port)),
            std::string::npos)
      << ran_with();
  EXPECT_FALSE(fs::exists(dir_.path() + "/pwned"));
  EXPECT_TRUE(fs::is_directory(settings.data_dir));
}

TEST_F(EnsureService, AServiceThatNeverAnswersIsStoppedAndReported) {
  // exec replaces the shell with sleep under the same PID, so the PID recorded by $$ is the
  // process that must be stopped.
  auto settings = launch(recorder("exec sleep 60"), closed_port());
  settings.ready_timeout = 500ms;
  auto state = platform::ensure_local_service(settings);
  EXPECT_NE(state.problem.find("did not answer"), std::string::npos) << state.problem;
  const pid_t pid = std::stoi(ran_with());
  EXPECT_NE(::kill(pid, 0), 0) << "the stand-in still runs";
}

TEST_F(EnsureService, TheRealServiceStartsAndStopsWithTheHost) {
  // VELMORA_SERVER_BINARY names the built service. The test is skipped when that file is not
  // executable.
  if (::access(VELMORA_SERVER_BINARY, X_OK) != 0) GTEST_SKIP() << "velmora-server is not built";
  const int port = closed_port();
  auto settings = launch(VELMORA_SERVER_BINARY, port);
  settings.ready_timeout = 15s;
  auto state = platform::ensure_local_service(settings);
  ASSERT_EQ(state.problem, "");
  ASSERT_NE(state.started, nullptr);
  EXPECT_EQ(platform::probe_service("127.0.0.1", port), ServiceProbe::service);
  EXPECT_TRUE(fs::is_directory(settings.data_dir));

  // A second start finds it answering and leaves it alone.
  auto again = platform::ensure_local_service(settings);
  EXPECT_EQ(again.started, nullptr);
  EXPECT_EQ(again.problem, "");

  // The PID is read before stop, then used to check that the process ended and the port no longer
  // answers.
  const pid_t pid = state.started->pid();
  state.started->stop();
  EXPECT_NE(::kill(pid, 0), 0);
  EXPECT_EQ(platform::probe_service("127.0.0.1", port), ServiceProbe::nothing);
}

}  // namespace
}  // namespace velmora
