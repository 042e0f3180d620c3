#include "main_window.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "bar_shape.hpp"
#include "display_kind.hpp"
#include "fresh_paint.hpp"
#include "gobject_ptr.hpp"
#include "layer_surface.hpp"
#include "lorvane/shell/paint_path.hpp"
#include "page_scheme.hpp"
#include "web_view.hpp"

namespace lorvane::shell::gtk {
namespace {

Rect to_rect(const GdkRectangle& r) { return Rect{r.x, r.y, r.width, r.height}; }

std::vector<GdkMonitor*> monitors_of(GdkDisplay* display) {
    std::vector<GdkMonitor*> monitors;
    const int count = gdk_display_get_n_monitors(display);
    for (int i = 0; i < count; ++i) monitors.push_back(gdk_display_get_monitor(display, i));
    return monitors;
}

// A monitor in screen pixels, at its own scale.
MonitorFacts describe_monitor(GdkMonitor* monitor) {
    GdkRectangle geometry;
    gdk_monitor_get_geometry(monitor, &geometry);
    const int scale = gdk_monitor_get_scale_factor(monitor);
    const char* model = gdk_monitor_get_model(monitor);
    return MonitorFacts{
        .name = model != nullptr ? std::optional<std::string>(model) : std::nullopt,
        .bounds = {geometry.x * scale, geometry.y * scale, geometry.width * scale, geometry.height * scale},
        .scale = static_cast<double>(scale)};
}

// On Wayland the bar is an overlay surface where the compositor offers them, else an ordinary
// window; on X11 it stays an ordinary window that the window manager is asked to keep above.
MainWindow::Surface wayland_surface_for(GtkWindow* window, const WindowSettings& settings) {
    if (display_kind(gtk_widget_get_display(GTK_WIDGET(window))) != DisplayKind::Wayland) {
        return MainWindow::Surface::X11Window;
    }
    auto overlay = make_overlay_surface(window, LogicalSize{settings.width, settings.height});
    if (!overlay) {
        g_debug("ordinary window: %s", overlay.error().message.c_str());
        return MainWindow::Surface::WaylandWindow;
    }
    return MainWindow::Surface::WaylandOverlay;
}

// An ordinary window on Wayland cannot place itself, and a desktop puts an ordinary
// application window where it has room (at the top, under its panel). Marked as a modal
// dialog of fixed size, the bar is centred by the desktops that centre dialogs (GNOME does,
// in the room its top bar leaves) and is never maximised. Wayland has no request to keep a
// window off the taskbar or the overview: the bar is listed there only while it is up, as
// minimising takes it off the screen (see minimize()).
void make_dialog_bar(GtkWindow* window) {
    gtk_window_set_type_hint(window, GDK_WINDOW_TYPE_HINT_DIALOG);
    gtk_window_set_modal(window, TRUE);
    gtk_window_set_resizable(window, FALSE);
}

GdkMonitor* primary_monitor(GdkDisplay* display) {
    GdkMonitor* primary = gdk_display_get_primary_monitor(display);
    return primary != nullptr ? primary : gdk_display_get_monitor(display, 0);
}

}  // namespace

Result<std::unique_ptr<MainWindow>> MainWindow::create(const AppContext& context, WebKitWebContext* web_context,
                                                       WebKitUserContentManager* content_manager, Closed on_closed,
                                                       UserTime user_time) {
    std::unique_ptr<MainWindow> self(new MainWindow());
    const WindowSettings& settings = context.window;
    self->label_ = std::string(settings.label);
    self->settings_ = settings;
    self->on_closed_ = std::move(on_closed);
    self->user_time_ = std::move(user_time);

    self->window_ = GObjectPtr<GtkWidget>::sink(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    if (!self->window_) return make_error("cannot create the window");
    GtkWidget* window = self->window_.get();
    const std::string title(settings.title);
    gtk_window_set_title(GTK_WINDOW(window), title.c_str());
    gtk_window_set_decorated(GTK_WINDOW(window), settings.decorations);
    gtk_window_set_resizable(GTK_WINDOW(window), settings.resizable);
    gtk_window_set_deletable(GTK_WINDOW(window), settings.closable);
    gtk_window_set_skip_taskbar_hint(GTK_WINDOW(window), settings.skip_taskbar);
    gtk_window_set_skip_pager_hint(GTK_WINDOW(window), settings.skip_taskbar);
    gtk_window_set_keep_above(GTK_WINDOW(window), settings.always_on_top);
    self->keep_above_ = settings.always_on_top;
    gtk_window_set_default_size(GTK_WINDOW(window), settings.width, settings.height);
    if (context.icon.width > 0 && !context.icon.rgba.empty()) {
        auto icon = GObjectPtr<GdkPixbuf>::adopt(
            gdk_pixbuf_new_from_data(context.icon.rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8, context.icon.width,
                                     context.icon.height, context.icon.width * 4, nullptr, nullptr));
        gtk_window_set_icon(GTK_WINDOW(window), icon.get());
    }
    if (settings.transparent) {
        GdkScreen* screen = gtk_widget_get_screen(window);
        if (GdkVisual* visual = gdk_screen_get_rgba_visual(screen)) gtk_widget_set_visual(window, visual);
        gtk_widget_set_app_paintable(window, TRUE);
    }

    // Composited where a GPU makes it cheap; otherwise the page is painted without compositing,
    // and FreshPaint (below) makes up for the engine's store on that path.
    const PaintPath paint_path = paint_path_for(kRenderDeviceFolder);
    GtkWidget* view = make_web_view(settings, web_context, content_manager, paint_path);
    if (view == nullptr) return make_error("cannot create the web view");
    self->web_view_ = WEBKIT_WEB_VIEW(view);
    gtk_widget_set_size_request(view, settings.width, settings.height);
    gtk_container_add(GTK_CONTAINER(window), view);
    gtk_widget_show(view);

    g_signal_connect(window, "window-state-event",
                     G_CALLBACK(+[](GtkWidget*, GdkEventWindowState* event, gpointer data) {
                         static_cast<MainWindow*>(data)->on_state_changed(event->changed_mask, event->new_window_state);
                         return FALSE;
                     }),
                     self.get());
    g_signal_connect(window, "notify::is-active", G_CALLBACK(+[](GObject*, GParamSpec*, gpointer data) {
                         static_cast<MainWindow*>(data)->on_activated();
                     }),
                     self.get());
    g_signal_connect(window, "map-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer data) -> gboolean {
                         static_cast<MainWindow*>(data)->on_mapped();
                         return FALSE;
                     }),
                     self.get());
    g_signal_connect(window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                         auto* self = static_cast<MainWindow*>(data);
                         self->fresh_paint_.reset();
                         self->web_view_ = nullptr;
                         if (self->on_closed_) self->on_closed_();
                     }),
                     self.get());

    self->bar_shape_ = BarShape::watch(window, view);
    if (paint_path == PaintPath::Uncomposited && settings.transparent) {
        self->fresh_paint_ = FreshPaint::attach(self->web_view_);
    }
    self->surface_ = wayland_surface_for(GTK_WINDOW(window), settings);

    if (self->surface_ == Surface::WaylandWindow) make_dialog_bar(GTK_WINDOW(window));

    // Realised while hidden, so that it has a monitor to centre on from the start.
    gtk_widget_realize(window);
    // Created maximised, a window is returned to its normal size by the first centring. An
    // ordinary window on Wayland is placed by the desktop and never centred by us, so it
    // would stay maximised for good: it starts at its normal size instead.
    if (settings.maximized && self->surface_ != Surface::WaylandWindow) {
        gtk_window_maximize(GTK_WINDOW(window));
        self->maximized_while_unmapped_ = true;
    }
    if (settings.fullscreen) gtk_window_fullscreen(GTK_WINDOW(window));
    // On Wayland the compositor places the window: an overlay surface in the middle of its
    // output, an ordinary window wherever the desktop likes.
    if (self->surface_ == Surface::X11Window) {
        if (auto centred = self->center(); !centred) return centred.error();
    }
    if (settings.visible) (void)self->show();
    return self;
}

MainWindow::~MainWindow() {
    cancel_activation_check();
    fresh_paint_.reset();
    if (window_) {
        g_signal_handlers_disconnect_by_data(window_.get(), this);
        gtk_widget_destroy(window_.get());
    }
}

void MainWindow::load(std::string_view uri) { webkit_web_view_load_uri(web_view_, std::string(uri).c_str()); }

void MainWindow::bar_laid_out(std::string_view report) {
    if (bar_shape_) bar_shape_->bar_laid_out(report);
    if (fresh_paint_) fresh_paint_->page_laid_out();
}

void MainWindow::on_state_changed(unsigned changed, unsigned now) {
    // While hidden the window manager tells us nothing reliable about minimising: the state
    // we were asked for stands until the window is shown again.
    if (!shown()) return;
    if (changed & GDK_WINDOW_STATE_ICONIFIED) minimized_ = (now & GDK_WINDOW_STATE_ICONIFIED) != 0;
    if (changed & GDK_WINDOW_STATE_MAXIMIZED) maximized_while_unmapped_ = false;
}

Result<bool> MainWindow::is_visible() const { return shown(); }

bool MainWindow::shown() const { return gtk_widget_get_visible(window_.get()) && !withdrawn_; }

void MainWindow::put_on_screen() {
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

Result<void> MainWindow::show() {
    if (shown()) return {};
    if (minimized_ && surface_ != Surface::X11Window) {
        // Minimised, a bar on Wayland is off the screen (see minimize()), and no desktop would
        // let it come back from a minimised map (an overlay has no such state at all): shown,
        // it comes back restored, and the next summon sends it away.
        minimized_ = false;
        shown_before_minimize_ = false;
    }
    if (minimized_) {
        // Mapped iconic: a minimised window stays minimised when shown.
        gtk_window_iconify(GTK_WINDOW(window_.get()));
        put_on_screen();
    } else {
        // Shown in answer to the user just now (the tray menu, the hot key): that input's
        // time lets the window manager hand it the focus.
        const std::uint32_t time = input_time();
        put_on_screen();
        if (surface_ != Surface::X11Window) {
            gtk_window_present_with_time(GTK_WINDOW(window_.get()), time);
            return {};
        }
        // Mapping raised the window already; the activation request follows the map request,
        // so the window manager takes it up as soon as it has taken the window in. Every
        // further request makes it hand the focus over once more, while it is still busy
        // mapping the window.
        gdk_window_focus(gtk_widget_get_window(window_.get()), time);
        activation_requested_ = time;
    }
    return {};
}

void MainWindow::on_mapped() {
    // A window manager that drops an activation request made before it has taken the window
    // in would leave the bar inactive: asked once more, with the same input time, when the
    // window is still not active a moment after it is on screen.
    constexpr unsigned kActivationCheckMs = 150;
    if (!activation_requested_) return;
    cancel_activation_check();
    activation_check_ = g_timeout_add(
        kActivationCheckMs,
        +[](gpointer data) -> gboolean {
            auto* self = static_cast<MainWindow*>(data);
            self->activation_check_ = 0;
            if (self->shown() && self->activation_requested_) {
                gtk_window_present_with_time(GTK_WINDOW(self->window_.get()), *self->activation_requested_);
            }
            return G_SOURCE_REMOVE;
        },
        this);
}

void MainWindow::cancel_activation_check() {
    if (activation_check_ != 0) g_source_remove(std::exchange(activation_check_, 0));
}

void MainWindow::on_activated() {
    if (!gtk_window_is_active(GTK_WINDOW(window_.get()))) return;
    activation_requested_.reset();
    cancel_activation_check();
}

std::uint32_t MainWindow::input_time() const {
    // The hot-key press that is raising the window is known without asking the server; for
    // anything else the server's current time is fetched, which waits for a round trip.
    const std::uint32_t pressed = user_time_ ? user_time_() : 0;
    return pressed != 0 ? pressed : present_time(gtk_widget_get_window(window_.get()));
}

Result<void> MainWindow::hide() {
    activation_requested_.reset();
    cancel_activation_check();
    if (!shown()) return {};
    if (surface_ == Surface::X11Window) {
        // Only the toplevel leaves the screen; the server and the window manager see the same
        // withdrawal as when the window is hidden. Hidden, the view would be unmapped: the
        // engine would stop painting the page and paint all of it anew at the next show, and
        // with the glow's blur that painting is most of what a summon costs, on the very cores
        // that the window manager needs to map and activate the window just then.
        withdrawn_ = true;
        gdk_window_hide(gtk_widget_get_window(window_.get()));
        return {};
    }
    gtk_widget_hide(window_.get());
    return {};
}

bool MainWindow::is_maximized() const {
    if (maximized_while_unmapped_) return true;
    GdkWindow* gdk_window = gtk_widget_get_window(window_.get());
    return gdk_window != nullptr && (gdk_window_get_state(gdk_window) & GDK_WINDOW_STATE_MAXIMIZED) != 0;
}

Result<Rect> MainWindow::nearest_monitor_bounds() const {
    GdkDisplay* display = gtk_widget_get_display(window_.get());
    GdkWindow* gdk_window = gtk_widget_get_window(window_.get());
    // Finding the window's monitor asks the server where the window is (two round trips,
    // on every show); with one monitor there is nothing to find.
    GdkMonitor* monitor = nullptr;
    if (gdk_display_get_n_monitors(display) == 1) {
        monitor = gdk_display_get_monitor(display, 0);
    } else if (gdk_window != nullptr) {
        monitor = gdk_display_get_monitor_at_window(display, gdk_window);
    }
    if (monitor == nullptr) monitor = primary_monitor(display);
    GdkRectangle geometry{0, 0, 0, 0};
    if (monitor != nullptr) gdk_monitor_get_geometry(monitor, &geometry);
    return to_rect(geometry);
}

Size MainWindow::client_size() const {
    // Not yet seen by the window manager, a window created maximised has no size of its
    // own yet: it measures its monitor.
    if (maximized_while_unmapped_) {
        const Rect monitor = nearest_monitor_bounds().value();
        return {monitor.width, monitor.height};
    }
    Size client{};
    gtk_window_get_size(GTK_WINDOW(window_.get()), &client.width, &client.height);
    return client;
}

void MainWindow::restore_normal_size() {
    gtk_window_unmaximize(GTK_WINDOW(window_.get()));
    maximized_while_unmapped_ = false;
    gtk_window_resize(GTK_WINDOW(window_.get()), settings_.width, settings_.height);
}

void MainWindow::move_to(Point position) { gtk_window_move(GTK_WINDOW(window_.get()), position.x, position.y); }

Result<void> MainWindow::center() {
    switch (surface_) {
    case Surface::X11Window:
        return center_window(*this);
    case Surface::WaylandOverlay:
        // Anchored to no edge, the surface is centred on its output by the compositor.
        return {};
    case Surface::WaylandWindow:
        break;
    }
    return make_error("the desktop places windows itself here: the window cannot centre itself");
}

Result<void> MainWindow::minimize() {
    GtkWidget* window = window_.get();
    switch (surface_) {
    case Surface::X11Window:
        minimized_ = true;
        gtk_window_iconify(GTK_WINDOW(window));
        return {};
    case Surface::WaylandWindow:
        // A Wayland window cannot leave the minimised state by itself: the desktop restores
        // it only from its own taskbar or overview. The bar leaves the screen instead, so
        // that the next summon or the tray brings it back at once, and it is not left
        // lingering in the overview.
        if (!minimized_) shown_before_minimize_ = shown();
        minimized_ = true;
        gtk_widget_hide(window);
        return {};
    case Surface::WaylandOverlay:
        // No taskbar to minimise to: the bar leaves the screen until it is restored.
        if (!minimized_) shown_before_minimize_ = shown();
        minimized_ = true;
        gtk_widget_hide(window);
        return {};
    }
    return {};
}

Result<void> MainWindow::unminimize() {
    GtkWidget* window = window_.get();
    const bool was_minimized = minimized_;
    minimized_ = false;
    switch (surface_) {
    case Surface::X11Window:
        gtk_window_deiconify(GTK_WINDOW(window));
        return {};
    case Surface::WaylandWindow:
        if (!was_minimized) return {};
        if (shown()) {
            // Minimised by the desktop: Wayland has no request to leave the minimised state,
            // so the window is mapped afresh.
            gtk_widget_hide(window);
            gtk_widget_show(window);
        } else if (std::exchange(shown_before_minimize_, false)) {
            return show();
        }
        return {};
    case Surface::WaylandOverlay:
        if (was_minimized && shown_before_minimize_) gtk_widget_show(window);
        shown_before_minimize_ = false;
        return {};
    }
    return {};
}

Result<void> MainWindow::maximize() {
    if (surface_ == Surface::WaylandOverlay)
        return make_error("the bar is an overlay surface here: it cannot be maximised");
    gtk_window_maximize(GTK_WINDOW(window_.get()));
    return {};
}

Result<void> MainWindow::unmaximize() {
    if (surface_ == Surface::WaylandOverlay)
        return make_error("the bar is an overlay surface here: it cannot be maximised");
    gtk_window_unmaximize(GTK_WINDOW(window_.get()));
    return {};
}

Result<void> MainWindow::set_always_on_top(bool on_top) {
    switch (surface_) {
    case Surface::X11Window: {
        keep_above_ = on_top;
        // A request for the state the window is mapped with, or already has, would only keep
        // the window manager busy just when it is taking a summoned window in.
        GdkWindow* gdk_window = gtk_widget_get_window(window_.get());
        if (gdk_window != nullptr && gdk_window_is_visible(gdk_window) &&
            ((gdk_window_get_state(gdk_window) & GDK_WINDOW_STATE_ABOVE) != 0) == on_top) {
            return {};
        }
        gtk_window_set_keep_above(GTK_WINDOW(window_.get()), on_top);
        return {};
    }
    case Surface::WaylandOverlay:
        // The overlay layer is above every window, always.
        if (on_top) return {};
        return make_error("the bar is an overlay surface here: it always stays above other windows");
    case Surface::WaylandWindow:
        // The desktop keeps the stacking to itself and offers a window no way to ask; a
        // summoned bar is presented, which raises it. As a window manager may ignore the wish
        // on X11, so here: it is a wish, and refusing it would only stop the summon half-way.
        return {};
    }
    return {};
}

Result<void> MainWindow::set_focus() {
    GtkWidget* window = window_.get();
    switch (surface_) {
    case Surface::X11Window: {
        if (!shown()) return {};
        // Asked for with the input that showed the window and not come yet, the activation is
        // under way already.
        const std::uint32_t time = input_time();
        if (activation_requested_ != time) gtk_window_present_with_time(GTK_WINDOW(window), time);
        gtk_widget_grab_focus(GTK_WIDGET(web_view_));
        return {};
    }
    case Surface::WaylandOverlay:
        // Shown, the surface holds the keyboard exclusively; hidden, it can hold nothing.
        if (!shown()) return make_error("the window is hidden: it cannot take the focus");
        gtk_widget_grab_focus(GTK_WIDGET(web_view_));
        return {};
    case Surface::WaylandWindow:
        if (!shown()) return make_error("the window is hidden: it cannot take the focus");
        gtk_window_present(GTK_WINDOW(window));
        gtk_widget_grab_focus(GTK_WIDGET(web_view_));
        // The desktop alone decides; all a window can do is ask.
        if (!gtk_window_is_active(GTK_WINDOW(window))) {
            return make_error("this desktop decides which window has the focus: it was asked to give it to the bar");
        }
        return {};
    }
    return {};
}

Result<Point> MainWindow::position(Frame frame) const {
    const int scale = gtk_widget_get_scale_factor(window_.get());
    if (surface_ == Surface::WaylandOverlay) {
        // The compositor centres the surface on its output.
        const auto monitor = nearest_monitor_bounds();
        if (!monitor) return monitor.error();
        const Point at = centered_position(client_size(), *monitor);
        return Point{at.x * scale, at.y * scale};
    }
    if (surface_ == Surface::WaylandWindow) {
        return make_error("this desktop does not tell a window where it is on the screen");
    }
    GdkWindow* gdk_window = gtk_widget_get_window(window_.get());
    Point at;
    if (gdk_window != nullptr) {
        if (frame == Frame::Inner) {
            gdk_window_get_origin(gdk_window, &at.x, &at.y);
        } else {
            GdkRectangle extents;
            gdk_window_get_frame_extents(gdk_window, &extents);
            at = {extents.x, extents.y};
        }
    }
    return Point{at.x * scale, at.y * scale};
}

Size MainWindow::size(Frame frame) const {
    const int scale = gtk_widget_get_scale_factor(window_.get());
    GdkWindow* gdk_window = gtk_widget_get_window(window_.get());
    Size size;
    if (frame == Frame::Outer && gdk_window != nullptr) {
        GdkRectangle extents;
        gdk_window_get_frame_extents(gdk_window, &extents);
        size = {extents.width, extents.height};
    } else {
        gtk_window_get_size(GTK_WINDOW(window_.get()), &size.width, &size.height);
    }
    return Size{size.width * scale, size.height * scale};
}

double MainWindow::scale() const { return gtk_widget_get_scale_factor(window_.get()); }

WindowFlags MainWindow::flags() const {
    GtkWindow* window = GTK_WINDOW(window_.get());
    GdkWindow* gdk_window = gtk_widget_get_window(window_.get());
    const unsigned state = gdk_window != nullptr ? gdk_window_get_state(gdk_window) : 0;
    return WindowFlags{.fullscreen = (state & GDK_WINDOW_STATE_FULLSCREEN) != 0,
                       .focused = gtk_window_is_active(window) != FALSE,
                       .decorated = gtk_window_get_decorated(window) != FALSE,
                       .resizable = gtk_window_get_resizable(window) != FALSE,
                       .maximizable = settings_.maximizable,
                       .minimizable = settings_.minimizable,
                       .closable = gtk_window_get_deletable(window) != FALSE,
                       .visible = shown()};
}

std::string MainWindow::title() const {
    const char* title = gtk_window_get_title(GTK_WINDOW(window_.get()));
    return title != nullptr ? title : "";
}

MonitorList MainWindow::monitors() const {
    GdkDisplay* display = gtk_widget_get_display(window_.get());
    GdkWindow* gdk_window = gtk_widget_get_window(window_.get());
    GdkMonitor* current =
        gdk_window != nullptr ? gdk_display_get_monitor_at_window(display, gdk_window) : primary_monitor(display);
    GdkMonitor* primary = primary_monitor(display);
    MonitorList list;
    for (GdkMonitor* monitor : monitors_of(display)) {
        if (monitor == current) list.current = list.all.size();
        if (monitor == primary) list.primary = list.all.size();
        list.all.push_back(describe_monitor(monitor));
    }
    return list;
}

Theme MainWindow::theme() const {
    gboolean prefer_dark = FALSE;
    gchar* theme_name = nullptr;
    g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &prefer_dark, "gtk-theme-name",
                 &theme_name, nullptr);
    GCharPtr owned(theme_name);
    const bool dark = prefer_dark || (theme_name != nullptr && std::strstr(theme_name, "dark") != nullptr) ||
                      (theme_name != nullptr && std::strstr(theme_name, "Dark") != nullptr);
    return dark ? Theme::Dark : Theme::Light;
}

}  // namespace lorvane::shell::gtk
