/*
 * Answers the messages a page sends through its bridge. handle refuses pages outside the app's
 * origin and parses the JSON body into a command name and an argument object. Names with the
 * plugin: prefix pass a capability check and then go to call_builtin, which handles event
 * subscriptions and a few window operations. Other names go to the command table, after a check of
 * window binding and capability. Every answer passes through encode_reply as an object with ok
 * plus either value or error.
 */
#include "app/bridge.hpp"

#include <algorithm>
#include <cctype>
#include <cstdint>

#include "app/capability.hpp"
#include "app/event_hub.hpp"

namespace velmora {
namespace {

constexpr std::string_view kBuiltinPrefix = "plugin:";

// A missing value and a value that is not a string fail alike, with a message that names the
// argument for the page.
Result<std::string> string_arg(const Json& args, std::string_view name) {
  auto it = args.find(name);
  if (it == args.end() || !it->is_string()) {
    return fail("missing argument \"" + std::string(name) + "\" (a string)");
  }
  return it->get<std::string>();
}

Result<std::uint64_t> id_arg(const Json& args, std::string_view name) {
  auto it = args.find(name);
  // is_number_unsigned rejects negative numbers and fractions, so a handler or eventId of -1 or
  // 1.5 fails here.
  if (it == args.end() || !it->is_number_unsigned()) {
    return fail("missing argument \"" + std::string(name) + "\" (a whole number)");
  }
  return it->get<std::uint64_t>();
}

Result<platform::Window*> target_window(platform::Platform& platform, const Json& args) {
  auto label = string_arg(args, "label");
  if (!label) return Error{label.error()};
  platform::Window* window = platform.find_window(label.value());
  if (window == nullptr) return fail("no window is labelled \"" + label.value() + "\"");
  return window;
}

}  // namespace

Result<BridgeCall> parse_bridge_call(std::string_view body) {
  Json message = Json::parse(body, nullptr, /*allow_exceptions=*/false);
  if (message.is_discarded()) return fail("malformed bridge message: not JSON");
  if (!message.is_object()) return fail("malformed bridge message: not an object");
  auto cmd = message.find("cmd");
  if (cmd == message.end() || !cmd->is_string() || cmd->get_ref<const std::string&>().empty()) {
    return fail("malformed bridge message: no command name");
  }
  BridgeCall call{cmd->get<std::string>(), Json::object()};
  // A missing or null args becomes an empty object, so every command can call find on its
  // arguments. Any other value that is not an object is an error.
  if (auto args = message.find("args"); args != message.end() && !args->is_null()) {
    if (!args->is_object())
      return fail("malformed bridge message: the arguments are not an object");
    call.args = std::move(*args);
  }
  return call;
}

std::string url_origin(std::string_view url) {
  const std::size_t separator = url.find("://");
  if (separator == std::string_view::npos || separator == 0) return {};
  std::string origin(url.substr(0, separator));
  std::transform(origin.begin(), origin.end(), origin.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  std::string_view rest = url.substr(separator + 3);
  rest = rest.substr(0, rest.find_first_of("/?#"));
  if (rest.empty()) return {};
  origin += "://";
  origin += rest;
  return origin;
}

std::string encode_reply(const CommandResult& result) {
  Json reply = result ? Json{{"ok", true}, {"value", result.value()}}
                      : Json{{"ok", false}, {"error", result.error()}};
  // The replace handler turns invalid UTF-8 in values or error texts into replacement characters
  // instead of throwing. That way every result encodes to a reply the page can parse.
  return reply.dump(-1, ' ', false, Json::error_handler_t::replace);
}

Bridge::Bridge(std::string_view app_url, const Capability& capability, const CommandTable& commands,
               std::shared_ptr<CommandContext> context)
    : app_origin_(url_origin(app_url)),
      capability_(capability),
      commands_(commands),
      context_(std::move(context)) {}

void Bridge::handle(const platform::BridgeMessage& message, platform::BridgeReply reply) const {
  const std::string origin = url_origin(message.page_url);
  // The origin check runs before the body is parsed, so a message from a foreign page is never
  // parsed or executed.
  if (origin.empty() || origin != app_origin_) {
    reply(encode_reply(
        fail("refused: the page at \"" + message.page_url + "\" is not part of the app")));
    return;
  }
  auto call = parse_bridge_call(message.body);
  if (!call) {
    reply(encode_reply(Error{call.error()}));
    return;
  }
  const std::string& cmd = call.value().cmd;
  // Built-in commands always need the capability for the sending window. Registered commands below
  // are checked only when the table binds them to a window.
  if (cmd.starts_with(kBuiltinPrefix)) {
    if (!capability_allows(capability_, message.window_label, cmd)) {
      reply(encode_reply(
          fail("\"" + cmd + "\" is not allowed in the window \"" + message.window_label + "\"")));
      return;
    }
    reply(encode_reply(call_builtin(cmd, call.value().args, message.window_label)));
    return;
  }
  // A command bound to a window runs only from that window, and only if the capability also allows
  // it. A command with no window goes straight to invoke.
  if (std::string_view window = commands_.window_of(cmd);
      !window.empty() && (window != message.window_label ||
                          !capability_allows(capability_, message.window_label, cmd))) {
    reply(encode_reply(
        fail("\"" + cmd + "\" is not allowed in the window \"" + message.window_label + "\"")));
    return;
  }
  // reply is moved into the completion callback, so the answer is sent whenever invoke reports its
  // result.
  commands_.invoke(
      cmd, std::move(call.value().args), context_,
      [reply = std::move(reply)](CommandResult result) { reply(encode_reply(result)); });
}

CommandResult Bridge::call_builtin(std::string_view cmd, const Json& args,
                                   std::string_view window_label) const {
  EventHub& events = *context_->events;
  platform::Platform& platform = context_->platform;

  if (cmd == "plugin:event|listen") {
    auto event = string_arg(args, "event");
    if (!event) return Error{event.error()};
    auto handler = id_arg(args, "handler");
    if (!handler) return Error{handler.error()};
    // Subscriptions hear every emitter; that is the only target the host offers.
    auto target = args.find("target");
    if (target == args.end() || !target->is_object() || target->value("kind", "") != "Any") {
      return fail("the listen target must be {\"kind\": \"Any\"}");
    }
    auto id = events.listen(window_label, event.value(), handler.value());
    if (!id) return Error{id.error()};
    return Json(id.value());
  }
  if (cmd == "plugin:event|unlisten") {
    auto event = string_arg(args, "event");
    if (!event) return Error{event.error()};
    auto id = id_arg(args, "eventId");
    if (!id) return Error{id.error()};
    events.unlisten(window_label, event.value(), id.value());
    return Json(nullptr);
  }
  if (cmd == "plugin:event|emit") {
    auto event = string_arg(args, "event");
    if (!event) return Error{event.error()};
    // Of the three event commands, only emit validates the event name here; a missing payload is
    // emitted as null.
    if (!is_valid_event_name(event.value())) {
      return fail("\"" + event.value() + "\" is not a valid event name");
    }
    events.emit(event.value(), args.value("payload", Json(nullptr)));
    return Json(nullptr);
  }
  if (cmd == "plugin:window|set_theme") {
    auto window = target_window(platform, args);
    if (!window) return Error{window.error()};
    // A missing value reads as null and selects the system theme. A number, or any string other
    // than the two names, is refused.
    const Json value = args.value("value", Json(nullptr));
    platform::Theme theme;
    if (value == "dark") {
      theme = platform::Theme::dark;
    } else if (value == "light") {
      theme = platform::Theme::light;
    } else if (value.is_null()) {
      theme = platform::Theme::system;
    } else {
      return fail("the theme must be \"dark\", \"light\" or null");
    }
    if (Status status = window.value()->set_theme(theme); !status) return Error{status.error()};
    return Json(nullptr);
  }
  if (cmd == "plugin:window|set_fullscreen") {
    auto window = target_window(platform, args);
    if (!window) return Error{window.error()};
    auto value = args.find("value");
    if (value == args.end() || !value->is_boolean()) {
      return fail("missing argument \"value\" (true or false)");
    }
    if (Status status = window.value()->set_fullscreen(value->get<bool>()); !status) {
      return Error{status.error()};
    }
    return Json(nullptr);
  }
  // close and destroy are both served by Window::close.
  if (cmd == "plugin:window|close" || cmd == "plugin:window|destroy") {
    auto window = target_window(platform, args);
    if (!window) return Error{window.error()};
    if (Status status = window.value()->close(); !status) return Error{status.error()};
    return Json(nullptr);
  }
  // Prefixed names that the capability allows but no branch above handles end here, as do unknown
  // ones.
  return fail("\"" + std::string(cmd) + "\" is not supported by this host");
}

}  // namespace velmora
