#include "window/main_window.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstring>
#include <utility>
#include <vector>

#include "glib/gobject_ptr.hpp"
#include "wayland/dialog_window.hpp"
#include "wayland/layer_surface.hpp"
#include "wayland/overlay_window.hpp"
#include "web_view/fresh_paint.hpp"
#include "web_view/paint_path.hpp"
#include "web_view/web_view.hpp"
#include "window/display_kind.hpp"
#include "x11/x11_window.hpp"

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

GdkMonitor* primary_monitor(GdkDisplay* display) {
    GdkMonitor* primary = gdk_display_get_primary_monitor(display);
    return primary != nullptr ? primary : gdk_display_get_monitor(display, 0);
}

// The toplevel as the settings describe it, not realised yet.
GObjectPtr<GtkWidget> make_toplevel(const WindowSettings& settings, const RgbaImage& icon) {
    auto owned = GObjectPtr<GtkWidget>::sink(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    if (!owned) return owned;
    GtkWindow* window = GTK_WINDOW(owned.get());
    const std::string title(settings.title);
    gtk_window_set_title(window, title.c_str());
    gtk_window_set_decorated(window, settings.decorations);
    gtk_window_set_resizable(window, settings.resizable);
    gtk_window_set_deletable(window, settings.closable);
    gtk_window_set_skip_taskbar_hint(window, settings.skip_taskbar);
    gtk_window_set_skip_pager_hint(window, settings.skip_taskbar);
    gtk_window_set_keep_above(window, settings.always_on_top);
    gtk_window_set_default_size(window, settings.width, settings.height);
    if (icon.width > 0 && !icon.rgba.empty()) {
        auto pixbuf = GObjectPtr<GdkPixbuf>::adopt(gdk_pixbuf_new_from_data(
            icon.rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8, icon.width, icon.height, icon.width * 4, nullptr, nullptr));
        gtk_window_set_icon(window, pixbuf.get());
    }
    if (settings.transparent) {
        GtkWidget* widget = owned.get();
        if (GdkVisual* visual = gdk_screen_get_rgba_visual(gtk_widget_get_screen(widget))) {
            gtk_widget_set_visual(widget, visual);
        }
        gtk_widget_set_app_paintable(widget, TRUE);
    }
    return owned;
}

// The web view, made for this machine's paint path and sized for `settings`, not yet in any
// window; nullptr when WebKit cannot make one. Floating, as a new widget is.
GtkWidget* new_web_view(const WindowSettings& settings, WebKitWebContext* web_context,
                        WebKitUserContentManager* content_manager) {
    GtkWidget* view = make_web_view(settings, web_context, content_manager, paint_path());
    if (view != nullptr) gtk_widget_set_size_request(view, settings.width, settings.height);
    return view;
}

WebKitWebView* put_web_view(GtkWidget* window, GtkWidget* view) {
    gtk_container_add(GTK_CONTAINER(window), view);
    gtk_widget_show(view);
    return WEBKIT_WEB_VIEW(view);
}

}  // namespace

Result<std::unique_ptr<MainWindow>> MainWindow::create(const AppContext& context, WebKitWebContext* web_context,
                                                       WebKitUserContentManager* content_manager, Closed on_closed,
                                                       UserTime user_time) {
    const WindowSettings& settings = context.window;
    auto window = make_toplevel(settings, context.icon);
    if (!window) return make_error("cannot create the window");
    GtkWidget* view = new_web_view(settings, web_context, content_manager);
    if (view == nullptr) {
        gtk_widget_destroy(window.get());  // a toplevel lives on in GTK's list until destroyed
        return make_error("cannot create the web view");
    }
    WebKitWebView* web_view = put_web_view(window.get(), view);
    auto self = for_display(Parts{settings, std::move(window), web_view, web_context, content_manager,
                                  std::move(on_closed), std::move(user_time)});
    if (auto started = self->start(); !started) return started.error();
    return self;
}

std::unique_ptr<MainWindow> MainWindow::for_display(Parts parts) {
    GtkWidget* window = parts.window.get();
    if (display_kind(gtk_widget_get_display(window)) != DisplayKind::Wayland) {
        return std::make_unique<X11Window>(std::move(parts));
    }
    const LogicalSize size{parts.settings.width, parts.settings.height};
    auto overlay = make_overlay_surface(GTK_WINDOW(window), size);
    if (overlay) return std::make_unique<OverlayWindow>(std::move(parts));
    g_debug("ordinary window: %s", overlay.error().message.c_str());
    return std::make_unique<DialogWindow>(std::move(parts));
}

MainWindow::MainWindow(Parts parts)
    : settings_(parts.settings),
      window_(std::move(parts.window)),
      web_view_(parts.web_view),
      web_context_(parts.web_context),
      content_manager_(parts.content_manager),
      on_closed_(std::move(parts.on_closed)),
      user_time_(std::move(parts.user_time)),
      label_(parts.settings.label) {}

Result<void> MainWindow::start() {
    GtkWidget* window = window_.get();
    g_signal_connect(window, "window-state-event",
                     G_CALLBACK(+[](GtkWidget*, GdkEventWindowState* event, gpointer data) {
                         static_cast<MainWindow*>(data)->on_state_changed(event->changed_mask, event->new_window_state);
                         return FALSE;
                     }),
                     this);
    g_signal_connect(window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                         auto* self = static_cast<MainWindow*>(data);
                         self->fresh_paint_.reset();
                         self->web_view_ = nullptr;
                         if (self->on_closed_) self->on_closed_();
                     }),
                     this);
    fresh_paint_ = paint_afresh_if_needed();

    // Realised while hidden, so that it has a monitor to centre on from the start.
    gtk_widget_realize(window);
    if (settings_.maximized && starts_maximized()) {
        gtk_window_maximize(gtk_window());
        maximized_while_unmapped_ = true;
    }
    if (settings_.fullscreen) gtk_window_fullscreen(gtk_window());
    if (auto placed = place_at_start(); !placed) return placed;
    if (settings_.visible) (void)show();
    return {};
}

MainWindow::~MainWindow() {
    fresh_paint_.reset();
    if (window_) {
        g_signal_handlers_disconnect_by_data(window_.get(), this);
        gtk_widget_destroy(window_.get());
    }
}

GtkWindow* MainWindow::gtk_window() const { return GTK_WINDOW(window_.get()); }

void MainWindow::load(std::string_view uri) { webkit_web_view_load_uri(web_view_, std::string(uri).c_str()); }

std::unique_ptr<FreshPaint> MainWindow::paint_afresh_if_needed() const {
    // Composited where a GPU makes it cheap; otherwise the page is painted without compositing,
    // and FreshPaint makes up for the engine's store on that path.
    if (paint_path() != PaintPath::Uncomposited || !settings_.transparent) return nullptr;
    return FreshPaint::attach(web_view_);
}

Result<void> MainWindow::renew_web_view() {
    if (web_view_ == nullptr) return make_error("the window has no web view to renew");
    // Made before the old one goes, so that a view that cannot be made leaves the window as it was.
    auto fresh = GObjectPtr<GtkWidget>::sink(new_web_view(settings_, web_context_, content_manager_));
    if (!fresh) return make_error("cannot create a new web view");
    web_view_leaving();
    fresh_paint_.reset();
    gtk_widget_destroy(GTK_WIDGET(web_view_));
    web_view_ = put_web_view(window_.get(), fresh.get());
    fresh_paint_ = paint_afresh_if_needed();
    // Keys that reach the window before the page asks for the focus go to the view, as they
    // went to the old one.
    gtk_widget_grab_focus(GTK_WIDGET(web_view_));
    web_view_arrived();
    return {};
}

void MainWindow::bar_laid_out(std::string_view) {
    if (fresh_paint_) fresh_paint_->page_laid_out();
}

void MainWindow::on_state_changed(unsigned changed, unsigned now) {
    // While hidden the window manager tells us nothing reliable about minimising: the state
    // we were asked for stands until the window is shown again.
    if (!shown()) return;
    if (changed & GDK_WINDOW_STATE_ICONIFIED) minimized_ = (now & GDK_WINDOW_STATE_ICONIFIED) != 0;
    if (changed & GDK_WINDOW_STATE_MAXIMIZED) maximized_while_unmapped_ = false;
}

bool MainWindow::shown() const { return gtk_widget_get_visible(window_.get()); }

std::uint32_t MainWindow::input_time() const {
    // The hot-key press that is raising the window is known without asking the server; for
    // anything else the server's current time is fetched, which waits for a round trip.
    const std::uint32_t pressed = user_time_ ? user_time_() : 0;
    return pressed != 0 ? pressed : present_time(gtk_widget_get_window(window_.get()));
}

Result<void> MainWindow::show() {
    if (shown()) return {};
    // Minimised, the window is off the screen (see minimize_off_screen()), and no desktop
    // would let it come back from a minimised map (an overlay has no such state at all):
    // shown, it comes back restored, and the next summon sends it away.
    minimized_ = false;
    shown_before_minimize_ = false;
    const std::uint32_t time = input_time();
    gtk_widget_show(window_.get());
    gtk_window_present_with_time(gtk_window(), time);
    return {};
}

Result<void> MainWindow::hide() {
    if (shown()) gtk_widget_hide(window_.get());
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
    gtk_window_get_size(gtk_window(), &client.width, &client.height);
    return client;
}

void MainWindow::restore_normal_size() {
    gtk_window_unmaximize(gtk_window());
    maximized_while_unmapped_ = false;
    gtk_window_resize(gtk_window(), settings_.width, settings_.height);
}

void MainWindow::move_to(Point position) { gtk_window_move(gtk_window(), position.x, position.y); }

Result<void> MainWindow::minimize() {
    minimized_ = true;
    gtk_window_iconify(gtk_window());
    return {};
}

Result<void> MainWindow::unminimize() {
    minimized_ = false;
    gtk_window_deiconify(gtk_window());
    return {};
}

void MainWindow::minimize_off_screen() {
    if (!minimized_) shown_before_minimize_ = shown();
    minimized_ = true;
    gtk_widget_hide(window_.get());
}

Result<void> MainWindow::maximize() {
    gtk_window_maximize(gtk_window());
    return {};
}

Result<void> MainWindow::unmaximize() {
    gtk_window_unmaximize(gtk_window());
    return {};
}

WindowReport MainWindow::report() const {
    GtkWindow* window = gtk_window();
    GdkWindow* gdk_window = gtk_widget_get_window(window_.get());
    const unsigned state = gdk_window != nullptr ? gdk_window_get_state(gdk_window) : 0;
    const char* title = gtk_window_get_title(window);
    // In screen pixels: GDK's own are logical ones.
    const int scale = gtk_widget_get_scale_factor(window_.get());
    const auto screen = [scale](int x, int y) { return Point{x * scale, y * scale}; };
    Point inner_at;
    GdkRectangle extents{0, 0, 0, 0};
    if (gdk_window != nullptr) {
        gdk_window_get_origin(gdk_window, &inner_at.x, &inner_at.y);
        gdk_window_get_frame_extents(gdk_window, &extents);
    }
    Size inner;
    gtk_window_get_size(window, &inner.width, &inner.height);
    const Size outer = gdk_window != nullptr ? Size{extents.width, extents.height} : inner;
    return WindowReport{.inner_position = screen(inner_at.x, inner_at.y),
                        .outer_position = screen(extents.x, extents.y),
                        .inner_size = Size{inner.width * scale, inner.height * scale},
                        .outer_size = Size{outer.width * scale, outer.height * scale},
                        .scale = static_cast<double>(scale),
                        .flags = WindowFlags{.fullscreen = (state & GDK_WINDOW_STATE_FULLSCREEN) != 0,
                                             .focused = gtk_window_is_active(window) != FALSE,
                                             .decorated = gtk_window_get_decorated(window) != FALSE,
                                             .resizable = gtk_window_get_resizable(window) != FALSE,
                                             .maximizable = settings_.maximizable,
                                             .minimizable = settings_.minimizable,
                                             .closable = gtk_window_get_deletable(window) != FALSE,
                                             .visible = shown()},
                        .title = title != nullptr ? title : "",
                        .monitors = monitors(),
                        .theme = theme()};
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

Theme MainWindow::theme() {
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
