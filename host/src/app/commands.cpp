/*
 * Keeps the named host commands, runs them for the bridge and registers the four sign-in and
 * launch commands. A synchronous command runs inline and answers at once. An asynchronous one runs
 * on the asynchronous pool with a shared context, behind a wrapper that lets only its first answer
 * through and always delivers it on the event-loop thread. Handlers that may block for long hand
 * off again to the blocking pool, and window work goes back to the loop through the dispatcher.
 */
#include "app/commands.hpp"

#include <atomic>
#include <exception>
#include <optional>
#include <utility>

#include "app/absolute_url.hpp"
#include "app/oauth_server.hpp"
#include "app/oauth_state.hpp"
#include "app/sign_in_window.hpp"

namespace velmora {
namespace {

// Turns a caught exception into the text the page sees: what() for standard exceptions, a fixed
// message for anything else.
std::string failure_text(std::exception_ptr failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& error) {
    return error.what();
  } catch (...) {
    return "the command failed with an unknown error";
  }
}

}  // namespace

Status CommandTable::add(std::string name, Entry entry) {
  // try_emplace leaves an existing entry untouched, so a duplicate name fails instead of replacing
  // the first handler.
  auto [it, inserted] = entries_.try_emplace(std::move(name), std::move(entry));
  if (!inserted) return fail("host command registered twice: " + it->first);
  return {};
}

Status CommandTable::add_sync(std::string name, SyncHandler handler) {
  return add(std::move(name), Entry{std::move(handler), nullptr, {}});
}

Status CommandTable::add_async(std::string name, AsyncHandler handler) {
  return add(std::move(name), Entry{nullptr, std::move(handler), {}});
}

Status CommandTable::add_sync_for_window(std::string name, std::string window_label,
                                         SyncHandler handler) {
  return add(std::move(name), Entry{std::move(handler), nullptr, std::move(window_label)});
}

std::string_view CommandTable::window_of(std::string_view name) const {
  auto it = entries_.find(name);
  return it == entries_.end() ? std::string_view() : std::string_view(it->second.window);
}

bool CommandTable::contains(std::string_view name) const {
  return entries_.contains(name);
}

std::vector<std::string> CommandTable::names() const {
  std::vector<std::string> names;
  for (const auto& [name, entry] : entries_) names.push_back(name);
  return names;
}

void CommandTable::invoke(std::string_view name, Json args,
                          const std::shared_ptr<CommandContext>& context,
                          CommandReply reply) const {
  auto it = entries_.find(name);
  if (it == entries_.end()) {
    reply(fail("unknown host command \"" + std::string(name) + "\""));
    return;
  }
  if (it->second.sync) {
    // A placeholder that either branch below overwrites.
    CommandResult result = fail("");
    try {
      result = it->second.sync(args, *context);
    } catch (...) {
      result = fail(failure_text(std::current_exception()));
    }
    reply(std::move(result));
    return;
  }

  // The page's promise must settle once and on the event-loop thread, whatever the handler does.
  auto answered = std::make_shared<std::atomic<bool>>(false);
  // The exchange makes the first answer win, and later ones are dropped, including a failure
  // thrown after the handler already replied. The wrapper holds the loop dispatcher, so an answer
  // that comes after shut-down is discarded rather than posted.
  CommandReply once = [answered, loop = context->loop,
                       reply = std::move(reply)](CommandResult result) {
    if (answered->exchange(true)) return;
    loop->dispatch([reply, result = std::move(result)]() mutable { reply(std::move(result)); });
  };
  // The task keeps its own copy of the context pointer, which keeps the context alive while the
  // handler runs.
  context->async_pool.submit(
      [handler = it->second.async, args = std::move(args), context, once]() mutable {
        try {
          handler(args, context, once);
        } catch (...) {
          once(fail(failure_text(std::current_exception())));
        }
      });
}

Status register_host_commands(CommandTable& table) {
  auto start = [](const Json&, CommandContext& context) -> CommandResult {
    auto state = context.state->get<OAuthState>();
    if (!state) return fail("the sign-in state is not registered");
    // On success the answer is the listener's port as a JSON number.
    auto port = start_oauth_server(*state, kOAuthPort);
    if (!port) return Error{port.error()};
    return Json(port.value());
  };

  auto wait = [](const Json&, const std::shared_ptr<CommandContext>& context, CommandReply reply) {
    auto state = context->state->get<OAuthState>();
    if (!state) return reply(fail("the sign-in state is not registered"));
    std::shared_ptr<OAuthListener> listener = state->take_listener();
    // With no listener to take, the page receives the kNoOAuthServer text as its failure.
    if (!listener) return reply(fail(std::string(kNoOAuthServer)));
    // The wait can last minutes, so it gets a thread of the blocking pool and the asynchronous
    // worker is free again at once.
    context->blocking_pool.submit([state, listener, reply] {
      CommandResult result = fail("");
      try {
        auto callback = receive_oauth_callback(listener);
        result = callback ? CommandResult(callback.value().to_json())
                          : CommandResult(Error{callback.error()});
      } catch (...) {
        result = fail("the sign-in receiver failed: " + failure_text(std::current_exception()));
      }
      // The listener is cancelled and handed back to the state whether the receive succeeded,
      // failed or threw, and only then is the page answered.
      listener->cancel();
      state->finished(listener);
      // reply is the once wrapper, so this answer from a blocking thread still reaches the page on
      // the event-loop thread.
      reply(std::move(result));
    });
  };

  auto open_url = [](const Json& args, const std::shared_ptr<CommandContext>& context,
                     CommandReply reply) {
    auto url = args.find("url");
    if (url == args.end() || !url->is_string()) {
      return reply(fail("missing argument \"url\" (a string)"));
    }
    // The address is checked before any thread is used, so a refused one never reaches the
    // launcher.
    if (Status allowed = check_external_url(url->get<std::string>()); !allowed) {
      return reply(Error{allowed.error()});
    }
    context->blocking_pool.submit([url = url->get<std::string>(), reply] {
      Status opened = platform::open_with_default_handler(url);
      reply(opened ? CommandResult(Json(nullptr)) : CommandResult(Error{opened.error()}));
    });
  };

  auto open_webview = [](const Json& args, const std::shared_ptr<CommandContext>& context,
                         CommandReply reply) {
    SignInWindowRequest request;
    // Reads the four required strings in this order, and the first one that is missing or not a
    // string is named in the failure.
    for (auto [name, field] :
         {std::pair{"url", &request.url}, std::pair{"redirectPrefix", &request.redirect_prefix},
          std::pair{"label", &request.label}, std::pair{"title", &request.title}}) {
      auto it = args.find(name);
      if (it == args.end() || !it->is_string()) {
        return reply(fail("missing argument \"" + std::string(name) + "\" (a string)"));
      }
      *field = it->get<std::string>();
    }
    if (Status url = check_sign_in_page_url(request.url); !url) return reply(Error{url.error()});
    // Every address begins with an empty prefix: the window would end on its first page.
    if (request.redirect_prefix.empty()) {
      return reply(fail("the redirect prefix is empty: it must name where the sign-in ends"));
    }
    // Windows belong to the event loop.
    context->loop->dispatch([context, request = std::move(request), reply] {
      Status opened = open_sign_in_window(context->platform, context->events, request);
      reply(opened ? CommandResult(Json(nullptr)) : CommandResult(Error{opened.error()}));
    });
  };

  // Every add runs before any status is checked, and the first failure is returned.
  for (Status status :
       {table.add_sync("start_oauth_server", start),
        table.add_async("wait_for_oauth_callback", wait), table.add_async("open_url", open_url),
        table.add_async("open_oauth_webview", open_webview)}) {
    if (!status) return status;
  }
  return {};
}

}  // namespace velmora
