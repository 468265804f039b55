// The check a page's address must pass before the host opens a window on it.
#pragma once

#include <string_view>

#include "app/result.hpp"

namespace velmora {

// Succeeds when url is an absolute URL: a scheme, and for the web's schemes (http, https, ws,
// wss, ftp) a host as well. The failure says what is wrong in words a person can act on.
Status check_absolute_url(std::string_view url);

}  // namespace velmora
