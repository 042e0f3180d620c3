#pragma once

// The bar on Wayland where the compositor offers no overlay surfaces (GNOME): an ordinary
// window, which cannot place, raise or focus itself there. Marked as a modal dialog of fixed
// size, it is centred by the desktops that centre dialogs (GNOME does, in the room its top
// bar leaves) and is never maximised. Wayland has no request to keep a window off the taskbar
// or the overview: the bar is listed there only while it is up, as minimising takes it off
// the screen.

#include "main_window.hpp"

namespace lorvane::shell::gtk {

class DialogWindow final : public MainWindow {
public:
    explicit DialogWindow(Parts parts);

    Result<void> show() override;
    Result<void> center() override;
    Result<void> minimize() override;
    Result<void> unminimize() override;
    Result<void> set_always_on_top(bool on_top) override;
    Result<void> set_focus() override;
    WindowReport report() const override;

private:
    // Placed by the desktop and never centred by us, a window made maximised would stay so
    // for good: it starts at its normal size.
    bool starts_maximized() const override { return false; }
};

}  // namespace lorvane::shell::gtk
