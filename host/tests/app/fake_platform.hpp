// An in-memory platform for the logic above the seam: it records what the host asks of it,
// runs dispatched tasks on the calling thread's loop, and can be told to fail any step.
#pragma once

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform.hpp"

namespace velmora::testing {

class FakePlatform;

class FakeWindow : public platform::Window {
 public:
  FakeWindow(FakePlatform& owner, std::string label, std::string url)
      : owner_(owner), label_(std::move(label)), url_(std::move(url)) {}

  const std::string& label() const override { return label_; }
  Status show() override;
  Status hide() override;
  Status focus() override;
  Status close() override;
  Status set_fullscreen(bool on) override {
    fullscreen = on;
    return {};
  }
  Status set_theme(platform::Theme value) override {
    theme = value;
    return {};
  }
  bool visible() const override { return shown; }
  void deliver_event(std::string_view message_json) override {
    delivered.emplace_back(message_json);
  }

  const std::string& url() const { return url_; }

  // What create_window was asked for.
  std::string title;
  int width = 0;
  int height = 0;
  bool centered = false;
  bool bridge = false;
  platform::NavigationWatcher watcher;
  std::function<void()> on_closed;
  // Event messages handed to the page, in order.
  std::vector<std::string> delivered;

  bool shown = true;
  bool focused = false;
  bool fullscreen = false;
  platform::Theme theme = platform::Theme::system;
  int show_requests = 0;
  int focus_requests = 0;
  int hide_requests = 0;
  std::vector<std::string> requests;  // "show", "focus", "hide" in the order asked
  bool fail_requests = false;

 private:
  FakePlatform& owner_;
  std::string label_;
  std::string url_;
};

class FakeMenuItem : public platform::MenuItem {
 public:
  explicit FakeMenuItem(std::string id, std::string label)
      : id_(std::move(id)), label_(std::move(label)) {}
  const std::string& id() const override { return id_; }
  const std::string& label() const { return label_; }

 private:
  std::string id_;
  std::string label_;
};

class FakeMenu : public platform::Menu {
 public:
  std::vector<std::unique_ptr<platform::MenuItem>> items;
};

class FakeTray : public platform::Tray {
 public:
  FakeTray(FakePlatform& owner) : owner_(owner) {}
  ~FakeTray() override;
  Status set_menu(std::unique_ptr<platform::Menu> menu) override;
  void set_label(std::string_view text) override;

 private:
  FakePlatform& owner_;
};

class FakePlatform : public platform::Platform {
 public:
  struct FakeTimer : platform::Timer {
    FakeTimer(FakePlatform& owner, std::chrono::milliseconds period, std::function<void()> tick)
        : owner(owner), period(period), tick(std::move(tick)) {}
    ~FakeTimer() override { std::erase(owner.timers, this); }
    FakePlatform& owner;
    std::chrono::milliseconds period;
    std::function<void()> tick;
  };

  // Failure switches: the named step answers with this text.
  std::optional<std::string> fail_init;
  std::optional<std::string> fail_menu_item;  // for the item whose id is fail_menu_item_id
  std::string fail_menu_item_id;
  std::optional<std::string> fail_menu;
  std::optional<std::string> fail_tray;
  std::optional<std::string> fail_window;
  std::optional<std::string> fail_icon;

  // What the host did, in order: "init", "run", "menu-item show", "menu", "tray", "icon",
  // "window main", "quit 0", ...; tests may append their own entries through note().
  std::vector<std::string> log() const {
    std::lock_guard lock(mutex_);
    return log_;
  }
  void note(std::string entry) {
    std::lock_guard lock(mutex_);
    log_.push_back(std::move(entry));
  }

  // Set by create_tray: the tray's menu and its handler.
  std::vector<std::string> tray_item_ids;
  std::vector<std::string> tray_item_labels;
  std::vector<std::uint8_t> tray_icon;
  platform::MenuHandler tray_handler;
  bool tray_present = false;
  std::vector<std::uint8_t> default_icon;

  // The tray's readout as last set, and how often its menu was replaced.
  std::string tray_label;
  int tray_menu_replacements = 0;

  // Timers the host started that are still alive; tests fire them by hand.
  std::vector<FakeTimer*> timers;
  // What create_idle_source hands out (once); null: the desktop cannot tell.
  std::unique_ptr<platform::IdleSource> idle_source;

  // Runs inside run() after on_ready, on the event-loop thread, while the loop is live; the
  // fake loop then keeps serving dispatched tasks until quit().
  std::function<void(FakePlatform&)> while_running;
  std::thread::id loop_thread;
  const AppContext* initialised_with = nullptr;

  FakeWindow* window(std::string_view label) {
    auto it = windows_.find(label);
    return it == windows_.end() ? nullptr : it->second.get();
  }
  // The user closes a window with its own close button.
  void user_closes(std::string_view label);

  // Adds a window without going through the host, as another part of the host would.
  FakeWindow* add_window(std::string label);

  Status init(const AppContext& context) override;
  int run(std::function<void()> on_ready) override;
  void quit(int exit_code) override;
  void dispatch(std::function<void()> task) override;
  Result<platform::Window*> create_window(const platform::WindowRequest& request) override;
  platform::Window* find_window(std::string_view label) override { return window(label); }
  std::size_t window_count() const override { return windows_.size(); }
  void set_window_closed_handler(std::function<void(std::string_view)> handler) override {
    closed_handler_ = std::move(handler);
  }
  void set_page_loaded_handler(
      std::function<void(std::string_view, std::string_view)> handler) override {
    page_loaded_ = std::move(handler);
  }
  void set_page_started_handler(std::function<void(std::string_view)> handler) override {
    page_started_ = std::move(handler);
  }
  void set_bridge_handler(platform::BridgeHandler handler) override {
    bridge_handler_ = std::move(handler);
  }

  // A page sends a bridge message, as the window would pass it on. Event-loop thread.
  void page_sends(platform::BridgeMessage message, platform::BridgeReply reply) {
    if (bridge_handler_) bridge_handler_(std::move(message), std::move(reply));
  }
  // A window's webview commits a new document.
  void page_starts(std::string_view label) {
    if (page_started_) page_started_(label);
  }
  bool has_bridge_handler() const { return static_cast<bool>(bridge_handler_); }
  Status set_default_icon(std::span<const std::uint8_t> png) override;
  Result<std::unique_ptr<platform::MenuItem>> create_menu_item(std::string_view id,
                                                               std::string_view label) override;
  Result<std::unique_ptr<platform::Menu>> create_menu(
      std::vector<std::unique_ptr<platform::MenuItem>> items) override;
  Result<std::unique_ptr<platform::Tray>> create_tray(std::span<const std::uint8_t> icon_png,
                                                      std::unique_ptr<platform::Menu> menu,
                                                      platform::MenuHandler handler) override;
  std::unique_ptr<platform::Timer> start_timer(std::chrono::milliseconds period,
                                               std::function<void()> tick) override;
  std::unique_ptr<platform::IdleSource> create_idle_source() override {
    return std::move(idle_source);
  }
  // Runs dispatched tasks on the calling thread, outside run(), until done() holds; false when
  // nothing arrived for ten seconds.
  bool pump_until(const std::function<bool()>& done);

  bool running() const { return running_; }
  std::size_t pending_tasks() const {
    std::lock_guard lock(mutex_);
    return tasks_.size();
  }
  std::optional<int> quit_code() const { return quit_code_; }

 private:
  friend class FakeTray;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> tasks_;
  std::vector<std::string> log_;
  std::map<std::string, std::unique_ptr<FakeWindow>, std::less<>> windows_;
  std::function<void(std::string_view)> closed_handler_;
  std::function<void(std::string_view, std::string_view)> page_loaded_;
  std::function<void(std::string_view)> page_started_;
  platform::BridgeHandler bridge_handler_;
  bool running_ = false;
  std::optional<int> quit_code_;
};

}  // namespace velmora::testing
