#pragma once

// The session bus connection, held for the process's life. GLib's default for the session
// bus ends the process (SIGTERM) when the bus goes away; only the tray needs the bus, so we
// turn that off and say on stderr that the tray is gone while the bar keeps working.

#include <gio/gio.h>

#include "glib/gobject_ptr.hpp"

namespace lorvane::shell::gtk {

class SessionBus {
public:
    SessionBus() = default;
    ~SessionBus();
    SessionBus(const SessionBus&) = delete;
    SessionBus& operator=(const SessionBus&) = delete;

    // Connects (or takes the process's shared connection) and keeps the process alive when it
    // closes. Without a bus it says so and does nothing else.
    void keep_process_on_close();

private:
    GObjectPtr<GDBusConnection> connection_;
};

}  // namespace lorvane::shell::gtk
