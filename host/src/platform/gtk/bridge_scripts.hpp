// The page bridge's scripts for WebKitGTK. Two halves, both run before any page script, in the
// top frame of app-origin documents only:
//  - the page half, in the page's own script world, defines window.__HOST_BRIDGE__ (the
//    window's label, invoke, and handles for event handlers);
//  - the transport half, in a private script world that page scripts cannot reach, is the only
//    holder of the message channel to the host. The halves talk through DOM events that carry
//    JSON text.
// Since the channel exists only in the private world, a frame or page of another origin has
// nothing to post to. No GTK types here: the scripts are plain text and tested as such.
#pragma once

#include <string>
#include <string_view>

namespace velmora::platform::gtk {

// The private script world and the message handler registered in it.
inline constexpr std::string_view kBridgeWorld = "velmora-bridge";
inline constexpr std::string_view kBridgeHandler = "velmora";

// The page half for a window; the label goes in as a JSON string literal.
std::string page_bridge_script(std::string_view window_label);

// The transport half (the same for every window).
std::string_view transport_script();

// The body of the function the host calls in the private world to hand an event message (JSON
// text, passed as the argument "message", never spliced into the script) to the page.
std::string_view deliver_event_function();

// A JSON string literal for text that is safe to place inside a script: only ASCII, so line
// and paragraph separators, "</script>" and quotes cannot end or change the code around it.
std::string script_string_literal(std::string_view text);

}  // namespace velmora::platform::gtk
