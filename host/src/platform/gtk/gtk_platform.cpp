#include <gio/gio.h>
#include <glib-unix.h>
#include <signal.h>

#include <cstdlib>
#include <optional>

#include "platform/gtk/gtk_internal.hpp"

namespace velmora::platform {

std::unique_ptr<Platform> make_gtk_platform(GtkOptions options) {
  return std::make_unique<gtk::GtkPlatform>(std::move(options));
}

namespace gtk {
namespace {

struct GCharsDeleter {
  void operator()(gchar* text) const { g_free(text); }
};
using GChars = std::unique_ptr<gchar, GCharsDeleter>;

std::string display_failure() {
  const char* display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if ((display == nullptr || *display == '\0') && (wayland == nullptr || *wayland == '\0')) {
    return "cannot open a display: neither DISPLAY nor WAYLAND_DISPLAY is set (run inside a "
           "desktop session, or under xvfb-run)";
  }
  return std::string("cannot open the display \"") + (display ? display : wayland) + "\"";
}

// Parses "velmora://localhost/" into its scheme and host.
bool split_origin(std::string_view origin, std::string& scheme, std::string& host) {
  GError* error = nullptr;
  GUri* uri = g_uri_parse(std::string(origin).c_str(), G_URI_FLAGS_NONE, &error);
  if (uri == nullptr) {
    g_clear_error(&error);
    return false;
  }
  scheme = g_uri_get_scheme(uri);
  host = g_uri_get_host(uri) ? g_uri_get_host(uri) : "";
  g_uri_unref(uri);
  return !scheme.empty() && !host.empty();
}

// What a worker thread hands back to the event loop for one app-origin request.
struct AssetJob {
  AssetSource source;
  std::string path;
  std::optional<AppAsset> asset;
};

void serve_in_thread(GTask* task, gpointer, gpointer job_data, GCancellable*) {
  auto* job = static_cast<AssetJob*>(job_data);
  try {
    job->asset = job->source(job->path);
  } catch (...) {
    job->asset.reset();
  }
  g_task_return_boolean(task, TRUE);
}

void finish_request(GObject* source, GAsyncResult* result, gpointer) {
  auto* request = WEBKIT_URI_SCHEME_REQUEST(source);
  auto* job = static_cast<AssetJob*>(g_task_get_task_data(G_TASK(result)));
  if (!job->asset) {
    GError* error = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "%s is not part of the app",
                                job->path.c_str());
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  auto* body = new std::string(std::move(job->asset->body));
  GBytes* bytes = g_bytes_new_with_free_func(
      body->data(), body->size(), [](gpointer text) { delete static_cast<std::string*>(text); },
      body);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  webkit_uri_scheme_response_set_content_type(response, job->asset->mime_type.c_str());
  webkit_uri_scheme_response_set_status(response, 200, nullptr);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

}  // namespace

std::string take_error_text(GError* error) {
  std::string text = error && error->message ? error->message : "unknown error";
  g_clear_error(&error);
  return text;
}

GtkPlatform::~GtkPlatform() {
  ending_ = true;
  for (auto& [label, window] : windows_) window->destroy_quietly();
  windows_.clear();
  if (web_context_) g_object_unref(web_context_);
  if (loop_) g_main_loop_unref(loop_);
}

Status GtkPlatform::init(const AppContext& context) {
  if (!gtk_init_check(nullptr, nullptr)) return fail(display_failure());
  context_ = &context;
  if (!split_origin(context.origin, scheme_, host_)) {
    return fail("the app origin \"" + std::string(context.origin) + "\" is not a valid address");
  }
  // The page bridge goes to the pages the app is served from: the app origin, or the
  // development server in a development build.
  // NOTE: WebKit's URL patterns match the host without its port, so a development server's
  // pattern covers every port of its host; the bridge's origin check still holds to the port.
  std::string app_scheme, app_host;
  std::string_view app_url = context.dev_url.empty() ? context.origin : context.dev_url;
  if (!split_origin(app_url, app_scheme, app_host)) {
    return fail("the app address \"" + std::string(app_url) + "\" is not a valid address");
  }
  app_pattern_ = app_scheme + "://" + app_host + "/*";

  // The profile (local storage, cookies, cache) lives in per-user folders named after the
  // identifier, so that what a page stores survives restarts.
  GChars data_dir(
      g_build_filename(g_get_user_data_dir(), std::string(context.identifier).c_str(), nullptr));
  GChars cache_dir(
      g_build_filename(g_get_user_cache_dir(), std::string(context.identifier).c_str(), nullptr));
  WebKitWebsiteDataManager* data_manager = webkit_website_data_manager_new(
      "base-data-directory", data_dir.get(), "base-cache-directory", cache_dir.get(), nullptr);
  web_context_ = webkit_web_context_new_with_website_data_manager(data_manager);
  g_object_unref(data_manager);
  // One app, one document, served from memory: the browser cache model's large memory cache
  // and back-forward page cache only keep copies of what the bundle answers instantly anyway.
  webkit_web_context_set_cache_model(web_context_, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);

  webkit_web_context_register_uri_scheme(web_context_, scheme_.c_str(), on_app_request, this,
                                         nullptr);
  // A secure origin may call the local service on 127.0.0.1 (a trustworthy address) and keeps
  // the web platform features that need a secure context; CORS lets it make ordinary
  // cross-origin requests with preflights.
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context_);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme_.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme_.c_str());

  if (options_.automation) {
    webkit_web_context_set_automation_allowed(web_context_, TRUE);
    g_signal_connect(web_context_, "automation-started", G_CALLBACK(on_automation_started), this);
  }

  g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme",
               &system_prefers_dark_, nullptr);
  return {};
}

void GtkPlatform::on_app_request(WebKitURISchemeRequest* request, gpointer self_data) {
  auto* self = static_cast<GtkPlatform*>(self_data);
  auto* job = new AssetJob{self->options_.assets, {}, std::nullopt};
  // Only the app's own host is served; anything else on the scheme is not found.
  std::string_view uri = webkit_uri_scheme_request_get_uri(request);
  std::string prefix = self->scheme_ + "://" + self->host_;
  bool own_host =
      uri.starts_with(prefix) && (uri.size() == prefix.size() || uri[prefix.size()] == '/');
  const char* path = webkit_uri_scheme_request_get_path(request);
  job->path = own_host && path ? path : std::string(uri);
  if (!own_host || !job->source) job->source = [](std::string_view) { return std::nullopt; };
  // Decompressing a large script takes milliseconds; it happens on GLib's worker threads so the
  // event loop keeps painting, and the answer is finished back on the event loop.
  GTask* task = g_task_new(request, nullptr, finish_request, nullptr);
  g_task_set_task_data(task, job, [](gpointer data) { delete static_cast<AssetJob*>(data); });
  g_task_run_in_thread(task, serve_in_thread);
  g_object_unref(task);
}

std::optional<std::string> GtkPlatform::app_document(std::string_view url) const {
  if (!options_.assets) return std::nullopt;
  std::string prefix = scheme_ + "://" + host_;
  if (!url.starts_with(prefix) || (url.size() > prefix.size() && url[prefix.size()] != '/')) {
    return std::nullopt;
  }
  GUri* uri = g_uri_parse(std::string(url).c_str(), G_URI_FLAGS_NONE, nullptr);
  if (uri == nullptr) return std::nullopt;
  std::string path = g_uri_get_path(uri);
  g_uri_unref(uri);
  auto asset = options_.assets(path.empty() ? "/" : path);
  if (!asset || !asset->mime_type.starts_with("text/html")) return std::nullopt;
  return std::move(asset->body);
}

void GtkPlatform::on_automation_started(WebKitWebContext*, WebKitAutomationSession* session,
                                        gpointer self_data) {
  auto* self = static_cast<GtkPlatform*>(self_data);
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, std::string(self->context_->product_name).c_str());
  unsigned major = 0, minor = 0, micro = 0;
  std::sscanf(std::string(self->context_->version).c_str(), "%u.%u.%u", &major, &minor, &micro);
  webkit_application_info_set_version(info, major, minor, micro);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_create_web_view), self);
}

WebKitWebView* GtkPlatform::on_automation_create_web_view(WebKitAutomationSession*,
                                                          gpointer self_data) {
  // The session drives the app's own main window rather than a browser tab of its own.
  auto* self = static_cast<GtkPlatform*>(self_data);
  auto it = self->windows_.find("main");
  if (it == self->windows_.end()) return nullptr;
  return it->second->web_view();
}

int GtkPlatform::run(std::function<void()> on_ready) {
  loop_ = g_main_loop_new(nullptr, FALSE);
  // Ctrl+C in a terminal or a service manager's stop ends the loop like "Quit", so the webview
  // profile is written out and the tray icon removed.
  auto stop = [](gpointer self) -> gboolean {
    static_cast<GtkPlatform*>(self)->quit(0);
    return G_SOURCE_CONTINUE;
  };
  guint interrupt_source = g_unix_signal_add(SIGINT, stop, this);
  guint terminate_source = g_unix_signal_add(SIGTERM, stop, this);
  dispatch(std::move(on_ready));
  if (!quit_requested_) g_main_loop_run(loop_);
  g_source_remove(interrupt_source);
  g_source_remove(terminate_source);
  ending_ = true;
  for (auto& [label, window] : windows_) window->destroy_quietly();
  windows_.clear();
  return exit_code_;
}

void GtkPlatform::quit(int exit_code) {
  if (quit_requested_) return;
  quit_requested_ = true;
  exit_code_ = exit_code;
  if (loop_) g_main_loop_quit(loop_);
}

void GtkPlatform::dispatch(std::function<void()> task) {
  auto* owned = new std::function<void()>(std::move(task));
  g_idle_add_full(
      G_PRIORITY_HIGH_IDLE,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      owned, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

Result<Window*> GtkPlatform::create_window(const WindowRequest& request) {
  if (web_context_ == nullptr) return fail("the platform is not initialised");
  std::string label(request.settings.label);
  if (label.empty()) return fail("a window needs a label");
  if (windows_.contains(label)) {
    return fail("a window labelled \"" + label + "\" already exists");
  }
  // A new window would otherwise wait for its first page on a round trip through the network
  // process, which is still starting when the main window opens; the page is in memory already.
  auto window = std::make_unique<GtkAppWindow>(*this, request, web_context_, options_.automation,
                                               app_pattern_, app_document(request.url));
  Window* raw = window.get();
  windows_.emplace(std::move(label), std::move(window));
  return raw;
}

Window* GtkPlatform::find_window(std::string_view label) {
  auto it = windows_.find(label);
  return it == windows_.end() ? nullptr : it->second.get();
}

void GtkPlatform::window_destroyed(const std::string& label) {
  if (ending_) return;
  auto it = windows_.find(label);
  if (it == windows_.end()) return;
  // The native window is already gone; the wrapper follows once the handler below is done with
  // the label.
  std::unique_ptr<GtkAppWindow> gone = std::move(it->second);
  windows_.erase(it);
  if (closed_handler_) closed_handler_(label);
  if (gone->on_closed()) gone->on_closed()();
  dispatch([gone = std::shared_ptr<GtkAppWindow>(std::move(gone))] {});
}

void GtkPlatform::page_loaded(const std::string& label, const char* uri) {
  if (page_loaded_handler_) page_loaded_handler_(label, uri ? uri : "");
}

void GtkPlatform::page_started(const std::string& label) {
  if (page_started_handler_) page_started_handler_(label);
}

void GtkPlatform::bridge_message(BridgeMessage message, BridgeReply reply) {
  if (ending_ || !bridge_handler_) return;  // the page's call is rejected as the reply drops
  bridge_handler_(std::move(message), std::move(reply));
}

void GtkPlatform::apply_theme(Theme theme) {
  gboolean dark = theme == Theme::dark || (theme == Theme::system && system_prefers_dark_);
  g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", dark, nullptr);
}

Status GtkPlatform::set_default_icon(std::span<const std::uint8_t> png) {
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
  GError* error = nullptr;
  if (!gdk_pixbuf_loader_write(loader, png.data(), png.size(), &error) ||
      !gdk_pixbuf_loader_close(loader, &error)) {
    std::string text = take_error_text(error);
    gdk_pixbuf_loader_close(loader, nullptr);
    g_object_unref(loader);
    return fail(text);
  }
  GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
  if (pixbuf == nullptr) {
    g_object_unref(loader);
    return fail("the icon holds no image");
  }
  gtk_window_set_default_icon(pixbuf);
  g_object_unref(loader);
  return {};
}

}  // namespace gtk
}  // namespace velmora::platform
