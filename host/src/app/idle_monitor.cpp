/*
 * Polls an idle source while a threshold is set, a source exists and tracking is on. It reports
 * when idle time reaches the threshold and again when input returns. set_threshold and
 * set_tracking both end in follow, which starts or drops the poll timer.
 */
#include "app/idle_monitor.hpp"

#include <fstream>

namespace velmora {

IdleMonitor::IdleMonitor(platform::Platform& platform, std::unique_ptr<platform::IdleSource> source,
                         Clock clock, Report report)
    : platform_(platform),
      source_(std::move(source)),
      clock_(std::move(clock)),
      report_(std::move(report)) {}

void IdleMonitor::set_threshold(std::optional<std::chrono::seconds> threshold) {
  threshold_ = threshold;
  follow();
}

void IdleMonitor::set_tracking(bool running) {
  tracking_ = running;
  follow();
}

void IdleMonitor::follow() {
  const bool watch = source_ && threshold_ && tracking_;
  if (!watch) {
    timer_.reset();
    away_since_.reset();
    // Stopping forgets any break under way, so a later restart begins fresh.
    last_idle_ = {};
    return;
  }
  if (!timer_) timer_ = platform_.start_timer(kPollPeriod, [this] { poll(); });
}

void IdleMonitor::poll() {
  if (!source_ || !threshold_ || !tracking_) return;
  auto idle = source_->idle_time();
  if (!idle) return;
  const std::int64_t now = clock_();
  if (!away_since_) {
    if (*idle >= *threshold_) {
      // The break began at the last input: with idle at 310000 ms and now at 1000310000, since is
      // 1000000000.
      away_since_ = now - idle->count();
      report_(kIdleStartedEvent, {{"since", *away_since_}});
    }
  } else if (*idle < last_idle_) {
    // The idle time only falls when input arrives: the break ended idle ago.
    const std::int64_t since = *away_since_;
    away_since_.reset();
    // Example: when idle falls from 320000 to 2000 ms at now T, input arrived at T - 2000.
    report_(kIdleEndedEvent, {{"since", since}, {"until", now - idle->count()}});
  }
  last_idle_ = *idle;
}

namespace {

class FileIdleSource final : public platform::IdleSource {
 public:
  explicit FileIdleSource(std::string path) : path_(std::move(path)) {}
  std::optional<std::chrono::milliseconds> idle_time() override {
    std::ifstream file(path_);
    double seconds = 0;
    if (!(file >> seconds) || seconds < 0) return std::chrono::milliseconds(0);
    // A file holding 12.5 gives 12500 ms, and fractions of a millisecond are cut off.
    return std::chrono::milliseconds(static_cast<std::int64_t>(seconds * 1000));
  }

 private:
  std::string path_;
};

}  // namespace

std::unique_ptr<platform::IdleSource> make_file_idle_source(std::string path) {
  return std::make_unique<FileIdleSource>(std::move(path));
}

}  // namespace velmora
