// The host's side of the page bridge: every message a page sends arrives here, is checked
// (sender's origin, then the capability for built-in operations) and is answered with a JSON
// reply that settles the page's promise.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "app/commands.hpp"
#include "context/app_context.hpp"
#include "platform/platform.hpp"

namespace velmora {

// One call as the page's bridge script wrote it.
struct BridgeCall {
  std::string cmd;
  Json args;  // always an object; {} when the page sent none
};

// Reads {"cmd": "<name>", "args": {...}} (args optional). The failure names what is wrong.
Result<BridgeCall> parse_bridge_call(std::string_view body);

// "scheme://authority" of an absolute URL, the scheme in lower case; empty for addresses
// without an authority ("about:blank", "data:..."), which match no origin.
std::string url_origin(std::string_view url);

// {"ok": true, "value": ...} or {"ok": false, "error": "..."}, as the bridge script reads it.
std::string encode_reply(const CommandResult& result);

class Bridge {
 public:
  // app_url: the address the app's pages are served from (the app origin, or the development
  // server in a development build); messages from any other origin are refused.
  Bridge(std::string_view app_url, const Capability& capability, const CommandTable& commands,
         std::shared_ptr<CommandContext> context);

  // Event-loop thread. Answers every message exactly once through reply.
  void handle(const platform::BridgeMessage& message, platform::BridgeReply reply) const;

  const std::string& app_origin() const { return app_origin_; }

 private:
  CommandResult call_builtin(std::string_view cmd, const Json& args,
                             std::string_view window_label) const;

  std::string app_origin_;
  const Capability& capability_;
  const CommandTable& commands_;
  std::shared_ptr<CommandContext> context_;
};

}  // namespace velmora
