// Failures that must never pass for success: mail that cannot be written, a first start cut
// short, and start-up settings that would open the service to others.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>

#include "test_server.hpp"

namespace velmora::test {
namespace {

namespace fs = std::filesystem;

// Lists a folder's entries. A missing path or a file in its place yields an empty list, and the
// error code keeps a failing iteration from throwing.
std::vector<fs::path> files_in(const fs::path& folder) {
  std::vector<fs::path> out;
  std::error_code ec;
  if (!fs::is_directory(folder)) return out;
  for (const auto& entry : fs::directory_iterator(folder, ec)) out.push_back(entry.path());
  return out;
}

TEST(Durability, MailThatCannotBeWrittenFailsTheRequestWithNothingHalfMade) {
  // Each breakage makes the outbox unwritable in its own way, and the same requests must fail
  // alike for both.
  struct Breakage {
    const char* name;
    std::function<void(const fs::path& outbox)> apply;
    bool needs_permissions;  // root writes into read-only folders anyway
  };
  const Breakage breakages[] = {
      {"a read-only outbox",
       [](const fs::path& outbox) {
         fs::permissions(outbox, fs::perms::owner_read | fs::perms::owner_exec);
       },
       true},
      {"a file where the outbox should be",
       [](const fs::path& outbox) {
         fs::remove_all(outbox);
         std::ofstream(outbox) << "not a folder";
       },
       false},
  };
  for (const auto& b : breakages) {
    SCOPED_TRACE(b.name);
    // As root, the permission change would not stop writing, so that case is skipped.
    if (b.needs_permissions && ::geteuid() == 0) continue;
    TestServer server;
    auto c = server.client();
    // An account made before the breakage gives the reset and resend requests an address that
    // exists.
    Account existing = sign_up(c);
    fs::path outbox = server.data_dir() / "outbox";
    b.apply(outbox);
    // The snapshot taken after breaking lets the test show that the failed requests left no file,
    // whole or partial.
    auto before = files_in(outbox);

    std::string email = unique_email("unmailed");
    auto signup = c.post("/api/auth/signup/", {{"email", email},
                                               {"password", "correct horse battery"},
                                               {"password_confirm", "correct horse battery"},
                                               {"turnstile_token", captcha_token(c)}});
    EXPECT_EQ(signup.status, 500) << signup.body;
    EXPECT_EQ(signup.body_json()["detail"],
              "Your account could not be created because its verification email could not be "
              "written. Please try again later.");
    // A login with the new address still failing shows that the sign-up stored nothing when its
    // mail failed.
    EXPECT_EQ(c.post("/api/auth/login/", {{"email", email}, {"password", "correct horse battery"}})
                  .status,
              401)
        << "no account was made";

    auto forgot = c.post("/api/auth/forgot-password/", {{"email", existing.email}});
    EXPECT_EQ(forgot.status, 500) << forgot.body;
    EXPECT_EQ(forgot.body_json()["detail"],
              "The password reset email could not be written. Please try again later.");
    auto resend = c.post("/api/auth/resend-verification/", {{"email", existing.email}});
    EXPECT_EQ(resend.status, 500) << resend.body;
    EXPECT_EQ(files_in(outbox), before) << "no mail and no half-written file";

    // Mended, the same sign-up goes through.
    fs::remove_all(outbox);
    // With a writable outbox back, the same address can sign up, which also shows the failed
    // attempt left no account holding it.
    fs::create_directory(outbox);
    auto again = c.post("/api/auth/signup/", {{"email", email},
                                              {"password", "correct horse battery"},
                                              {"password_confirm", "correct horse battery"},
                                              {"turnstile_token", captcha_token(c)}});
    EXPECT_EQ(again.status, 201) << again.body;
    EXPECT_FALSE(mailed_link(server, email).empty());
  }
}

TEST(Durability, AnEmptySecretLeftByAnInterruptedFirstStartIsReplaced) {
  fs::path secret;
  // The hook runs on the configuration before the server starts, leaving an empty key file as a
  // first start cut short would.
  TestServer server([&](ServerConfig& c) {
    fs::create_directories(c.data_dir);
    secret = fs::path(c.data_dir) / "secret.key";
    // Constructing the temporary stream creates the empty file and closes it at once.
    std::ofstream{secret};
  });
  std::ifstream in(secret);
  std::string hex;
  in >> hex;
  // The key is replaced by 64 hex characters, readable and writable by the owner only, with no
  // temporary secret.key.new left behind. The captcha token endpoint then still answers.
  EXPECT_EQ(hex.size(), 64u);
  EXPECT_EQ(fs::status(secret).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  for (const auto& path : files_in(server.data_dir()))
    EXPECT_EQ(path.filename().string().find("secret.key.new"), std::string::npos) << path;
  EXPECT_EQ(server.client().get("/api/captcha/token/").status, 200);
}

// The program's exit status and what it printed to stderr.
std::pair<int, std::string> run_program(const std::string& arguments) {
  // stderr is merged into the pipe so that messages printed there are captured.
  std::string command = std::string(VELMORA_SERVER_BINARY) + " " + arguments + " 2>&1";
  // pclose as deleter closes the pipe if reading throws; on the normal path the pipe is released
  // and closed by hand to get the exit status.
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
  std::string out;
  char buf[512];
  while (pipe && std::fgets(buf, sizeof buf, pipe.get())) out += buf;
  int status = ::pclose(pipe.release());
  return {WEXITSTATUS(status), out};
}

TEST(Durability, TheStandInRunsOnlyOnLoopbackAndCheapHashesWarn) {
  // A folder named by process id keeps concurrent runs apart, and it is removed at the end.
  fs::path dir = fs::temp_directory_path() / ("velmora-start-" + std::to_string(::getpid()));
  // Both wildcard addresses, IPv4 and IPv6, must make --dev-identity refuse to start with a
  // non-zero exit.
  for (const char* bind : {"0.0.0.0", "::"}) {
    auto [status, out] = run_program(std::string("--dev-identity --port 0 --bind ") + bind +
                                     " --data-dir " + dir.string());
    EXPECT_NE(status, 0) << bind;
    EXPECT_NE(out.find("--dev-identity signs anyone in under any address typed into its page, so "
                       "it only runs on a loopback address (127.0.0.1 or ::1), not on " +
                       std::string(bind)),
              std::string::npos)
        << out;
  }
  // The warning comes as the option is read, before a later option stops the start.
  auto [status, out] = run_program("--password-cost minimum --threads 0");
  // Exit status 2 comes from the rejected --threads 0, and the warning must already be in the
  // output by then.
  EXPECT_EQ(status, 2);
  EXPECT_NE(
      out.find("warning: --password-cost minimum makes stored passwords cheap to guess; it is "
               "for test runs only"),
      std::string::npos)
      << out;
  fs::remove_all(dir);
}

}  // namespace
}  // namespace velmora::test
