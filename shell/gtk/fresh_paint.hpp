#pragma once

#include <memory>

typedef struct _WebKitWebView WebKitWebView;
typedef struct _cairo_surface cairo_surface_t;

namespace lorvane::shell::gtk {

// Paints the view from whole renderings of the page instead of from the engine's own
// store, on the path where the engine paints without compositing. That store takes each
// partial update by drawing it over what it held (a blend, not a copy), so every repaint of
// a see-through area stacks one more layer: the 95 % bar went to 99.75 % wherever the field
// was repainted, and erased text stayed behind at 5 %. A rendering of the whole page starts
// from nothing and is always right.
//
// Whenever the view is drawn, the page is rendered anew; the newest rendering is what the
// view shows. A rendering that equals the one shown asks for no draw, which is how a change
// settles. Until a rendering of the view's current size exists, the engine's own drawing
// stands.
class FreshPaint {
public:
    static std::unique_ptr<FreshPaint> attach(WebKitWebView* view);
    ~FreshPaint();
    FreshPaint(const FreshPaint&) = delete;
    FreshPaint& operator=(const FreshPaint&) = delete;

private:
    struct SurfaceRelease {
        void operator()(cairo_surface_t* surface) const;
    };
    using SurfacePtr = std::unique_ptr<cairo_surface_t, SurfaceRelease>;

    explicit FreshPaint(WebKitWebView* view);
    void render();
    void rendered(SurfacePtr frame);

    struct Pending;
    WebKitWebView* view_;
    SurfacePtr frame_;
    std::shared_ptr<Pending> pending_;
    bool rendering_ = false;
    bool render_again_ = false;
};

}  // namespace lorvane::shell::gtk
