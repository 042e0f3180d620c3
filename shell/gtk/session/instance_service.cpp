/*
 * Exports the toggle as a D-Bus object, claims the bus name, and lets a call through once the bus
 * has confirmed the caller's user. The object is registered by the factory before either way of
 * claiming the name can be used, so whoever finds the name finds the object too. An incoming call
 * is parked on the heap while the bus is asked, and the answer either denies it or replies and
 * then runs the toggle callback.
 */
#include "session/instance_service.hpp"

#include <unistd.h>
#include <utility>

#include "session/instance_address.hpp"
#include "session/toggle_hand_over.hpp"

namespace lorvane::shell::gtk {
namespace {

// The bus's answers to RequestName.
constexpr guint32 request_do_not_queue = 4;
constexpr guint32 reply_primary_owner = 1;

std::string introspection_for(const std::string& identifier) {
    return "<node><interface name='" + interface_for(identifier) + "'><method name='" + toggle_method +
           "'><arg type='a{sv}' name='platform_data' direction='in'/></method></interface></node>";
}

// A call on its way through the caller's check.
struct PendingCall {
    // Points at the service's own callback, not a copy.
    InstanceService::Toggled* toggled;
    GObjectPtr<GDBusMethodInvocation> invocation;
    Activation activation;
};

}  // namespace

Result<std::unique_ptr<InstanceService>> InstanceService::offer(GDBusConnection* connection,
                                                                const std::string& identifier, Toggled toggled) {
    // The constructor is private, out of reach of std::make_unique.
    std::unique_ptr<InstanceService> self(new InstanceService());
    self->connection_ = GObjectPtr<GDBusConnection>::add_ref(connection);
    self->name_ = identifier;
    self->toggled_ = std::move(toggled);

    ErrorSlot error;
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(introspection_for(identifier).c_str(), error.out());
    if (node == nullptr) return make_error(std::string("cannot describe the toggle: ") + error.message());
    static const GDBusInterfaceVTable vtable = {
        +[](GDBusConnection*, const char*, const char*, const char*, const char*, GVariant* parameters,
            GDBusMethodInvocation* invocation,
            gpointer data) { static_cast<InstanceService*>(data)->on_call(invocation, parameters); },
        nullptr,
        nullptr,
        {}};
    // The registration keeps the bare pointer as user data; the object stays at its address when
    // the unique_ptr is returned, and the destructor unregisters it.
    self->registration_ =
        g_dbus_connection_register_object(connection, object_path_for(identifier).c_str(), node->interfaces[0], &vtable,
                                          self.get(), nullptr, error.out());
    // The registration holds its own reference to the interface description, so the node can go on
    // success and failure alike.
    g_dbus_node_info_unref(node);
    if (self->registration_ == 0) return make_error(std::string("cannot offer the toggle: ") + error.message());
    return self;
}

InstanceService::~InstanceService() {
    // An id of 0 means that step was never done, as after a failed offer. The name goes before the
    // object, so that no caller finds the name without its object.
    if (owner_ != 0) g_bus_unown_name(owner_);
    if (registration_ != 0) g_dbus_connection_unregister_object(connection_.get(), registration_);
}

void InstanceService::wait_for_name() {
    // Without the do-not-queue flag, the bus queues this connection behind the present holder.
    owner_ = g_bus_own_name_on_connection(connection_.get(), name_.c_str(), G_BUS_NAME_OWNER_FLAGS_NONE, nullptr,
                                          nullptr, nullptr, nullptr);
}

Result<bool> InstanceService::take_name_if_free() {
    ErrorSlot error;
    // Blocks the calling thread for at most toggle_answer_time; a timeout comes back as an error,
    // not as false.
    const GVariantPtr reply = take_variant(g_dbus_connection_call_sync(
        connection_.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
        g_variant_new("(su)", name_.c_str(), request_do_not_queue), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE,
        static_cast<int>(toggle_answer_time.count()), nullptr, error.out()));
    if (!reply) return make_error(std::string("cannot ask the session bus for the name: ") + error.message());
    guint32 answer = 0;
    g_variant_get(reply.get(), "(u)", &answer);
    // When another connection holds the name the bus answers 3, which gives false and leaves no
    // place in the queue.
    return answer == reply_primary_owner;
}

void InstanceService::on_call(GDBusMethodInvocation* invocation, GVariant* parameters) {
    const char* sender = g_dbus_method_invocation_get_sender(invocation);
    // A message that did not come through a bus has no sender, and so no user to ask about.
    if (sender == nullptr) {
        g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.AccessDenied",
                                                   "only callers on the session bus may toggle the bar");
        return;
    }
    GVariant* data = nullptr;
    // "@a{sv}" hands out a new reference, which owned_data releases.
    g_variant_get(parameters, "(@a{sv})", &data);
    const GVariantPtr owned_data(data);
    // The handler owns the invocation it is given; adopting it keeps the call open until the bus
    // answers. The activation holds copies of the strings, so the parameters may go before then.
    auto* pending =
        new PendingCall{&toggled_, GObjectPtr<GDBusMethodInvocation>::adopt(invocation), activation_from(data)};
    // The bus vouches for who the caller is; the caller's own word does not count. The
    // instance lives until the process ends, so the toggle is there when the answer comes.
    g_dbus_connection_call(
        connection_.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "GetConnectionUnixUser", g_variant_new("(s)", sender), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1,
        nullptr,
        +[](GObject* source, GAsyncResult* result, gpointer data) {
            // Takes the parked call back, so that it is freed on either way out.
            std::unique_ptr<PendingCall> call(static_cast<PendingCall*>(data));
            ErrorSlot error;
            const GVariantPtr reply =
                take_variant(g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, error.out()));
            guint32 uid = 0;
            if (reply) g_variant_get(reply.get(), "(u)", &uid);
            GDBusMethodInvocation* invocation = call->invocation.get();
            // The missing reply has to be tested on its own: uid is then still 0, which would
            // equal getuid() in an instance run by root.
            if (!reply || uid != getuid()) {
                g_dbus_method_invocation_return_dbus_error(
                    g_object_ref(invocation), "org.freedesktop.DBus.Error.AccessDenied",
                    "only a program of the user the bar belongs to may toggle it");
                return;
            }
            // Replies first, so that the caller does not wait for the toggle's work.
            g_dbus_method_invocation_return_value(g_object_ref(invocation), nullptr);
            (*call->toggled)(call->activation);
        },
        pending);
}

}  // namespace lorvane::shell::gtk
