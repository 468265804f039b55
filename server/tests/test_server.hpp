#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "http_client.hpp"
#include "server.hpp"

namespace velmora::test {

// A real service on an ephemeral port with its own temporary data folder, served from threads of
// this process. Cheap password hashing keeps sign-ups fast.
class TestServer {
 public:
  explicit TestServer(const std::function<void(ServerConfig&)>& adjust = {});
  ~TestServer();

  // One server shared by the tests of this process that need no special settings.
  static TestServer& shared();

  HttpClient client() const { return HttpClient(port_); }
  unsigned short port() const { return port_; }
  const std::filesystem::path& data_dir() const { return data_dir_; }
  // The mail files in the outbox, oldest first.
  std::vector<std::filesystem::path> mails() const;

 private:
  std::filesystem::path data_dir_;
  std::unique_ptr<Server> server_;
  unsigned short port_ = 0;
};

struct Account {
  std::string email;
  std::string password;
  std::string access;
  std::string refresh;
  json user;
};

std::string unique_email(const std::string& label = "user");
std::string captcha_token(const HttpClient& client);
// Signs up a new account (with the sample data) and returns its session.
Account sign_up(const HttpClient& client, const std::string& timezone = "UTC");
// A new account with no areas, activities or entries.
Account empty_account(const HttpClient& client, const std::string& timezone = "UTC");
// The link written in the newest mail to `email`.
std::string mailed_link(const TestServer& server, const std::string& email);

}  // namespace velmora::test
