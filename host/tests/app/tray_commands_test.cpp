/*
 * Sends set_tray_state and set_idle_threshold through a Bridge, as a page would, and checks who
 * may call them and what they change. Harness grants a capability to main and apple-auth with the
 * plugin:event group and an allow list. It registers the tray commands on a DesktopPresence held
 * in the state registry. That presence gets a TrayController on a built tray, whose clock reads 0,
 * and an IdleMonitor whose source always reports an hour idle, or which has no source at all.
 */
#include "app/tray_commands.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>

#include "app/bridge.hpp"
#include "fake_platform.hpp"
#include "test_context.hpp"

namespace velmora {
namespace {

using testing::FakePlatform;
using namespace std::chrono_literals;

constexpr std::array<std::string_view, 2> kWindows{"main", "apple-auth"};
constexpr std::array<std::string_view, 1> kGroups{"plugin:event"};
constexpr std::array<std::string_view, 2> kAllow{"set_tray_state", "set_idle_threshold"};
constexpr std::string_view kAppPage = "velmora://localhost/track";

// An hour idle is above any accepted threshold; the cap is 1440 minutes.
struct AlwaysIdle : platform::IdleSource {
  std::optional<std::chrono::milliseconds> idle_time() override { return 1h; }
};

struct Harness {
  FakePlatform platform;
  AppContext context = testing::make_context();
  CommandTable table;
  std::shared_ptr<DesktopPresence> presence = std::make_shared<DesktopPresence>();
  std::shared_ptr<CommandContext> command_context;
  std::unique_ptr<Bridge> bridge;
  std::unique_ptr<platform::Tray> tray;

  explicit Harness(std::span<const std::string_view> allow = kAllow, bool idle_source = true) {
    // apple-auth is listed among the capability's windows, yet the tests expect tray commands
    // refused there.
    context.capability = Capability{"main-capability", kWindows, true, kGroups, allow};
    platform.add_window("main");
    platform.add_window("apple-auth");
    auto registry = std::make_shared<StateRegistry>();
    EXPECT_TRUE(registry->manage(presence));
    EXPECT_TRUE(register_tray_commands(table));
    command_context = std::make_shared<CommandContext>(platform, registry);
    bridge = std::make_unique<Bridge>(context.origin, context.capability, table, command_context);
    tray = build_tray(platform, context).value();
    // The clock returns 0 and kRunning starts at 0, so the label reads "Writing · 0:00".
    presence->tray = std::make_unique<TrayController>(platform, tray.get(), [] { return 0; });
    // Without a source, set_idle_threshold answers available false instead of failing.
    presence->idle = std::make_unique<IdleMonitor>(
        platform, idle_source ? std::make_unique<AlwaysIdle>() : nullptr, [] { return 0; },
        [](std::string_view, const Json&) {});
  }
  ~Harness() { command_context->shut_down(); }

  // Wraps the command in the JSON the bridge reads, as if sent from an app page in the given
  // window. The reply comes back through the callback and is returned parsed.
  Json send(std::string_view cmd, const Json& args, std::string_view label = "main") {
    Json reply;
    bridge->handle(
        {std::string(label), std::string(kAppPage), Json{{"cmd", cmd}, {"args", args}}.dump()},
        [&](std::string text) { reply = Json::parse(text); });
    return reply;
  }
};

const Json kRunning = Json::parse(
    R"({"running": {"name": "Writing", "startedAt": 0}, "recent": [{"id": 3, "name": "Writing"}]})");

TEST(TrayCommands, OnlyTheMainWindowMayCallThemAndOnlyWhenGranted) {
  struct Case {
    const char* name;
    std::string window;
    bool granted;
    bool allowed;
  };
  constexpr std::array<std::string_view, 0> kNothing{};
  for (const Case& c : std::initializer_list<Case>{{"main window, granted", "main", true, true},
                                                   {"sign-in window", "apple-auth", true, false},
                                                   {"unknown window", "other", true, false},
                                                   {"not granted", "main", false, false}}) {
    // An empty allow list withdraws the grant while keeping the window list.
    Harness h(c.granted ? std::span<const std::string_view>(kAllow)
                        : std::span<const std::string_view>(kNothing));
    for (auto [cmd, args] :
         {std::pair<std::string, Json>{"set_tray_state", kRunning},
          std::pair<std::string, Json>{"set_idle_threshold", {{"minutes", 5}}}}) {
      Json reply = h.send(cmd, args, c.window);
      EXPECT_EQ(reply["ok"], c.allowed) << c.name << ": " << cmd << " " << reply.dump();
      if (!c.allowed) {
        EXPECT_EQ(reply["error"],
                  "\"" + cmd + "\" is not allowed in the window \"" + c.window + "\"");
      }
    }
    // A refused call changed nothing.
    EXPECT_EQ(h.platform.tray_label, c.allowed ? "Writing · 0:00" : "Not tracking") << c.name;
    // A refused set_idle_threshold must not have started the idle watch.
    EXPECT_EQ(h.presence->idle->watching(), c.allowed) << c.name;
  }
}

TEST(TrayCommands, SetTheTrayAndTheIdleWatchFromWhatThePageSays) {
  Harness h;
  EXPECT_EQ(h.send("set_idle_threshold", {{"minutes", 5}}),
            (Json{{"ok", true}, {"value", {{"available", true}}}}));
  EXPECT_EQ(h.send("set_tray_state", kRunning), (Json{{"ok", true}, {"value", nullptr}}));
  EXPECT_TRUE(h.presence->idle->watching());
  EXPECT_THAT(h.platform.tray_item_labels, ::testing::Contains("Stop Writing"));

  // An empty object means no timer runs, which clears the label and stops the idle watch.
  EXPECT_EQ(h.send("set_tray_state", Json::object())["ok"], true);
  EXPECT_FALSE(h.presence->idle->watching()) << "no timer, nothing to watch";
  EXPECT_EQ(h.platform.tray_label, "Not tracking");

  // Minutes must be a whole number from 1 to 1440. Zero, 1441, a fraction and a numeric string are
  // all refused.
  for (const Json& bad : {Json{{"minutes", 0}}, Json{{"minutes", 1441}}, Json{{"minutes", 2.5}},
                          Json{{"minutes", "5"}}}) {
    EXPECT_EQ(h.send("set_idle_threshold", bad)["ok"], false) << bad.dump();
  }
  // null is accepted too.
  EXPECT_EQ(h.send("set_idle_threshold", {{"minutes", nullptr}})["ok"], true);
  // running must be an object, not a number.
  EXPECT_EQ(h.send("set_tray_state", {{"running", 3}})["ok"], false);
}

TEST(TrayCommands, ReportIdleDetectionUnavailableWithoutASource) {
  Harness h(kAllow, /*idle_source=*/false);
  EXPECT_EQ(h.send("set_idle_threshold", {{"minutes", 5}}),
            (Json{{"ok", true}, {"value", {{"available", false}}}}));
}

}  // namespace
}  // namespace velmora
