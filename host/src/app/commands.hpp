// The host command table: the named operations a page of the app origin may call. Arguments
// and results are JSON; a failure is a plain string the page receives as the rejection value.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "app/event_hub.hpp"
#include "app/loop_dispatcher.hpp"
#include "app/result.hpp"
#include "app/state_registry.hpp"
#include "app/worker_pool.hpp"
#include "platform/platform.hpp"

namespace velmora {

using Json = nlohmann::json;
using CommandResult = Result<Json>;
using CommandReply = std::function<void(CommandResult)>;

// What a handler may reach. Shared with asynchronous tasks, which can outlive a single call.
struct CommandContext {
  CommandContext(platform::Platform& platform, std::shared_ptr<const StateRegistry> state)
      : platform(platform),
        state(std::move(state)),
        loop(std::make_shared<LoopDispatcher>(platform)),
        events(std::make_shared<EventHub>(platform)) {}

  // Event-loop thread only; tasks elsewhere go through loop.
  platform::Platform& platform;
  std::shared_ptr<const StateRegistry> state;
  std::shared_ptr<LoopDispatcher> loop;
  // Event-loop thread only.
  std::shared_ptr<EventHub> events;
  WorkerPool async_pool{"velmora-async", 2};
  // For work that blocks a thread for an unbounded time (accepting a connection).
  WorkerPool blocking_pool{"velmora-block", 2};

  // Event-loop thread, once the loop has ended: answers still in flight are dropped and queued
  // tasks (which hold this context) are released.
  void shut_down() {
    loop->close();
    async_pool.stop();
    blocking_pool.stop();
  }
};

// Runs on the thread that dispatches the call (the event-loop thread) and answers at once.
using SyncHandler = std::function<CommandResult(const Json& args, CommandContext& context)>;
// Runs on the asynchronous pool and answers through reply, from any thread, exactly once.
using AsyncHandler = std::function<void(
    const Json& args, const std::shared_ptr<CommandContext>& context, CommandReply reply)>;

class CommandTable {
 public:
  // Start-up only. Fails when the name is already taken.
  Status add_sync(std::string name, SyncHandler handler);
  Status add_async(std::string name, AsyncHandler handler);
  // A command for one window only: the bridge also wants the capability to grant it there.
  Status add_sync_for_window(std::string name, std::string window_label, SyncHandler handler);
  // The window a command is kept for; empty when every app window may call it.
  std::string_view window_of(std::string_view name) const;

  bool contains(std::string_view name) const;
  std::vector<std::string> names() const;

  // Event-loop thread. Calls the named command with args; reply runs on the event-loop thread
  // exactly once (inline for a synchronous command). An unknown name or a handler that throws is
  // answered with a failure, never a crash; a second answer from an asynchronous handler is
  // dropped.
  void invoke(std::string_view name, Json args, const std::shared_ptr<CommandContext>& context,
              CommandReply reply) const;

 private:
  struct Entry {
    SyncHandler sync;
    AsyncHandler async;
    std::string window;
  };
  Status add(std::string name, Entry entry);

  std::map<std::string, Entry, std::less<>> entries_;
};

// The four host commands the web client may call:
//  - "start_oauth_server" (no arguments): opens the loopback sign-in listener; answers its port.
//  - "wait_for_oauth_callback" (no arguments): takes that listener and answers the browser's
//    redirect as {"code", "redirect_uri", "state"}; the wait runs on the blocking pool.
//  - "open_url" ({"url"}): hands an http, https or mailto address to the default browser or
//    mail program; null once the launcher has started. Launched from the blocking pool, so a
//    slow launcher never holds up the event loop.
//  - "open_oauth_webview" ({"url", "redirectPrefix", "label", "title"}): opens the sign-in
//    window on an https page (or http on this computer); null once it exists. Closing it
//    before the sign-in ends emits "oauth-webview-closed".
// The first runs synchronously, the others asynchronously.
Status register_host_commands(CommandTable& table);

}  // namespace velmora
