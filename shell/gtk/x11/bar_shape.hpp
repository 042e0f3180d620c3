#pragma once

// The window shaped to the bar where the screen cannot show a transparent window: on an X11
// screen without a compositing manager the see-through part of the window would show as a
// black band, so there the window's bounding and input shapes follow the bar's rounded
// rectangle, and the desktop shows (and takes clicks) around it. The bar's glow and its
// translucency cannot show there. While a compositing manager runs the window keeps no shape
// at all; the shape follows the compositing manager starting and stopping.

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "glib/gobject_ptr.hpp"
#include "lorvane/shell/bar_outline.hpp"

typedef struct _GtkWidget GtkWidget;
typedef struct _GdkScreen GdkScreen;

namespace lorvane::shell::gtk {

class BarShape {
public:
    // Watches the screen of `window` (the toplevel), whose page is drawn by `view`. nullptr
    // on displays other than X11, where none of this applies.
    static std::unique_ptr<BarShape> watch(GtkWidget* window, GtkWidget* view);
    ~BarShape();
    BarShape(const BarShape&) = delete;
    BarShape& operator=(const BarShape&) = delete;

    // The bridge script's report of the bar's outline, as the page has laid it out. A report
    // that does not read leaves the shape as it was.
    void bar_laid_out(std::string_view report);

private:
    BarShape(GtkWidget* window, GtkWidget* view);
    void update();

    // Held, so that the handlers can be taken off even after the window is destroyed.
    GObjectPtr<GtkWidget> window_;
    GObjectPtr<GtkWidget> view_;
    GdkScreen* screen_ = nullptr;
    std::optional<BarOutline> outline_;
    // What the window was last given: no shape (nullopt) or these rectangles.
    std::optional<std::vector<Rect>> applied_;
    int applied_scale_ = 1;
};

}  // namespace lorvane::shell::gtk
