#include "platform/gtk/gtk_internal.hpp"

namespace velmora::platform::gtk {

GtkAppWindow::GtkAppWindow(GtkPlatform& owner, const WindowRequest& request,
                           WebKitWebContext* web_context, bool automation)
    : owner_(owner), label_(request.settings.label), watcher_(request.watcher) {
  const WindowSettings& settings = request.settings;
  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window_), std::string(settings.title).c_str());
  if (settings.width > 0 && settings.height > 0) {
    gtk_window_set_default_size(GTK_WINDOW(window_), settings.width, settings.height);
  }
  if (settings.min_width > 0 || settings.min_height > 0) {
    GdkGeometry hints{};
    hints.min_width = settings.min_width;
    hints.min_height = settings.min_height;
    gtk_window_set_geometry_hints(GTK_WINDOW(window_), nullptr, &hints, GDK_HINT_MIN_SIZE);
  }
  if (settings.center) gtk_window_set_position(GTK_WINDOW(window_), GTK_WIN_POS_CENTER);
  gtk_window_set_resizable(GTK_WINDOW(window_), settings.resizable);
  gtk_window_set_decorated(GTK_WINDOW(window_), settings.decorations);
  gtk_window_set_deletable(GTK_WINDOW(window_), settings.closable);
  gtk_window_set_focus_on_map(GTK_WINDOW(window_), settings.focus);
  gtk_window_set_accept_focus(GTK_WINDOW(window_), settings.focusable);
  gtk_window_set_keep_above(GTK_WINDOW(window_), settings.always_on_top);
  gtk_window_set_keep_below(GTK_WINDOW(window_), settings.always_on_bottom);
  gtk_window_set_skip_taskbar_hint(GTK_WINDOW(window_), settings.skip_taskbar);
  if (settings.visible_on_all_workspaces) gtk_window_stick(GTK_WINDOW(window_));
  if (settings.maximized) gtk_window_maximize(GTK_WINDOW(window_));
  if (settings.fullscreen) gtk_window_fullscreen(GTK_WINDOW(window_));

  web_view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context,
                                           "is-controlled-by-automation", automation, nullptr));
  WebKitSettings* web_settings = webkit_web_view_get_settings(web_view_);
  webkit_settings_set_enable_javascript(web_settings, settings.javascript);
  webkit_settings_set_enable_developer_extras(web_settings, FALSE);
  // The app's pages are plain documents with light animations; painting them on the CPU keeps
  // the web process about 75 MB smaller (no GL context and its driver in it) and avoids the
  // blank windows some GPU drivers give WebKitGTK.
  webkit_settings_set_hardware_acceleration_policy(web_settings,
                                                   WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);

  g_signal_connect(web_view_, "decide-policy", G_CALLBACK(on_decide_policy), this);
  g_signal_connect(web_view_, "load-changed", G_CALLBACK(on_load_changed), this);
  g_signal_connect(web_view_, "close", G_CALLBACK(on_close_requested), this);
  g_signal_connect(window_, "destroy", G_CALLBACK(on_destroy), this);

  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(web_view_));
  gtk_widget_show(GTK_WIDGET(web_view_));
  webkit_web_view_load_uri(web_view_, request.url.c_str());
  if (settings.visible) gtk_widget_show(window_);
}

GtkAppWindow::~GtkAppWindow() {
  destroy_quietly();
}

void GtkAppWindow::destroy_quietly() {
  if (window_ == nullptr) return;
  GtkWidget* window = window_;
  g_signal_handlers_disconnect_by_data(web_view_, this);
  g_signal_handlers_disconnect_by_data(window, this);
  window_ = nullptr;
  web_view_ = nullptr;
  gtk_widget_destroy(window);
}

Status GtkAppWindow::show() {
  if (window_ == nullptr) return fail("the window is closed");
  gtk_widget_show(window_);
  return {};
}

Status GtkAppWindow::hide() {
  if (window_ == nullptr) return fail("the window is closed");
  gtk_widget_hide(window_);
  return {};
}

Status GtkAppWindow::focus() {
  if (window_ == nullptr) return fail("the window is closed");
  gtk_window_present(GTK_WINDOW(window_));
  gtk_widget_grab_focus(GTK_WIDGET(web_view_));
  return {};
}

Status GtkAppWindow::close() {
  if (window_ == nullptr) return fail("the window is closed");
  gtk_window_close(GTK_WINDOW(window_));
  return {};
}

Status GtkAppWindow::set_fullscreen(bool on) {
  if (window_ == nullptr) return fail("the window is closed");
  if (on) {
    gtk_window_fullscreen(GTK_WINDOW(window_));
  } else {
    gtk_window_unfullscreen(GTK_WINDOW(window_));
  }
  return {};
}

Status GtkAppWindow::set_theme(Theme theme) {
  if (window_ == nullptr) return fail("the window is closed");
  owner_.apply_theme(theme);
  return {};
}

bool GtkAppWindow::visible() const {
  return window_ != nullptr && gtk_widget_get_visible(window_);
}

gboolean GtkAppWindow::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                        WebKitPolicyDecisionType type, gpointer self_data) {
  auto* self = static_cast<GtkAppWindow*>(self_data);
  if (!self->watcher_) return FALSE;
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
      type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    return FALSE;
  }
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  if (self->watcher_(uri ? uri : "")) return FALSE;
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

void GtkAppWindow::on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self_data) {
  if (event != WEBKIT_LOAD_FINISHED) return;
  auto* self = static_cast<GtkAppWindow*>(self_data);
  self->owner_.page_loaded(self->label_, webkit_web_view_get_uri(view));
}

void GtkAppWindow::on_close_requested(WebKitWebView*, gpointer self_data) {
  // The webview asks to go (a WebDriver session closing its window, or a script-opened page
  // calling window.close()): the window closes as if its close button had been pressed.
  (void)static_cast<GtkAppWindow*>(self_data)->close();
}

void GtkAppWindow::on_destroy(GtkWidget*, gpointer self_data) {
  auto* self = static_cast<GtkAppWindow*>(self_data);
  self->window_ = nullptr;
  self->web_view_ = nullptr;
  // Copied: the platform may release this wrapper while reporting.
  std::string label = self->label_;
  self->owner_.window_destroyed(label);
}

}  // namespace velmora::platform::gtk
