#pragma once

#include <atomic>
#include <filesystem>
#include <string>

namespace velmora {

struct MailMessage {
  std::string to;
  std::string subject;
  std::string body;
  std::string link;  // the one link the mail is about, also written as a header for tools
  std::string kind;  // short name used in the file name, e.g. "verify-email"
};

// A message written whole to a temporary file of the outbox. `publish` gives it its final name;
// a message never published is removed, so a request that fails leaves no mail behind.
class PendingMail {
 public:
  PendingMail(std::filesystem::path temp, std::filesystem::path final_path)
      : temp_(std::move(temp)), final_(std::move(final_path)) {}
  PendingMail(PendingMail&& other) noexcept;
  PendingMail& operator=(PendingMail&&) = delete;
  ~PendingMail();
  // Returns the path of the published file.
  std::string publish();

 private:
  std::filesystem::path temp_;
  std::filesystem::path final_;
};

// Mail is not sent anywhere: each message becomes one file in the outbox folder, named so that
// the files sort in the order they were written.
class Outbox {
 public:
  explicit Outbox(std::string folder) : folder_(std::move(folder)) {}
  // Writes the message aside; throws std::runtime_error, saying why, when it cannot.
  PendingMail prepare(const MailMessage& message);
  // Writes and publishes at once; returns the path of the written file.
  std::string deliver(const MailMessage& message) { return prepare(message).publish(); }
  const std::string& folder() const { return folder_; }

 private:
  std::string folder_;
  std::atomic<unsigned> sequence_{0};
};

}  // namespace velmora
