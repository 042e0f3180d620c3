#include "x11_window.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <utility>

#include "bar_shape.hpp"

namespace lorvane::shell::gtk {

X11Window::X11Window(Parts parts) : MainWindow(std::move(parts)), keep_above_(settings_.always_on_top) {
    GtkWidget* window = window_.get();
    g_signal_connect(
        window, "notify::is-active",
        G_CALLBACK(+[](GObject*, GParamSpec*, gpointer data) { static_cast<X11Window*>(data)->on_activated(); }), this);
    g_signal_connect(window, "map-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer data) -> gboolean {
                         static_cast<X11Window*>(data)->on_mapped();
                         return FALSE;
                     }),
                     this);
    bar_shape_ = BarShape::watch(window, GTK_WIDGET(web_view_));
}

X11Window::~X11Window() {
    cancel_activation_check();
    g_signal_handlers_disconnect_by_data(window_.get(), this);
}

void X11Window::web_view_leaving() { bar_shape_.reset(); }

void X11Window::web_view_arrived() {
    // Without a shape until the fresh page reports where it has laid out the bar.
    bar_shape_ = BarShape::watch(window_.get(), GTK_WIDGET(web_view_));
}

bool X11Window::shown() const { return MainWindow::shown() && !withdrawn_; }

void X11Window::bar_laid_out(std::string_view report) {
    if (bar_shape_) bar_shape_->bar_laid_out(report);
    MainWindow::bar_laid_out(report);
}

void X11Window::put_on_screen() {
    if (std::exchange(withdrawn_, false)) {
        GdkWindow* gdk_window = gtk_widget_get_window(window_.get());
        // As GTK does when it maps a window: the state that the window manager dropped with
        // the withdrawal goes with the map, so that it need not be asked for afterwards.
        gdk_window_set_keep_above(gdk_window, keep_above_);
        gdk_window_show(gdk_window);
    } else {
        gtk_widget_show(window_.get());
    }
}

Result<void> X11Window::show() {
    if (shown()) return {};
    if (minimized_) {
        // Mapped iconic: a minimised window stays minimised when shown.
        gtk_window_iconify(gtk_window());
        put_on_screen();
        return {};
    }
    // Shown in answer to the user just now (the tray menu, the hot key): that input's time
    // lets the window manager hand it the focus.
    const std::uint32_t time = input_time();
    put_on_screen();
    // Mapping raised the window already; the activation request follows the map request, so
    // the window manager takes it up as soon as it has taken the window in. Every further
    // request makes it hand the focus over once more, while it is still busy mapping the
    // window.
    gdk_window_focus(gtk_widget_get_window(window_.get()), time);
    activation_requested_ = time;
    return {};
}

Result<void> X11Window::hide() {
    activation_requested_.reset();
    cancel_activation_check();
    if (!shown()) return {};
    // Only the toplevel leaves the screen; the server and the window manager see the same
    // withdrawal as when the window is hidden. Hidden, the view would be unmapped: the
    // engine would stop painting the page and paint all of it anew at the next show, and
    // with the glow's blur that painting is most of what a summon costs, on the very cores
    // that the window manager needs to map and activate the window just then.
    withdrawn_ = true;
    gdk_window_hide(gtk_widget_get_window(window_.get()));
    return {};
}

void X11Window::on_mapped() {
    // A window manager that drops an activation request made before it has taken the window
    // in would leave the bar inactive: asked once more, with the same input time, when the
    // window is still not active a moment after it is on screen.
    constexpr unsigned kActivationCheckMs = 150;
    if (!activation_requested_) return;
    cancel_activation_check();
    activation_check_ = g_timeout_add(
        kActivationCheckMs,
        +[](gpointer data) -> gboolean {
            auto* self = static_cast<X11Window*>(data);
            self->activation_check_ = 0;
            if (self->shown() && self->activation_requested_) {
                gtk_window_present_with_time(self->gtk_window(), *self->activation_requested_);
            }
            return G_SOURCE_REMOVE;
        },
        this);
}

void X11Window::cancel_activation_check() {
    if (activation_check_ != 0) g_source_remove(std::exchange(activation_check_, 0));
}

void X11Window::on_activated() {
    if (!gtk_window_is_active(gtk_window())) return;
    activation_requested_.reset();
    cancel_activation_check();
}

Result<void> X11Window::set_always_on_top(bool on_top) {
    keep_above_ = on_top;
    // A request for the state the window is mapped with, or already has, would only keep the
    // window manager busy just when it is taking a summoned window in.
    GdkWindow* gdk_window = gtk_widget_get_window(window_.get());
    if (gdk_window != nullptr && gdk_window_is_visible(gdk_window) &&
        ((gdk_window_get_state(gdk_window) & GDK_WINDOW_STATE_ABOVE) != 0) == on_top) {
        return {};
    }
    gtk_window_set_keep_above(gtk_window(), on_top);
    return {};
}

Result<void> X11Window::set_focus() {
    if (!shown()) return {};
    // Asked for with the input that showed the window and not come yet, the activation is
    // under way already.
    const std::uint32_t time = input_time();
    if (activation_requested_ != time) gtk_window_present_with_time(gtk_window(), time);
    gtk_widget_grab_focus(GTK_WIDGET(web_view_));
    return {};
}

}  // namespace lorvane::shell::gtk
