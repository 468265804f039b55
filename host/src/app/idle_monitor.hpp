// Notices when the person has walked away from a running timer and when they come back. The
// page decides what happens to the time away; the host only measures it.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "platform/platform.hpp"

namespace velmora {

// {"since": ms} once idle reaches the threshold; {"since": ms, "until": ms} when input returns.
// Both are Unix milliseconds: since is the last input before the break, until the first after.
inline constexpr std::string_view kIdleStartedEvent = "idle-started";
inline constexpr std::string_view kIdleEndedEvent = "idle-ended";

class IdleMonitor {
 public:
  using Clock = std::function<std::int64_t()>;  // Unix milliseconds
  using Report = std::function<void(std::string_view event, const nlohmann::json& payload)>;
  static constexpr std::chrono::seconds kPollPeriod{5};

  // source may be null: the desktop cannot tell, and the monitor never reports.
  IdleMonitor(platform::Platform& platform, std::unique_ptr<platform::IdleSource> source,
              Clock clock, Report report);

  bool available() const { return source_ != nullptr; }
  // nullopt turns detection off. Event-loop thread, like the rest.
  void set_threshold(std::optional<std::chrono::seconds> threshold);
  // Only a running timer is watched; a break that was under way when it stops is forgotten.
  void set_tracking(bool running);
  // One look at the idle time (the timer calls it while watching).
  void poll();

  bool watching() const { return timer_ != nullptr; }
  bool away() const { return away_since_.has_value(); }

 private:
  void follow();

  platform::Platform& platform_;
  std::unique_ptr<platform::IdleSource> source_;
  Clock clock_;
  Report report_;
  std::optional<std::chrono::seconds> threshold_;
  bool tracking_ = false;
  std::optional<std::int64_t> away_since_;
  std::chrono::milliseconds last_idle_{0};
  std::unique_ptr<platform::Timer> timer_;
};

// A stand-in for end-to-end checks: the idle time is the number of seconds written in the file
// (none while it is missing or unreadable).
std::unique_ptr<platform::IdleSource> make_file_idle_source(std::string path);

}  // namespace velmora
