/*
 * Drives start_app and prepare_app against a fake platform and reads the start-up order from the
 * platform's log. The context is built by a runner on a sized thread, then the platform is
 * initialised with it. Once the loop runs, the tray menu items, menu, tray, default icon and
 * manifest windows follow, and quitting removes the tray. Harness makes a Startup from the fake
 * platform, a context builder that logs "context", a replaceable thread runner and an error
 * stream. A parameterised suite breaks each step in turn; other tests cover quitting, the main
 * window's navigation rule and page URLs.
 */
#include "app/startup.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <pthread.h>

#include <array>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "app/main_window.hpp"
#include "app/oauth_state.hpp"
#include "fake_platform.hpp"
#include "platform/sized_thread.hpp"
#include "test_context.hpp"

namespace velmora {
namespace {

using ::testing::ElementsAre;
using testing::FakePlatform;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Uses the glibc-specific pthread_getattr_np to read the calling thread's stack size. The caller
// compares the result with kContextThreadStackBytes.
std::size_t current_stack_size() {
  pthread_attr_t attributes;
  pthread_getattr_np(pthread_self(), &attributes);
  std::size_t size = 0;
  pthread_attr_getstacksize(&attributes, &size);
  pthread_attr_destroy(&attributes);
  return size;
}

struct Harness {
  FakePlatform platform;
  AppContext context = testing::make_context();
  std::ostringstream errors;
  // Defaults to the real sized-thread runner; ContextThreadCannotStart swaps in one that fails
  // without running anything.
  ThreadRunner run_thread = platform::run_on_sized_thread;
  // Runs inside the context builder, on the runner's thread. Tests use it to record that thread or
  // to throw.
  std::function<void()> on_build_context;

  // Captures this, so the Harness must outlive the Startup. The builder returns the harness's own
  // context, which is why initialised_with can be compared by address.
  Startup startup() {
    return Startup{platform,
                   [this]() -> const AppContext& {
                     if (on_build_context) on_build_context();
                     platform.note("context");
                     return context;
                   },
                   run_thread, errors};
  }
  int start() { return start_app(startup()); }
};

// The tray's quit is fired once the loop runs, and start_app returns that code.
TEST(Startup, RunsEveryStepInOrderAndQuitsFromTheTray) {
  Harness harness;
  std::thread::id caller = std::this_thread::get_id();
  std::thread::id builder;
  std::size_t builder_stack = 0;
  harness.on_build_context = [&] {
    builder = std::this_thread::get_id();
    builder_stack = current_stack_size();
  };
  harness.platform.while_running = [](FakePlatform& platform) { platform.tray_handler("quit"); };

  EXPECT_EQ(harness.start(), 0);
  EXPECT_EQ(harness.errors.str(), "");
  // Menu items are made before their menu, the menu before the tray, and the tray before the icon
  // and the main window. Removing the tray comes after quit.
  EXPECT_THAT(
      harness.platform.log(),
      ElementsAre("context", "init", "run", "menu-item show", "menu-item hide", "menu-item quit",
                  "menu", "tray", "icon", "window main", "quit 0", "tray removed"));
  // The context was built off the caller's thread with at least the requested stack, while the
  // loop ran on the caller's thread.
  EXPECT_NE(builder, caller);
  EXPECT_GE(builder_stack, kContextThreadStackBytes);
  EXPECT_EQ(harness.platform.initialised_with, &harness.context);
  EXPECT_EQ(harness.platform.loop_thread, caller);
}

TEST(Startup, OpensOnlyTheManifestWindowsMarkedForCreation) {
  Harness harness;
  std::string main_url;
  bool later_exists = true;
  harness.platform.while_running = [&](FakePlatform& platform) {
    main_url = platform.window("main")->url();
    later_exists = platform.window("later") != nullptr;
    platform.quit(0);
  };
  EXPECT_EQ(harness.start(), 0);
  EXPECT_EQ(main_url, "velmora://localhost/");
  EXPECT_FALSE(later_exists);
  EXPECT_EQ(harness.platform.default_icon,
            std::vector<std::uint8_t>(testing::kIconBytes.begin(), testing::kIconBytes.end()));
  EXPECT_EQ(harness.platform.tray_icon, harness.platform.default_icon);
}

TEST(Startup, RegistersAnEmptySignInStateAndTheHostCommands) {
  Harness harness;
  // prepare_app stops before the loop, which the log check below relies on.
  auto app = prepare_app(harness.startup());
  ASSERT_TRUE(app) << app.error();
  auto state = app.value()->state().get<OAuthState>();
  ASSERT_NE(state, nullptr);
  EXPECT_FALSE(state->has_listener());
  EXPECT_THAT(app.value()->commands().names(),
              ElementsAre("get_autostart", "open_oauth_webview", "open_url", "set_autostart",
                          "set_idle_threshold", "set_tray_state", "start_oauth_server",
                          "wait_for_oauth_callback"));
  // Nothing of the desktop exists before the loop runs.
  EXPECT_THAT(harness.platform.log(), ElementsAre("context", "init"));
}

// One failing step: arrange breaks it, and the other fields say what the report must contain and
// which later log entries must be absent.
struct FailureCase {
  const char* name;
  std::function<void(Harness&)> arrange;
  const char* report;                    // expected in the fatal report
  std::vector<std::string> not_reached;  // steps that must not have happened
};

// Lets gtest print a case by its name instead of trying to print the std::function.
void PrintTo(const FailureCase& failure, std::ostream* out) {
  *out << failure.name;
}

class StartupFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(StartupFailure, IsReportedWithTheUnderlyingTextAndANonZeroStatus) {
  const FailureCase& failure = GetParam();
  Harness harness;
  failure.arrange(harness);
  // Reaching the running state would mean the failure was swallowed.
  harness.platform.while_running = [](FakePlatform& platform) { platform.quit(0); };

  int status = harness.start();

  EXPECT_NE(status, 0);
  EXPECT_THAT(harness.errors.str(), StartsWith("velmora: start-up failed: "));
  EXPECT_THAT(harness.errors.str(), HasSubstr(failure.report));
  auto log = harness.platform.log();
  for (const std::string& step : failure.not_reached) {
    EXPECT_EQ(std::count(log.begin(), log.end(), step), 0) << step << " happened";
  }
  // A failed start must remove any tray it made and leave no window open.
  EXPECT_FALSE(harness.platform.tray_present) << "the tray outlived a failed start";
  EXPECT_EQ(harness.platform.window_count(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    EveryStep, StartupFailure,
    ::testing::Values(
        FailureCase{"ContextThreadCannotStart",
                    [](Harness& h) {
                      // The runner reports failure without calling the builder, so "context" never
                      // reaches the log.
                      h.run_thread = [](std::size_t, const std::function<void()>&) -> Status {
                        return fail("cannot create a thread: Resource temporarily unavailable");
                      };
                    },
                    "thread that builds the context: cannot create a thread: Resource "
                    "temporarily unavailable",
                    {"context", "init", "run"}},
        FailureCase{"ContextBuildThrows",
                    [](Harness& h) {
                      // The exception escapes the builder on the context thread, yet its text must
                      // reach the report.
                      h.on_build_context = [] {
                        throw std::runtime_error("bundle entry 12 is not a Brotli stream");
                      };
                    },
                    "building the application context failed: bundle entry 12 is not a "
                    "Brotli stream",
                    {"init", "run"}},
        FailureCase{"NoDisplay",
                    [](Harness& h) { h.platform.fail_init = "cannot open display \":7\""; },
                    "cannot start the desktop platform: cannot open display \":7\"",
                    {"run"}},
        FailureCase{"FirstMenuItem",
                    [](Harness& h) {
                      // Failing the first item means "hide" is never attempted.
                      h.platform.fail_menu_item_id = "show";
                      h.platform.fail_menu_item = "no memory for a widget";
                    },
                    "cannot create the tray menu item \"show\": no memory for a widget",
                    {"menu-item hide", "menu", "tray", "window main"}},
        FailureCase{"LastMenuItem",
                    [](Harness& h) {
                      // The last item fails after show and hide were made, so only the menu and
                      // what follows are missing.
                      h.platform.fail_menu_item_id = "quit";
                      h.platform.fail_menu_item = "label refused";
                    },
                    "cannot create the tray menu item \"quit\": label refused",
                    {"menu", "tray", "window main"}},
        FailureCase{"Menu",
                    [](Harness& h) { h.platform.fail_menu = "menu refused"; },
                    "cannot create the tray menu: menu refused",
                    {"tray", "window main"}},
        FailureCase{"Tray",
                    [](Harness& h) {
                      // An unreadable icon fails only after the tray exists, while NoDefaultIcon
                      // below is refused before the tray is made, since its not_reached list
                      // includes "tray".
                      h.platform.fail_tray = "cannot write /run/user/0/tray.png: Read-only";
                    },
                    "cannot create the tray icon: cannot write /run/user/0/tray.png: Read-only",
                    {"icon", "window main"}},
        FailureCase{"NoDefaultIcon",
                    [](Harness& h) { h.context.default_icon_png = {}; },
                    "no default window icon",
                    {"tray", "icon", "window main"}},
        FailureCase{"UnreadableDefaultIcon",
                    [](Harness& h) { h.platform.fail_icon = "not a PNG image"; },
                    "cannot use the default window icon: not a PNG image",
                    {"window main"}},
        FailureCase{"MainWindow",
                    [](Harness& h) { h.platform.fail_window = "webview process crashed"; },
                    "cannot create the window \"main\": webview process crashed",
                    {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Closing the last window ends the loop with 0, and the tray is removed after the quit.
TEST(Startup, EndsWithZeroWhenTheLastWindowCloses) {
  Harness harness;
  harness.platform.while_running = [](FakePlatform& platform) { platform.user_closes("main"); };
  EXPECT_EQ(harness.start(), 0);
  auto log = harness.platform.log();
  EXPECT_EQ(log.back(), "tray removed");
  EXPECT_EQ(log[log.size() - 2], "quit 0");
}

// Closing main while apple-auth is open keeps the loop running. Closing apple-auth at the end lets
// start_app return 0.
TEST(Startup, KeepsRunningWhileAnotherWindowIsStillOpen) {
  Harness harness;
  std::vector<std::string> seen;
  harness.platform.while_running = [&](FakePlatform& platform) {
    platform.add_window("apple-auth");
    platform.user_closes("main");
    seen.push_back(platform.quit_code() ? "ended" : "running");
    // With the main window gone the tray's items have nothing to act on.
    platform.tray_handler("show");
    platform.tray_handler("hide");
    seen.push_back(platform.quit_code() ? "ended" : "running");
    (void)platform.window("apple-auth")->close();
  };
  EXPECT_EQ(harness.start(), 0);
  EXPECT_THAT(seen, ElementsAre("running", "running"));
  auto log = harness.platform.log();
  EXPECT_NE(std::find(log.begin(), log.end(), "closed apple-auth"), log.end());
}

TEST(Startup, TheMainWindowsPagesReachTheHostThroughTheBridge) {
  constexpr std::array<std::string_view, 1> kWindows{"main"};
  constexpr std::array<std::string_view, 1> kGroups{"plugin:event"};
  Harness harness;
  // Grants the main window the plugin:event group so its pages may subscribe through the bridge.
  harness.context.capability = Capability{"test", kWindows, true, kGroups, {}};
  auto app = prepare_app(harness.startup());
  ASSERT_TRUE(app) << app.error();
  const EventHub& events = *app.value()->command_context()->events;

  bool has_bridge = false;
  std::vector<std::string> replies;
  std::vector<std::size_t> subscriptions;
  harness.platform.while_running = [&](FakePlatform& platform) {
    has_bridge = platform.window("main")->bridge;
    auto send = [&](std::string body) {
      platform.page_sends({"main", "velmora://localhost/signin", std::move(body)},
                          [&](std::string reply) { replies.push_back(std::move(reply)); });
    };
    send(R"({"cmd": "plugin:event|listen", "args": {"event": "oauth-webview-callback",
             "target": {"kind": "Any"}, "handler": 1}})");
    // With no OAuth server started, this command fails with a message rather than waiting.
    send(R"({"cmd": "wait_for_oauth_callback"})");
    // Replies arrive through callbacks, so the loop is pumped until both have come.
    platform.pump_until([&] { return replies.size() == 2; });
    subscriptions.push_back(events.subscriptions());
    // A new document in the window: what the old one subscribed to goes with it.
    platform.page_starts("main");
    subscriptions.push_back(events.subscriptions());
    platform.quit(0);
  };
  EXPECT_EQ(app.value()->run(harness.errors), 0);
  EXPECT_TRUE(has_bridge);
  EXPECT_THAT(replies, ElementsAre(R"({"ok":true,"value":1})",
                                   R"({"error":"No OAuth server running","ok":false})"));
  // One subscription after listen, none after the new document.
  EXPECT_THAT(subscriptions, ElementsAre(1u, 0u));
}

TEST(Startup, TheMainWindowKeepsToTheAppsPages) {
  Harness harness;
  bool stays = false;
  bool drop_refused = false;
  harness.platform.while_running = [&](FakePlatform& platform) {
    const platform::NavigationWatcher& watch = platform.window("main")->watcher;
    // Each check runs only if the watcher is set, so a missing watcher leaves both flags false.
    stays = watch && watch({"velmora://localhost/track"});
    drop_refused =
        watch && !watch({"file:///home/ada/notes.txt"}) &&
        !watch({"https://velmora.example/", false, platform::Navigation::Stage::main_document});
    platform.quit(0);
  };
  EXPECT_EQ(harness.start(), 0);
  EXPECT_TRUE(stays);
  EXPECT_TRUE(drop_refused);
}

TEST(MainWindowNavigation, LoadsTheAppOpensClickedLinksOutsideAndRefusesTheRest) {
  using enum MainWindowNavigation;
  constexpr auto request = platform::Navigation::Stage::request;
  constexpr auto document = platform::Navigation::Stage::main_document;
  struct Case {
    std::string url;
    bool user_opened;
    platform::Navigation::Stage stage;
    MainWindowNavigation expected;
  };
  // The origin and the development server. Pages from either load as the window's document.
  const std::vector<std::string> bases{"velmora://localhost/", "http://localhost:3002/"};
  for (const Case& c : std::initializer_list<Case>{
           {"velmora://localhost/", false, request, load},
           {"velmora://localhost/history?date=2026-12-01", true, request, load},
           {"velmora://localhost/track", false, document, load},
           {"http://localhost:3002/track", false, document, load},
           {"about:blank", false, request, load},
           {"https://velmora.example/privacy", true, request, open_outside},
           {"mailto:support@velmora.example", true, request, open_outside},
           // A web page may load in a frame of the app, never as the window's own document
           // (a dropped link, a script leaving the app).
           {"https://velmora.example/frame", false, request, load},
           {"https://velmora.example/privacy", false, document, refuse},
           {"http://localhost:30020/", false, document, refuse},
           // The dropped file.
           {"file:///home/ada/notes.txt", false, request, refuse},
           {"file:///home/ada/notes.txt", false, document, refuse},
           // A click on an address no browser should be handed.
           {"file:///etc/passwd", true, request, refuse},
           {"javascript:alert(1)", true, request, refuse},
           {"velmora://localhost.attacker.test/", true, request, refuse},
       }) {
    EXPECT_EQ(decide_main_window_navigation({c.url, c.user_opened, c.stage}, bases), c.expected)
        << c.url << (c.user_opened ? " (clicked)" : "")
        << (c.stage == document ? " (document)" : "");
  }
}

// An empty dev_url means the origin is used. index.html, with or without a leading slash, becomes
// the root, and other pages are appended. A missing trailing slash on the development URL is
// supplied.
TEST(WindowUrl, PointsAtTheOriginOrTheDevelopmentServer) {
  struct Case {
    std::string_view dev_url;
    std::string_view page;
    std::string_view expected;
  };
  const Case cases[] = {
      {"", "index.html", "velmora://localhost/"},
      {"", "/index.html", "velmora://localhost/"},
      {"", "track.html", "velmora://localhost/track.html"},
      {"http://localhost:3002/", "index.html", "http://localhost:3002/"},
      {"http://localhost:3002", "index.html", "http://localhost:3002/"},
      {"http://localhost:3002", "settings/areas", "http://localhost:3002/settings/areas"},
  };
  for (const Case& c : cases) {
    AppContext context = testing::make_context();
    context.dev_url = c.dev_url;
    WindowSettings settings{.label = "main", .url = c.page};
    EXPECT_EQ(window_url(context, settings), c.expected) << c.dev_url << " + " << c.page;
  }
}

}  // namespace
}  // namespace velmora
