// Which built-in operations ("plugin:<group>|<operation>") a page may call. The manifest's
// capability names the windows it covers, the groups whose default sets it grants and the
// operations it allows beyond them; everything else is refused.
#pragma once

#include <string_view>

#include "context/app_context.hpp"

namespace velmora {

// The default set of a group: for events, subscribing and emitting; for windows and webviews,
// queries only, of which this host answers none, so their default sets grant nothing here.
bool in_default_set(std::string_view group, std::string_view operation);

// Whether a page of the app origin in the window labelled window_label may call command, a
// built-in operation such as "plugin:window|set_theme". Remote pages never get here: they have
// no bridge, and a message from one is refused before any capability is consulted.
bool capability_allows(const Capability& capability, std::string_view window_label,
                       std::string_view command);

}  // namespace velmora
