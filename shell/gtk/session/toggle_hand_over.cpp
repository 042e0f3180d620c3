/*
 * Makes two blocking calls on a connection the caller supplies. One goes to the owner of the
 * instance's name and has its error sorted into a HandOver value; the other goes to the bus
 * daemon, which knows the owner's process id without asking the owner.
 */
#include "session/toggle_hand_over.hpp"

#include "glib/gobject_ptr.hpp"
#include "session/instance_address.hpp"

namespace lorvane::shell::gtk {
namespace {

// The timeout is raised on the caller's side in GIO's error domain; the other cases are D-Bus
// errors that came back as replies.
HandOver outcome_of(const GError* error) {
    if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_TIMED_OUT)) return HandOver::NotAnswering;
    if (g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN) ||
        g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER)) {
        return HandOver::NoInstance;
    }
    if (g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_ACCESS_DENIED)) return HandOver::Refused;
    return HandOver::Failed;
}

}  // namespace

HandOverResult hand_toggle_over(GDBusConnection* connection, const std::string& identifier,
                                const Activation& activation, std::chrono::milliseconds answer_time) {
    ErrorSlot error;
    // Without auto-start the bus does not launch a service just to receive a toggle: a name
    // without an owner fails the call, which becomes NoInstance.
    const GVariantPtr reply = take_variant(g_dbus_connection_call_sync(
        connection, identifier.c_str(), object_path_for(identifier).c_str(), interface_for(identifier).c_str(),
        toggle_method, g_variant_new("(@a{sv})", platform_data(activation)), nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START,
        static_cast<int>(answer_time.count()), nullptr, error.out()));
    if (reply) return {HandOver::Taken, {}};
    GError* why = *error.out();
    // Cuts the D-Bus error name off the front of the text only; the domain and code that
    // outcome_of compares stay as they were.
    g_dbus_error_strip_remote_error(why);
    return {outcome_of(why), std::string("the running instance did not take the toggle: ") + error.message()};
}

pid_t instance_process(GDBusConnection* connection, const std::string& identifier) {
    const GVariantPtr reply = take_variant(g_dbus_connection_call_sync(
        connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "GetConnectionUnixProcessID", g_variant_new("(s)", identifier.c_str()), G_VARIANT_TYPE("(u)"),
        G_DBUS_CALL_FLAGS_NONE, static_cast<int>(toggle_answer_time.count()), nullptr, nullptr));
    guint32 pid = 0;
    if (reply) g_variant_get(reply.get(), "(u)", &pid);
    return static_cast<pid_t>(pid);
}

}  // namespace lorvane::shell::gtk
