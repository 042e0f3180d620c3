#pragma once

// System-wide hot keys where the desktop hands them out through its portal (Wayland, where a
// client cannot grab keys): org.freedesktop.portal.GlobalShortcuts over the session bus.
// Registration is asynchronous, because the desktop may ask the user first; a press is
// reported once, however long the keys are held. Everything runs on the thread whose main
// context was the thread-default one when the object was made (the loop thread).

#include <gio/gio.h>

#include <functional>
#include <memory>
#include <string>

#include "glib/gobject_ptr.hpp"
#include "lorvane/shell/accelerator.hpp"
#include "lorvane/shell/result.hpp"

namespace lorvane::shell::gtk {

class PortalShortcuts {
public:
    // Called with the accelerator's canonical text ("Ctrl+`") once per press.
    using Pressed = std::function<void(const std::string& accelerator)>;
    // Called once when a registration has ended, bound or not.
    using Registered = std::function<void(Result<void>)>;

    PortalShortcuts(GObjectPtr<GDBusConnection> connection, Pressed pressed);
    // Closes the session with the portal, which releases the desktop's bindings.
    ~PortalShortcuts();
    PortalShortcuts(const PortalShortcuts&) = delete;
    PortalShortcuts& operator=(const PortalShortcuts&) = delete;

    // Asks the desktop to bind `accelerator` (its trigger text as the preferred trigger).
    // Fails when no portal offers global shortcuts, when the user declines, or when the desktop
    // binds the shortcut to nothing.
    void add(const Accelerator& accelerator, Registered registered);
    // Presses of `accelerator` are no longer reported; the portal offers no way to unbind one
    // shortcut, so the binding goes with the session (or with the next successful add).
    Result<void> remove(const Accelerator& accelerator);
    // Every shortcut goes, and the session with the desktop's bindings.
    void remove_all();
    bool contains(const Accelerator& accelerator) const;

    struct State;

private:
    std::shared_ptr<State> state_;
};

}  // namespace lorvane::shell::gtk
