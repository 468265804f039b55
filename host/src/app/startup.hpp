// The host's life cycle: how the application is put together from the compiled-in context and
// run until "Quit" or the last window closes.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "app/bridge.hpp"
#include "app/commands.hpp"
#include "app/result.hpp"
#include "app/state_registry.hpp"
#include "context/app_context.hpp"
#include "platform/platform.hpp"

namespace velmora {

// The generated context is large; building it on its own thread keeps that away from the main
// thread's default stack.
inline constexpr std::size_t kContextThreadStackBytes = 8u << 20;

// The address a window declared in the manifest opens: its bundle page on the app origin, or on
// the development server when the build has one. "index.html" opens the origin's root, which
// the bundle answers with the same landing document, so the web client's router starts at "/".
std::string window_url(const AppContext& context, const WindowSettings& settings);

class App;
using SetupHook = std::function<Status(App& app)>;

class AppBuilder {
 public:
  explicit AppBuilder(platform::Platform& platform) : platform_(platform) {}

  template <typename T>
  Status manage(std::shared_ptr<T> state) {
    return state_->manage(std::move(state));
  }
  CommandTable& commands() { return commands_; }
  // Runs on the event-loop thread once the loop is ready, before the manifest's windows exist;
  // a failure ends start-up.
  void setup(SetupHook hook) { hooks_.push_back(std::move(hook)); }

  // Main thread. Prepares the platform for the context (display, webview profile).
  Result<std::unique_ptr<App>> build(const AppContext& context);

 private:
  platform::Platform& platform_;
  std::shared_ptr<StateRegistry> state_ = std::make_shared<StateRegistry>();
  CommandTable commands_;
  std::vector<SetupHook> hooks_;
};

class App {
 public:
  App(platform::Platform& platform, const AppContext& context,
      std::shared_ptr<const StateRegistry> state, CommandTable commands,
      std::vector<SetupHook> hooks);
  ~App();

  // Main thread, once. Runs the event loop: the setup hooks, the default window icon, then the
  // manifest's windows (with the page bridge); ends with the exit code given to quit, 0 when the
  // last window closes, or 1 after a fatal report on errors when a step inside the loop fails.
  int run(std::ostream& errors);

  platform::Platform& platform() { return platform_; }
  const AppContext& context() const { return context_; }
  const StateRegistry& state() const { return *command_context_->state; }
  const CommandTable& commands() const { return commands_; }
  const std::shared_ptr<CommandContext>& command_context() const { return command_context_; }
  const Bridge& bridge() const { return bridge_; }

  // Event-loop thread. Keeps the tray icon for as long as the application runs.
  void keep_tray(std::unique_ptr<platform::Tray> tray) { tray_ = std::move(tray); }
  bool has_tray() const { return tray_ != nullptr; }

 private:
  Status open_manifest_windows();
  // What the app's pages start with: the app origin and the development server, if any.
  std::vector<std::string> app_bases() const;

  platform::Platform& platform_;
  const AppContext& context_;
  CommandTable commands_;
  std::vector<SetupHook> hooks_;
  std::shared_ptr<CommandContext> command_context_;
  Bridge bridge_;
  std::unique_ptr<platform::Tray> tray_;
};

using ContextBuilder = std::function<const AppContext&()>;
using ThreadRunner =
    std::function<Status(std::size_t stack_bytes, const std::function<void()>& work)>;

struct Startup {
  platform::Platform& platform;
  ContextBuilder build_context;  // may throw; its message becomes the fatal report
  ThreadRunner run_thread;
  std::ostream& errors;
  // End-to-end checks only: idle time is read from this file instead of the desktop.
  std::string fake_idle_file = {};
  // The start-up benchmark only: without the tray timer and idle detection, to show their cost.
  bool presence = true;
};

// Main thread. Everything up to a built application: builder, sign-in state, host commands, the
// tray hook, the context (on a dedicated thread) and the platform. Failures carry the
// underlying text.
Result<std::unique_ptr<App>> prepare_app(const Startup& startup);

// Main thread. prepare_app, then App::run. Returns the process exit status; every start-up
// failure is reported on startup.errors and ends with a non-zero status.
int start_app(const Startup& startup);

// "velmora: start-up failed: " + text, on one line.
void report_fatal(std::ostream& errors, const std::string& text);

}  // namespace velmora
