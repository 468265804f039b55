/*
 * Implements the fake platform's recording behaviour. Window, tray and menu calls write to public
 * fields and to the mutex-guarded log that tests inspect, and each creation step fails with its
 * configured text when its failure switch is set. dispatch() may be called from any thread: it
 * queues a task and wakes the condition variable, and run() or pump_until() serve the queue on the
 * calling thread. quit() keeps the first exit code. Windows live in the platform's map until they
 * are closed, and the map is emptied when run() ends.
 */
#include "fake_platform.hpp"

namespace velmora::testing {

// The request is counted and logged even when it is refused; shown changes only on success.
Status FakeWindow::show() {
  requests.push_back("show");
  ++show_requests;
  if (fail_requests) return fail("show refused");
  shown = true;
  return {};
}

Status FakeWindow::hide() {
  requests.push_back("hide");
  ++hide_requests;
  if (fail_requests) return fail("hide refused");
  shown = false;
  // Hiding also takes the focus away.
  focused = false;
  return {};
}

Status FakeWindow::focus() {
  requests.push_back("focus");
  ++focus_requests;
  if (fail_requests) return fail("focus refused");
  focused = true;
  return {};
}

Status FakeWindow::close() {
  // Like a toolkit, the window goes away on a later turn of the loop.
  owner_.dispatch([&owner = owner_, label = label_] { owner.user_closes(label); });
  return {};
}

// Lets tests see when the host drops its tray.
FakeTray::~FakeTray() {
  owner_.tray_present = false;
  owner_.note("tray removed");
}

// Assumes the menu was built by this fake's create_menu. Only ids and labels are kept, rebuilt
// from scratch; the menu itself is released when the call returns.
Status FakeTray::set_menu(std::unique_ptr<platform::Menu> menu) {
  owner_.note("tray menu");
  owner_.tray_item_ids.clear();
  owner_.tray_item_labels.clear();
  for (const auto& item : static_cast<FakeMenu&>(*menu).items) {
    owner_.tray_item_ids.push_back(item->id());
    owner_.tray_item_labels.push_back(static_cast<FakeMenuItem&>(*item).label());
  }
  ++owner_.tray_menu_replacements;
  return {};
}

void FakeTray::set_label(std::string_view text) {
  owner_.tray_label = std::string(text);
}

std::unique_ptr<platform::Timer> FakePlatform::start_timer(std::chrono::milliseconds period,
                                                           std::function<void()> tick) {
  auto timer = std::make_unique<FakeTimer>(*this, period, std::move(tick));
  // The raw pointer stays valid because FakeTimer's destructor removes itself from this list, so
  // timers holds only live timers.
  timers.push_back(timer.get());
  return timer;
}

void FakePlatform::user_closes(std::string_view label) {
  auto it = windows_.find(label);
  if (it == windows_.end()) return;
  // The name is copied because the map key dies with erase().
  std::string name = it->first;
  // on_closed is moved out before the window is destroyed. Both handlers then run with the window
  // already absent from find_window and window_count, the platform's handler first and the
  // window's own last.
  std::function<void()> on_closed = std::move(it->second->on_closed);
  windows_.erase(it);
  note("closed " + name);
  if (closed_handler_) closed_handler_(name);
  if (on_closed) on_closed();
}

FakeWindow* FakePlatform::add_window(std::string label) {
  // The window has an empty URL and default settings, and it is not logged.
  auto window = std::make_unique<FakeWindow>(*this, label, "");
  FakeWindow* raw = window.get();
  windows_.emplace(std::move(label), std::move(window));
  return raw;
}

Status FakePlatform::init(const AppContext& context) {
  note("init");
  if (fail_init) return fail(*fail_init);
  // The context is remembered only when init succeeds.
  initialised_with = &context;
  return {};
}

int FakePlatform::run(std::function<void()> on_ready) {
  note("run");
  loop_thread = std::this_thread::get_id();
  running_ = true;
  on_ready();
  // while_running is skipped if on_ready already quit.
  if (!quit_code_ && while_running) while_running(*this);
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock lock(mutex_);
      // Quit takes precedence over queued work: tasks still queued stay there, and pending_tasks()
      // reports them.
      if (quit_code_) break;
      // A test that never quits would hang; the fake gives up after a generous wait.
      if (!wake_.wait_for(lock, std::chrono::seconds(10),
                          [&] { return quit_code_ || !tasks_.empty(); })) {
        log_.push_back("loop timed out");
        // A loop left waiting for ten seconds ends itself with code 99 and logs why.
        quit_code_ = 99;
        break;
      }
      if (quit_code_) break;
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    // The task runs outside the lock because tasks may call dispatch() or quit(), which take the
    // same mutex.
    task();
  }
  running_ = false;
  // The platform's clean-up: every window is destroyed before run() returns.
  windows_.clear();
  // Both break paths have set quit_code_ by the time the loop exits.
  return *quit_code_;
}

// Unlike run(), this ignores quit and running state and only serves the queue. A ten-second
// silence returns false without setting an exit code.
bool FakePlatform::pump_until(const std::function<bool()>& done) {
  while (!done()) {
    std::function<void()> task;
    {
      std::unique_lock lock(mutex_);
      if (!wake_.wait_for(lock, std::chrono::seconds(10), [&] { return !tasks_.empty(); })) {
        return false;
      }
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    task();
  }
  return true;
}

void FakePlatform::quit(int exit_code) {
  std::lock_guard lock(mutex_);
  log_.push_back("quit " + std::to_string(exit_code));
  // The first code wins; later quits are still logged and still wake the loop.
  if (!quit_code_) quit_code_ = exit_code;
  wake_.notify_all();
}

void FakePlatform::dispatch(std::function<void()> task) {
  std::lock_guard lock(mutex_);
  tasks_.push_back(std::move(task));
  wake_.notify_all();
}

Result<platform::Window*> FakePlatform::create_window(const platform::WindowRequest& request) {
  std::string label(request.settings.label);
  note("window " + label);
  // The step is logged before the failure check, so a refused window still appears in the log.
  if (fail_window) return fail(*fail_window);
  // Labels are unique among open windows.
  if (windows_.contains(label)) return fail("a window labelled \"" + label + "\" is open");
  auto window = std::make_unique<FakeWindow>(*this, label, request.url);
  window->shown = request.settings.visible;
  window->title = std::string(request.settings.title);
  window->width = request.settings.width;
  window->height = request.settings.height;
  window->centered = request.settings.center;
  window->bridge = request.bridge;
  window->watcher = request.watcher;
  window->on_closed = request.on_closed;
  FakeWindow* raw = window.get();
  // The map keeps ownership; the returned raw pointer is valid until the window closes or run()
  // ends.
  windows_.emplace(label, std::move(window));
  return static_cast<platform::Window*>(raw);
}

Status FakePlatform::set_default_icon(std::span<const std::uint8_t> png) {
  note("icon");
  if (fail_icon) return fail(*fail_icon);
  default_icon.assign(png.begin(), png.end());
  return {};
}

Result<std::unique_ptr<platform::MenuItem>> FakePlatform::create_menu_item(std::string_view id,
                                                                           std::string_view label) {
  note("menu-item " + std::string(id));
  // Only the item whose id matches fail_menu_item_id fails; every other item succeeds.
  if (fail_menu_item && id == fail_menu_item_id) return fail(*fail_menu_item);
  return std::unique_ptr<platform::MenuItem>(
      std::make_unique<FakeMenuItem>(std::string(id), std::string(label)));
}

Result<std::unique_ptr<platform::Menu>> FakePlatform::create_menu(
    std::vector<std::unique_ptr<platform::MenuItem>> items) {
  note("menu");
  if (fail_menu) return fail(*fail_menu);
  auto menu = std::make_unique<FakeMenu>();
  menu->items = std::move(items);
  return std::unique_ptr<platform::Menu>(std::move(menu));
}

Result<std::unique_ptr<platform::Tray>> FakePlatform::create_tray(
    std::span<const std::uint8_t> icon_png, std::unique_ptr<platform::Menu> menu,
    platform::MenuHandler handler) {
  note("tray");
  if (fail_tray) return fail(*fail_tray);
  // Mirrors set_menu, except that this does not count as a replacement. The handler is kept in
  // tray_handler so tests can call it.
  tray_item_ids.clear();
  tray_item_labels.clear();
  for (const auto& item : static_cast<FakeMenu&>(*menu).items) {
    tray_item_ids.push_back(item->id());
    tray_item_labels.push_back(static_cast<FakeMenuItem&>(*item).label());
  }
  tray_icon.assign(icon_png.begin(), icon_png.end());
  tray_handler = std::move(handler);
  tray_present = true;
  // The FakeTray refers back to the platform, and its destructor clears tray_present.
  return std::unique_ptr<platform::Tray>(std::make_unique<FakeTray>(*this));
}

}  // namespace velmora::testing
