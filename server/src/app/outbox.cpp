/*
 * Writes each mail as a text message to a ".tmp" file in the outbox folder and hands back a
 * PendingMail that owns that file. publish renames the file to its final ".eml" name. A
 * PendingMail destroyed before publishing deletes its temporary file.
 */
#include "app/outbox.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <stdexcept>

#include "util/time.hpp"

namespace velmora {

namespace fs = std::filesystem;

PendingMail::PendingMail(PendingMail&& other) noexcept
    : temp_(std::move(other.temp_)), final_(std::move(other.final_)) {
  // Clearing the moved-from path stops its destructor from deleting the file the new object now
  // owns.
  other.temp_.clear();
}

PendingMail::~PendingMail() {
  if (temp_.empty()) return;
  std::error_code ignored;
  // Errors are ignored here: a destructor cannot throw, and a file that cannot be removed simply
  // stays.
  fs::remove(temp_, ignored);
}

std::string PendingMail::publish() {
  // Readers never see a half-written message.
  std::error_code ec;
  // On failure temp_ is left set, so the destructor still removes the temporary file.
  fs::rename(temp_, final_, ec);
  if (ec) throw std::runtime_error("cannot publish mail " + final_.string() + ": " + ec.message());
  temp_.clear();
  return final_.string();
}

PendingMail Outbox::prepare(const MailMessage& m) {
  auto now = now_millis();
  char name[96];
  // The time is zero-padded to 13 digits, then the sequence to 6, so names sort by write order.
  // For example, now 1700000000000, sequence 7 and kind "verify-email" give
  // "1700000000000-000007-verify-email.eml". The atomic sequence keeps apart messages written in
  // the same millisecond.
  std::snprintf(name, sizeof name, "%013lld-%06u-%s.eml", (long long)now, sequence_++,
                m.kind.c_str());
  fs::path final_path = fs::path(folder_) / name;
  fs::path temp_path = final_path;
  temp_path += ".tmp";
  // The PendingMail exists before the file is opened, so any throw below runs its destructor and
  // removes a partly written file.
  PendingMail pending(temp_path, final_path);
  std::ofstream out(temp_path, std::ios::binary);
  if (!out)
    throw std::runtime_error("cannot write mail to " + temp_path.string() + ": " +
                             std::strerror(errno));
  out << "From: Velmora <no-reply@velmora.localhost>\r\n"
      << "To: " << m.to << "\r\n"
      << "Subject: " << m.subject << "\r\n"
      << "Date: " << format_instant(now) << "\r\n"
      << "X-Velmora-Link: " << m.link << "\r\n"
      << "Content-Type: text/plain; charset=utf-8\r\n\r\n"
      << m.body;
  // Closing flushes the stream, and checking after the close catches write errors that only the
  // flush reports.
  out.close();
  if (!out) throw std::runtime_error("cannot write mail to " + temp_path.string());
  return pending;
}

}  // namespace velmora
