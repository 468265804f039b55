/*
 * Runs a real Server inside this process on a port the system picks, with a temporary data folder,
 * and offers helpers that drive it over HTTP. The constructor loosens the rate limits, lets the
 * caller adjust the config and then starts the server. The destructor stops the server before
 * deleting the folder. shared() builds one instance on first use. Accounts come from unique_email,
 * a fresh captcha token, sign-up and, for empty ones, clear-all-data. mailed_link reads the mail
 * files the server leaves in the outbox.
 */
#include "test_server.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <random>
#include <sstream>

namespace velmora::test {

namespace fs = std::filesystem;

TestServer::TestServer(const std::function<void(ServerConfig&)>& adjust) {
  std::random_device rd;
  // The process id plus a random number keep several test processes, and several servers in one
  // process, out of each other's folders.
  data_dir_ = fs::temp_directory_path() /
              ("velmora-server-test-" + std::to_string(::getpid()) + "-" + std::to_string(rd()));
  ServerConfig config;
  config.data_dir = data_dir_.string();
  // Port 0 lets the system choose a free port; start() returns the real one, which client() then
  // uses.
  config.port = 0;
  config.password_cost = PasswordCost::minimum;
  // Suites sign up and sign in far more often than a person; the tests of the limits set their
  // own.
  for (auto* rule :
       {&config.rate_limits.failed_sign_ins_per_address,
        &config.rate_limits.failed_sign_ins_per_client, &config.rate_limits.sign_ups_per_client,
        &config.rate_limits.mails_per_address, &config.rate_limits.mails_per_client,
        &config.rate_limits.password_changes_per_account,
        &config.rate_limits.password_changes_per_client,
        &config.rate_limits.password_resets_per_client})
    rule->burst = 1000000;
  // The adjustment runs after these defaults, so a suite that tests limits can set its own bursts
  // again.
  if (adjust) adjust(config);
  server_ = std::make_unique<Server>(config);
  port_ = server_->start();
}

TestServer::~TestServer() {
  // The server is destroyed first so nothing still writes into the folder while it is removed.
  server_.reset();
  std::error_code ec;
  // The error_code overload keeps the destructor from throwing if removal fails.
  fs::remove_all(data_dir_, ec);
}

TestServer& TestServer::shared() {
  static TestServer server;
  return server;
}

std::vector<fs::path> TestServer::mails() const {
  std::vector<fs::path> out;
  for (const auto& entry : fs::directory_iterator(data_dir_ / "outbox"))
    if (entry.path().extension() == ".eml") out.push_back(entry.path());
  // Sorting by path gives a stable order, so the order follows the server's file names.
  std::sort(out.begin(), out.end());
  return out;
}

std::string unique_email(const std::string& label) {
  static std::atomic<int> counter{0};
  return label + "-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) +
         "@example.com";
}

std::string captcha_token(const HttpClient& client) {
  auto res = client.get("/api/captcha/token/");
  EXPECT_EQ(res.status, 200) << res.body;
  return res.body_json().at("token").get<std::string>();
}

Account sign_up(const HttpClient& client, const std::string& timezone) {
  Account account{unique_email(), "correct horse battery", "", "", json()};
  auto res = client.post("/api/auth/signup/", {{"email", account.email},
                                               {"password", account.password},
                                               {"password_confirm", account.password},
                                               {"turnstile_token", captcha_token(client)},
                                               {"timezone", timezone},
                                               {"registration_source", "linux"}});
  EXPECT_EQ(res.status, 201) << res.body;
  auto body = res.body_json();
  account.access = body["tokens"]["access"];
  account.refresh = body["tokens"]["refresh"];
  account.user = body["user"];
  return account;
}

Account empty_account(const HttpClient& client, const std::string& timezone) {
  Account account = sign_up(client, timezone);
  auto res = client.post("/api/auth/clear-all-data/", {{"confirmation", "delete"}}, account.access);
  EXPECT_EQ(res.status, 204) << res.body;
  return account;
}

std::string mailed_link(const TestServer& server, const std::string& email) {
  std::string link;
  // Every matching mail overwrites link, so the last one in sorted order wins; with no match the
  // result stays empty.
  for (const auto& path : server.mails()) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    std::string content = text.str();
    if (content.find("To: " + email + "\r\n") == std::string::npos) continue;
    auto start = content.find("X-Velmora-Link: ");
    if (start == std::string::npos) continue;
    // Skips the 16 characters of "X-Velmora-Link: ".
    start += 16;
    link = content.substr(start, content.find("\r\n", start) - start);
  }
  return link;
}

}  // namespace velmora::test
