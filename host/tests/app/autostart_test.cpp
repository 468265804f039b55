// "Start at login": the Exec value for awkward paths, and the entry written, read and removed
// through the bridge, which keeps the commands for the main window.
#include "app/autostart.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "app/bridge.hpp"
#include "fake_platform.hpp"
#include "test_context.hpp"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using testing::FakePlatform;

// The test capability covers these two windows and allows only the two autostart commands.
constexpr std::array<std::string_view, 2> kWindows{"main", "apple-auth"};
constexpr std::array<std::string_view, 0> kGroups{};
constexpr std::array<std::string_view, 2> kAllow{"get_autostart", "set_autostart"};

// An empty expected value means desktop_exec_value must refuse. A relative name is refused, and so
// is a newline, which would start a new key line. "%" is doubled. A quote becomes \" and then
// every backslash is doubled, giving \\" in the entry.
TEST(Autostart, ExecValueRunsExactlyThatProgram) {
  struct Case {
    std::string program;
    std::string exec;  // empty: refused
  } cases[] = {
      {"/usr/bin/velmora", "/usr/bin/velmora"},
      {"/opt/My Apps/velmora", "\"/opt/My Apps/velmora\""},
      {"/opt/100%/velmora", "\"/opt/100%%/velmora\""},
      // Inside quotes " ` $ \ take a backslash; then every backslash is doubled.
      {"/opt/a\"b$c`d\\e/velmora", "\"/opt/a\\\\\"b\\\\$c\\\\`d\\\\\\\\e/velmora\""},
      {"/opt/a;rm -rf ~/velmora", "\"/opt/a;rm -rf ~/velmora\""},
      {"velmora", ""},
      {"/opt/a\nExec=/bin/evil", ""},
  };
  for (const Case& c : cases) {
    auto exec = desktop_exec_value(c.program);
    if (c.exec.empty()) {
      EXPECT_FALSE(exec) << c.program;
    } else {
      ASSERT_TRUE(exec) << c.program << ": " << exec.error();
      EXPECT_EQ(exec.value(), c.exec) << c.program;
    }
  }
}

TEST(Autostart, EntryPathFollowsTheConfigHome) {
  // Builds an environment lookup from a map; names that are not in it read as an empty string.
  auto env = [](std::map<std::string, std::string> values) -> EnvLookup {
    return [values](const char* name) {
      auto it = values.find(name);
      return it == values.end() ? std::string() : it->second;
    };
  };
  // The ".desktop" suffix is added even when the identifier already ends in one.
  EXPECT_EQ(autostart_entry_path("app.velmora.desktop", env({{"HOME", "/home/a"}})),
            "/home/a/.config/autostart/app.velmora.desktop.desktop");
  EXPECT_EQ(autostart_entry_path("app.velmora.desktop",
                                 env({{"HOME", "/home/a"}, {"XDG_CONFIG_HOME", "/c"}})),
            "/c/autostart/app.velmora.desktop.desktop");
  // A relative XDG_CONFIG_HOME is ignored, so the path falls back to HOME/.config.
  EXPECT_EQ(autostart_entry_path("app.velmora.desktop",
                                 env({{"HOME", "/home/a"}, {"XDG_CONFIG_HOME", "rel"}})),
            "/home/a/.config/autostart/app.velmora.desktop.desktop");
}

// Each Harness gets its own temporary root, and the entry path points inside it, so no test
// touches the real autostart folder. The program path contains a space to force quoting.
struct Harness {
  FakePlatform platform;
  AppContext context = testing::make_context();
  CommandTable table;
  std::shared_ptr<CommandContext> command_context;
  std::unique_ptr<Bridge> bridge;
  std::string root;
  AutostartPlaces places;

  Harness() {
    char pattern[] = "/tmp/velmora-autostart-XXXXXX";
    // mkdtemp fills in the X's in the pattern and creates that directory.
    root = ::mkdtemp(pattern);
    places = {root + "/config/autostart/app.velmora.desktop.desktop",
              "/opt/Velmora apps/bin/velmora"};
    context.capability = Capability{"main-capability", kWindows, true, kGroups, kAllow};
    platform.add_window("main");
    platform.add_window("apple-auth");
    EXPECT_TRUE(register_autostart_commands(table, places));
    command_context = std::make_shared<CommandContext>(platform, std::make_shared<StateRegistry>());
    bridge = std::make_unique<Bridge>(context.origin, context.capability, table, command_context);
  }
  // The command context is shut down before its files are removed.
  ~Harness() {
    command_context->shut_down();
    fs::remove_all(root);
  }

  // No loop is pumped here, so the reply must come back inside handle; otherwise reply stays a
  // null Json.
  Json send(std::string_view cmd, const Json& args, std::string_view label = "main") {
    Json reply;
    bridge->handle({std::string(label), "velmora://localhost/profile",
                    Json{{"cmd", cmd}, {"args", args}}.dump()},
                   [&](std::string text) { reply = Json::parse(text); });
    return reply;
  }
  std::string entry() const {
    std::ifstream in(places.entry_path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
};

Json ok(Json value) {
  return Json{{"ok", true}, {"value", std::move(value)}};
}

TEST(Autostart, SwitchingOnWritesTheEntryAndOffRemovesIt) {
  Harness h;
  EXPECT_EQ(h.send("get_autostart", Json::object()), ok(false));

  EXPECT_EQ(h.send("set_autostart", {{"enabled", true}}), ok(true));
  EXPECT_EQ(h.send("get_autostart", Json::object()), ok(true));
  const std::string entry = h.entry();
  EXPECT_TRUE(entry.starts_with("[Desktop Entry]\nType=Application\n")) << entry;
  EXPECT_NE(entry.find("\nExec=\"/opt/Velmora apps/bin/velmora\"\n"), std::string::npos) << entry;
  // The entry is written through a ".partial" file, and none may remain once the write is done.
  EXPECT_FALSE(fs::exists(h.places.entry_path + ".partial"));

  // Switching on twice keeps one entry; switching off twice is not an error.
  EXPECT_EQ(h.send("set_autostart", {{"enabled", true}}), ok(true));
  // Switching off answers false and deletes the file; repeating it still answers ok.
  EXPECT_EQ(h.send("set_autostart", {{"enabled", false}}), ok(false));
  EXPECT_FALSE(fs::exists(h.places.entry_path));
  EXPECT_EQ(h.send("set_autostart", {{"enabled", false}}), ok(false));
}

// An existing entry with Hidden=true reads as off, and switching on over it still succeeds.
TEST(Autostart, AnEntryTheDesktopSwitchedOffCountsAsOff) {
  Harness h;
  fs::create_directories(fs::path(h.places.entry_path).parent_path());
  std::ofstream(h.places.entry_path) << "[Desktop Entry]\nType=Application\nHidden=true\n";
  EXPECT_EQ(h.send("get_autostart", Json::object()), ok(false));
  EXPECT_EQ(h.send("set_autostart", {{"enabled", true}}), ok(true));
}

// Every case must answer ok false, with an error that starts with the expected prefix, and must
// leave no entry file.
TEST(Autostart, FailuresAndRefusalsAreAnsweredAsText) {
  struct Case {
    const char* what;
    std::function<void(Harness&)> arrange;
    std::string cmd;
    Json args;
    std::string window;
    std::string error;
  } cases[] = {
      {"no argument", nullptr, "set_autostart", Json::object(), "main",
       "missing argument \"enabled\" (true or false)"},
      {"not a boolean",
       nullptr,
       "set_autostart",
       {{"enabled", "yes"}},
       "main",
       "missing argument \"enabled\" (true or false)"},
      {"another window",
       nullptr,
       "set_autostart",
       {{"enabled", true}},
       "apple-auth",
       "\"set_autostart\" is not allowed in the window \"apple-auth\""},
      {"autostart folder is a file",
       [](Harness& h) {
         // A regular file named "autostart" makes creating the entry's folder fail, which gives
         // the "cannot create " error.
         fs::create_directories(h.root + "/config");
         std::ofstream(h.root + "/config/autostart") << "x";
       },
       "set_autostart",
       {{"enabled", true}},
       "main",
       "cannot create "},
  };
  for (Case& c : cases) {
    Harness h;
    if (c.arrange) c.arrange(h);
    Json reply = h.send(c.cmd, c.args, c.window);
    // The fallback of true makes a reply without an "ok" field fail the check.
    EXPECT_EQ(reply.value("ok", true), false) << c.what;
    EXPECT_TRUE(reply.value("error", "").starts_with(c.error)) << c.what << ": " << reply.dump();
    EXPECT_FALSE(fs::is_regular_file(h.places.entry_path)) << c.what;
  }
}

}  // namespace
}  // namespace velmora
