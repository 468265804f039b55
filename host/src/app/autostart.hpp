// "Start at login": an XDG autostart entry for the installed app, written or removed on the
// person's request. The main window's page reaches it through two commands:
//  - "get_autostart" (no arguments): whether the entry exists and is not switched off;
//  - "set_autostart" ({"enabled"}): writes the entry (Exec is this executable) or removes it
//    (nothing to remove is fine); answers the state that now holds.
#pragma once

#include <string>
#include <string_view>

#include "app/commands.hpp"
#include "app/own_service.hpp"
#include "app/result.hpp"

namespace velmora {

struct AutostartPlaces {
  std::string entry_path;  // <config home>/autostart/<identifier>.desktop
  std::string executable;  // what the entry runs
};

// $XDG_CONFIG_HOME (absolute) or ~/.config, then autostart/<identifier>.desktop.
std::string autostart_entry_path(std::string_view identifier, const EnvLookup& env);

// The desktop entry's Exec value for a program path: quoted and escaped as desktop entries
// require, so a path with spaces, quotes or "%" runs exactly that program.
Result<std::string> desktop_exec_value(std::string_view program);

Result<bool> autostart_enabled(const AutostartPlaces& places);
Status set_autostart(const AutostartPlaces& places, bool enabled);

// Places are looked up at each call (this executable, the environment's config home).
Status register_autostart_commands(CommandTable& table, std::string_view identifier);
// With fixed places, for tests.
Status register_autostart_commands(CommandTable& table, AutostartPlaces places);

}  // namespace velmora
