#include "dialog_window.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <utility>

namespace lorvane::shell::gtk {

DialogWindow::DialogWindow(Parts parts) : MainWindow(std::move(parts)) {
    gtk_window_set_type_hint(gtk_window(), GDK_WINDOW_TYPE_HINT_DIALOG);
    gtk_window_set_modal(gtk_window(), TRUE);
    gtk_window_set_resizable(gtk_window(), FALSE);
}

Result<void> DialogWindow::center() {
    return make_error("the desktop places windows itself here: the window cannot centre itself");
}

Result<void> DialogWindow::minimize() {
    // A Wayland window cannot leave the minimised state by itself: the desktop restores it
    // only from its own taskbar or overview. The bar leaves the screen instead, so that the
    // next summon or the tray brings it back at once, and it is not left lingering in the
    // overview.
    minimize_off_screen();
    return {};
}

Result<void> DialogWindow::unminimize() {
    const bool was_minimized = minimized_;
    minimized_ = false;
    if (!was_minimized) return {};
    if (shown()) {
        // Minimised by the desktop: Wayland has no request to leave the minimised state, so
        // the window is mapped afresh.
        gtk_widget_hide(window_.get());
        gtk_widget_show(window_.get());
    } else if (std::exchange(shown_before_minimize_, false)) {
        return show();
    }
    return {};
}

Result<void> DialogWindow::set_focus() {
    if (!shown()) return make_error("the window is hidden: it cannot take the focus");
    gtk_window_present(gtk_window());
    gtk_widget_grab_focus(GTK_WIDGET(web_view_));
    // The desktop alone decides; all a window can do is ask.
    if (!gtk_window_is_active(gtk_window())) {
        return make_error("this desktop decides which window has the focus: it was asked to give it to the bar");
    }
    return {};
}

WindowReport DialogWindow::report() const {
    WindowReport report = MainWindow::report();
    report.inner_position = report.outer_position =
        make_error("this desktop does not tell a window where it is on the screen");
    return report;
}

}  // namespace lorvane::shell::gtk
