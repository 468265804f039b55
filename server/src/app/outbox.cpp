#include "app/outbox.hpp"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "util/time.hpp"

namespace velmora {

std::string Outbox::deliver(const MailMessage& m) {
  namespace fs = std::filesystem;
  auto now = now_millis();
  char name[96];
  std::snprintf(name, sizeof name, "%013lld-%06u-%s.eml", (long long)now, sequence_++,
                m.kind.c_str());
  fs::path final_path = fs::path(folder_) / name;
  fs::path temp_path = final_path;
  temp_path += ".tmp";
  {
    std::ofstream out(temp_path, std::ios::binary);
    out << "From: Velmora <no-reply@velmora.localhost>\r\n"
        << "To: " << m.to << "\r\n"
        << "Subject: " << m.subject << "\r\n"
        << "Date: " << format_instant(now) << "\r\n"
        << "X-Velmora-Link: " << m.link << "\r\n"
        << "Content-Type: text/plain; charset=utf-8\r\n\r\n"
        << m.body;
    if (!out) throw std::runtime_error("cannot write mail to " + temp_path.string());
  }
  // Readers never see a half-written message.
  fs::rename(temp_path, final_path);
  return final_path.string();
}

}  // namespace velmora
