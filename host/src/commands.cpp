#include "commands.hpp"

#include <string>

#include "host_config.hpp"
#include "invariant.hpp"

namespace lorvane::host {

void show_window(shell::App& app) {
    shell::Window& window = *must(app.get_window(window_settings.label));
    shell::TrayItem& item = *must(app.get_item(toggle_item_id));
    must(item.set_title(std::string(hide_caption)));
    must(window.show());
    // Where the desktop places windows itself (an ordinary window on Wayland) centring is
    // refused, and the window stays where the desktop put it.
    (void)window.center();
}

void hide_window(shell::App& app) {
    shell::Window& window = *must(app.get_window(window_settings.label));
    shell::TrayItem& item = *must(app.get_item(toggle_item_id));
    must(item.set_title(std::string(show_caption)));
    must(window.hide());
}

void dispatch_command(shell::App& app, std::string_view name, shell::PendingRequest request) {
    if (name == hide_window_command) {
        hide_window(app);
        request.resolve(nullptr);
    } else if (name == show_window_command) {
        show_window(app);
        request.resolve(nullptr);
    } else {
        request.reject("command " + std::string(name) + " not found");
    }
}

}  // namespace lorvane::host
