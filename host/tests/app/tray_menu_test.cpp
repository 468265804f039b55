/*
 * Tests the tray: menu ids acting on the main window, the menu and icon build_tray makes, and the
 * item list tray_menu_model derives from a TrayState. It also covers the text helpers that fit
 * names and read out a running timer, and the parsing of what the page sends. TrayController keeps
 * the label and menu in step with updates and a timer, reading time from an injected clock that
 * the harness advances by hand. Tracking choices from the menu become events for listeners.
 */
#include "app/tray_menu.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "fake_platform.hpp"
#include "test_context.hpp"

namespace velmora {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using testing::FakePlatform;
using testing::FakeWindow;

// One sequence of tray ids, the main window's starting visibility, and the expected end state and
// requests.
struct HandlerCase {
  const char* name;
  bool main_visible;
  std::vector<std::string> choices;
  bool expect_visible;
  bool expect_focused;
  std::vector<std::string> expect_requests;
};

void PrintTo(const HandlerCase& handler, std::ostream* out) {
  *out << handler.name;
}

class TrayHandler : public ::testing::TestWithParam<HandlerCase> {};

TEST_P(TrayHandler, ActsOnTheMainWindow) {
  const HandlerCase& c = GetParam();
  FakePlatform platform;
  FakeWindow* main = platform.add_window("main");
  // Starting visibility is set directly, so it is not one of the recorded requests.
  main->shown = c.main_visible;
  FakeWindow* other = platform.add_window("apple-auth");

  for (const std::string& choice : c.choices) handle_tray_menu(platform, choice);

  EXPECT_EQ(main->visible(), c.expect_visible);
  EXPECT_EQ(main->focused, c.expect_focused);
  EXPECT_THAT(main->requests, ElementsAreArray(c.expect_requests));
  // Only the main window is acted on, and no choice here quits.
  EXPECT_TRUE(other->requests.empty());
  EXPECT_FALSE(platform.quit_code());
}

// show asks for show then focus every time, even on a visible window, while hide never focuses.
// Ids must match exactly: case, surrounding spaces or a newline make them ignored.
INSTANTIATE_TEST_SUITE_P(
    Choices, TrayHandler,
    ::testing::Values(
        HandlerCase{"ShowShowsThenFocuses", false, {"show"}, true, true, {"show", "focus"}},
        HandlerCase{"ShowOnAVisibleWindowStillFocuses",
                    true,
                    {"show", "show"},
                    true,
                    true,
                    {"show", "focus", "show", "focus"}},
        HandlerCase{"HideTwiceStaysHidden", true, {"hide", "hide"}, false, false, {"hide", "hide"}},
        HandlerCase{"ShowAfterHideRestoresAndFocuses",
                    true,
                    {"hide", "show"},
                    true,
                    true,
                    {"hide", "show", "focus"}},
        HandlerCase{"OtherIdsAreIgnored",
                    true,
                    {"Show", "HIDE", "Quit", "", "show ", " hide", "exit", "quit\n", "main"},
                    true,
                    false,
                    {}}),
    [](const auto& info) { return std::string(info.param.name); });

// quit only records exit code 0 and makes no request of the window.
TEST(TrayHandler, QuitEndsWithZero) {
  FakePlatform platform;
  platform.add_window("main");
  handle_tray_menu(platform, "quit");
  EXPECT_EQ(platform.quit_code(), 0);
  EXPECT_TRUE(platform.window("main")->requests.empty());
}

// show and hide do nothing without a main window, and quit still works.
TEST(TrayHandler, MissingMainWindowIsIgnored) {
  FakePlatform platform;
  FakeWindow* other = platform.add_window("apple-auth");
  handle_tray_menu(platform, "show");
  handle_tray_menu(platform, "hide");
  EXPECT_TRUE(other->requests.empty());
  EXPECT_FALSE(platform.quit_code());
  handle_tray_menu(platform, "quit");
  EXPECT_EQ(platform.quit_code(), 0);
}

// A failed show does not stop the focus request that follows it.
TEST(TrayHandler, FocusIsRequestedEvenWhenShowFails) {
  FakePlatform platform;
  FakeWindow* main = platform.add_window("main");
  main->fail_requests = true;
  handle_tray_menu(platform, "show");
  handle_tray_menu(platform, "hide");
  EXPECT_THAT(main->requests, ElementsAre("show", "focus", "hide"));
  EXPECT_FALSE(platform.quit_code());
}

TEST(TrayBuild, OffersShowHideQuitWithTheDefaultIcon) {
  FakePlatform platform;
  AppContext context = testing::make_context();
  auto tray = build_tray(platform, context);
  ASSERT_TRUE(tray) << tray.error();
  EXPECT_THAT(platform.tray_item_ids, ElementsAre("show", "hide", "quit"));
  EXPECT_THAT(platform.tray_item_labels, ElementsAre("Show", "Hide", "Quit"));
  EXPECT_THAT(platform.tray_icon, ElementsAreArray(testing::kIconBytes));

  // The installed handler is the tray handler, bound to this platform.
  FakeWindow* main = platform.add_window("main");
  platform.tray_handler("hide");
  EXPECT_FALSE(main->visible());
  // Destroying the tray object takes the tray off the platform.
  tray.value().reset();
  EXPECT_FALSE(platform.tray_present);
}

}  // namespace
}  // namespace velmora

namespace velmora {
namespace {

using Json = nlohmann::json;
using testing::FakePlatform;

// A state plus the item ids and labels the model must produce, in order.
struct ModelCase {
  const char* name;
  TrayState state;
  std::vector<std::string> ids;
  std::vector<std::string> labels;
};

void PrintTo(const ModelCase& model, std::ostream* out) {
  *out << model.name;
}

class TrayModel : public ::testing::TestWithParam<ModelCase> {};

// After show, hide and quit, a separator appears only when something follows it. stop comes first
// when a timer runs, then one start:id per recent activity in the given order. Names pass through
// without escaping.
TEST_P(TrayModel, ListsTheSwitchUnderTheWindowItems) {
  const ModelCase& c = GetParam();
  std::vector<std::string> ids;
  std::vector<std::string> labels;
  for (const TrayMenuItemModel& item : tray_menu_model(c.state)) {
    ids.push_back(item.id);
    labels.push_back(item.label);
  }
  EXPECT_EQ(ids, c.ids);
  EXPECT_EQ(labels, c.labels);
}

INSTANTIATE_TEST_SUITE_P(
    States, TrayModel,
    ::testing::Values(ModelCase{"NothingRunningNothingRecent",
                                {},
                                {"show", "hide", "quit"},
                                {"Show", "Hide", "Quit"}},
                      ModelCase{"NothingRunningWithRecent",
                                {std::nullopt, {{7, "Reading"}, {3, "Writing"}}},
                                {"show", "hide", "quit", "separator", "start:7", "start:3"},
                                {"Show", "Hide", "Quit", "", "Reading", "Writing"}},
                      ModelCase{"RunningWithRecent",
                                {TrayRunning{"Writing", 0}, {{3, "Writing"}, {7, "Reading"}}},
                                {"show", "hide", "quit", "separator", "stop", "start:3", "start:7"},
                                {"Show", "Hide", "Quit", "", "Stop Writing", "Writing", "Reading"}},
                      ModelCase{"RunningWithoutRecent",
                                {TrayRunning{"<b>Tea & biscuits</b>", 0}, {}},
                                {"show", "hide", "quit", "separator", "stop"},
                                {"Show", "Hide", "Quit", "", "Stop <b>Tea & biscuits</b>"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The limit counts characters, not bytes, and includes the ellipsis: "abcdefg" at 6 keeps five
// letters and adds "…". Newlines and tabs become spaces.
TEST(TrayText, KeepsMarkupAndCutsLongNamesWithAnEllipsis) {
  struct Case {
    std::string in;
    std::size_t limit;
    std::string out;
  };
  for (const Case& c : std::initializer_list<Case>{
           {"<i>a&amp;b</i>_x", 40, "<i>a&amp;b</i>_x"},
           {"abcdef", 6, "abcdef"},
           {"abcdefg", 6, "abcde…"},
           // Cut at characters, never inside one.
           {"ééééééé", 6, "ééééé…"},
           {"日本語のテキスト", 4, "日本語…"},
           {"line\none\ttab", 40, "line one tab"},
           {"", 40, ""},
       }) {
    EXPECT_EQ(fit_tray_text(c.in, c.limit), c.out) << c.in;
  }
  // With no limit given, 500 characters become 39 plus the ellipsis, so the default limit is 40.
  EXPECT_EQ(fit_tray_text(std::string(500, 'x')), std::string(39, 'x') + "…");
}

TEST(TrayText, ReadsOutTheRunningTimerInWholeMinutes) {
  const TrayState running{TrayRunning{"Writing", 1'000'000}, {}};
  EXPECT_EQ(tray_readout({}, 5'000'000), "Not tracking");
  EXPECT_EQ(tray_readout(running, 1'000'000 + 59'999), "Writing · 0:00");
  EXPECT_EQ(tray_readout(running, 1'000'000 + 23 * 60'000), "Writing · 0:23");
  EXPECT_EQ(tray_readout(running, 1'000'000 + (125 * 60 + 30) * 1000), "Writing · 2:05");
  // A start ahead of this computer's clock shows no negative time.
  EXPECT_EQ(tray_readout(running, 0), "Writing · 0:00");
}

// Six recent entries are cut to kTrayRecentLimit, and the last kept is id 5, so the first entries
// are the ones kept. A running entry needs both name and startedAt. recent must be an array of
// objects with numeric ids.
TEST(TrayState, ParsesWhatThePageSendsAndRefusesWhatItCannotShow) {
  auto state = parse_tray_state(Json::parse(R"({
      "running": {"name": "Writing", "startedAt": 1700000000123},
      "recent": [{"id": 1, "name": "a"}, {"id": 2, "name": "b"}, {"id": 3, "name": "c"},
                 {"id": 4, "name": "d"}, {"id": 5, "name": "e"}, {"id": 6, "name": "f"}]})"));
  ASSERT_TRUE(state);
  EXPECT_EQ(state.value().running, (TrayRunning{"Writing", 1700000000123}));
  EXPECT_EQ(state.value().recent.size(), kTrayRecentLimit);
  EXPECT_EQ(state.value().recent.back(), (TrayActivity{5, "e"}));

  for (const char* bad :
       {R"({"running": 5})", R"({"running": {"name": "x"}})", R"({"running": {"startedAt": 1}})",
        R"({"recent": {}})", R"({"recent": [{"id": "1", "name": "a"}]})", R"({"recent": [3]})"}) {
    EXPECT_FALSE(parse_tray_state(Json::parse(bad))) << bad;
  }
  // An empty object parses to the default state: no timer and no recent activities.
  auto empty = parse_tray_state(Json::object());
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty.value(), TrayState{});
}

// The controller reads time through the lambda, so a test moves the clock by changing now and then
// ticking the timer.
struct ControllerHarness {
  FakePlatform platform;
  AppContext context = testing::make_context();
  std::unique_ptr<platform::Tray> tray;
  std::int64_t now = 1'000'000;
  std::unique_ptr<TrayController> controller;

  ControllerHarness() {
    auto built = build_tray(platform, context);
    EXPECT_TRUE(built);
    tray = std::move(built).value();
    controller = std::make_unique<TrayController>(platform, tray.get(), [this] { return now; });
  }
};

TEST(TrayController, FollowsTrackingChangesAndTheClock) {
  ControllerHarness h;
  EXPECT_EQ(h.platform.tray_label, "Not tracking");
  EXPECT_TRUE(h.platform.timers.empty());

  // Starting a timer sets the label, adds stop and the recent activity to the menu, and creates
  // one timer.
  ASSERT_TRUE(h.controller->update({TrayRunning{"Writing", h.now}, {{3, "Writing"}}}));
  EXPECT_EQ(h.platform.tray_label, "Writing · 0:00");
  EXPECT_THAT(h.platform.tray_item_labels,
              ElementsAre("Show", "Hide", "Quit", "", "Stop Writing", "Writing"));
  ASSERT_EQ(h.platform.timers.size(), 1u);

  // 61 minutes later a tick reads "1:01".
  h.now += 61 * 60'000;
  h.platform.timers.front()->tick();
  EXPECT_EQ(h.platform.tray_label, "Writing · 1:01");

  // Stopping removes the timer as well as the stop item.
  ASSERT_TRUE(h.controller->update({std::nullopt, {{3, "Writing"}}}));
  EXPECT_EQ(h.platform.tray_label, "Not tracking");
  EXPECT_THAT(h.platform.tray_item_ids,
              ElementsAre("show", "hide", "quit", "separator", "start:3"));
  EXPECT_TRUE(h.platform.timers.empty()) << "nothing to count while no timer runs";
}

TEST(TrayController, SettlesABurstOnTheLastStateAndSkipsUnchangedMenus) {
  ControllerHarness h;
  // Fifty quick updates leave the last state shown and still only one timer.
  for (int i = 0; i < 50; ++i) {
    ASSERT_TRUE(h.controller->update(
        {TrayRunning{"Activity " + std::to_string(i), h.now}, {{i, "Activity"}}}));
  }
  EXPECT_EQ(h.platform.tray_label, "Activity 49 · 0:00");
  EXPECT_EQ(h.platform.tray_item_labels[4], "Stop Activity 49");
  EXPECT_EQ(h.platform.tray_item_ids.back(), "start:49");
  EXPECT_EQ(h.platform.timers.size(), 1u);

  const int replaced = h.platform.tray_menu_replacements;
  // Re-sending the current state must not replace the menu.
  ASSERT_TRUE(h.controller->update(h.controller->state()));
  EXPECT_EQ(h.platform.tray_menu_replacements, replaced);
}

TEST(TrayChoice, HandsTrackingChoicesToThePageAndIgnoresMalformedIds) {
  FakePlatform platform;
  FakeWindow* main = platform.add_window("main");
  EventHub events(platform);
  ASSERT_TRUE(events.listen("main", kTrayChoiceEvent, 9));

  // Only stop and start followed by a non-negative number are forwarded. "start:", "start:4x",
  // "start:-1" and unknown ids send nothing.
  for (std::string_view id : {"stop", "start:42", "start:", "start:4x", "start:-1", "bogus"}) {
    handle_tray_choice(platform, events, id);
  }
  ASSERT_EQ(main->delivered.size(), 2u);
  EXPECT_EQ(Json::parse(main->delivered[0])["payload"], (Json{{"action", "stop"}}));
  EXPECT_EQ(Json::parse(main->delivered[1])["payload"],
            (Json{{"action", "start"}, {"activityId", 42}}));
  // Window ids such as hide are still handled, so the main window is hidden.
  handle_tray_choice(platform, events, "hide");
  EXPECT_FALSE(main->visible());
}

}  // namespace
}  // namespace velmora
