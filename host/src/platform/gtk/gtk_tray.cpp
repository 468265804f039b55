/*
 * Puts the app's icon in the tray and runs its menu. The icon PNG is written to a per-user runtime
 * folder, and an AppIndicator is created that looks the icon up by name in that folder. Each menu
 * item holds its own reference to its widget, and a menu owns both its items and the GTK menu they
 * sit in. The tray connects each item's "activate" signal to the handler through a small heap
 * record that is freed with the connection. Replacing the menu disconnects the old items before
 * the new items move into the existing GTK menu, and connects the new items after.
 */
#include <glib/gstdio.h>
#include <libayatana-appindicator/app-indicator.h>

#include "platform/gtk/gtk_internal.hpp"

namespace velmora::platform::gtk {
namespace {

// The indicator takes its icon by name from a folder, not as bytes, so the PNG is written to a
// per-user folder that exists only while the user is logged in ($XDG_RUNTIME_DIR; GLib falls
// back to the cache folder where that is not set).
constexpr const char* kTrayIconName = "velmora-tray";

// Wraps one menu widget. The constructor's ref_sink claims the widget's floating reference, so the
// item keeps the widget alive whether or not a menu holds it, until the destructor's unref.
class GtkTrayMenuItem final : public MenuItem {
 public:
  GtkTrayMenuItem(std::string id, GtkWidget* widget) : id_(std::move(id)), widget_(widget) {
    g_object_ref_sink(widget_);
  }
  ~GtkTrayMenuItem() override { g_object_unref(widget_); }
  const std::string& id() const override { return id_; }
  GtkWidget* widget() const { return widget_; }

 private:
  std::string id_;
  GtkWidget* widget_;
};

class GtkTrayMenu final : public Menu {
 public:
  GtkTrayMenu(GtkWidget* menu, std::vector<std::unique_ptr<MenuItem>> items)
      : menu_(menu), items_(std::move(items)) {
    g_object_ref_sink(menu_);
  }
  // Destroying the menu widget first drops the references the menu held on its children; the
  // items' own references keep their widgets until the items themselves go.
  ~GtkTrayMenu() override {
    gtk_widget_destroy(menu_);
    g_object_unref(menu_);
  }
  GtkWidget* widget() const { return menu_; }
  const std::vector<std::unique_ptr<MenuItem>>& items() const { return items_; }
  // Hands the items over, out of this menu.
  std::vector<std::unique_ptr<MenuItem>> take_items() {
    remove_items();
    return std::move(items_);
  }
  // The current widgets are taken out of the shell first; the old item objects are then destroyed
  // by the assignment, and only the new widgets are appended.
  void set_items(std::vector<std::unique_ptr<MenuItem>> items) {
    remove_items();
    items_ = std::move(items);
    for (const auto& item : items_) {
      // The cast requires every item to come from create_menu_item.
      gtk_menu_shell_append(GTK_MENU_SHELL(menu_), static_cast<GtkTrayMenuItem&>(*item).widget());
    }
  }

 private:
  void remove_items() {
    // The items hold their own references, so taking them out of the menu keeps them alive.
    for (const auto& item : items_) {
      gtk_container_remove(GTK_CONTAINER(menu_), static_cast<GtkTrayMenuItem&>(*item).widget());
    }
  }

  GtkWidget* menu_;
  std::vector<std::unique_ptr<MenuItem>> items_;
};

class GtkTray final : public Tray {
 public:
  GtkTray(AppIndicator* indicator, std::unique_ptr<Menu> menu, MenuHandler handler)
      : indicator_(indicator), handler_(std::move(handler)) {
    attach(std::move(menu));
  }
  // Passive status takes the icon off the tray before the indicator is released. detach() runs in
  // the body, before any member is destroyed, so no activate handler can still reach handler_ once
  // it is gone.
  ~GtkTray() override {
    app_indicator_set_status(indicator_, APP_INDICATOR_STATUS_PASSIVE);
    g_object_unref(indicator_);
    detach();
  }

  Status set_menu(std::unique_ptr<Menu> menu) override {
    if (!menu) return fail("no menu");
    // The indicator keeps the menu it was given: a new one would leave its XEmbed fallback
    // icon without a menu on a left click, so the new items move into the menu it knows.
    detach();
    // The passed menu gives up its items and is then destroyed on return with an empty shell; the
    // old items are destroyed inside set_items, after detach() has already freed their Choice
    // records.
    static_cast<GtkTrayMenu&>(*menu_).set_items(static_cast<GtkTrayMenu&>(*menu).take_items());
    connect();
    return {};
  }

  void set_label(std::string_view text) override {
    std::string label(text);
    // Plain text for both: the indicator shows neither as markup.
    app_indicator_set_label(indicator_, label.c_str(), "");
    app_indicator_set_title(indicator_, label.c_str());
  }

 private:
  // One record per connected item; the closure owns it, and the destroy notify frees it when the
  // handler is disconnected or the widget is finalised.
  struct Choice {
    GtkTray* tray;
    std::string id;
  };
  static void on_activate(GtkMenuItem*, gpointer data) {
    auto* choice = static_cast<Choice*>(data);
    choice->tray->handler_(choice->id);
  }
  void attach(std::unique_ptr<Menu> menu) {
    menu_ = std::move(menu);
    connect();
    app_indicator_set_menu(indicator_, GTK_MENU(static_cast<GtkTrayMenu&>(*menu_).widget()));
  }
  void connect() {
    for (const auto& item : static_cast<GtkTrayMenu&>(*menu_).items()) {
      auto* chosen = new Choice{this, item->id()};
      g_signal_connect_data(
          static_cast<GtkTrayMenuItem&>(*item).widget(), "activate", G_CALLBACK(on_activate),
          chosen, [](gpointer data, GClosure*) { delete static_cast<Choice*>(data); },
          GConnectFlags(0));
    }
  }
  // Matches on the function alone, so every on_activate handler on the widget is removed, whatever
  // its data.
  static void disconnect(const MenuItem& item) {
    g_signal_handlers_disconnect_matched(static_cast<const GtkTrayMenuItem&>(item).widget(),
                                         G_SIGNAL_MATCH_FUNC, 0, 0, nullptr,
                                         reinterpret_cast<gpointer>(on_activate), nullptr);
  }
  void detach() {
    if (!menu_) return;
    for (const auto& item : static_cast<GtkTrayMenu&>(*menu_).items()) disconnect(*item);
  }

  AppIndicator* indicator_;
  std::unique_ptr<Menu> menu_;
  MenuHandler handler_;
};

}  // namespace

Result<std::unique_ptr<MenuItem>> GtkPlatform::create_menu_item(std::string_view id,
                                                                std::string_view label) {
  // An empty label gives a separator; it still carries the id and is connected like any other
  // item.
  GtkWidget* widget = label.empty() ? gtk_separator_menu_item_new()
                                    : gtk_menu_item_new_with_label(std::string(label).c_str());
  if (widget == nullptr) return fail("GTK refused the menu item");
  // Shown now so that it appears whenever the menu pops up; the menu itself is not shown by hand.
  gtk_widget_show(widget);
  return std::unique_ptr<MenuItem>(std::make_unique<GtkTrayMenuItem>(std::string(id), widget));
}

Result<std::unique_ptr<Menu>> GtkPlatform::create_menu(
    std::vector<std::unique_ptr<MenuItem>> items) {
  GtkWidget* menu = gtk_menu_new();
  if (menu == nullptr) return fail("GTK refused the menu");
  for (const auto& item : items) {
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), static_cast<GtkTrayMenuItem&>(*item).widget());
  }
  return std::unique_ptr<Menu>(std::make_unique<GtkTrayMenu>(menu, std::move(items)));
}

Result<std::unique_ptr<Tray>> GtkPlatform::create_tray(std::span<const std::uint8_t> icon_png,
                                                       std::unique_ptr<Menu> menu,
                                                       MenuHandler handler) {
  if (icon_png.empty()) return fail("no icon image");
  // For example, the icon goes to "$XDG_RUNTIME_DIR/<identifier>/velmora-tray.png"; mode 0700
  // keeps the folder to this user.
  std::string folder = std::string(g_get_user_runtime_dir()) + "/" +
                       std::string(context_ ? context_->identifier : "velmora");
  if (g_mkdir_with_parents(folder.c_str(), 0700) != 0) {
    return fail("cannot create the folder " + folder + ": " + g_strerror(errno));
  }
  std::string icon_path = folder + "/" + kTrayIconName + ".png";
  GError* error = nullptr;
  if (!g_file_set_contents(icon_path.c_str(), reinterpret_cast<const gchar*>(icon_png.data()),
                           static_cast<gssize>(icon_png.size()), &error)) {
    return fail("cannot write the tray icon: " + take_error_text(error));
  }

  std::string id(context_ ? context_->identifier : "velmora");
  // The icon is named without ".png"; the indicator finds the file by that name in the folder.
  AppIndicator* indicator = app_indicator_new_with_path(
      id.c_str(), kTrayIconName, APP_INDICATOR_CATEGORY_APPLICATION_STATUS, folder.c_str());
  if (indicator == nullptr) return fail("the indicator library refused the tray icon");
  app_indicator_set_status(indicator, APP_INDICATOR_STATUS_ACTIVE);
  return std::unique_ptr<Tray>(
      std::make_unique<GtkTray>(indicator, std::move(menu), std::move(handler)));
}

}  // namespace velmora::platform::gtk
