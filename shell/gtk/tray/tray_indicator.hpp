#pragma once

// The notification-area icon with the host's menu, exported over D-Bus as a status
// notifier item. Choosing an item calls `on_event` with the item's id on the loop thread.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "glib/gobject_ptr.hpp"
#include "lorvane/shell/app.hpp"
#include "lorvane/shell/image.hpp"
#include "lorvane/shell/result.hpp"
#include "lorvane/shell/tray.hpp"

typedef struct _AppIndicator AppIndicator;
typedef struct _GtkWidget GtkWidget;

namespace lorvane::shell::gtk {

class LoopState;

class GtkTrayItem : public TrayItem {
public:
    GtkTrayItem(std::string id, GtkWidget* menu_item, const LoopState& loop);
    std::string_view id() const override { return id_; }
    Result<void> set_title(std::string title) override;

private:
    std::string id_;
    GtkWidget* menu_item_;  // owned by the menu
    const LoopState& loop_;
};

class TrayIndicator {
public:
    using EventSink = std::function<void(const TrayEvent&)>;

    ~TrayIndicator();
    static Result<std::unique_ptr<TrayIndicator>> create(std::string_view app_id, const TrayMenu& menu,
                                                         const RgbaImage& icon, const LoopState& loop, EventSink sink);

    GtkTrayItem* item(std::string_view id);
    // Removes the icon file and its folder; the process is about to end without destructors.
    void remove_files();

private:
    TrayIndicator() = default;

    GObjectPtr<AppIndicator> indicator_;
    GObjectPtr<GtkWidget> menu_;
    std::string icon_dir_;
    std::string icon_file_;
    EventSink sink_;
    std::vector<std::unique_ptr<GtkTrayItem>> items_;
};

}  // namespace lorvane::shell::gtk
