// The host's own local service: where an installed velmora-server and its folders are, and
// the page the window shows in place of the app when no service can run.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/local_service.hpp"

namespace velmora {

// Reads an environment variable; empty when unset.
using EnvLookup = std::function<std::string(const char* name)>;
std::string process_env(const char* name);

// $XDG_DATA_HOME, or ~/.local/share when it is unset or not absolute.
std::string user_data_home(const EnvLookup& env);
// $XDG_CACHE_HOME, or ~/.cache likewise.
std::string user_cache_home(const EnvLookup& env);

// How to start the service installed beside the host executable (same folder), with its data
// in <data home>/velmora-server/ and its log in <cache home>/<identifier>/. Nullopt when no
// velmora-server sits beside it, as in a build tree, where `make run` starts the service.
std::optional<platform::ServiceLaunch> installed_service_launch(std::string_view executable,
                                                                std::string_view identifier,
                                                                const EnvLookup& env);

// A complete HTML document that tells the person why the app cannot work and what to do.
std::string service_problem_page(std::string_view problem);

}  // namespace velmora
