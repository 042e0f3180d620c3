#include "window/hot_keys.hpp"

#include "wayland/portal_hot_keys.hpp"
#include "window/display_kind.hpp"
#include "x11/key_grabs.hpp"

namespace lorvane::shell::gtk {

std::unique_ptr<HotKeys> make_hot_keys(HotKeys::Pressed pressed, HotKeys::WillRaise will_raise) {
    if (display_kind() == DisplayKind::X11) {
        return std::make_unique<KeyGrabs>(std::move(pressed), std::move(will_raise));
    }
    // Wayland (or any display we cannot grab keys on): the desktop hands hot keys out. The
    // compositor gives our window the keyboard itself when it comes up, so no keys are held.
    return std::make_unique<PortalHotKeys>(std::move(pressed));
}

}  // namespace lorvane::shell::gtk
