#include "web_view/fresh_paint.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstring>
#include <utility>

#include "window/on_screen.hpp"

namespace lorvane::shell::gtk {
namespace {

// A rendering taken before the view last changed size would be drawn at the wrong size.
bool fits(cairo_surface_t* frame, GtkWidget* view) {
    if (cairo_surface_get_type(frame) != CAIRO_SURFACE_TYPE_IMAGE) return false;
    const int scale = gtk_widget_get_scale_factor(view);
    return cairo_image_surface_get_width(frame) == gtk_widget_get_allocated_width(view) * scale &&
           cairo_image_surface_get_height(frame) == gtk_widget_get_allocated_height(view) * scale;
}

bool same_pixels(cairo_surface_t* a, cairo_surface_t* b) {
    if (a == nullptr || b == nullptr) return false;
    if (cairo_surface_get_type(a) != CAIRO_SURFACE_TYPE_IMAGE ||
        cairo_surface_get_type(b) != CAIRO_SURFACE_TYPE_IMAGE) {
        return false;
    }
    cairo_surface_flush(a);
    cairo_surface_flush(b);
    const int height = cairo_image_surface_get_height(a);
    const int stride = cairo_image_surface_get_stride(a);
    if (cairo_image_surface_get_width(a) != cairo_image_surface_get_width(b) ||
        height != cairo_image_surface_get_height(b) || stride != cairo_image_surface_get_stride(b) ||
        cairo_image_surface_get_format(a) != cairo_image_surface_get_format(b)) {
        return false;
    }
    return std::memcmp(cairo_image_surface_get_data(a), cairo_image_surface_get_data(b),
                       static_cast<size_t>(stride) * static_cast<size_t>(height)) == 0;
}

// Puts a whole rendering on screen in place of what the draw holds so far: the bar is
// translucent, so blending it over would darken it.
void lay(cairo_t* cr, cairo_surface_t* frame) {
    cairo_save(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, frame, 0, 0);
    cairo_paint(cr);
    cairo_restore(cr);
}

// The painter that watches a window's invalidations; the handler GDK calls carries no data.
constexpr const char* kPainterKey = "lorvane-fresh-paint";

}  // namespace

// Outlives the painter while a rendering is on its way, so that a late answer finds out that
// nobody waits for it any more.
struct FreshPaint::Pending {
    FreshPaint* owner;
};

std::unique_ptr<FreshPaint> FreshPaint::attach(WebKitWebView* view) {
    return std::unique_ptr<FreshPaint>(new FreshPaint(view));
}

void FreshPaint::SurfaceRelease::operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }

FreshPaint::FreshPaint(WebKitWebView* view) : view_(view) {
    // Before the engine draws: from the first show until a rendering taken since has arrived,
    // every draw is the last rendering alone. The engine has never painted the page then (a
    // hidden page is not painted): its draw waits for the web process's first painting, and
    // when that does not come in time (a busy machine), it draws its empty store, a see-through
    // window until the next draw. The rendering is the page as it stands; a rendering that
    // arrives after the show proves the web process is painting again, and from then on the
    // engine draws as ever. Later shows find the engine's store filled.
    //
    // A draw that lays the last rendering over all of it (our own, and the first after a show)
    // is that rendering alone too: the engine's drawing would never show. Left to draw, the
    // engine would paint from its store, which it throws away some seconds after the window
    // stops being active; drawing without one waits for the web process to paint the whole
    // page anew, which held the first draw after a long absence up for ~17 ms.
    g_signal_connect(view, "draw", G_CALLBACK(+[](GtkWidget* widget, cairo_t* cr, gpointer data) -> gboolean {
                         auto* self = static_cast<FreshPaint*>(data);
                         if (!self->frame_ || !fits(self->frame_.get(), widget)) return FALSE;
                         if (self->first_show_) {
                             self->just_shown_ = false;
                             self->render();
                         } else if (!self->own_draw_ && !self->just_shown_) {
                             return FALSE;
                         } else {
                             self->drawn();
                         }
                         lay(cr, self->frame_.get());
                         return TRUE;
                     }),
                     this);
    // After the engine has drawn, so that its own bookkeeping of draws goes on as ever.
    g_signal_connect_after(view, "draw", G_CALLBACK(+[](GtkWidget* widget, cairo_t* cr, gpointer data) -> gboolean {
                               auto* self = static_cast<FreshPaint*>(data);
                               if (!self->drawn() || !self->frame_ || !fits(self->frame_.get(), widget)) return FALSE;
                               lay(cr, self->frame_.get());
                               return FALSE;
                           }),
                           this);
    // Shown and sent away as the window: on X11 the view stays mapped while the window is
    // withdrawn or minimised.
    toplevel_ = gtk_widget_get_toplevel(GTK_WIDGET(view));
    g_signal_connect(toplevel_, "map-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer data) -> gboolean {
                         static_cast<FreshPaint*>(data)->window_shown();
                         return FALSE;
                     }),
                     this);
    g_signal_connect(toplevel_, "unmap-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer data) -> gboolean {
                         static_cast<FreshPaint*>(data)->window_left();
                         return FALSE;
                     }),
                     this);
    g_signal_connect(
        view, "realize",
        G_CALLBACK(+[](GtkWidget*, gpointer data) { static_cast<FreshPaint*>(data)->watch_invalidations(); }), this);
    if (gtk_widget_get_realized(GTK_WIDGET(view))) watch_invalidations();
    // A document that arrives while the view is shown changes the page without any update of
    // the engine's to say so: a rendering taken while the web process was still loading it
    // comes back empty, and the engine does not always paint the new document on its own. Only
    // a rendering taken since tells what the page holds now.
    g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer data) {
                         if (event != WEBKIT_LOAD_COMMITTED && event != WEBKIT_LOAD_FINISHED) return;
                         auto* self = static_cast<FreshPaint*>(data);
                         // Off screen, the next show renders the new document.
                         self->current_off_screen_ = false;
                         if (self->shown()) self->render();
                     }),
                     this);
}

FreshPaint::~FreshPaint() {
    if (pending_) pending_->owner = nullptr;
    if (settle_source_ != 0) g_source_remove(settle_source_);
    g_signal_handlers_disconnect_by_data(view_, this);
    if (toplevel_ != nullptr) g_signal_handlers_disconnect_by_data(toplevel_, this);
    unwatch_invalidations();
}

void FreshPaint::watch_invalidations() {
    GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(view_));
    if (window == nullptr) return;
    window = gdk_window_get_toplevel(window);
    if (window == watched_) return;
    unwatch_invalidations();
    // Every part of the window that is marked for drawing passes here, ours and the engine's
    // (its updates arrive as invalidated areas of the view), whatever draw they end up in.
    watched_ = window;
    g_object_set_data(G_OBJECT(window), kPainterKey, this);
    gdk_window_set_invalidate_handler(
        window, +[](GdkWindow* invalidated, cairo_region_t*) {
            auto* self = static_cast<FreshPaint*>(g_object_get_data(G_OBJECT(invalidated), kPainterKey));
            if (self != nullptr && !self->queuing_own_draw_) self->changed_since_request_ = true;
        });
    g_object_weak_ref(G_OBJECT(window), &FreshPaint::window_gone, this);
}

void FreshPaint::window_gone(void* data, GObject*) { static_cast<FreshPaint*>(data)->watched_ = nullptr; }

void FreshPaint::unwatch_invalidations() {
    if (watched_ == nullptr) return;
    gdk_window_set_invalidate_handler(watched_, nullptr);
    g_object_set_data(G_OBJECT(watched_), kPainterKey, nullptr);
    g_object_weak_unref(G_OBJECT(watched_), &FreshPaint::window_gone, this);
    watched_ = nullptr;
}

bool FreshPaint::shown() const { return on_screen(GTK_WIDGET(view_)); }

bool FreshPaint::drawn() {
    // A draw that only lays our newest rendering on screen needs no rendering after it:
    // nothing has changed since that rendering was asked for. Any other draw, or one that an
    // invalidation not of our own (the engine's update) has joined, may show a change that the
    // rendering does not hold yet. The first draw after a show needs none if the last
    // rendering was taken after the window left the screen: that rendering is the page as it
    // stands, and the window's own drawing after it is shown marks it all for drawing without
    // any change to the page.
    if (just_shown_) {
        if (!shown_current_) render();
    } else if (!own_draw_ || changed_since_request_) {
        render();
    }
    // The engine's own update shows at once; only our own draws (a new rendering) and the
    // first draw after a show lay the last rendering over it. Laying it over an update would
    // hide the update until the next rendering arrives.
    const bool ours = own_draw_ || just_shown_;
    own_draw_ = false;
    just_shown_ = false;
    if (!ours) engine_shown_ = true;
    return ours;
}

void FreshPaint::window_shown() {
    just_shown_ = true;
    shown_current_ = std::exchange(current_off_screen_, false);
    if (settle_source_ != 0) {
        g_source_remove(settle_source_);
        settle_source_ = 0;
    }
}

void FreshPaint::window_left() {
    // The page answers its leaving the screen (the field loses its caret, the bar may be
    // reset) within a few frames; the engine's updates for that are never drawn while the
    // window is off screen, so only a rendering taken once they are done shows the page as the
    // next show will find it.
    constexpr unsigned kSettleMs = 50;
    current_off_screen_ = false;
    if (settle_source_ != 0) g_source_remove(settle_source_);
    settle_source_ = g_timeout_add(
        kSettleMs,
        +[](gpointer data) -> gboolean {
            auto* self = static_cast<FreshPaint*>(data);
            self->settle_source_ = 0;
            if (!self->shown()) self->render();
            return G_SOURCE_REMOVE;
        },
        this);
}

void FreshPaint::page_laid_out() {
    // The page mounts its bar while the window is still hidden, and a hidden view is never
    // drawn, so nothing else would ask for a rendering before the first show: that show would
    // have only the engine's store, empty until the engine has painted the page for the first
    // time after the map. A rendering taken once the bar is laid out is there for it.
    if (!shown()) render();
}

void FreshPaint::render() {
    if (rendering_) {
        render_again_ = true;
        return;
    }
    rendering_ = true;
    asked_off_screen_ = !shown() && settle_source_ == 0;
    // The web process renders the page as it stands when it takes the request, so it holds
    // every update that the engine had sent before; only a later one can be missing.
    changed_since_request_ = false;
    pending_ = std::make_shared<Pending>(Pending{this});
    auto* hold = new std::shared_ptr<Pending>(pending_);
    webkit_web_view_get_snapshot(
        view_, WEBKIT_SNAPSHOT_REGION_VISIBLE,
        static_cast<WebKitSnapshotOptions>(WEBKIT_SNAPSHOT_OPTIONS_TRANSPARENT_BACKGROUND |
                                           WEBKIT_SNAPSHOT_OPTIONS_INCLUDE_SELECTION_HIGHLIGHTING),
        nullptr,
        +[](GObject* source, GAsyncResult* result, gpointer data) {
            std::unique_ptr<std::shared_ptr<Pending>> pending(static_cast<std::shared_ptr<Pending>*>(data));
            GError* error = nullptr;
            SurfacePtr frame(webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), result, &error));
            if (error != nullptr) g_error_free(error);
            if ((*pending)->owner != nullptr) (*pending)->owner->rendered(std::move(frame));
        },
        hold);
}

void FreshPaint::rendered(SurfacePtr frame) {
    rendering_ = false;
    pending_.reset();
    const bool mapped = shown();
    if (mapped && frame) first_show_ = false;
    // Asked for and answered off screen, once the page had settled there (a later change of
    // the page off screen comes with a load or a new layout, which ask for another).
    if (!mapped && frame && asked_off_screen_) current_off_screen_ = true;
    // Kept while the window is hidden too: when it comes back, the last rendering shows at
    // once (the engine's store may hold stacked layers by then), and unless it was taken off
    // screen, the rendering that its first draw asks for brings anything that changed meanwhile.
    // The engine's update was shown as it came: a rendering replaces it even when the page
    // looks as it did before that update (typed and erased at once, say).
    if (frame && fits(frame.get(), GTK_WIDGET(view_)) && (engine_shown_ || !same_pixels(frame.get(), frame_.get()))) {
        frame_ = std::move(frame);
        engine_shown_ = false;
        if (mapped) {
            own_draw_ = true;
            queuing_own_draw_ = true;
            gtk_widget_queue_draw(GTK_WIDGET(view_));
            queuing_own_draw_ = false;
        } else {
            g_debug("page rendered for the next show");
        }
    }
    if (render_again_) {
        render_again_ = false;
        render();
    }
}

}  // namespace lorvane::shell::gtk
