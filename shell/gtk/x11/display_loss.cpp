/*
 * Swaps Xlib's fatal I/O error handler for one that runs a callback, kept in a global because Xlib
 * passes the handler only the display.
 */
#include "display_loss.hpp"

#include <X11/Xlib.h>
#include <gdk/gdkx.h>

#include <cstdlib>

#include "window/display_kind.hpp"

namespace lorvane::shell::gtk {
namespace {

void (*leave_on_loss)() = nullptr;

int on_connection_lost(Display* display) {
    g_printerr("lost the connection to the display %s (the X server went away): leaving\n",
               display != nullptr ? DisplayString(display) : "");
    if (leave_on_loss != nullptr) leave_on_loss();
    // Skips atexit handlers and static destructors, which might still use the dead connection.
    std::_Exit(1);
}

}  // namespace

void leave_when_display_is_lost(void (*leave)()) {
    if (display_kind() != DisplayKind::X11) return;
    leave_on_loss = leave;
    XSetIOErrorHandler(on_connection_lost);
}

}  // namespace lorvane::shell::gtk
