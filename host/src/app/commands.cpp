#include "app/commands.hpp"

#include <atomic>
#include <exception>

namespace velmora {
namespace {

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
  auto [it, inserted] = entries_.try_emplace(std::move(name), std::move(entry));
  if (!inserted) return fail("host command registered twice: " + it->first);
  return {};
}

Status CommandTable::add_sync(std::string name, SyncHandler handler) {
  return add(std::move(name), Entry{std::move(handler), nullptr});
}

Status CommandTable::add_async(std::string name, AsyncHandler handler) {
  return add(std::move(name), Entry{nullptr, std::move(handler)});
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
  CommandReply once = [answered, loop = context->loop,
                       reply = std::move(reply)](CommandResult result) {
    if (answered->exchange(true)) return;
    loop->dispatch([reply, result = std::move(result)]() mutable { reply(std::move(result)); });
  };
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
  auto unavailable_now = [](const Json&, CommandContext&) -> CommandResult {
    return fail(std::string(kNotAvailable));
  };
  auto unavailable_later = [](const Json&, const std::shared_ptr<CommandContext>&,
                              CommandReply reply) { reply(fail(std::string(kNotAvailable))); };
  for (Status status : {table.add_sync("start_oauth_server", unavailable_now),
                        table.add_async("wait_for_oauth_callback", unavailable_later),
                        table.add_sync("open_url", unavailable_now),
                        table.add_async("open_oauth_webview", unavailable_later)}) {
    if (!status) return status;
  }
  return {};
}

}  // namespace velmora
