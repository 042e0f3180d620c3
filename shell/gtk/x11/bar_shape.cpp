#include "bar_shape.hpp"

#include <X11/Xlib.h>
#include <X11/extensions/shape.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <string>

namespace lorvane::shell::gtk {
namespace {

// Both shapes at once: what shows of the window is what takes the pointer.
constexpr int shape_kinds[] = {ShapeBounding, ShapeInput};

bool same(const std::vector<Rect>& a, const std::vector<Rect>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].x != b[i].x || a[i].y != b[i].y || a[i].width != b[i].width || a[i].height != b[i].height)
            return false;
    }
    return true;
}

}  // namespace

std::unique_ptr<BarShape> BarShape::watch(GtkWidget* window, GtkWidget* view) {
    GdkDisplay* display = gtk_widget_get_display(window);
    if (!GDK_IS_X11_DISPLAY(display)) return nullptr;
    int event_base = 0;
    int error_base = 0;
    int major = 0;
    int minor = 0;
    // Input shapes came with version 1.1 of the extension.
    if (!XShapeQueryExtension(GDK_DISPLAY_XDISPLAY(display), &event_base, &error_base) ||
        !XShapeQueryVersion(GDK_DISPLAY_XDISPLAY(display), &major, &minor) || major < 1 || (major == 1 && minor < 1)) {
        g_message("the X server cannot shape windows: without a compositing manager the bar's window shows whole");
        return nullptr;
    }
    return std::unique_ptr<BarShape>(new BarShape(window, view));
}

BarShape::BarShape(GtkWidget* window, GtkWidget* view)
    : window_(GObjectPtr<GtkWidget>::add_ref(window)),
      view_(GObjectPtr<GtkWidget>::add_ref(view)),
      screen_(gtk_widget_get_screen(window)) {
    g_signal_connect(screen_, "composited-changed", G_CALLBACK(+[](GdkScreen* screen, gpointer data) {
                         g_debug("the screen is %scomposited now", gdk_screen_is_composited(screen) ? "" : "not ");
                         static_cast<BarShape*>(data)->update();
                     }),
                     this);
    g_signal_connect(window, "notify::scale-factor",
                     G_CALLBACK(+[](GObject*, GParamSpec*, gpointer data) { static_cast<BarShape*>(data)->update(); }),
                     this);
    // A new size scales the last outline until the page reports its new layout.
    g_signal_connect(
        view, "size-allocate",
        G_CALLBACK(+[](GtkWidget*, GdkRectangle*, gpointer data) { static_cast<BarShape*>(data)->update(); }), this);
}

BarShape::~BarShape() {
    g_signal_handlers_disconnect_by_data(screen_, this);
    g_signal_handlers_disconnect_by_data(view_.get(), this);
    g_signal_handlers_disconnect_by_data(window_.get(), this);
}

void BarShape::bar_laid_out(std::string_view report) {
    auto outline = parse_bar_outline(report);
    if (!outline) {
        g_warning("%s", outline.error().message.c_str());
        return;
    }
    outline_ = *outline;
    update();
}

void BarShape::update() {
    std::optional<std::vector<Rect>> wanted;
    if (!gdk_screen_is_composited(screen_) && outline_) {
        GtkAllocation view{};
        gtk_widget_get_allocation(view_.get(), &view);
        wanted = outline_rectangles(*outline_, Size{view.width, view.height});
        // The rectangles are the view's; the shape is the window's.
        int dx = 0;
        int dy = 0;
        if (gtk_widget_translate_coordinates(view_.get(), window_.get(), 0, 0, &dx, &dy)) {
            for (Rect& r : *wanted) {
                r.x += dx;
                r.y += dy;
            }
        }
    }
    GdkWindow* gdk_window = gtk_widget_get_window(window_.get());
    if (gdk_window == nullptr) return;
    // GTK measures in its own pixels; the X server in the screen's.
    const int scale = gdk_window_get_scale_factor(gdk_window);
    if (wanted.has_value() == applied_.has_value() &&
        (!wanted || (same(*wanted, *applied_) && scale == applied_scale_)))
        return;

    // Straight to the X server rather than through GDK, which holds a shape back until the
    // window is shown: the window manager would map the window whole, and shape it a moment
    // later. Set now, the shape is there when the window manager first takes the window.
    Display* display = GDK_WINDOW_XDISPLAY(gdk_window);
    const Window xid = GDK_WINDOW_XID(gdk_window);
    if (!wanted) {
        for (const int kind : shape_kinds) XShapeCombineMask(display, xid, kind, 0, 0, None, ShapeSet);
    } else {
        std::vector<XRectangle> rectangles;
        rectangles.reserve(wanted->size());
        for (const Rect& r : *wanted) {
            rectangles.push_back(XRectangle{static_cast<short>(r.x * scale), static_cast<short>(r.y * scale),
                                            static_cast<unsigned short>(r.width * scale),
                                            static_cast<unsigned short>(r.height * scale)});
        }
        // Top to bottom and never overlapping, but rows of a band may differ: Unsorted is
        // the ordering that promises nothing.
        for (const int kind : shape_kinds) {
            XShapeCombineRectangles(display, xid, kind, 0, 0, rectangles.data(), static_cast<int>(rectangles.size()),
                                    ShapeSet, Unsorted);
        }
    }
    XFlush(display);
    g_debug("window shape: %s", wanted ? (std::to_string(wanted->size()) + " rectangles").c_str() : "none");
    applied_ = std::move(wanted);
    applied_scale_ = scale;
}

}  // namespace lorvane::shell::gtk
