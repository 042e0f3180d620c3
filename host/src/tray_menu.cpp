#include "tray_menu.hpp"

#include <string>

#include "host_config.hpp"
#include "invariant.hpp"

namespace lorvane::host {

shell::TrayMenu build_tray_menu() {
    shell::TrayMenu menu;
    for (auto [id, caption] : {std::pair{toggle_item_id, hide_caption}, std::pair{quit_item_id, quit_caption}}) {
        shell::MenuItem item;
        item.id = std::string(id);
        item.title = std::string(caption);
        menu.items.push_back(std::move(item));
    }
    return menu;
}

void handle_tray_event(shell::App& app, const shell::TrayEvent& event) {
    if (event.kind != shell::TrayEventKind::MenuItem) return;
    if (event.item_id == toggle_item_id) {
        shell::Window& window = *must(app.get_window(window_settings.label));
        shell::TrayItem& item = *must(app.get_item(toggle_item_id));
        if (must(window.is_visible())) {
            must(window.hide());
            must(item.set_title(std::string(show_caption)));
        } else {
            must(window.show());
            must(window.center());
            must(item.set_title(std::string(hide_caption)));
        }
    } else if (event.item_id == quit_item_id) {
        app.exit_now(0);
    }
}

}  // namespace lorvane::host
