// The small interface the rest of the host uses to reach the desktop: event loop, windows with
// their webviews and page bridge, the tray, dispatch onto the event-loop thread and the URL
// launcher.
// No toolkit type appears here; host/src/platform/gtk/ implements it with GTK 3 and WebKitGTK,
// and a Windows backend would be a second implementation of the same classes.
//
// Thread affinity: the event-loop thread is the thread that calls Platform::run(). Every function
// marked "event-loop thread" must be called there and nowhere else; work from other threads
// reaches it through Platform::dispatch().
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/result.hpp"
#include "context/app_context.hpp"

namespace velmora::platform {

enum class Theme { system, light, dark };

// A file of the app origin as the webview receives it.
struct AppAsset {
  std::string body;
  std::string mime_type;
};

// Answers a request path of the app origin (path only, still percent-encoded); nullopt means
// not found. Called on worker threads, so it must be safe to call concurrently.
using AssetSource = std::function<std::optional<AppAsset>(std::string_view path)>;

// A message that a page sent through its bridge, as the window received it.
struct BridgeMessage {
  std::string window_label;
  // The address of the document that sent it, as the webview reports it at that moment.
  std::string page_url;
  // JSON text written by the bridge script: {"cmd": name, "args": {...}}.
  std::string body;
};

// Settles the page's pending call with a JSON text that the bridge script reads:
// {"ok": true, "value": ...} or {"ok": false, "error": "..."}. Event-loop thread, at most once;
// dropping it unanswered leaves the page's call rejected by the webview.
using BridgeReply = std::function<void(std::string reply_json)>;
// Receives every bridge message of every window. Runs on the event-loop thread.
using BridgeHandler = std::function<void(BridgeMessage message, BridgeReply reply)>;

// A native window holding one webview. Owned by the platform; a pointer stays valid until the
// window-closed handler has run for its label.
class Window {
 public:
  virtual ~Window() = default;
  // Any thread (immutable).
  virtual const std::string& label() const = 0;
  // Event-loop thread.
  virtual Status show() = 0;
  // Event-loop thread.
  virtual Status hide() = 0;
  // Event-loop thread. Raises the window and gives it keyboard focus.
  virtual Status focus() = 0;
  // Event-loop thread. The window goes away as if its close button had been pressed; the
  // window-closed handler runs afterwards.
  virtual Status close() = 0;
  // Event-loop thread.
  virtual Status set_fullscreen(bool on) = 0;
  // Event-loop thread. Theme::system follows the desktop again.
  virtual Status set_theme(Theme theme) = 0;
  // Event-loop thread.
  virtual bool visible() const = 0;
  // Event-loop thread. Hands an event message (JSON text) to the page's bridge, which calls the
  // page's handler. Nothing happens when the page has no bridge, or is not an app page.
  virtual void deliver_event(std::string_view message_json) = 0;
};

// A navigation a window's webview is about to start (link, form, script, server redirect, a
// dropped file or link, or a request for a new window).
struct Navigation {
  enum class Stage {
    // Before the navigation starts, in the main frame or in a frame inside the page; which of
    // the two is not known yet.
    request,
    // The answer for the main frame's new document has arrived and is about to replace the
    // page (after any redirects; url is where it ended), or it failed and an error page would
    // take the page's place.
    main_document,
  };
  std::string_view url;
  // The person asked for it by clicking a link (or something that opens a new window); not a
  // drop, a script of its own accord or a redirect. Always false at the main_document stage.
  bool user_opened = false;
  Stage stage = Stage::request;
};

// Asked before the window's webview starts any navigation, and again before the main frame
// takes a new document. Returning false refuses it. Runs on the event-loop thread.
using NavigationWatcher = std::function<bool(const Navigation& navigation)>;

struct WindowRequest {
  // The string views only need to live for the create_window() call; the platform copies what
  // it keeps.
  WindowSettings settings;
  std::string url;            // absolute: the app origin, the development server or a remote page
  NavigationWatcher watcher;  // optional
  // Whether the window's pages get the page bridge (window.__HOST_BRIDGE__ and the command
  // channel). Even then only documents of the app origin see it; windows showing remote pages
  // get none at all.
  bool bridge = false;
  // Optional. Runs on the event-loop thread once the window has gone, whoever closed it (not
  // when the platform itself shuts down).
  std::function<void()> on_closed;
};

// Opaque tray pieces; created by the platform so that each step can fail on its own.
class MenuItem {
 public:
  virtual ~MenuItem() = default;
  virtual const std::string& id() const = 0;
};

class Menu {
 public:
  virtual ~Menu() = default;
};

// Present in the desktop's tray area while it lives.
class Tray {
 public:
  virtual ~Tray() = default;
  // Event-loop thread. Replaces the whole menu; the handler given at creation gets its choices.
  virtual Status set_menu(std::unique_ptr<Menu> menu) = 0;
  // Event-loop thread. Text beside the icon (or its tooltip where the tray shows no text), taken
  // literally. Empty removes it.
  virtual void set_label(std::string_view text) = 0;
};

// A repeating timer on the event loop; destroying it stops it.
class Timer {
 public:
  virtual ~Timer() = default;
};

// How long the session has gone without keyboard or pointer input.
class IdleSource {
 public:
  virtual ~IdleSource() = default;
  // Event-loop thread. nullopt when the display cannot answer right now.
  virtual std::optional<std::chrono::milliseconds> idle_time() = 0;
};

// Receives the id of the chosen tray menu item. Runs on the event-loop thread.
using MenuHandler = std::function<void(std::string_view item_id)>;

class Platform {
 public:
  virtual ~Platform() = default;

  // Main thread, once, before run(). Connects to the display and prepares the webview profile
  // for the context's identifier and origin. Fails when there is no display.
  virtual Status init(const AppContext& context) = 0;

  // Main thread (it becomes the event-loop thread). Calls on_ready from the running loop, then
  // serves events until quit(); returns the code given to quit() after destroying every window.
  virtual int run(std::function<void()> on_ready) = 0;

  // Event-loop thread. Ends run() with the given exit code.
  virtual void quit(int exit_code) = 0;

  // Any thread. Queues the task to run on the event-loop thread; never runs it inline.
  virtual void dispatch(std::function<void()> task) = 0;

  // Event-loop thread. Fails when the label is taken or the toolkit refuses.
  virtual Result<Window*> create_window(const WindowRequest& request) = 0;
  // Event-loop thread. nullptr when no open window has that label.
  virtual Window* find_window(std::string_view label) = 0;
  // Event-loop thread.
  virtual std::size_t window_count() const = 0;
  // Event-loop thread. Called once a window has gone, whoever closed it.
  virtual void set_window_closed_handler(std::function<void(std::string_view label)> handler) = 0;
  // Event-loop thread. Called when a window's page has finished loading.
  virtual void set_page_loaded_handler(
      std::function<void(std::string_view label, std::string_view url)> handler) = 0;
  // Event-loop thread. Called when a window's webview has committed a new document: whatever
  // the previous document had set up through its bridge is gone with it.
  virtual void set_page_started_handler(std::function<void(std::string_view label)> handler) = 0;
  // Event-loop thread. Receives the bridge messages of every window.
  virtual void set_bridge_handler(BridgeHandler handler) = 0;

  // Event-loop thread. The icon of every window that has none of its own.
  virtual Status set_default_icon(std::span<const std::uint8_t> png) = 0;

  // Event-loop thread. The label is shown literally; an empty one makes a separator.
  virtual Result<std::unique_ptr<MenuItem>> create_menu_item(std::string_view id,
                                                             std::string_view label) = 0;
  // Event-loop thread. Keeps the items in the given order.
  virtual Result<std::unique_ptr<Menu>> create_menu(
      std::vector<std::unique_ptr<MenuItem>> items) = 0;
  // Event-loop thread. A click on the icon opens the menu; the handler gets the chosen item.
  virtual Result<std::unique_ptr<Tray>> create_tray(std::span<const std::uint8_t> icon_png,
                                                    std::unique_ptr<Menu> menu,
                                                    MenuHandler handler) = 0;

  // Event-loop thread. Calls tick on the event-loop thread every period until the timer is
  // destroyed; the first call comes one period from now.
  virtual std::unique_ptr<Timer> start_timer(std::chrono::milliseconds period,
                                             std::function<void()> tick) = 0;
  // Event-loop thread, after init(). nullptr when the desktop cannot tell idle time (no X
  // display, no screensaver extension), which hides idle detection.
  virtual std::unique_ptr<IdleSource> create_idle_source() = 0;
};

// How long open_with_default_handler waits for the launcher to finish before it lets it run on.
inline constexpr std::chrono::milliseconds kLauncherGrace{1500};

// Any thread. Hands the address to the desktop's default handler for it (for a web address, the
// default browser). Returns when the launcher has finished, or once it has run for grace: some
// desktops' launchers run the browser in the foreground and only finish when it closes, and
// the page must not wait for that. A failure the launcher reports within grace is returned as
// its text. It blocks for up to grace, so the event loop never calls it. The address travels as
// a single argument, never through a shell.
Status open_with_default_handler(std::string_view url,
                                 std::chrono::milliseconds grace = kLauncherGrace);

}  // namespace velmora::platform
