#include "tray_menu.hpp"

#include <string>

#include "commands.hpp"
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
        // The commands queue the caption change before acting on the window; the loop applies
        // it only after this handler returns, so the user sees the same result either way.
        if (must(must(app.get_window(window_settings.label))->is_visible())) {
            hide_window(app);
        } else {
            show_window(app);
        }
    } else if (event.item_id == quit_item_id) {
        app.exit_now(0);
    }
}

}  // namespace lorvane::host
