#pragma once

#include <atomic>
#include <string>

namespace velmora {

struct MailMessage {
  std::string to;
  std::string subject;
  std::string body;
  std::string link;  // the one link the mail is about, also written as a header for tools
  std::string kind;  // short name used in the file name, e.g. "verify-email"
};

// Mail is not sent anywhere: each message becomes one file in the outbox folder, named so that
// the files sort in the order they were written.
class Outbox {
 public:
  explicit Outbox(std::string folder) : folder_(std::move(folder)) {}
  // Returns the path of the written file.
  std::string deliver(const MailMessage& message);
  const std::string& folder() const { return folder_; }

 private:
  std::string folder_;
  std::atomic<unsigned> sequence_{0};
};

}  // namespace velmora
