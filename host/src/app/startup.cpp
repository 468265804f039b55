/*
 * Puts the host together and runs it. prepare_app registers shared state and host commands on an
 * AppBuilder, adds one setup hook that builds the tray and the presence parts, builds the context
 * on a separate thread and then the platform. start_app hands the built App to run. Inside run,
 * the platform's handlers are installed before the loop starts; the hooks, the default icon and
 * the manifest windows run on the loop; the command context is shut down and the tray released
 * once the loop returns.
 */
#include "app/startup.hpp"

#include <exception>
#include <iostream>

#include "app/autostart.hpp"
#include "app/main_window.hpp"
#include "app/oauth_state.hpp"
#include "app/tray_commands.hpp"
#include "app/tray_menu.hpp"

namespace velmora {

std::string window_url(const AppContext& context, const WindowSettings& settings) {
  std::string_view base = context.dev_url.empty() ? context.origin : context.dev_url;
  std::string url(base);
  // The slash is added only when missing, so bases with and without a trailing '/' give the same
  // address; an empty base stays empty and the page stands alone.
  if (!url.empty() && url.back() != '/') url += '/';
  std::string_view page = settings.url;
  while (page.starts_with('/')) page.remove_prefix(1);
  if (page != "index.html") url += page;
  return url;
}

void report_fatal(std::ostream& errors, const std::string& text) {
  errors << "velmora: start-up failed: " << text << std::endl;
}

Result<std::unique_ptr<App>> AppBuilder::build(const AppContext& context) {
  // Platform initialisation comes first; if it fails, no App is made and the registry, commands
  // and hooks stay in the builder.
  if (Status status = platform_.init(context); !status) return Error{status.error()};
  return std::make_unique<App>(platform_, context, state_, std::move(commands_), std::move(hooks_));
}

// The bridge is given the same base the windows load from: the development server when there is
// one, otherwise the origin.
App::App(platform::Platform& platform, const AppContext& context,
         std::shared_ptr<const StateRegistry> state, CommandTable commands,
         std::vector<SetupHook> hooks)
    : platform_(platform),
      context_(context),
      commands_(std::move(commands)),
      hooks_(std::move(hooks)),
      command_context_(std::make_shared<CommandContext>(platform, std::move(state))),
      bridge_(context.dev_url.empty() ? context.origin : context.dev_url, context.capability,
              commands_, command_context_) {}

App::~App() {
  // Reached whether or not run was called; run calls shut_down as well, so an App that has run
  // reaches it twice.
  command_context_->shut_down();
}

std::vector<std::string> App::app_bases() const {
  std::vector<std::string> bases;
  for (std::string_view base : {context_.origin, context_.dev_url}) {
    if (base.empty()) continue;
    std::string text(base);
    // Both bases end in '/', whatever the context holds; the origin comes first, then the
    // development server.
    if (text.back() != '/') text += '/';
    bases.push_back(std::move(text));
  }
  return bases;
}

Status App::open_manifest_windows() {
  // The launcher may take a while, so it runs on the blocking pool; the page is not waiting
  // for it, so a failure can only be logged.
  auto open_outside = [context = command_context_](std::string url) {
    context->blocking_pool.submit([url = std::move(url)] {
      if (Status opened = platform::open_with_default_handler(url); !opened) {
        std::cerr << "velmora: cannot open a link in the browser: " << opened.error() << std::endl;
      }
    });
  };
  for (const WindowSettings& settings : context_.windows) {
    if (!settings.create) continue;
    platform::WindowRequest request{settings, window_url(context_, settings),
                                    make_main_window_watcher(app_bases(), open_outside),
                                    /*bridge=*/true, /*on_closed=*/nullptr};
    auto window = platform_.create_window(request);
    // The first window that fails stops the loop through run's fatal path; windows created before
    // it are left as they are.
    if (!window) {
      return fail("cannot create the window \"" + std::string(settings.label) +
                  "\": " + window.error());
    }
  }
  return {};
}

int App::run(std::ostream& errors) {
  bool failed = false;
  EventHub& events = *command_context_->events;
  // When the last window closes, the loop is asked to end with 0; the hub first forgets the closed
  // window's label.
  platform_.set_window_closed_handler([this, &events](std::string_view label) {
    events.forget_window(label);
    if (platform_.window_count() == 0) platform_.quit(0);
  });
  // The hub also forgets a label whenever that window starts loading a page.
  platform_.set_page_started_handler(
      [&events](std::string_view label) { events.forget_window(label); });
  platform_.set_bridge_handler(
      [this](platform::BridgeMessage message, platform::BridgeReply reply) {
        bridge_.handle(message, std::move(reply));
      });
  // Returning from this lambda does not end the loop; fatal calls quit(1) itself, and `return
  // fatal(...)` leaves the lambda at the first failure.
  int code = platform_.run([&] {
    auto fatal = [&](const std::string& text) {
      report_fatal(errors, text);
      failed = true;
      platform_.quit(1);
    };
    // Hooks run in the order setup added them, before the icon and the windows.
    for (SetupHook& hook : hooks_) {
      if (Status status = hook(*this); !status) return fatal(status.error());
    }
    if (!context_.default_icon_png.empty()) {
      if (Status status = platform_.set_default_icon(context_.default_icon_png); !status) {
        return fatal("cannot use the default window icon: " + status.error());
      }
    }
    if (Status status = open_manifest_windows(); !status) return fatal(status.error());
  });
  // The command context stops before the tray is released.
  command_context_->shut_down();
  tray_.reset();
  // Any non-zero code from the loop is kept; a loop that returns 0 after a fatal report still
  // yields 1.
  return failed && code == 0 ? 1 : code;
}

Result<std::unique_ptr<App>> prepare_app(const Startup& startup) {
  AppBuilder builder(startup.platform);

  if (Status status = builder.manage(std::make_shared<OAuthState>()); !status) {
    return Error{status.error()};
  }
  if (Status status = register_host_commands(builder.commands()); !status) {
    return Error{status.error()};
  }
  // The same DesktopPresence object is registered for the tray commands and captured by the setup
  // hook, which fills in its tray and idle parts later, on the event loop.
  auto presence = std::make_shared<DesktopPresence>();
  if (Status status = builder.manage(presence); !status) return Error{status.error()};
  if (Status status = register_tray_commands(builder.commands()); !status) {
    return Error{status.error()};
  }
  if (Status status = register_autostart_commands(builder.commands(), "app.velmora.desktop");
      !status) {
    return Error{status.error()};
  }
  builder.setup([presence, fake_idle_file = startup.fake_idle_file,
                 with_presence = startup.presence](App& app) -> Status {
    platform::Platform& platform = app.platform();
    std::shared_ptr<EventHub> events = app.command_context()->events;
    auto tray = build_tray(platform, app.context(), [&platform, events](std::string_view id) {
      handle_tray_choice(platform, *events, id);
    });
    if (!tray) return Error{tray.error()};
    // Without presence the tray is still built and kept, but no TrayController or IdleMonitor
    // exists, so the tray commands change nothing.
    if (!with_presence) {
      app.keep_tray(std::move(tray).value());
      return {};
    }
    auto now_ms = [] {
      using namespace std::chrono;
      return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    };
    // The raw pointer is taken before keep_tray moves the unique_ptr into the App, which holds it
    // until the loop has returned.
    presence->tray = std::make_unique<TrayController>(platform, tray.value().get(), now_ms);
    app.keep_tray(std::move(tray).value());
    // A non-empty fake_idle_file replaces the desktop's idle source; idle events go out through
    // the hub.
    presence->idle = std::make_unique<IdleMonitor>(
        platform,
        fake_idle_file.empty() ? platform.create_idle_source()
                               : make_file_idle_source(fake_idle_file),
        now_ms,
        [events](std::string_view event, const Json& payload) { events->emit(event, payload); });
    return {};
  });

  const AppContext* context = nullptr;
  std::string build_failure;
  // context and build_failure live on this stack and are read right after, so run_thread has to
  // finish the work before it returns.
  Status thread = startup.run_thread(kContextThreadStackBytes, [&] {
    try {
      context = &startup.build_context();
    } catch (const std::exception& error) {
      build_failure = error.what();
    } catch (...) {
      build_failure = "unknown error";
    }
  });
  if (!thread) return fail("cannot start the thread that builds the context: " + thread.error());
  // A null context with no message covers a runner that reported success without ever running the
  // work.
  if (context == nullptr) {
    return fail("building the application context failed: " +
                (build_failure.empty() ? std::string("no context produced") : build_failure));
  }

  auto app = builder.build(*context);
  if (!app) return fail("cannot start the desktop platform: " + app.error());
  return app;
}

int start_app(const Startup& startup) {
  auto app = prepare_app(startup);
  if (!app) {
    report_fatal(startup.errors, app.error());
    return 1;
  }
  // The App stays alive until run returns and is destroyed when app goes out of scope.
  return app.value()->run(startup.errors);
}

}  // namespace velmora
