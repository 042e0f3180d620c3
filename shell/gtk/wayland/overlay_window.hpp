#pragma once

// The bar on Wayland where the compositor offers overlay surfaces (layer_surface.hpp): the
// compositor centres it on its output, keeps it above every window and gives it the keyboard
// while it is shown. It has no minimised or maximised state, and no place of its own.

#include "window/main_window.hpp"

namespace lorvane::shell::gtk {

class OverlayWindow final : public MainWindow {
public:
    // `parts.window` is an overlay surface already (make_overlay_surface).
    explicit OverlayWindow(Parts parts) : MainWindow(std::move(parts)) {}

    // Anchored to no edge, the surface is centred on its output by the compositor.
    Result<void> center() override { return {}; }
    Result<void> minimize() override;
    Result<void> unminimize() override;
    Result<void> maximize() override;
    Result<void> unmaximize() override { return maximize(); }
    Result<void> set_always_on_top(bool on_top) override;
    Result<void> set_focus() override;
    WindowReport report() const override;
};

}  // namespace lorvane::shell::gtk
