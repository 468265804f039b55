/*
 * Builds the JavaScript injected into web views for the page-to-host bridge. The page script
 * defines a frozen, non-writable __HOST_BRIDGE__ holding invoke and callback registration; it
 * numbers each call and settles its promise when a reply with that id arrives. The transport
 * script forwards each call event to the "velmora" WebKit message handler, turns its answer into a
 * reply event, and exposes __velmoraDeliver for host events. The two halves exchange only DOM
 * CustomEvents whose detail is a JSON string. page_bridge_script splices the window label, as a
 * JSON string literal, between the head and the tail.
 */
#include "platform/gtk/bridge_scripts.hpp"

#include <nlohmann/json.hpp>

namespace velmora::platform::gtk {
namespace {

// The DOM events between the two halves; each carries JSON text in its detail.
//   velmora-bridge:call   page -> transport  {"id", "cmd", "args"}
//   velmora-bridge:reply  transport -> page  {"id", "ok", "value" | "error"}
//   velmora-bridge:event  transport -> page  {"event", "id", "handler", "payload"}

constexpr std::string_view kPageScriptHead = R"JS((() => {
  'use strict';
  if (window.top !== window || Object.prototype.hasOwnProperty.call(window, '__HOST_BRIDGE__')) {
    return;
  }
  const label = )JS";

// Opens with the semicolon that ends the label assignment begun in the head. Replies with an
// unknown id are ignored, and a once-callback removes itself before it runs.
constexpr std::string_view kPageScriptTail = R"JS(;
  const pending = new Map();
  const callbacks = new Map();
  let nextCall = 1;
  let nextCallback = 1;
  const read = (event) => {
    if (typeof event.detail !== 'string') return null;
    try {
      return JSON.parse(event.detail);
    } catch {
      return null;
    }
  };
  document.addEventListener('velmora-bridge:reply', (event) => {
    const reply = read(event);
    const call = reply && pending.get(reply.id);
    if (!call) return;
    pending.delete(reply.id);
    if (reply.ok) call.resolve(reply.value);
    else call.reject(typeof reply.error === 'string' ? reply.error : String(reply.error));
  });
  document.addEventListener('velmora-bridge:event', (event) => {
    const message = read(event);
    const handler = message && callbacks.get(message.handler);
    if (handler) handler({ event: message.event, id: message.id, payload: message.payload });
  });
  const invoke = (cmd, args = {}) =>
    new Promise((resolve, reject) => {
      const id = nextCall++;
      let detail;
      try {
        detail = JSON.stringify({ id, cmd: String(cmd), args });
      } catch (error) {
        reject(`the arguments of ${cmd} cannot be sent: ${error}`);
        return;
      }
      pending.set(id, { resolve, reject });
      document.dispatchEvent(new CustomEvent('velmora-bridge:call', { detail }));
    });
  const transformCallback = (callback, once = false) => {
    const id = nextCallback++;
    callbacks.set(id, (message) => {
      if (once) callbacks.delete(id);
      callback(message);
    });
    return id;
  };
  const unregisterCallback = (id) => {
    callbacks.delete(id);
  };
  Object.defineProperty(window, '__HOST_BRIDGE__', {
    value: Object.freeze({ label, invoke, transformCallback, unregisterCallback }),
    enumerable: false,
    configurable: false,
    writable: false,
  });
})();
)JS";

// Installs only in the top frame and only when the message handler exists. A reply counts as ok
// only when ok is literally true. An unparsable answer or a rejected post becomes an error reply
// carrying the call's id.
constexpr std::string_view kTransportScript = R"JS((() => {
  'use strict';
  if (window.top !== window) return;
  const channel = window.webkit && window.webkit.messageHandlers &&
    window.webkit.messageHandlers.velmora;
  if (!channel) return;
  const answer = (id, reply) => {
    document.dispatchEvent(new CustomEvent('velmora-bridge:reply', {
      detail: JSON.stringify({ id, ok: reply.ok === true, value: reply.value, error: reply.error }),
    }));
  };
  document.addEventListener('velmora-bridge:call', (event) => {
    if (typeof event.detail !== 'string') return;
    let call;
    try {
      call = JSON.parse(event.detail);
    } catch {
      return;
    }
    channel.postMessage(JSON.stringify({ cmd: call.cmd, args: call.args })).then(
      (text) => {
        let reply;
        try {
          reply = JSON.parse(text);
        } catch {
          reply = { ok: false, error: 'the host sent an unreadable answer' };
        }
        answer(call.id, reply);
      },
      (error) => answer(call.id, { ok: false, error: String((error && error.message) || error) }),
    );
  });
  window.__velmoraDeliver = (message) => {
    document.dispatchEvent(new CustomEvent('velmora-bridge:event', { detail: message }));
    return true;
  };
})();
)JS";

// Body of a function that takes message; it yields false when __velmoraDeliver is not defined in
// the page.
constexpr std::string_view kDeliverEvent =
    "return typeof __velmoraDeliver === 'function' && __velmoraDeliver(message);";

}  // namespace

std::string script_string_literal(std::string_view text) {
  std::string literal =
      nlohmann::json(std::string(text))
          .dump(-1, ' ', /*ensure_ascii=*/true, nlohmann::json::error_handler_t::replace);
  // "<" only occurs inside the string, where its escape means the same; without it the literal
  // could also close a script element if it ever ended up in a document.
  std::string safe;
  safe.reserve(literal.size());
  for (char c : literal) {
    if (c == '<') {
      safe += "\\u003c";
    } else {
      safe += c;
    }
  }
  return safe;
}

// The head ends in "const label = ", so the literal completes that statement for any label text.
std::string page_bridge_script(std::string_view window_label) {
  std::string script(kPageScriptHead);
  script += script_string_literal(window_label);
  script += kPageScriptTail;
  return script;
}

std::string_view transport_script() {
  return kTransportScript;
}

std::string_view deliver_event_function() {
  return kDeliverEvent;
}

}  // namespace velmora::platform::gtk
