#pragma once

#include <memory>

typedef struct _WebKitWebView WebKitWebView;
typedef struct _cairo_surface cairo_surface_t;
typedef struct _GdkWindow GdkWindow;
typedef struct _GObject GObject;
typedef struct _GtkWidget GtkWidget;

namespace lorvane::shell::gtk {

// Paints the view from whole renderings of the page instead of from the engine's own
// store, on the path where the engine paints without compositing. That store takes each
// partial update by drawing it over what it held (a blend, not a copy), so every repaint of
// a see-through area stacks one more layer: the 95 % bar went to 99.75 % wherever the field
// was repainted, and erased text stayed behind at 5 %. A rendering of the whole page starts
// from nothing and is always right.
//
// Whenever the view is drawn, the page is rendered anew. The engine's own update shows at
// once (its error is one extra layer in the updated area), and the rendering that follows a
// moment later replaces it; a rendering that equals the one shown, with no update of the
// engine's shown since, asks for no draw, which is how a change settles. The draw that lays a
// new rendering on screen asks for none after it unless something else was marked for drawing
// since that rendering was asked for: each rendering costs the web process a whole painting of
// the page. The first draw after a show lays the last rendering over the engine's store at
// once. A rendering is taken a moment after the window leaves the screen, once the page has
// answered that; the first draw after the next show asks for a new one only when that one is
// missing or a document has loaded since, so a summon costs the web process no rendering
// while the window manager maps and activates the window. The page is rendered when it has
// laid out its bar while hidden, so that even the first show has a rendering, and the first
// show draws that rendering alone until a newer one
// arrives, without waiting for the engine's first painting of the page. Until a rendering of
// the view's current size exists, the engine's own drawing stands. A document that commits or
// finishes loading while the view is shown is rendered anew too, since the engine does not
// always announce it with an update.
class FreshPaint {
public:
    static std::unique_ptr<FreshPaint> attach(WebKitWebView* view);
    ~FreshPaint();
    FreshPaint(const FreshPaint&) = delete;
    FreshPaint& operator=(const FreshPaint&) = delete;

    // The page has laid out (and so drawn) its bar anew.
    void page_laid_out();

private:
    struct SurfaceRelease {
        void operator()(cairo_surface_t* surface) const;
    };
    using SurfacePtr = std::unique_ptr<cairo_surface_t, SurfaceRelease>;

    explicit FreshPaint(WebKitWebView* view);
    void render();
    void rendered(SurfacePtr frame);
    void watch_invalidations();
    void unwatch_invalidations();
    static void window_gone(void* data, GObject* window);
    void window_shown();
    void window_left();
    bool shown() const;
    // The bookkeeping of a draw; true when it is to show the last rendering.
    bool drawn();

    struct Pending;
    WebKitWebView* view_;
    SurfacePtr frame_;
    std::shared_ptr<Pending> pending_;
    bool rendering_ = false;
    bool render_again_ = false;
    bool own_draw_ = false;               // the next draw is the one a new rendering asked for
    bool just_shown_ = false;             // the next draw is the first since the view was shown
    bool engine_shown_ = false;           // the engine's own update is on screen, not a rendering
    bool first_show_ = true;              // no rendering has arrived since the view was first shown
    bool changed_since_request_ = false;  // something not ours was invalidated since the last request
    bool queuing_own_draw_ = false;       // the invalidation under way is our own draw's
    GdkWindow* watched_ = nullptr;        // the toplevel whose invalidations are watched
    GtkWidget* toplevel_ = nullptr;       // the window the view is in
    bool asked_off_screen_ = false;       // the rendering under way was asked for off screen, settled
    bool current_off_screen_ = false;     // the last rendering was taken off screen, the page settled
    bool shown_current_ = false;          // ... and that held when the window was last shown
    unsigned settle_source_ = 0;          // the wait after leaving the screen, before rendering
};

}  // namespace lorvane::shell::gtk
