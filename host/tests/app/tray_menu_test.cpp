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
  main->shown = c.main_visible;
  FakeWindow* other = platform.add_window("apple-auth");

  for (const std::string& choice : c.choices) handle_tray_menu(platform, choice);

  EXPECT_EQ(main->visible(), c.expect_visible);
  EXPECT_EQ(main->focused, c.expect_focused);
  EXPECT_THAT(main->requests, ElementsAreArray(c.expect_requests));
  EXPECT_TRUE(other->requests.empty());
  EXPECT_FALSE(platform.quit_code());
}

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

TEST(TrayHandler, QuitEndsWithZero) {
  FakePlatform platform;
  platform.add_window("main");
  handle_tray_menu(platform, "quit");
  EXPECT_EQ(platform.quit_code(), 0);
  EXPECT_TRUE(platform.window("main")->requests.empty());
}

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
  tray.value().reset();
  EXPECT_FALSE(platform.tray_present);
}

}  // namespace
}  // namespace velmora
