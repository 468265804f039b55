/*
 * Works out where the installed service and its folders live, and builds the HTML page shown when
 * the service cannot run. user_data_home and user_cache_home both go through home_relative.
 * installed_service_launch joins their results into a ServiceLaunch, but only when an executable
 * velmora-server sits in the same folder as the given executable path. The environment is read
 * only through the EnvLookup passed in, so any lookup can stand in for process_env.
 */
#include "app/own_service.hpp"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace velmora {
namespace {

std::string home_relative(const EnvLookup& env, const char* variable, const char* fallback) {
  std::string value = env(variable);
  // The base directory specification tells programs to ignore relative values.
  if (!value.empty() && value.front() == '/') return value;
  // An unset, empty or relative variable all fall back to HOME joined with the fallback.
  return env("HOME") + "/" + fallback;
}

void append_escaped(std::string& out, std::string_view text) {
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
}

}  // namespace

std::string process_env(const char* name) {
  const char* value = std::getenv(name);
  // An unset variable and one set to an empty string both come back empty, and callers treat them
  // alike.
  return value ? value : "";
}

std::string user_data_home(const EnvLookup& env) {
  return home_relative(env, "XDG_DATA_HOME", ".local/share");
}

std::string user_cache_home(const EnvLookup& env) {
  return home_relative(env, "XDG_CACHE_HOME", ".cache");
}

std::optional<platform::ServiceLaunch> installed_service_launch(std::string_view executable,
                                                                std::string_view identifier,
                                                                const EnvLookup& env) {
  namespace fs = std::filesystem;
  if (executable.empty()) return std::nullopt;
  // For "/opt/v/bin/velmora" this is "/opt/v/bin/velmora-server".
  fs::path program = fs::path(executable).parent_path() / "velmora-server";
  // The check is only for execute permission by this process; a missing file fails it too.
  if (::access(program.c_str(), X_OK) != 0) return std::nullopt;
  platform::ServiceLaunch launch;
  launch.program = program.string();
  launch.data_dir = user_data_home(env) + "/velmora-server";
  // Each identifier gets its own log folder under the cache home.
  launch.log_path = user_cache_home(env) + "/" + std::string(identifier) + "/velmora-server.log";
  return launch;
}

std::string service_problem_page(std::string_view problem) {
  std::string page =
      "<!doctype html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
      "<title>Velmora</title><style>"
      ":root{color-scheme:light dark;font-family:system-ui,sans-serif}"
      "body{margin:0;min-height:100vh;display:grid;place-items:center}"
      "main{max-width:36rem;padding:2rem}"
      "h1{font-size:1.4rem;margin:0 0 1rem}"
      "p{line-height:1.5;margin:0 0 .75rem;white-space:pre-wrap;overflow-wrap:anywhere}"
      "</style></head><body><main role=\"alert\">"
      "<h1>Velmora cannot reach its service</h1>";
  std::string_view rest = problem;
  while (!rest.empty()) {
    // Each non-empty line becomes its own escaped paragraph. Blank lines are dropped, so "a\n\nb"
    // gives two paragraphs and a trailing newline adds none.
    const std::size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    if (!line.empty()) {
      page += "<p>";
      append_escaped(page, line);
      page += "</p>";
    }
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  page += "</main></body></html>\n";
  return page;
}

}  // namespace velmora
