#include "web_view/view_renewal.hpp"

#include <gtk/gtk.h>

#include <utility>

namespace lorvane::shell::gtk {

ViewRenewal::ViewRenewal(GtkWidget* window, Hidden hidden, Renew renew)
    : window_(window), hidden_(std::move(hidden)), renew_(std::move(renew)) {
    // Ahead of the window's own handling, which hands the key to the view.
    g_signal_connect(window_, "key-press-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer data) -> gboolean {
                         static_cast<ViewRenewal*>(data)->used();
                         return FALSE;
                     }),
                     this);
    // Hidden on X11, the toplevel is withdrawn while its widgets stay mapped: the server's
    // (un)map events tell; elsewhere the widget is hidden and unmapped.
    for (const char* signal : {"map-event", "unmap-event"}) {
        g_signal_connect(window_, signal, G_CALLBACK(+[](GtkWidget*, GdkEvent* event, gpointer data) -> gboolean {
                             auto* self = static_cast<ViewRenewal*>(data);
                             // Each showing and each hiding counts as a use, once.
                             self->used();
                             if (event->type == GDK_MAP)
                                 self->shown();
                             else
                                 self->left_screen();
                             return FALSE;
                         }),
                         this);
    }
    g_signal_connect(window_, "map",
                     G_CALLBACK(+[](GtkWidget*, gpointer data) { static_cast<ViewRenewal*>(data)->shown(); }), this);
    g_signal_connect(window_, "unmap",
                     G_CALLBACK(+[](GtkWidget*, gpointer data) { static_cast<ViewRenewal*>(data)->left_screen(); }),
                     this);
}

ViewRenewal::~ViewRenewal() {
    if (wait_ != 0) g_source_remove(wait_);
    g_signal_handlers_disconnect_by_data(window_, this);
}

void ViewRenewal::shown() {
    if (wait_ != 0) g_source_remove(std::exchange(wait_, 0));
}

void ViewRenewal::left_screen() {
    if (uses_ < uses_before_renewal || wait_ != 0) return;
    wait_ = g_timeout_add(
        hidden_before_renewal_ms,
        [](gpointer data) -> gboolean {
            auto* self = static_cast<ViewRenewal*>(data);
            self->wait_ = 0;
            if (!self->hidden_()) return G_SOURCE_REMOVE;
            self->uses_ = 0;
            self->renew_();
            return G_SOURCE_REMOVE;
        },
        this);
}

}  // namespace lorvane::shell::gtk
