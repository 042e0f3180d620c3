/*
 * Cuts the window to the outline the page reports while the screen is not composited, and lifts
 * the cut once it is. A page report, a resize of the view and a change of compositing all lead to
 * update(), which works out the wanted rectangles afresh and compares them with those applied
 * last, so a signal that changes nothing leaves the window alone.
 */
#include "bar_shape.hpp"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <string>

namespace lorvane::shell::gtk {
namespace {

struct RegionDestroy {
    void operator()(cairo_region_t* region) const { cairo_region_destroy(region); }
};
using RegionPtr = std::unique_ptr<cairo_region_t, RegionDestroy>;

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
    // On a display other than X11, such as Wayland, the result is null and nothing is watched.
    if (!GDK_IS_X11_DISPLAY(gtk_widget_get_display(window))) return nullptr;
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
    // A new size scales the last outline until the page reports its new layout.
    g_signal_connect(view, "size-allocate", G_CALLBACK(+[](GtkWidget*, GdkRectangle*, gpointer data) {
                         static_cast<BarShape*>(data)->update();
                     }),
                     this);
}

BarShape::~BarShape() {
    // Both handlers carry a bare pointer to this object, and the view may outlive it, so a handler
    // left connected would run on freed memory.
    g_signal_handlers_disconnect_by_data(screen_, this);
    g_signal_handlers_disconnect_by_data(view_.get(), this);
}

void BarShape::bar_laid_out(std::string_view report) {
    auto outline = parse_bar_outline(report);
    // A report that does not parse leaves the last good outline and the current shape in force.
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
            // With the view 30 pixels down in the window, a rectangle at y 5 moves to y 35.
            for (Rect& r : *wanted) {
                r.x += dx;
                r.y += dy;
            }
        }
    }
    // Unset means no shape, while a set but empty list would cut the whole window away, so the two
    // must not compare as equal.
    if (wanted.has_value() == applied_.has_value() && (!wanted || same(*wanted, *applied_))) return;

    if (!wanted) {
        gtk_widget_shape_combine_region(window_.get(), nullptr);
        // The input shape follows the visible one, so that clicks outside the outline reach
        // whatever lies beneath.
        gtk_widget_input_shape_combine_region(window_.get(), nullptr);
    } else {
        RegionPtr region(cairo_region_create());
        for (const Rect& r : *wanted) {
            const cairo_rectangle_int_t rectangle{r.x, r.y, r.width, r.height};
            cairo_region_union_rectangle(region.get(), &rectangle);
        }
        gtk_widget_shape_combine_region(window_.get(), region.get());
        gtk_widget_input_shape_combine_region(window_.get(), region.get());
    }
    g_debug("window shape: %s", wanted ? (std::to_string(wanted->size()) + " rectangles").c_str() : "none");
    applied_ = std::move(wanted);
}

}  // namespace lorvane::shell::gtk
