// libFuzzer target: messages a page sends through its bridge, answered by the real Bridge
// (origin check, message parsing, capability, built-in operations and their arguments) against
// a platform that only counts what it is asked. No host command is registered, so nothing here
// opens sockets, windows or a browser. The address check of the sign-in window runs on the same
// input. Beyond the sanitizers' checks it traps when a message is not answered exactly once
// with a reply the page can read.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "app/absolute_url.hpp"
#include "app/bridge.hpp"

using namespace velmora;

namespace {

class CountingWindow : public platform::Window {
 public:
  explicit CountingWindow(std::string label) : label_(std::move(label)) {}
  const std::string& label() const override { return label_; }
  Status show() override { return {}; }
  Status hide() override { return {}; }
  Status focus() override { return {}; }
  Status close() override { return {}; }
  Status set_fullscreen(bool) override { return {}; }
  Status set_theme(platform::Theme) override { return {}; }
  bool visible() const override { return true; }
  void deliver_event(std::string_view message) override {
    if (!nlohmann::json::accept(message)) __builtin_trap();
  }

 private:
  std::string label_;
};

class CountingPlatform : public platform::Platform {
 public:
  CountingPlatform() {
    for (const char* label : {"main", "apple-auth"}) {
      windows_.emplace(label, std::make_unique<CountingWindow>(label));
    }
  }
  Status init(const AppContext&) override { return {}; }
  int run(std::function<void()>) override { return 0; }
  void quit(int) override {}
  void dispatch(std::function<void()>) override {}
  Result<platform::Window*> create_window(const platform::WindowRequest&) override {
    return fail("no windows here");
  }
  platform::Window* find_window(std::string_view label) override {
    auto it = windows_.find(std::string(label));
    return it == windows_.end() ? nullptr : it->second.get();
  }
  std::size_t window_count() const override { return windows_.size(); }
  void set_window_closed_handler(std::function<void(std::string_view)>) override {}
  void set_page_loaded_handler(std::function<void(std::string_view, std::string_view)>) override {}
  void set_page_started_handler(std::function<void(std::string_view)>) override {}
  void set_bridge_handler(platform::BridgeHandler) override {}
  Status set_default_icon(std::span<const std::uint8_t>) override { return {}; }
  Result<std::unique_ptr<platform::MenuItem>> create_menu_item(std::string_view,
                                                               std::string_view) override {
    return fail("no menus here");
  }
  Result<std::unique_ptr<platform::Menu>> create_menu(
      std::vector<std::unique_ptr<platform::MenuItem>>) override {
    return fail("no menus here");
  }
  Result<std::unique_ptr<platform::Tray>> create_tray(std::span<const std::uint8_t>,
                                                      std::unique_ptr<platform::Menu>,
                                                      platform::MenuHandler) override {
    return fail("no tray here");
  }
  std::unique_ptr<platform::Timer> start_timer(std::chrono::milliseconds,
                                               std::function<void()>) override {
    return nullptr;
  }
  std::unique_ptr<platform::IdleSource> create_idle_source() override { return nullptr; }

 private:
  std::map<std::string, std::unique_ptr<CountingWindow>> windows_;
};

constexpr std::string_view kWindows[] = {"main", "apple-auth"};
constexpr std::string_view kGroups[] = {"plugin:app",  "plugin:event",   "plugin:image",
                                        "plugin:menu", "plugin:path",    "plugin:resources",
                                        "plugin:tray", "plugin:webview", "plugin:window"};
constexpr std::string_view kAllow[] = {
    "plugin:window|create",        "plugin:window|close",
    "plugin:window|destroy",       "plugin:window|set_fullscreen",
    "plugin:window|set_theme",     "plugin:webview|create_webview_window",
    "plugin:webview|webview_close"};

struct World {
  CountingPlatform platform;
  Capability capability{"main-capability", kWindows, true, kGroups, kAllow};
  CommandTable commands;
  std::shared_ptr<CommandContext> context =
      std::make_shared<CommandContext>(platform, std::make_shared<StateRegistry>());
  Bridge bridge{"velmora://localhost/", capability, commands, context};
};

void answer(World& world, std::string label, std::string page_url, std::string body) {
  int replies = 0;
  world.bridge.handle({std::move(label), std::move(page_url), std::move(body)},
                      [&](std::string reply) {
                        ++replies;
                        auto json = nlohmann::json::parse(reply, nullptr, false);
                        if (json.is_discarded() || !json.is_object() || !json.contains("ok")) {
                          __builtin_trap();
                        }
                      });
  if (replies != 1) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static World* world = new World();  // worker threads of the context live for the whole run
  const std::string input(reinterpret_cast<const char*>(data), size);

  answer(*world, "main", "velmora://localhost/track", input);
  answer(*world, "apple-auth", "velmora://localhost/", input);
  // The input as the sending page's address: refused unless it is the app's origin.
  answer(*world, "main", input, R"({"cmd":"plugin:event|emit","args":{"event":"x"}})");
  // A page that subscribes over and over would grow the list without end; keep it small.
  if (world->context->events->subscriptions() > 1000) {
    world->context->events->forget_window("main");
    world->context->events->forget_window("apple-auth");
  }

  (void)check_absolute_url(input);
  (void)url_origin(input);
  return 0;
}
