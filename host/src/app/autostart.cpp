/*
 * Manages a login autostart desktop entry. It works out where the entry lives, builds the quoted
 * Exec value from an executable path, reads whether an entry is active, and writes or removes it.
 * register_with wraps reading and writing as two commands bound to the main window. It obtains the
 * places through a callback on every call, and the two public overloads differ only in that
 * callback.
 */
#include "app/autostart.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace velmora {
namespace {

namespace fs = std::filesystem;

// Returns an empty string when readlink fails. desktop_exec_value then rejects that as not
// absolute, so enabling fails with a message instead of writing an entry with no program. readlink
// does not NUL-terminate, which is why the length is passed explicitly.
std::string running_executable() {
  char buffer[4096];
  ssize_t size = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  return size > 0 ? std::string(buffer, static_cast<std::size_t>(size)) : std::string();
}

// These characters may stand unquoted in an Exec argument. Any other character, a space for
// instance, makes desktop_exec_value quote the whole path.
bool plain(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' ||
         c == '.' || c == '_' || c == '-' || c == '+';
}

}  // namespace

std::string autostart_entry_path(std::string_view identifier, const EnvLookup& env) {
  std::string config = env("XDG_CONFIG_HOME");
  // An empty or relative XDG_CONFIG_HOME is ignored. With it unset, HOME=/home/u and identifier
  // app.x, the path is /home/u/.config/autostart/app.x.desktop.
  if (config.empty() || config.front() != '/') config = env("HOME") + "/.config";
  return config + "/autostart/" + std::string(identifier) + ".desktop";
}

Result<std::string> desktop_exec_value(std::string_view program) {
  if (program.empty() || program.front() != '/') return fail("the program path is not absolute");
  for (char c : program) {
    if (c == '\n' || c == '\r' || c == '\0') return fail("the program path has a line break");
  }
  // Quoting is all or nothing for the single argument. For example, /opt/a$b gets quotes and
  // becomes "/opt/a\$b" here, and the loop below then doubles that backslash. /opt/50% becomes
  // "/opt/50%%" in the final value.
  bool needs_quotes = false;
  for (char c : program) needs_quotes |= !plain(c);
  std::string argument;
  if (needs_quotes) argument += '"';
  for (char c : program) {
    // Inside quotes these four are escaped with a backslash.
    if (needs_quotes && (c == '"' || c == '`' || c == '$' || c == '\\')) argument += '\\';
    argument += c;
  }
  if (needs_quotes) argument += '"';
  // Then the value is a desktop-entry string (backslashes doubled) and field codes start with %.
  std::string value;
  for (char c : argument) {
    if (c == '\\') value += '\\';
    if (c == '%') value += '%';
    value += c;
  }
  return value;
}

// Only a file that is missing or cannot be opened counts as off. Lines are compared whole, so a
// switch written with spaces around = is not recognised. No path through this function returns an
// error.
Result<bool> autostart_enabled(const AutostartPlaces& places) {
  std::ifstream in(places.entry_path);
  if (!in) return false;
  // A desktop may keep a switched-off entry with Hidden=true rather than delete it.
  for (std::string line; std::getline(in, line);) {
    if (line == "Hidden=true" || line == "X-GNOME-Autostart-enabled=false") return false;
  }
  return true;
}

Status set_autostart(const AutostartPlaces& places, bool enabled) {
  std::error_code error;
  if (!enabled) {
    // Removing a file that does not exist sets no error, so disabling an already disabled entry
    // succeeds.
    fs::remove(places.entry_path, error);
    if (error) return fail("cannot remove " + places.entry_path + ": " + error.message());
    return {};
  }
  // The Exec value is checked before any directory is created, so a bad executable path leaves the
  // disk untouched.
  auto exec = desktop_exec_value(places.executable);
  if (!exec) return fail("cannot start this program at login: " + exec.error());
  const fs::path target(places.entry_path);
  fs::create_directories(target.parent_path(), error);
  if (error) {
    return fail("cannot create " + target.parent_path().string() + ": " + error.message());
  }
  // Written beside the entry and renamed over it, so a desktop never reads half an entry.
  const std::string partial = places.entry_path + ".partial";
  {
    std::ofstream out(partial, std::ios::trunc);
    out << "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Velmora\n"
           "Comment=Start Velmora when you log in\n"
           "Exec="
        << exec.value()
        << "\n"
           "Icon=app.velmora.desktop\n"
           "Terminal=false\n"
           "X-GNOME-Autostart-enabled=true\n";
    out.close();
    // Checked after close, so a failed final flush is caught too. The partial file is removed so
    // that no stray copy is left behind.
    if (!out) {
      fs::remove(partial, error);
      return fail("cannot write " + places.entry_path);
    }
  }
  // Both names sit in one directory, so the rename replaces any existing entry in a single step.
  fs::rename(partial, target, error);
  if (error) {
    std::error_code ignored;
    fs::remove(partial, ignored);
    return fail("cannot write " + places.entry_path + ": " + error.message());
  }
  return {};
}

namespace {

using PlacesSource = std::function<AutostartPlaces()>;

Status register_with(CommandTable& table, const PlacesSource& places) {
  auto get = [places](const Json&, CommandContext&) -> CommandResult {
    auto enabled = autostart_enabled(places());
    if (!enabled) return Error{enabled.error()};
    return Json(enabled.value());
  };
  // After writing, set reads the entry back, so the page learns the state the file actually holds
  // rather than the one it asked for.
  auto set = [places](const Json& args, CommandContext&) -> CommandResult {
    auto enabled = args.find("enabled");
    if (enabled == args.end() || !enabled->is_boolean()) {
      return fail("missing argument \"enabled\" (true or false)");
    }
    const AutostartPlaces where = places();
    if (Status done = set_autostart(where, enabled->get<bool>()); !done) {
      return Error{done.error()};
    }
    auto now = autostart_enabled(where);
    if (!now) return Error{now.error()};
    return Json(now.value());
  };
  // The initializer list builds both statuses before the loop runs, so both registrations are
  // always attempted and the first failure is returned.
  for (Status status : {table.add_sync_for_window("get_autostart", "main", get),
                        table.add_sync_for_window("set_autostart", "main", set)}) {
    if (!status) return status;
  }
  return {};
}

}  // namespace

Status register_autostart_commands(CommandTable& table, std::string_view identifier) {
  // The lambda owns a copy of the identifier, and each command call resolves the config home and
  // the executable anew.
  return register_with(table, [id = std::string(identifier)] {
    return AutostartPlaces{autostart_entry_path(id, process_env), running_executable()};
  });
}

Status register_autostart_commands(CommandTable& table, AutostartPlaces places) {
  return register_with(table, [places = std::move(places)] { return places; });
}

}  // namespace velmora
