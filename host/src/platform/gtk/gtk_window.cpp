#include <memory>

#include "platform/gtk/bridge_scripts.hpp"
#include "platform/gtk/gtk_internal.hpp"

namespace velmora::platform::gtk {

namespace {

// A pending page call: holds the webview's reply object (and the script context its answer is
// made in) until the host answers, or lets it go unanswered, which rejects the call.
class PendingReply {
 public:
  PendingReply(WebKitScriptMessageReply* reply, JSCContext* context)
      : reply_(webkit_script_message_reply_ref(reply)),
        context_(JSC_CONTEXT(g_object_ref(context))) {}
  // Copies of the reply travel through worker threads, so the last one may go there; WebKit's
  // objects are only let go on the event-loop thread.
  ~PendingReply() {
    auto* parts = new std::pair<WebKitScriptMessageReply*, JSCContext*>(reply_, context_);
    auto release = [](gpointer data) -> gboolean {
      auto* owned = static_cast<std::pair<WebKitScriptMessageReply*, JSCContext*>*>(data);
      webkit_script_message_reply_unref(owned->first);
      g_object_unref(owned->second);
      delete owned;
      return G_SOURCE_REMOVE;
    };
    if (g_main_context_is_owner(g_main_context_default())) {
      release(parts);
    } else {
      g_idle_add(release, parts);
    }
  }
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;

  void answer(const std::string& reply_json) {
    if (answered_) return;
    answered_ = true;
    JSCValue* value = jsc_value_new_string(context_, reply_json.c_str());
    webkit_script_message_reply_return_value(reply_, value);
    g_object_unref(value);
  }

 private:
  WebKitScriptMessageReply* reply_;
  JSCContext* context_;
  bool answered_ = false;
};

void finish_delivery(GObject* view, GAsyncResult* result, gpointer) {
  GError* error = nullptr;
  JSCValue* value =
      webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
  // A page that went away meanwhile simply misses the event.
  if (value) g_object_unref(value);
  g_clear_error(&error);
}

}  // namespace

GtkAppWindow::GtkAppWindow(GtkPlatform& owner, const WindowRequest& request,
                           WebKitWebContext* web_context, bool automation,
                           const std::string& app_pattern,
                           const std::optional<std::string>& first_document)
    : owner_(owner),
      label_(request.settings.label),
      watcher_(request.watcher),
      on_closed_(request.on_closed) {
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

  // Each window has its own user content, so a window without the bridge (the sign-in window
  // on a remote page) has no message channel at all.
  content_ = webkit_user_content_manager_new();
  if (request.bridge) add_bridge(app_pattern);
  web_view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context,
                                           "user-content-manager", content_,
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
  g_signal_connect(web_view_, "load-failed", G_CALLBACK(on_load_failed), this);
  g_signal_connect(web_view_, "close", G_CALLBACK(on_close_requested), this);
  g_signal_connect(window_, "destroy", G_CALLBACK(on_destroy), this);

  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(web_view_));
  gtk_widget_show(GTK_WIDGET(web_view_));
  if (first_document) {
    // The address stays the document's own, so its origin, storage and later reloads (which go
    // through the app scheme) are those of a page loaded from it.
    webkit_web_view_load_html(web_view_, first_document->c_str(), request.url.c_str());
  } else {
    webkit_web_view_load_uri(web_view_, request.url.c_str());
  }
  if (settings.visible) gtk_widget_show(window_);
}

GtkAppWindow::~GtkAppWindow() {
  destroy_quietly();
  if (content_) {
    g_signal_handlers_disconnect_by_data(content_, this);
    g_object_unref(content_);
  }
}

void GtkAppWindow::add_bridge(const std::string& app_pattern) {
  bridge_ = true;
  const char* allow[] = {app_pattern.c_str(), nullptr};
  const std::string world(kBridgeWorld);
  const std::string page = page_bridge_script(label_);
  const std::string transport(transport_script());
  WebKitUserScript* page_script =
      webkit_user_script_new(page.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
  WebKitUserScript* transport_part = webkit_user_script_new_for_world(
      transport.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world.c_str(), allow, nullptr);
  webkit_user_content_manager_add_script(content_, page_script);
  webkit_user_content_manager_add_script(content_, transport_part);
  webkit_user_script_unref(page_script);
  webkit_user_script_unref(transport_part);

  const std::string handler(kBridgeHandler);
  const std::string signal = "script-message-with-reply-received::" + handler;
  g_signal_connect(content_, signal.c_str(), G_CALLBACK(on_bridge_message), this);
  webkit_user_content_manager_register_script_message_handler_with_reply(content_, handler.c_str(),
                                                                         world.c_str());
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

void GtkAppWindow::deliver_event(std::string_view message_json) {
  if (!bridge_ || web_view_ == nullptr) return;
  // The message goes in as an argument of the call, so it is never part of the script's text.
  GVariantBuilder arguments;
  g_variant_builder_init(&arguments, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&arguments, "{sv}", "message",
                        g_variant_new_string(std::string(message_json).c_str()));
  const std::string world(kBridgeWorld);
  const std::string body(deliver_event_function());
  webkit_web_view_call_async_javascript_function(web_view_, body.c_str(), -1,
                                                 g_variant_builder_end(&arguments), world.c_str(),
                                                 nullptr, nullptr, finish_delivery, nullptr);
}

gboolean GtkAppWindow::on_bridge_message(WebKitUserContentManager*, JSCValue* value,
                                         WebKitScriptMessageReply* reply, gpointer self_data) {
  auto* self = static_cast<GtkAppWindow*>(self_data);
  auto pending = std::make_shared<PendingReply>(reply, jsc_value_get_context(value));
  if (self->web_view_ == nullptr) return TRUE;  // closing: the call is rejected
  BridgeMessage message;
  message.window_label = self->label_;
  const char* page_url = webkit_web_view_get_uri(self->web_view_);
  message.page_url = page_url ? page_url : "";
  if (jsc_value_is_string(value)) {
    char* text = jsc_value_to_string(value);
    message.body = text ? text : "";
    g_free(text);
  }
  self->owner_.bridge_message(std::move(message),
                              [pending](std::string reply_json) { pending->answer(reply_json); });
  return TRUE;
}

gboolean GtkAppWindow::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                        WebKitPolicyDecisionType type, gpointer self_data) {
  auto* self = static_cast<GtkAppWindow*>(self_data);
  if (!self->watcher_) return FALSE;
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
    // Only here does WebKit say whether a load is the page's own document or a frame's.
    auto* response_decision = WEBKIT_RESPONSE_POLICY_DECISION(decision);
    if (!webkit_response_policy_decision_is_main_frame_main_resource(response_decision)) {
      return FALSE;
    }
    const char* uri = webkit_uri_response_get_uri(
        webkit_response_policy_decision_get_response(response_decision));
    if (self->watcher_(Navigation{uri ? uri : "", false, Navigation::Stage::main_document})) {
      return FALSE;
    }
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
      type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    return FALSE;
  }
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  // A dropped file or link arrives as an "other" navigation without a click behind it.
  const WebKitNavigationType kind = webkit_navigation_action_get_navigation_type(action);
  const bool user_opened = kind == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED ||
                           (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION &&
                            webkit_navigation_action_is_user_gesture(action));
  if (self->watcher_(Navigation{uri ? uri : "", user_opened, Navigation::Stage::request})) {
    return FALSE;
  }
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

void GtkAppWindow::on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self_data) {
  auto* self = static_cast<GtkAppWindow*>(self_data);
  if (event == WEBKIT_LOAD_COMMITTED) self->owner_.page_started(self->label_);
  if (event == WEBKIT_LOAD_FINISHED)
    self->owner_.page_loaded(self->label_, webkit_web_view_get_uri(view));
}

gboolean GtkAppWindow::on_load_failed(WebKitWebView*, WebKitLoadEvent, char* uri, GError*,
                                      gpointer self_data) {
  auto* self = static_cast<GtkAppWindow*>(self_data);
  // A page the window must not show failed to load: the error page WebKit would put in its place
  // must not replace the current page either.
  if (!self->watcher_ || uri == nullptr) return FALSE;
  return self->watcher_(Navigation{uri, false, Navigation::Stage::main_document}) ? FALSE : TRUE;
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
