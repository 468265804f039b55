// The default-handler launcher, run for real against a stand-in xdg-open placed first on PATH:
// it records the arguments it was given and ends with the status the test asks for.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/commands.hpp"
#include "app/oauth_state.hpp"
#include "fake_platform.hpp"
#include "platform/platform.hpp"

namespace velmora {
namespace {

// Each test gets a fresh directory under /tmp holding an executable script named xdg-open, and
// that directory is put first on PATH. The script writes each argument followed by a "--" line
// into the file args. It then exits with the number stored in the file status, or with 0 when
// there is no status file.
class Launcher : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the XXXXXX in place, so the pattern must be a writable array rather than
    // a string literal; dir_ is copied from it only after that succeeds.
    char pattern[] = "/tmp/velmora-launcher-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
    const std::string script = dir_ + "/xdg-open";
    // The redirection covers the whole for loop, so each run rewrites args with only its own
    // arguments: "a b" is recorded as "a b\n--\n". If status is absent, cat fails, its error is
    // discarded and echo supplies 0.
    std::ofstream(script) << "#!/bin/sh\n"
                             "for arg in \"$@\"; do printf '%s\\n--\\n' \"$arg\"; done > \""
                          << dir_ << "/args\"\n"
                          << "exit \"$(cat \"" << dir_ << "/status\" 2>/dev/null || echo 0)\"\n";
    ::chmod(script.c_str(), 0755);
    const char* path = std::getenv("PATH");
    // getenv returns null when PATH is unset; the empty string kept here is what TearDown writes
    // back in that case.
    saved_path_ = path ? path : "";
    ::setenv("PATH", (dir_ + ":" + saved_path_).c_str(), 1);
  }
  // PATH is restored before the directory is removed, so nothing run afterwards resolves xdg-open
  // into a deleted folder.
  void TearDown() override {
    ::setenv("PATH", saved_path_.c_str(), 1);
    std::filesystem::remove_all(dir_);
  }

  // The status file stays until it is overwritten, so every later launch in the same test ends
  // with this status.
  void exit_with(int status) { std::ofstream(dir_ + "/status") << status; }
  std::string recorded_args() {
    std::ifstream in(dir_ + "/args");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  std::string dir_;
  std::string saved_path_;
};

// The address mixes command substitution, backticks, separators, quotes, spaces and a glob. The
// recording must be exactly one argument equal to it, and no pwned file may appear in the working
// directory, which shows that no shell interpreted the text.
TEST_F(Launcher, HandsTheAddressOverAsOneUntouchedArgument) {
  const std::string url =
      "https://accounts.example/o/oauth2/v2/auth?a=1&b=$(touch pwned)`id`;x|y 'q' \"r\" *";
  Status opened = platform::open_with_default_handler(url);
  ASSERT_TRUE(opened) << opened.error();
  EXPECT_EQ(recorded_args(), url + "\n--\n");
  EXPECT_FALSE(std::filesystem::exists("pwned"));
}

// Statuses 1 to 4 get fixed phrases and any other status is reported by its number. The loop
// relies on exit_with replacing the status on each pass.
TEST_F(Launcher, ReportsTheLaunchersFailureAsText) {
  struct Case {
    int status;
    std::string error;
  };
  for (const Case& c : std::initializer_list<Case>{
           {1, "xdg-open could not open the address: it did not accept the address"},
           {2, "xdg-open could not open the address: the file the address names does not exist"},
           {3,
            "xdg-open could not open the address: no program to open such addresses was "
            "found"},
           {4,
            "xdg-open could not open the address: the program that opens such addresses "
            "failed"},
           {9, "xdg-open could not open the address: it ended with status 9"},
       }) {
    exit_with(c.status);
    Status opened = platform::open_with_default_handler("https://example.test/");
    ASSERT_FALSE(opened) << c.status;
    EXPECT_EQ(opened.error(), c.error);
  }
  // The length 11 keeps the embedded NUL, which std::string would otherwise cut off at; such an
  // address is refused before any launch.
  EXPECT_EQ(platform::open_with_default_handler(std::string("https://a\0b", 11)).error(),
            "the address contains a NUL character");
}

TEST_F(Launcher, SaysSoWhenThereIsNoLauncher) {
  ::setenv("PATH", (dir_ + "/nowhere").c_str(), 1);
  Status opened = platform::open_with_default_handler("https://example.test/");
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.error(), "cannot start xdg-open: No such file or directory");
}

TEST_F(Launcher, TheOpenUrlCommandAnswersNullOnceTheLauncherIsDone) {
  testing::FakePlatform platform;
  auto registry = std::make_shared<StateRegistry>();
  ASSERT_TRUE(registry->manage(std::make_shared<OAuthState>()));
  CommandTable table;
  ASSERT_TRUE(register_host_commands(table));
  auto context = std::make_shared<CommandContext>(platform, registry);
  // invoke may deliver its answer later, so the helper pumps the fake platform until the callback
  // has run. If pumping ends without an answer, the expectation fails and a "no answer" failure is
  // returned so the test can go on.
  auto call = [&](Json args) {
    std::optional<CommandResult> answer;
    table.invoke("open_url", std::move(args), context,
                 [&](CommandResult result) { answer = std::move(result); });
    EXPECT_TRUE(platform.pump_until([&] { return answer.has_value(); }));
    return answer ? std::move(*answer) : CommandResult(fail("no answer"));
  };

  CommandResult opened = call({{"url", "https://accounts.example/auth?x=1"}});
  ASSERT_TRUE(opened) << opened.error();
  EXPECT_EQ(opened.value(), Json(nullptr));
  EXPECT_EQ(recorded_args(), "https://accounts.example/auth?x=1\n--\n");

  exit_with(4);
  EXPECT_EQ(call({{"url", "https://accounts.example/"}}).error(),
            "xdg-open could not open the address: the program that opens such addresses failed");
  EXPECT_EQ(call(Json::object()).error(), "missing argument \"url\" (a string)");

  // Only the web and mail: other schemes could start any program the desktop has for them.
  exit_with(0);
  // args is deleted before the refused cases, so the check after the loop can show that the script
  // never ran for any of them. Exit status 0 keeps any address that was wrongly accepted from
  // failing for another reason.
  std::filesystem::remove(dir_ + "/args");
  const std::string refused =
      " was not opened: only http, https and mailto addresses open in "
      "another program";
  struct Case {
    std::string url;
    std::string error;
  };
  for (const Case& c : std::initializer_list<Case>{
           {"file:///etc/passwd", "\"file:///etc/passwd\"" + refused},
           {"javascript:alert(1)", "\"javascript:alert(1)\"" + refused},
           {"velmora://localhost/track", "\"velmora://localhost/track\"" + refused},
           {"ftp://files.example/x", "\"ftp://files.example/x\"" + refused},
           {"smb://share/x", "\"smb://share/x\"" + refused},
           {"/relative",
            "\"/relative\" is not an absolute URL: it has no scheme such as \"https:\""},
           {"https://", "\"https://\" is not a valid URL: no host"},
           {"https://example.test/\n--help", "the address contains a control character"},
           {"https://example.test/\x1b[2J", "the address contains a control character"},
           {"", "the address is empty"},
       }) {
    EXPECT_EQ(call({{"url", c.url}}).error(), c.error) << c.url;
  }
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/args")) << "the launcher ran for a refused address";

  // The uppercase HTTP shows that the scheme check ignores case; each accepted address reaches the
  // script unchanged, including its query and fragment.
  for (std::string url : {"mailto:support@velmora.example?subject=Hi", "HTTP://example.test/",
                          "https://example.test/a?b=c#d"}) {
    CommandResult opened = call({{"url", url}});
    EXPECT_TRUE(opened) << url << ": " << opened.error();
    EXPECT_EQ(recorded_args(), url + "\n--\n");
  }
  context->shut_down();
}

// This script records $1 without a newline and then execs sleep, so the process stays alive for 30
// seconds. With a 200 ms limit the call must still report success and the address must already
// have been handed over.
TEST_F(Launcher, ALauncherThatKeepsRunningDoesNotHoldUpTheCaller) {
  // Some desktops' launchers run the browser in the foreground until it closes.
  std::ofstream(dir_ + "/xdg-open")
      << "#!/bin/sh\nprintf '%s' \"$1\" > \"" << dir_ << "/args\"\nexec sleep 30\n";
  Status opened =
      platform::open_with_default_handler("https://example.test/", std::chrono::milliseconds(200));
  ASSERT_TRUE(opened) << opened.error();
  EXPECT_EQ(recorded_args(), "https://example.test/");
}

}  // namespace
}  // namespace velmora
