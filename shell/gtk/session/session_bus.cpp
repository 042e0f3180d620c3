/*
 * Takes a reference to the process's shared session bus, turns off GLib's exit on close for it and
 * attaches a message to its closed signal.
 */
#include "session/session_bus.hpp"

namespace lorvane::shell::gtk {

SessionBus::~SessionBus() {
    // GLib shares this connection across the process, so it can outlive this object; the handler
    // carries this as its data and has to come off first. Without a bus there is nothing to take
    // off.
    if (connection_) g_signal_handlers_disconnect_by_data(connection_.get(), this);
}

void SessionBus::keep_process_on_close() {
    ErrorSlot error;
    connection_ = GObjectPtr<GDBusConnection>::adopt(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, error.out()));
    if (!connection_) {
        g_printerr("no session bus (%s): the tray icon cannot show; the bar and its hot key work without it\n",
                   error.message());
        return;
    }
    g_dbus_connection_set_exit_on_close(connection_.get(), FALSE);
    g_signal_connect(connection_.get(), "closed", G_CALLBACK(+[](GDBusConnection*, gboolean, GError*, gpointer) {
                         g_printerr(
                             "the session bus went away: the tray icon is gone; the bar and its hot key "
                             "keep working\n");
                     }),
                     this);
}

}  // namespace lorvane::shell::gtk
