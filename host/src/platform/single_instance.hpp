// One running app per profile: a second launch hands over to the first (which shows and
// focuses its window) and ends with status 0. host/src/platform/gtk/ implements it with
// GApplication's uniqueness on the session bus.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace velmora::platform {

// The bus name the app registers. The default profile (data under ~/.local/share) uses the
// identifier itself; any other data folder, as tests and benchmarks use, gets a name of its
// own, so those runs never hand over to the app someone has open.
std::string instance_id(std::string_view identifier, const std::string& data_home,
                        const std::string& default_data_home);

class InstanceHold {
 public:
  virtual ~InstanceHold() = default;
};

struct InstanceClaim {
  // Another launch of the same profile is running and has been asked to show its window.
  bool handed_over = false;
  // While it lives, later launches reach this process. Null when handed over or when no
  // uniqueness is possible.
  std::unique_ptr<InstanceHold> hold;
  // Why there is no uniqueness (no session bus); the app starts anyway.
  std::string note;
};

// Main thread, before the platform's init. on_activate runs on the main loop's thread each
// time a later launch asks this process to come forward.
InstanceClaim claim_instance(const std::string& id, std::function<void()> on_activate);

}  // namespace velmora::platform
