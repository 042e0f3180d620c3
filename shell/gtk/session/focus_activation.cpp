/*
 * Chooses by the display's backend what becomes of the activation: on Wayland a token is stored in
 * GDK, on X11 the launch is reported complete and its time is returned, and with no display or
 * another backend nothing happens and the result is 0.
 */
#include "session/focus_activation.hpp"

#include <gdk/gdk.h>
#include <gdk/gdkwayland.h>
#include <gdk/gdkx.h>

namespace lorvane::shell::gtk {

std::uint32_t use_activation_for_next_focus(const Activation& activation) {
    GdkDisplay* display = gdk_display_get_default();
    if (display == nullptr) return 0;
    if (GDK_IS_WAYLAND_DISPLAY(display)) {
        // Some desktops still hand a Wayland program the X11 variable.
        const std::string& token =
            !activation.activation_token.empty() ? activation.activation_token : activation.startup_id;
        // When both strings are empty, whatever id GDK already holds stays.
        if (!token.empty()) gdk_wayland_display_set_startup_notification_id(display, token.c_str());
        return 0;
    }
    if (GDK_IS_X11_DISPLAY(display) && !activation.startup_id.empty()) {
        gdk_notify_startup_complete_with_id(activation.startup_id.c_str());
        return startup_id_time(activation.startup_id);
    }
    return 0;
}

}  // namespace lorvane::shell::gtk
