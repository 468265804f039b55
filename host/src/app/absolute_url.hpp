// The checks an address must pass before the host opens a window on it or hands it to another
// program. Each failure says what is wrong in words a person can act on.
#pragma once

#include <string_view>

#include "app/result.hpp"

namespace velmora {

// Succeeds when url is an absolute URL: a scheme, and for the web's schemes (http, https, ws,
// wss, ftp) a host as well.
Status check_absolute_url(std::string_view url);

// For the default browser and mail program: http and https addresses with a host, and mailto
// addresses. Anything else (file, javascript, a custom scheme) could start a local program.
Status check_external_url(std::string_view url);

// For the sign-in window's first page: https, or plain http only to this computer (127.0.0.0/8,
// ::1 or localhost), where a local stand-in provider may run.
Status check_sign_in_page_url(std::string_view url);

}  // namespace velmora
