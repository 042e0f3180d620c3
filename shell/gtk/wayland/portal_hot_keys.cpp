/*
 * Adapts PortalShortcuts to the HotKeys interface by forwarding each call to portal_, which stays
 * null for good if the constructor gets no session bus.
 */
#include "portal_hot_keys.hpp"

#include <gio/gio.h>

#include <utility>

#include "glib/gobject_ptr.hpp"

namespace lorvane::shell::gtk {

PortalHotKeys::PortalHotKeys(Pressed pressed) {
    ErrorSlot error;
    // Blocks until the bus answers; the call returns a reference of our own, hence adopt.
    auto connection = GObjectPtr<GDBusConnection>::adopt(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, error.out()));
    if (!connection) {
        no_bus_ = std::string("no session bus to reach the desktop portal (") + error.message() + ")";
        return;
    }
    // A portal press carries only the shortcut's text, so the second argument is fixed at 0, as
    // last_press_time() is.
    portal_ = std::make_unique<PortalShortcuts>(
        std::move(connection),
        [pressed = std::move(pressed)](const std::string& accelerator) { pressed(accelerator, 0); });
}

void PortalHotKeys::add(const Accelerator& accelerator, Added done) {
    // Here done runs before add returns, not later from the loop.
    if (!portal_) return done(make_error("cannot register " + to_string(accelerator) + ": " + no_bus_));
    portal_->add(accelerator, std::move(done));
}

Result<void> PortalHotKeys::remove(const Accelerator& accelerator) {
    // Without a client nothing was ever bound, so this gives the same error as
    // PortalShortcuts::remove for an unknown accelerator.
    if (!portal_) return make_error(to_string(accelerator) + " is not registered");
    return portal_->remove(accelerator);
}

void PortalHotKeys::remove_all() {
    if (portal_) portal_->remove_all();
}

bool PortalHotKeys::contains(const Accelerator& accelerator) const {
    return portal_ != nullptr && portal_->contains(accelerator);
}

}  // namespace lorvane::shell::gtk
