#pragma once

// Reaching the running instance of this user's session: every instance offers a toggle on
// the session bus under the application identifier (the first to start holds the name, later
// ones wait behind it), and `lorvane --toggle` either hands its toggle to the instance that
// holds the name (toggle_hand_over.hpp) or, when none does, takes the name and becomes that
// instance itself. The
// desktop's activation token travels with the toggle, so that the bar may take the focus.
//
// Only a process of the user this instance runs as may toggle it: the bus is asked for the
// caller's user before anything is done (a session bus may be set up to admit other users).

#include <gio/gio.h>

#include <functional>
#include <memory>
#include <string>

#include "glib/gobject_ptr.hpp"
#include "lorvane/shell/result.hpp"
#include "lorvane/shell/startup_id.hpp"

namespace lorvane::shell::gtk {

class InstanceService {
public:
    // Called on the loop thread for each toggle a caller of ours sent.
    using Toggled = std::function<void(const Activation&)>;

    // Offers the toggle on `connection` (the name is asked for separately). Toggles reach
    // `toggled` only once the loop runs.
    static Result<std::unique_ptr<InstanceService>> offer(GDBusConnection* connection, const std::string& identifier,
                                                          Toggled toggled);
    ~InstanceService();
    InstanceService(const InstanceService&) = delete;
    InstanceService& operator=(const InstanceService&) = delete;

    // A plain start: the name is ours when no other instance holds it, and passes to us
    // when the one that holds it ends.
    void wait_for_name();
    // A toggle start: the name at once if nobody holds it (true), else nothing (false).
    Result<bool> take_name_if_free();

private:
    InstanceService() = default;
    void on_call(GDBusMethodInvocation* invocation, GVariant* parameters);

    GObjectPtr<GDBusConnection> connection_;
    std::string name_;
    Toggled toggled_;
    unsigned registration_ = 0;
    unsigned owner_ = 0;
};

}  // namespace lorvane::shell::gtk
