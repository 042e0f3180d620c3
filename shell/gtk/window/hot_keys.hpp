#pragma once

// The system-wide hot keys of this display: passive key grabs on X11, the desktop portal's
// global shortcuts on Wayland (where a client cannot grab keys). Chosen at start from the
// kind of display GTK opened.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "lorvane/shell/shortcut_registry.hpp"

typedef struct _GtkWidget GtkWidget;

namespace lorvane::shell::gtk {

class HotKeys : public ShortcutBackend {
public:
    // Called on the loop thread with the accelerator's canonical text and, on X11, the X time
    // of the press (0 where the display has no such time).
    using Pressed = std::function<void(const std::string& accelerator, std::uint32_t time)>;
    // Asked at each press: whether the press is about to bring our window up, so that the
    // keys typed until it has the focus are held for it (where the display needs that).
    using WillRaise = std::function<bool()>;

    // The window that keys typed right after a raising press are for.
    virtual void hold_keys_for(GtkWidget* window) = 0;
    // The X time of the latest press; 0 before the first and where there is no X time.
    virtual std::uint32_t last_press_time() const = 0;
};

std::unique_ptr<HotKeys> make_hot_keys(HotKeys::Pressed pressed, HotKeys::WillRaise will_raise);

}  // namespace lorvane::shell::gtk
