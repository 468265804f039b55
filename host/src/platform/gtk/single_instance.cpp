/*
 * Uses GApplication's ownership of the id on the D-Bus session bus so that only one process runs
 * per id. claim_instance first checks that a bus is reachable and the id is valid, then registers.
 * If another process already holds the id, it activates that process, flushes the message and
 * reports handed_over. Otherwise the registered application lives on in a GApplicationHold, which
 * passes each later "activate" to on_activate. Any failure returns a claim with only a note set.
 */
#include "platform/single_instance.hpp"

#include <gio/gio.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace velmora::platform {
namespace {

// Takes over the caller's reference to app. The signal's user data is this object, so it must stay
// at a fixed address for as long as the handler is connected.
class GApplicationHold final : public InstanceHold {
 public:
  GApplicationHold(GApplication* app, std::function<void()> on_activate)
      : app_(app), on_activate_(std::move(on_activate)) {
    handler_ = g_signal_connect(app_, "activate", G_CALLBACK(on_activate_signal), this);
  }
  ~GApplicationHold() override {
    // Disconnecting before the unref stops a late "activate" from reaching a destroyed hold.
    g_signal_handler_disconnect(app_, handler_);
    g_object_unref(app_);
  }

 private:
  static void on_activate_signal(GApplication*, gpointer self) {
    auto* hold = static_cast<GApplicationHold*>(self);
    if (hold->on_activate_) hold->on_activate_();
  }

  GApplication* app_;
  std::function<void()> on_activate_;
  gulong handler_ = 0;
};

// GLib would otherwise try to autolaunch a bus (dbus-launch) that outlives the app.
bool session_bus_reachable() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address != nullptr && *address != '\0') return true;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime == nullptr || *runtime == '\0') return false;
  // Without a bus address, the fallback is the per-user socket at $XDG_RUNTIME_DIR/bus, and it
  // must really be a socket.
  struct stat info {};
  std::string socket = std::string(runtime) + "/bus";
  return ::stat(socket.c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
}

}  // namespace

InstanceClaim claim_instance(const std::string& id, std::function<void()> on_activate) {
  InstanceClaim claim;
  if (!session_bus_reachable()) {
    claim.note = "no session bus; a second launch will not find this one";
    return claim;
  }
  if (!g_application_id_is_valid(id.c_str())) {
    claim.note = "\"" + id + "\" is not a valid application id";
    return claim;
  }
  GApplication* app = g_application_new(id.c_str(), G_APPLICATION_DEFAULT_FLAGS);
  GError* error = nullptr;
  if (!g_application_register(app, nullptr, &error)) {
    claim.note = std::string("cannot register on the session bus: ") +
                 (error && error->message ? error->message : "unknown error");
    g_clear_error(&error);
    g_object_unref(app);
    return claim;
  }
  // Remote means another process registered the id first, so this launch hands over to it.
  if (g_application_get_is_remote(app)) {
    g_application_activate(app);
    // The activation is only queued on the connection; it must leave before this process does.
    if (GDBusConnection* bus = g_application_get_dbus_connection(app)) {
      g_dbus_connection_flush_sync(bus, nullptr, nullptr);
    }
    g_object_unref(app);
    claim.handed_over = true;
    return claim;
  }
  // Registration lasts while the hold keeps the app referenced, and dropping the claim releases
  // the id.
  claim.hold = std::make_unique<GApplicationHold>(app, std::move(on_activate));
  return claim;
}

}  // namespace velmora::platform
