// Shared by the GTK backend's files only; nothing outside host/src/platform/gtk/ includes it.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/gtk/gtk_platform.hpp"

namespace velmora::platform::gtk {

class GtkPlatform;

class GtkAppWindow final : public Window {
 public:
  // The webview joins web_context; the window reports its end to owner. With request.bridge,
  // documents whose address matches app_pattern (a user-script URL pattern) get the page bridge.
  // `first_document`, when given, is the page at `request.url` already in hand: the window
  // shows it without asking the app scheme for it.
  GtkAppWindow(GtkPlatform& owner, const WindowRequest& request, WebKitWebContext* web_context,
               bool automation, const std::string& app_pattern,
               const std::optional<std::string>& first_document = std::nullopt);
  ~GtkAppWindow() override;

  const std::string& label() const override { return label_; }
  Status show() override;
  Status hide() override;
  Status focus() override;
  Status close() override;
  Status set_fullscreen(bool on) override;
  Status set_theme(Theme theme) override;
  bool visible() const override;
  void deliver_event(std::string_view message_json) override;

  WebKitWebView* web_view() const { return web_view_; }
  const std::function<void()>& on_closed() const { return on_closed_; }
  // Destroys the native window without reporting it (the platform is shutting down).
  void destroy_quietly();

 private:
  static gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer self);
  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
  static gboolean on_load_failed(WebKitWebView* view, WebKitLoadEvent event, char* uri,
                                 GError* error, gpointer self);
  static void on_close_requested(WebKitWebView* view, gpointer self);
  static gboolean on_bridge_message(WebKitUserContentManager* manager, JSCValue* value,
                                    WebKitScriptMessageReply* reply, gpointer self);
  void add_bridge(const std::string& app_pattern);
  static void on_destroy(GtkWidget* widget, gpointer self);

  GtkPlatform& owner_;
  std::string label_;
  NavigationWatcher watcher_;
  std::function<void()> on_closed_;
  bool bridge_ = false;
  WebKitUserContentManager* content_ = nullptr;
  GtkWidget* window_ = nullptr;
  WebKitWebView* web_view_ = nullptr;
};

class GtkPlatform final : public Platform {
 public:
  explicit GtkPlatform(GtkOptions options) : options_(std::move(options)) {}
  ~GtkPlatform() override;

  Status init(const AppContext& context) override;
  int run(std::function<void()> on_ready) override;
  void quit(int exit_code) override;
  void dispatch(std::function<void()> task) override;
  Result<Window*> create_window(const WindowRequest& request) override;
  Window* find_window(std::string_view label) override;
  std::size_t window_count() const override { return windows_.size(); }
  void set_window_closed_handler(std::function<void(std::string_view)> handler) override {
    closed_handler_ = std::move(handler);
  }
  void set_page_loaded_handler(
      std::function<void(std::string_view, std::string_view)> handler) override {
    page_loaded_handler_ = std::move(handler);
  }
  void set_page_started_handler(std::function<void(std::string_view)> handler) override {
    page_started_handler_ = std::move(handler);
  }
  void set_bridge_handler(BridgeHandler handler) override { bridge_handler_ = std::move(handler); }
  Status set_default_icon(std::span<const std::uint8_t> png) override;
  Result<std::unique_ptr<MenuItem>> create_menu_item(std::string_view id,
                                                     std::string_view label) override;
  Result<std::unique_ptr<Menu>> create_menu(std::vector<std::unique_ptr<MenuItem>> items) override;
  Result<std::unique_ptr<Tray>> create_tray(std::span<const std::uint8_t> icon_png,
                                            std::unique_ptr<Menu> menu,
                                            MenuHandler handler) override;
  std::unique_ptr<Timer> start_timer(std::chrono::milliseconds period,
                                     std::function<void()> tick) override;
  std::unique_ptr<IdleSource> create_idle_source() override;

  // Called by a window whose native side is gone.
  void window_destroyed(const std::string& label);
  void page_loaded(const std::string& label, const char* uri);
  void page_started(const std::string& label);
  void bridge_message(BridgeMessage message, BridgeReply reply);
  // The page theme chosen by set_theme(): applies to the whole application's widgets.
  void apply_theme(Theme theme);

 private:
  static void on_app_request(WebKitURISchemeRequest* request, gpointer self);
  // The app's own page at `url` (an address of the app origin), if it is one.
  std::optional<std::string> app_document(std::string_view url) const;
  static void on_automation_started(WebKitWebContext* context, WebKitAutomationSession* session,
                                    gpointer self);
  static WebKitWebView* on_automation_create_web_view(WebKitAutomationSession* session,
                                                      gpointer self);

  GtkOptions options_;
  const AppContext* context_ = nullptr;
  std::string scheme_;
  std::string host_;
  // User-script URL pattern of the app's pages: "<origin>*".
  std::string app_pattern_;
  WebKitWebContext* web_context_ = nullptr;
  GMainLoop* loop_ = nullptr;
  bool quit_requested_ = false;
  bool ending_ = false;
  int exit_code_ = 0;
  gboolean system_prefers_dark_ = FALSE;
  std::map<std::string, std::unique_ptr<GtkAppWindow>, std::less<>> windows_;
  std::function<void(std::string_view)> closed_handler_;
  std::function<void(std::string_view, std::string_view)> page_loaded_handler_;
  std::function<void(std::string_view)> page_started_handler_;
  BridgeHandler bridge_handler_;
};

// The text of a GError, and frees it.
std::string take_error_text(GError* error);

}  // namespace velmora::platform::gtk
