/*
 * Tests the idle monitor against a scripted clock and idle source. The Harness connects the
 * monitor to a FakePlatform, whose timers list shows whether polling is on. It also supplies a
 * ScriptedIdle that reads the test's idle value, a clock that returns now in milliseconds, and a
 * sink that collects reported events. at() advances the clock, sets the idle time and polls by
 * hand, so each step is deterministic. Separate cases check when watching starts and stops, polls
 * that get no answer, a missing source, and parsing of the file-based idle source.
 */
#include "app/idle_monitor.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "fake_platform.hpp"

namespace velmora {
namespace {

using Json = nlohmann::json;
using namespace std::chrono_literals;
using testing::FakePlatform;

// Idle time as a test sets it; nullopt stands for a display that cannot answer.
struct ScriptedIdle : platform::IdleSource {
  // A pointer into the harness, so a new idle value set between polls is seen by the next poll.
  std::optional<std::chrono::milliseconds>* value;
  explicit ScriptedIdle(std::optional<std::chrono::milliseconds>* value) : value(value) {}
  std::optional<std::chrono::milliseconds> idle_time() override { return *value; }
};

struct Harness {
  FakePlatform platform;
  std::int64_t now = 10'000'000;
  std::optional<std::chrono::milliseconds> idle = 0ms;
  std::vector<std::pair<std::string, Json>> reports;
  // The monitor is declared after platform, now, idle and reports, so everything it refers to is
  // constructed first.
  IdleMonitor monitor{platform, std::make_unique<ScriptedIdle>(&idle), [this] { return now; },
                      [this](std::string_view event, const Json& payload) {
                        reports.emplace_back(std::string(event), payload);
                      }};

  // Time passes with the person idle (or not) for idle_after at the end.
  void at(std::chrono::milliseconds elapsed, std::optional<std::chrono::milliseconds> idle_after) {
    now += elapsed.count();
    idle = idle_after;
    // The poll is called directly; the fake timer is never fired.
    monitor.poll();
  }
};

TEST(IdleMonitor, ReportsABreakOnceAndTheReturnWithTheSpan) {
  Harness h;
  h.monitor.set_threshold(5min);
  h.monitor.set_tracking(true);
  ASSERT_EQ(h.platform.timers.size(), 1u);
  EXPECT_EQ(h.platform.timers.front()->period, IdleMonitor::kPollPeriod);

  // 30s, then 4min29s of idle: both are under the five-minute threshold, so nothing is reported.
  h.at(60s, 30s);
  h.at(4min, 4min + 29s);  // just under the threshold
  EXPECT_TRUE(h.reports.empty());
  // Idle reaches exactly 5min, which starts a break. since is when input stopped: now minus
  // 300,000 ms.
  h.at(1s, 5min);
  const std::int64_t since = h.now - 300'000;
  // 15min is still above the threshold, so the open break is not reported again.
  h.at(10min, 15min);  // still away: no repeat
  // Idle drops to 2s, which ends the break with until = now - 2000, the moment input resumed.
  h.at(5s, 2s);        // input two seconds ago
  ASSERT_EQ(h.reports.size(), 2u);
  EXPECT_EQ(h.reports[0], (std::pair<std::string, Json>{"idle-started", {{"since", since}}}));
  EXPECT_EQ(h.reports[1], (std::pair<std::string, Json>{
                              "idle-ended", {{"since", since}, {"until", h.now - 2000}}}));
  EXPECT_FALSE(h.monitor.away());

  // A second break is reported afresh.
  h.at(6min, 6min);
  EXPECT_EQ(h.reports.size(), 3u);
}

TEST(IdleMonitor, WatchesOnlyARunningTimerWithAThreshold) {
  struct Case {
    const char* name;
    bool tracking;
    std::optional<std::chrono::seconds> threshold;
    bool watching;
  };
  // Watching needs both a running timer and a threshold. Each case checks the poll timer count and
  // whether an hour of idleness gets reported.
  for (const Case& c : std::initializer_list<Case>{{"running, on", true, 5min, true},
                                                   {"nothing runs", false, 5min, false},
                                                   {"turned off", true, std::nullopt, false}}) {
    Harness h;
    h.monitor.set_threshold(c.threshold);
    h.monitor.set_tracking(c.tracking);
    EXPECT_EQ(h.monitor.watching(), c.watching) << c.name;
    EXPECT_EQ(h.platform.timers.size(), c.watching ? 1u : 0u) << c.name;
    h.at(1h, 1h);
    EXPECT_EQ(h.reports.size(), c.watching ? 1u : 0u) << c.name;
  }
}

TEST(IdleMonitor, ForgetsABreakWhenTheTimerStopsOrDetectionIsTurnedOff) {
  for (bool stop_timer : {true, false}) {
    Harness h;
    h.monitor.set_threshold(1min);
    h.monitor.set_tracking(true);
    h.at(2min, 2min);
    ASSERT_TRUE(h.monitor.away());
    if (stop_timer) {
      h.monitor.set_tracking(false);
    } else {
      h.monitor.set_threshold(std::nullopt);
    }
    EXPECT_FALSE(h.monitor.away());
    // Idle 0s would normally end the break, but the break was forgotten, so there is still only
    // the idle-started report.
    h.at(5s, 0s);  // the return is not reported for a break nobody watches any more
    EXPECT_EQ(h.reports.size(), 1u) << (stop_timer ? "timer stopped" : "detection off");
  }
}

TEST(IdleMonitor, SkipsPollsTheDisplayCannotAnswer) {
  Harness h;
  h.monitor.set_threshold(1min);
  h.monitor.set_tracking(true);
  h.at(2min, 2min);
  h.at(5s, std::nullopt);
  // The unanswered poll neither ended nor restarted the break; idle is still above the threshold,
  // so no report follows.
  h.at(5s, 2min + 10s);
  EXPECT_EQ(h.reports.size(), 1u) << "an unanswered poll is no return";
}

TEST(IdleMonitor, WithoutASourceIsUnavailableAndSilent) {
  FakePlatform platform;
  int reports = 0;
  // With a null source the monitor stays unavailable and never watches, even with tracking and a
  // threshold set.
  IdleMonitor monitor(
      platform, nullptr, [] { return 0; }, [&](std::string_view, const Json&) { ++reports; });
  monitor.set_threshold(1min);
  monitor.set_tracking(true);
  monitor.poll();
  EXPECT_FALSE(monitor.available());
  EXPECT_FALSE(monitor.watching());
  EXPECT_EQ(reports, 0);
}

TEST(FileIdleSource, ReadsSecondsAndTreatsMissingOrBadFilesAsActive) {
  // The process id keeps the temporary path apart from other test processes.
  const std::string path = ::testing::TempDir() + "velmora-idle-" + std::to_string(::getpid());
  auto source = make_file_idle_source(path);
  // The file is removed first, so the first read sees a missing file and answers 0ms.
  std::remove(path.c_str());
  EXPECT_EQ(source->idle_time(), 0ms);
  for (auto [text, expected] :
       std::initializer_list<std::pair<const char*, std::chrono::milliseconds>>{
           {"400\n", 400s}, {"1.5", 1500ms}, {"nonsense", 0ms}, {"-3", 0ms}}) {
    std::ofstream(path) << text;
    EXPECT_EQ(source->idle_time(), expected) << text;
  }
  std::remove(path.c_str());
}

}  // namespace
}  // namespace velmora
