/*
 * Writes the icon to a PNG file, builds a GTK menu from the given items and hands both to an app
 * indicator. The file comes first because the indicator is created with its folder; when a later
 * step fails, destroying the half-built tray removes the file again. Clicks travel out through the
 * tray's sink as events carrying the item's id, while title changes travel in through the event
 * loop.
 */
#include "tray/tray_indicator.hpp"

#include <glib/gstdio.h>
#include <gtk/gtk.h>

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <libayatana-appindicator/app-indicator.h>

#include "glib/gobject_ptr.hpp"
#include "session/loop_state.hpp"
#include "session/process_folder.hpp"
#include "window/display_kind.hpp"

namespace lorvane::shell::gtk {
namespace {

// Allocated by set_title and freed by the source's destroy notify, so it is also released when the
// source is removed without having run.
struct TitleChange {
    GtkWidget* menu_item;
    std::string title;
};

// The indicator library takes icons by file only. The file goes into a folder of this
// process's own, the first of the candidates that takes it, and is removed again on every
// way out (see ~TrayIndicator).
Result<std::string> write_icon(const RgbaImage& icon, const std::string& dir, const std::string& name) {
    // The pixbuf reads the buffer without checking its size, so it must hold exactly four bytes
    // per pixel: a 22 by 22 icon needs 22 * 22 * 4 = 1936. Widening before the multiplication
    // avoids int overflow.
    if (icon.width <= 0 || icon.height <= 0 ||
        icon.rgba.size() != static_cast<std::size_t>(icon.width) * static_cast<std::size_t>(icon.height) * 4) {
        return make_error("tray icon image is malformed");
    }
    if (g_mkdir_with_parents(dir.c_str(), 0700) != 0) return make_error("cannot create " + dir);
    // The pixbuf borrows the icon's bytes instead of copying them, which works because it is gone
    // before this function returns.
    auto pixbuf = GObjectPtr<GdkPixbuf>::adopt(gdk_pixbuf_new_from_data(
        icon.rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8, icon.width, icon.height, icon.width * 4, nullptr, nullptr));
    const std::string path = dir + "/" + name + ".png";
    ErrorSlot error;
    if (!gdk_pixbuf_save(pixbuf.get(), path.c_str(), "png", error.out(), nullptr)) {
        // A failed save can leave a partial file, and the caller's g_rmdir only succeeds on an
        // empty folder.
        g_remove(path.c_str());
        return make_error(std::string("cannot write the tray icon: ") + error.message());
    }
    return path;
}

}  // namespace

GtkTrayItem::GtkTrayItem(std::string id, GtkWidget* menu_item, const LoopState& loop)
    : id_(std::move(id)), menu_item_(menu_item), loop_(loop) {}

// Success means that the change is queued, not that the label already shows it.
Result<void> GtkTrayItem::set_title(std::string title) {
    if (!loop_.running()) return make_error("the event loop has stopped");
    // Applied by the loop after the current handler returns, in turn with queued work.
    auto* change = new TitleChange{menu_item_, std::move(title)};
    // Default priority, not the lower idle one, so that a busy loop does not keep putting the new
    // title off.
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
            auto* change = static_cast<TitleChange*>(data);
            gtk_menu_item_set_label(GTK_MENU_ITEM(change->menu_item), change->title.c_str());
            return G_SOURCE_REMOVE;
        },
        change, [](gpointer data) { delete static_cast<TitleChange*>(data); });
    return {};
}

Result<std::unique_ptr<TrayIndicator>> TrayIndicator::create(std::string_view app_id, const TrayMenu& menu,
                                                             const RgbaImage& icon, const LoopState& loop,
                                                             EventSink sink) {
    // On the heap from the start: the menu handlers keep this address, and it stays the same when
    // the pointer is returned.
    std::unique_ptr<TrayIndicator> tray(new TrayIndicator());
    tray->sink_ = std::move(sink);
    const std::string icon_name = "tray-icon";
    std::string failures;
    std::vector<std::string> candidates = process_folder_candidates(app_id);
    const std::size_t preferred = candidates.size();
    // One round more than there are candidates. With two, rounds 0 and 1 try them, and round 2
    // makes the temporary folder, appends it as candidates[2] and tries that, so it is only made
    // once the others have failed.
    for (std::size_t i = 0; i <= preferred; ++i) {
        if (i == preferred) {
            std::string temporary = make_temporary_process_folder(app_id);
            if (temporary.empty()) break;
            candidates.push_back(std::move(temporary));
        }
        const std::string& dir = candidates[i];
        auto icon_path = write_icon(icon, dir, icon_name);
        if (icon_path) {
            tray->icon_dir_ = dir;
            tray->icon_file_ = *icon_path;
            break;
        }
        // Removes the folder if it is empty; one that holds other files stays.
        g_rmdir(dir.c_str());
        failures += "\n  " + icon_path.error().message;
    }
    if (tray->icon_file_.empty()) return make_error("no folder takes the tray icon:" + failures);
    if (!failures.empty())
        g_printerr("the tray icon went to %s; before that:%s\n", tray->icon_dir_.c_str(), failures.c_str());

    tray->menu_ = GObjectPtr<GtkWidget>::sink(gtk_menu_new());
    for (const MenuItem& item : menu.items) {
        GtkWidget* widget = item.checked ? gtk_check_menu_item_new_with_label(item.title.c_str())
                                         : gtk_menu_item_new_with_label(item.title.c_str());
        // Changing the active state emits "activate", so this comes before the handler is
        // connected; otherwise building the menu would report a click.
        if (item.checked) gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(widget), TRUE);
        gtk_widget_set_sensitive(widget, item.enabled);
        auto owned = std::make_unique<GtkTrayItem>(item.id, widget, loop);
        // The pair lives as long as the widget's handler.
        using Entry = std::pair<TrayIndicator*, GtkTrayItem*>;
        // Both pointers are borrowed. The item stays at its address when the unique_ptr moves into
        // items_ below.
        auto* entry = new Entry(tray.get(), owned.get());
        g_signal_connect_data(
            widget, "activate", G_CALLBACK(+[](GtkMenuItem*, gpointer data) {
                auto* entry = static_cast<Entry*>(data);
                entry->first->sink_(TrayEvent{TrayEventKind::MenuItem, std::string(entry->second->id())});
            }),
            entry, [](gpointer data, GClosure*) { delete static_cast<Entry*>(data); }, GConnectFlags{});
        gtk_menu_shell_append(GTK_MENU_SHELL(tray->menu_.get()), widget);
        gtk_widget_show(widget);
        tray->items_.push_back(std::move(owned));
    }

    if (display_kind() != DisplayKind::X11) {
        // Without a notification-area host the indicator falls back to an icon of the old X11
        // system tray, which a Wayland display cannot hold (GTK complains at start that the
        // icon has no widget). There the icon simply waits for a host to appear.
        auto* indicator_class = static_cast<AppIndicatorClass*>(g_type_class_ref(APP_INDICATOR_TYPE));
        // These are slots of the class, not of one indicator, so they are cleared before the
        // indicator below is created.
        indicator_class->fallback = nullptr;
        indicator_class->unfallback = nullptr;
        g_type_class_unref(indicator_class);
    }
    // The icon is named without ".png" and looked up in the folder given here. The string_view is
    // copied because C needs a terminating null.
    tray->indicator_ = GObjectPtr<AppIndicator>::adopt(
        app_indicator_new_with_path(std::string(app_id).c_str(), icon_name.c_str(),
                                    APP_INDICATOR_CATEGORY_APPLICATION_STATUS, tray->icon_dir_.c_str()));
    if (!tray->indicator_) return make_error("cannot create the tray icon");
    app_indicator_set_menu(tray->indicator_.get(), GTK_MENU(tray->menu_.get()));
    app_indicator_set_status(tray->indicator_.get(), APP_INDICATOR_STATUS_ACTIVE);
    return tray;
}

TrayIndicator::~TrayIndicator() {
    // The indicator goes first, since it uses the menu and the icon file. Destroying the menu then
    // disconnects the item handlers while the sink and the items they point to still exist.
    indicator_.reset();
    if (menu_) gtk_widget_destroy(menu_.get());
    remove_files();
}

// The file goes before its folder, which must be empty to be removed. Clearing both paths makes a
// second call do nothing.
void TrayIndicator::remove_files() {
    if (!icon_file_.empty()) g_remove(icon_file_.c_str());
    if (!icon_dir_.empty()) g_rmdir(icon_dir_.c_str());
    icon_file_.clear();
    icon_dir_.clear();
}

// The tray keeps ownership of the result. An unknown id gives null; of items with the same id, the
// first in menu order is found.
GtkTrayItem* TrayIndicator::item(std::string_view id) {
    for (auto& item : items_) {
        if (item->id() == id) return item.get();
    }
    return nullptr;
}

}  // namespace lorvane::shell::gtk
