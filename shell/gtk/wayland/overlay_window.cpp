#include "overlay_window.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace lorvane::shell::gtk {

Result<void> OverlayWindow::minimize() {
    // No taskbar to minimise to: the bar leaves the screen until it is restored.
    minimize_off_screen();
    return {};
}

Result<void> OverlayWindow::unminimize() {
    const bool was_minimized = minimized_;
    minimized_ = false;
    if (was_minimized && shown_before_minimize_) gtk_widget_show(window_.get());
    shown_before_minimize_ = false;
    return {};
}

Result<void> OverlayWindow::maximize() {
    return make_error("the bar is an overlay surface here: it cannot be maximised");
}

Result<void> OverlayWindow::set_always_on_top(bool on_top) {
    // The overlay layer is above every window, always.
    if (on_top) return {};
    return make_error("the bar is an overlay surface here: it always stays above other windows");
}

Result<void> OverlayWindow::set_focus() {
    // Shown, the surface holds the keyboard exclusively; hidden, it can hold nothing.
    if (!shown()) return make_error("the window is hidden: it cannot take the focus");
    gtk_widget_grab_focus(GTK_WIDGET(web_view_));
    return {};
}

WindowReport OverlayWindow::report() const {
    WindowReport report = MainWindow::report();
    // The compositor centres the surface on its output, and tells it nothing more.
    const int scale = gtk_widget_get_scale_factor(window_.get());
    const auto monitor = nearest_monitor_bounds();
    if (!monitor) {
        report.inner_position = report.outer_position = monitor.error();
        return report;
    }
    const Point at = centered_position(client_size(), *monitor);
    report.inner_position = report.outer_position = Point{at.x * scale, at.y * scale};
    return report;
}

}  // namespace lorvane::shell::gtk
