#pragma once

// The bar as a layer-shell overlay surface, where the Wayland compositor offers the protocol
// (wlroots compositors, KDE Plasma; not GNOME): drawn above every window, centred on its
// output by the compositor, and holding the keyboard exclusively while shown, so that keys
// typed after a summon land in it. An ordinary window can do none of this on Wayland: a
// client may not place, raise or focus itself there.

#include <gtk/gtk.h>

#include "lorvane/shell/result.hpp"

namespace lorvane::shell::gtk {

struct LogicalSize {
    int width = 0;
    int height = 0;
};

// Whether this display is Wayland and its compositor offers layer-shell.
bool overlay_surfaces_supported();

// Makes `window`, which must not be realized yet, an overlay surface of `size` logical pixels
// with no edge anchored (so the compositor centres it) and exclusive keyboard interactivity
// while it is shown (none while hidden). Fails, changing nothing, where the compositor does
// not offer the protocol or the window is already realized; the caller then keeps an ordinary
// window.
Result<void> make_overlay_surface(GtkWindow* window, LogicalSize size);

}  // namespace lorvane::shell::gtk
