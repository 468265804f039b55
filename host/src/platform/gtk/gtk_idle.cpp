// Idle time from the X screensaver extension, and the event-loop timer that polls it. libXss is
// loaded at run time so that a desktop without it (or a Wayland session) simply has no idle
// source instead of failing to start.
#include "platform/gtk/gtk_internal.hpp"
// Xlib after the host's own headers: it defines Status and Bool as macros.
#include <X11/extensions/scrnsaver.h>
#include <dlfcn.h>
#include <gdk/gdkx.h>

namespace velmora::platform::gtk {
namespace {

class GtkTimer final : public Timer {
 public:
  GtkTimer(std::chrono::milliseconds period, std::function<void()> tick) : tick_(std::move(tick)) {
    const auto ms = static_cast<guint>(std::max<std::int64_t>(1, period.count()));
    // Whole seconds let GLib batch the wake with others'; finer periods are for tests.
    source_ = ms % 1000 == 0 ? g_timeout_add_seconds(ms / 1000, on_tick, this)
                             : g_timeout_add(ms, on_tick, this);
  }
  ~GtkTimer() override { g_source_remove(source_); }

 private:
  static gboolean on_tick(gpointer self) {
    static_cast<GtkTimer*>(self)->tick_();
    return G_SOURCE_CONTINUE;
  }
  std::function<void()> tick_;
  guint source_ = 0;
};

using QueryExtension = Bool (*)(Display*, int*, int*);
using QueryInfo = int (*)(Display*, Drawable, XScreenSaverInfo*);

class XssIdleSource final : public IdleSource {
 public:
  XssIdleSource(void* library, Display* display, ::Window root, QueryInfo query)
      : library_(library), display_(display), root_(root), query_(query) {}
  ~XssIdleSource() override { dlclose(library_); }

  std::optional<std::chrono::milliseconds> idle_time() override {
    XScreenSaverInfo info{};
    if (query_(display_, root_, &info) == 0) return std::nullopt;
    return std::chrono::milliseconds(info.idle);
  }

 private:
  void* library_;
  Display* display_;
  ::Window root_;
  QueryInfo query_;
};

}  // namespace

std::unique_ptr<Timer> GtkPlatform::start_timer(std::chrono::milliseconds period,
                                                std::function<void()> tick) {
  return std::make_unique<GtkTimer>(period, std::move(tick));
}

std::unique_ptr<IdleSource> GtkPlatform::create_idle_source() {
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr || !GDK_IS_X11_DISPLAY(display)) return nullptr;
  void* library = dlopen("libXss.so.1", RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return nullptr;
  auto query_extension =
      reinterpret_cast<QueryExtension>(dlsym(library, "XScreenSaverQueryExtension"));
  auto query_info = reinterpret_cast<QueryInfo>(dlsym(library, "XScreenSaverQueryInfo"));
  Display* xdisplay = gdk_x11_display_get_xdisplay(display);
  int event_base = 0;
  int error_base = 0;
  if (query_extension == nullptr || query_info == nullptr ||
      !query_extension(xdisplay, &event_base, &error_base)) {
    dlclose(library);
    return nullptr;
  }
  return std::make_unique<XssIdleSource>(library, xdisplay, gdk_x11_get_default_root_xwindow(),
                                         query_info);
}

}  // namespace velmora::platform::gtk
