#pragma once

// The bar on X11: an ordinary window that the window manager is asked to keep above the
// others and to activate when it comes up. Hidden, only its toplevel leaves the screen.

#include <cstdint>
#include <memory>
#include <optional>

#include "window/main_window.hpp"

namespace lorvane::shell::gtk {

class BarShape;

class X11Window final : public MainWindow {
public:
    explicit X11Window(Parts parts);
    ~X11Window() override;

    Result<void> show() override;
    Result<void> hide() override;
    Result<void> set_always_on_top(bool on_top) override;
    Result<void> set_focus() override;

    void bar_laid_out(std::string_view report) override;

private:
    bool shown() const override;
    Result<void> place_at_start() override { return center(); }
    void web_view_leaving() override;
    void web_view_arrived() override;
    // Puts the toplevel on screen: maps it again when withdrawn, shows it otherwise.
    void put_on_screen();
    void on_mapped();
    void on_activated();
    void cancel_activation_check();

    // Hidden: the toplevel is withdrawn from the server and the window manager while the
    // widgets in it stay mapped, so that to the engine the page never leaves the screen.
    bool withdrawn_ = false;
    // The input time that show() asked the window manager to activate the window for, until
    // the window is active; nullopt otherwise.
    std::optional<std::uint32_t> activation_requested_;
    // The wait after the map, before the activation is asked for once more.
    unsigned activation_check_ = 0;
    // Kept above other windows, as last asked for.
    bool keep_above_ = false;
    // The window's shape while no compositing manager can show it transparent.
    std::unique_ptr<BarShape> bar_shape_;
};

}  // namespace lorvane::shell::gtk
