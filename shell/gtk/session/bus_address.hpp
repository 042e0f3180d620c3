#pragma once

// The session bus address, checked before anything reads it. The web view's sandbox mounts the
// folder of the bus socket into the sandbox of its bus proxy, and the engine ends the whole
// process when that proxy cannot start: an address that points into a folder that is gone
// (a stale address after the user's runtime folder was removed, a mistyped one) would take the
// bar and its hot key down with it. Only the tray needs the bus.

namespace lorvane::shell::gtk {

// Keeps DBUS_SESSION_BUS_ADDRESS when a bus answers there. Of a list of addresses, the first
// that answers is kept alone (the engine reads only a single address). When none answers the
// variable is removed and stderr says why: the process then runs without the session bus.
// Call while this is the only thread, before GTK.
void settle_session_bus_address();

}  // namespace lorvane::shell::gtk
