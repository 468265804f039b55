// velmora: the desktop host. Shows the web client compiled into this executable in one window
// and offers the tray menu.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <string_view>

#include "app/own_service.hpp"
#include "app/startup.hpp"
#include "bundle/asset_lookup.hpp"
#include "context/app_context.hpp"
#include "platform/gtk/gtk_platform.hpp"
#include "platform/local_service.hpp"
#include "platform/single_instance.hpp"
#include "platform/sized_thread.hpp"

namespace {

constexpr std::string_view kUsage =
    "usage: velmora [--automation] [--report-first-load] [--exit-after-first-load]\n"
    "  --automation            let WebKitWebDriver drive the window (end-to-end tests only)\n"
    "  --report-first-load     print when the main window's first page has loaded\n"
    "  --exit-after-first-load end with status 0 once it has (start-up benchmark)\n"
    "  --fake-idle-file=PATH   read idle seconds from PATH (end-to-end tests only)\n"
    "  --without-presence      leave out the tray timer and idle detection (start-up benchmark)\n";

struct Options {
  bool automation = false;
  bool report_first_load = false;
  bool exit_after_first_load = false;
  std::string fake_idle_file;
  bool presence = true;
};

// The manifest's identifier: the desktop entry, the icons and the bus name are named after it.
constexpr std::string_view kIdentifier = "app.velmora.desktop";

std::string executable_path() {
  char buffer[4096];
  ssize_t size = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  return size > 0 ? std::string(buffer, static_cast<std::size_t>(size)) : std::string();
}

long long unix_microseconds() {
  using namespace std::chrono;
  return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace

int main(int argc, char** argv) {
  const long long started_us = unix_microseconds();
  Options options;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--automation") {
      options.automation = true;
    } else if (arg == "--report-first-load") {
      options.report_first_load = true;
    } else if (arg == "--exit-after-first-load") {
      options.report_first_load = options.exit_after_first_load = true;
    } else if (arg.starts_with("--fake-idle-file=")) {
      options.fake_idle_file = arg.substr(arg.find('=') + 1);
    } else if (arg == "--without-presence") {
      options.presence = false;
    } else if (arg == "--help" || arg == "-h") {
      std::cout << kUsage;
      return 0;
    } else {
      std::cerr << "velmora: unknown option \"" << arg << "\"\n" << kUsage;
      return 2;
    }
  }

  // A second launch of the same profile brings the running window forward and ends.
  std::unique_ptr<velmora::platform::Platform> platform;
  const std::string data_home = velmora::user_data_home(velmora::process_env);
  auto instance = velmora::platform::claim_instance(
      velmora::platform::instance_id(kIdentifier, data_home,
                                     velmora::process_env("HOME") + "/.local/share"),
      [&platform] {
        if (!platform) return;
        if (auto* window = platform->find_window("main")) {
          (void)window->show();
          (void)window->focus();
        }
      });
  if (instance.handed_over) {
    std::cerr << "velmora: already running; its window was brought forward\n";
    return 0;
  }
  if (!instance.note.empty()) std::cerr << "velmora: " << instance.note << "\n";

  // The installed app brings its service along; a service already answering (someone's own,
  // or the one `make run` starts) is used as it is. When none can run, every page of the app
  // says why instead of showing an app that cannot work.
  velmora::platform::ServiceState service;
  if (auto launch =
          velmora::installed_service_launch(executable_path(), kIdentifier, velmora::process_env)) {
    service = velmora::platform::ensure_local_service(*launch);
  } else if (velmora::platform::probe_service(velmora::platform::kServiceHost,
                                              velmora::platform::kServicePort) !=
             velmora::platform::ServiceProbe::service) {
    std::cerr << "velmora: no Velmora service answers on " << velmora::platform::kServiceHost << ":"
              << velmora::platform::kServicePort << " and none is installed beside this program\n";
  }
  std::string problem_page;
  if (!service.problem.empty()) {
    std::cerr << "velmora: " << service.problem << "\n";
    problem_page = velmora::service_problem_page(service.problem);
  }

  platform = velmora::platform::make_gtk_platform(
      {.assets =
           [&problem_page](std::string_view path) -> std::optional<velmora::platform::AppAsset> {
         auto asset = velmora::bundle::lookup_asset(path);
         if (!asset) return std::nullopt;
         if (!problem_page.empty() && asset->mime_type.starts_with("text/html")) {
           return velmora::platform::AppAsset{problem_page, "text/html; charset=utf-8"};
         }
         return velmora::platform::AppAsset{std::move(asset->body), std::move(asset->mime_type)};
       },
       .automation = options.automation});

  if (options.report_first_load) {
    platform->set_page_loaded_handler([&platform, &options, started_us, reported = false](
                                          std::string_view label, std::string_view url) mutable {
      if (reported || label != "main") return;
      reported = true;
      long long now_us = unix_microseconds();
      // Machine-read by the start-up benchmark: the wall-clock instant and the time since
      // main() began, both in microseconds.
      std::printf("velmora: first page loaded at=%lld since-main-us=%lld url=%.*s\n", now_us,
                  now_us - started_us, static_cast<int>(url.size()), url.data());
      std::fflush(stdout);
      if (options.exit_after_first_load) platform->quit(0);
    });
  }

  return velmora::start_app(
      {*platform, []() -> const velmora::AppContext& { return velmora::generated_context(); },
       velmora::platform::run_on_sized_thread, std::cerr, options.fake_idle_file,
       options.presence});
}
