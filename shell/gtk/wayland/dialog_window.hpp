#pragma once

// The bar on Wayland where the compositor offers no overlay surfaces (GNOME): an ordinary
// window, which cannot place, raise or focus itself there. Marked as a modal dialog of fixed
// size, it is centred by the desktops that centre dialogs (GNOME does, in the room its top
// bar leaves) and is never maximised. Wayland has no request to keep a window off the taskbar
// or the overview: the bar is listed there only while it is up, as minimising takes it off
// the screen.

#include "window/main_window.hpp"

namespace lorvane::shell::gtk {

class DialogWindow final : public MainWindow {
public:
    explicit DialogWindow(Parts parts);

    Result<void> center() override;
    Result<void> minimize() override;
    Result<void> unminimize() override;
    // The desktop keeps the stacking to itself and offers a window no way to ask; a summoned
    // bar is presented, which raises it. As a window manager may ignore the wish on X11, so
    // here: it is a wish, and refusing it would only stop the summon half-way.
    Result<void> set_always_on_top(bool) override { return {}; }
    Result<void> set_focus() override;
    WindowReport report() const override;

private:
    // Placed by the desktop and never centred by us, a window made maximised would stay so
    // for good: it starts at its normal size.
    bool starts_maximized() const override { return false; }
};

}  // namespace lorvane::shell::gtk
