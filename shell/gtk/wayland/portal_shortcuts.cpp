#include "portal_shortcuts.hpp"

#include <algorithm>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "lorvane/shell/portal_protocol.hpp"

namespace lorvane::shell::gtk {
namespace {

constexpr const char* portal_name = "org.freedesktop.portal.Desktop";
constexpr const char* shortcuts_interface = "org.freedesktop.portal.GlobalShortcuts";
constexpr const char* request_interface = "org.freedesktop.portal.Request";
constexpr const char* session_interface = "org.freedesktop.portal.Session";
constexpr const char* properties_interface = "org.freedesktop.DBus.Properties";
constexpr const char* shortcut_description = "Show or hide the Lorvane bar";
// The session token of this application's first session in each run. Some desktops name the
// binding after it and bind only the shortcuts that come with CreateSession: a token that
// stays the same from run to run finds the user's binding again, where a new one would be a
// new binding whose key the old one still holds.
constexpr const char* fixed_session_token = "lorvane_bar";

// Response codes of a portal request.
constexpr guint32 response_success = 0;
constexpr guint32 response_cancelled = 1;

struct Response {
    GVariantPtr results;  // a{sv}
};
using ResponseDone = std::function<void(Result<Response>)>;

}  // namespace

struct PortalShortcuts::State : std::enable_shared_from_this<PortalShortcuts::State> {
    // One call that the portal answers later with Response on a Request object.
    struct Request {
        std::string path;
        guint subscription = 0;
        ResponseDone done;
    };
    struct Waiting {
        Accelerator accelerator;
        Registered registered;
    };

    GObjectPtr<GDBusConnection> connection;
    Pressed pressed;
    GObjectPtr<GCancellable> cancellable = GObjectPtr<GCancellable>::adopt(g_cancellable_new());
    std::string token_prefix;
    unsigned next_token = 0;

    std::string session;                              // the session whose presses we report; "" for none
    std::map<std::string, Accelerator> bound;         // by canonical text, which is also the shortcut id
    std::set<std::string> held;                       // activated and not yet deactivated
    std::vector<Waiting> waiting;                     // adds not yet sent to the portal
    std::vector<Waiting> round;                       // adds the portal is working on
    std::map<std::string, Accelerator> round_wanted;  // the whole set the round binds
    std::map<unsigned, Request> requests;
    unsigned next_request = 0;
    guint activated = 0;
    guint deactivated = 0;
    guint closed = 0;

    void start_round();
    void create_session();
    void list(const std::string& new_session);
    void bind(const std::string& new_session);
    void take_session(const std::string& new_session, const std::set<std::string>& ids);
    void finish_round(const std::string& failure);
    void close_session(const std::string& path);

    void call_request(const char* method, GVariantBuilder* options, const std::function<GVariant*(GVariant*)>& params,
                      ResponseDone done);
    void on_request_reply(unsigned id, Result<std::string> handle);
    void on_response(unsigned id, GVariant* parameters);
    void end_request(unsigned id, Result<Response> outcome);
    guint subscribe_response(const std::string& path, unsigned id);

    void on_shortcut_signal(GVariant* parameters, bool activated);
    void on_session_closed(std::string_view path);
    std::string new_token() { return token_prefix + std::to_string(++next_token); }
};

namespace {

using Weak = std::weak_ptr<PortalShortcuts::State>;

// What a callback from GDBus carries: the state, if it still exists, and which request.
struct Ticket {
    Weak state;
    unsigned request = 0;
};

void free_ticket(gpointer data) { delete static_cast<Ticket*>(data); }

// A bus error's text without GDBus's "GDBus.Error:name: " prefix, which tells a reader nothing.
std::string describe(const GError* error) {
    if (error == nullptr) return "unknown error";
    GErrorPtr copy(g_error_copy(error));
    g_dbus_error_strip_remote_error(copy.get());
    return copy->message;
}

// Reads a session handle, which portals have sent both as a string and as an object path.
Result<std::string> session_handle_of(GVariant* results) {
    GVariantPtr handle(g_variant_lookup_value(results, "session_handle", nullptr));
    if (!handle) return make_error("the desktop portal answered without a session handle");
    if (!g_variant_is_of_type(handle.get(), G_VARIANT_TYPE_STRING) &&
        !g_variant_is_of_type(handle.get(), G_VARIANT_TYPE_OBJECT_PATH)) {
        return make_error("the desktop portal's session handle is of type " +
                          std::string(g_variant_get_type_string(handle.get())));
    }
    const char* path = g_variant_get_string(handle.get(), nullptr);
    if (!g_variant_is_object_path(path)) {
        return make_error("the desktop portal's session handle \"" + std::string(path) + "\" is not an object path");
    }
    return std::string(path);
}

// The shortcuts to bind, as the portal takes them in CreateSession and BindShortcuts.
GVariant* shortcuts_variant(const std::map<std::string, Accelerator>& wanted) {
    GVariantBuilder shortcuts;
    g_variant_builder_init(&shortcuts, G_VARIANT_TYPE("a(sa{sv})"));
    for (const auto& [id, accelerator] : wanted) {
        GVariantBuilder info;
        g_variant_builder_init(&info, G_VARIANT_TYPE_VARDICT);
        g_variant_builder_add(&info, "{sv}", "description", g_variant_new_string(shortcut_description));
        g_variant_builder_add(&info, "{sv}", "preferred_trigger",
                              g_variant_new_string(portal_trigger(accelerator).c_str()));
        g_variant_builder_add(&shortcuts, "(sa{sv})", id.c_str(), &info);
    }
    return g_variant_builder_end(&shortcuts);
}

// The ids of the shortcuts a BindShortcuts or ListShortcuts response says are bound.
std::set<std::string> bound_ids_of(GVariant* results) {
    std::set<std::string> ids;
    GVariantPtr shortcuts(g_variant_lookup_value(results, "shortcuts", G_VARIANT_TYPE("a(sa{sv})")));
    if (!shortcuts) return ids;
    GVariantIter iter;
    g_variant_iter_init(&iter, shortcuts.get());
    const char* id = nullptr;
    while (g_variant_iter_next(&iter, "(&s@a{sv})", &id, nullptr)) ids.insert(id);
    return ids;
}

}  // namespace

// -- requests ------------------------------------------------------------------------------

guint PortalShortcuts::State::subscribe_response(const std::string& path, unsigned id) {
    auto on_signal = [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
                        gpointer data) {
        auto* ticket = static_cast<Ticket*>(data);
        if (auto state = ticket->state.lock()) state->on_response(ticket->request, parameters);
    };
    return g_dbus_connection_signal_subscribe(connection.get(), portal_name, request_interface, "Response",
                                              path.c_str(), nullptr, G_DBUS_SIGNAL_FLAGS_NONE, on_signal,
                                              new Ticket{weak_from_this(), id}, free_ticket);
}

void PortalShortcuts::State::call_request(const char* method, GVariantBuilder* options,
                                          const std::function<GVariant*(GVariant*)>& params, ResponseDone done) {
    const std::string token = new_token();
    auto path = portal_request_path(g_dbus_connection_get_unique_name(connection.get()), token);
    if (!path) {
        g_variant_builder_clear(options);
        done(path.error());
        return;
    }
    // Subscribed before the call, so that a Response sent before the reply is not missed.
    const unsigned id = ++next_request;
    Request& request = requests[id];
    request.path = *path;
    request.done = std::move(done);
    request.subscription = subscribe_response(request.path, id);

    g_variant_builder_add(options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
    GVariant* arguments = params(g_variant_builder_end(options));  // floating; the call sinks it
    auto on_reply = [](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Ticket> ticket(static_cast<Ticket*>(data));
        ErrorSlot error;
        GVariantPtr reply(g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, error.out()));
        auto state = ticket->state.lock();
        if (!state) return;
        if (!reply) {
            GError* raw = *error.out();
            state->on_request_reply(ticket->request, make_error(describe(raw)));
            return;
        }
        const char* handle = nullptr;
        g_variant_get(reply.get(), "(&o)", &handle);
        state->on_request_reply(ticket->request, std::string(handle));
    };
    g_dbus_connection_call(connection.get(), portal_name, std::string(portal_object_path).c_str(), shortcuts_interface,
                           method, arguments, G_VARIANT_TYPE("(o)"), G_DBUS_CALL_FLAGS_NONE, -1, cancellable.get(),
                           on_reply, new Ticket{weak_from_this(), id});
}

void PortalShortcuts::State::on_request_reply(unsigned id, Result<std::string> handle) {
    auto it = requests.find(id);
    if (it == requests.end()) return;  // answered already: the Response came before the reply
    if (!handle) {
        end_request(id, handle.error());
        return;
    }
    Request& request = it->second;
    if (*handle != request.path) {
        // A portal that does not build the path from our token answers on its own handle.
        g_dbus_connection_signal_unsubscribe(connection.get(), request.subscription);
        request.path = *handle;
        request.subscription = subscribe_response(request.path, id);
    }
}

void PortalShortcuts::State::on_response(unsigned id, GVariant* parameters) {
    if (!requests.contains(id)) return;
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ua{sv})"))) {
        end_request(
            id, make_error("the desktop portal answered with " + std::string(g_variant_get_type_string(parameters))));
        return;
    }
    guint32 code = 0;
    GVariant* results = nullptr;
    g_variant_get(parameters, "(u@a{sv})", &code, &results);
    Response response{GVariantPtr(results)};
    if (code == response_success) {
        end_request(id, std::move(response));
    } else if (code == response_cancelled) {
        end_request(id, make_error("the user declined"));
    } else {
        end_request(id, make_error("the desktop portal ended the request"));
    }
}

void PortalShortcuts::State::end_request(unsigned id, Result<Response> outcome) {
    auto it = requests.find(id);
    if (it == requests.end()) return;
    g_dbus_connection_signal_unsubscribe(connection.get(), it->second.subscription);
    ResponseDone done = std::move(it->second.done);
    requests.erase(it);
    done(std::move(outcome));
}

// -- binding rounds ------------------------------------------------------------------------

// The portal binds a session's shortcuts once; to change the set we bind the whole new set
// in a new session and, once the desktop has agreed, close the old one. Until then the old
// one keeps working, and it still does if the user declines the new set.
void PortalShortcuts::State::start_round() {
    if (!round.empty() || waiting.empty()) return;
    round = std::move(waiting);
    waiting.clear();

    auto on_version = [](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Ticket> ticket(static_cast<Ticket*>(data));
        ErrorSlot error;
        GVariantPtr reply(g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, error.out()));
        auto state = ticket->state.lock();
        if (!state) return;
        if (!reply) {
            state->finish_round("no desktop portal offers global shortcuts (" + describe(*error.out()) + ")");
            return;
        }
        state->create_session();
    };
    g_dbus_connection_call(connection.get(), portal_name, std::string(portal_object_path).c_str(), properties_interface,
                           "Get", g_variant_new("(ss)", shortcuts_interface, "version"), G_VARIANT_TYPE("(v)"),
                           G_DBUS_CALL_FLAGS_NONE, -1, cancellable.get(), on_version, new Ticket{weak_from_this(), 0});
}

void PortalShortcuts::State::create_session() {
    round_wanted = bound;
    for (const Waiting& add : round) round_wanted.emplace(to_string(add.accelerator), add.accelerator);

    GVariantBuilder options;
    g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
    // The fixed token while no session of ours is open; the session that replaces an open one
    // needs a token of its own until the old one is closed.
    const std::string token = session.empty() ? std::string(fixed_session_token) : new_token();
    g_variant_builder_add(&options, "{sv}", "session_handle_token", g_variant_new_string(token.c_str()));
    // Desktops that bind only what comes with the session take the shortcuts here; the others
    // ignore them and bind on BindShortcuts.
    g_variant_builder_add(&options, "{sv}", "shortcuts", shortcuts_variant(round_wanted));
    call_request(
        "CreateSession", &options, [](GVariant* options) { return g_variant_new_tuple(&options, 1); },
        [weak = weak_from_this()](Result<Response> response) {
            auto state = weak.lock();
            if (!state) return;
            if (!response) {
                state->finish_round("the desktop portal made no session: " + response.error().message);
                return;
            }
            auto handle = session_handle_of(response->results.get());
            if (!handle) {
                state->finish_round(handle.error().message);
                return;
            }
            state->list(*handle);
        });
}

// A desktop that bound the shortcuts with the session lists them already: asking it to bind
// them again would only open its settings for the user to confirm what is bound. The others
// list none of them yet, and are asked to bind.
void PortalShortcuts::State::list(const std::string& new_session) {
    GVariantBuilder options;
    g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
    call_request(
        "ListShortcuts", &options,
        [&](GVariant* options) { return g_variant_new("(o@a{sv})", new_session.c_str(), options); },
        [weak = weak_from_this(), new_session](Result<Response> response) {
            auto state = weak.lock();
            if (!state) return;
            if (response) {
                const std::set<std::string> ids = bound_ids_of(response->results.get());
                const bool all_there = std::all_of(state->round_wanted.begin(), state->round_wanted.end(),
                                                   [&ids](const auto& wanted) { return ids.contains(wanted.first); });
                if (all_there) return state->take_session(new_session, ids);
            }
            state->bind(new_session);
        });
}

void PortalShortcuts::State::bind(const std::string& new_session) {
    GVariantBuilder options;
    g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
    call_request(
        "BindShortcuts", &options,
        [&](GVariant* options) {
            return g_variant_new("(o@a(sa{sv})s@a{sv})", new_session.c_str(), shortcuts_variant(round_wanted), "",
                                 options);
        },
        [weak = weak_from_this(), new_session](Result<Response> response) {
            auto state = weak.lock();
            if (!state) return;
            if (!response) {
                state->close_session(new_session);
                state->finish_round(response.error().message);
                return;
            }
            state->take_session(new_session, bound_ids_of(response->results.get()));
        });
}

// The new session holds the round's shortcuts that the desktop bound, and replaces the old.
void PortalShortcuts::State::take_session(const std::string& new_session, const std::set<std::string>& ids) {
    if (!session.empty()) close_session(session);
    session = new_session;
    held.clear();
    bound.clear();
    for (const auto& [id, accelerator] : round_wanted) {
        if (ids.contains(id)) bound.emplace(id, accelerator);
    }
    if (bound.empty()) {
        close_session(new_session);
        session.clear();
    }
    finish_round("");
}

// Ends the round: each add in it learns whether its shortcut is bound now.
void PortalShortcuts::State::finish_round(const std::string& failure) {
    std::vector<Waiting> ended = std::move(round);
    round.clear();
    for (Waiting& add : ended) {
        const std::string name = to_string(add.accelerator);
        if (!failure.empty()) {
            add.registered(make_error("could not register " + name + ": " + failure));
        } else if (bound.contains(name)) {
            add.registered({});
        } else {
            add.registered(make_error("could not register " + name + ": the desktop bound no keys to it"));
        }
    }
    start_round();
}

void PortalShortcuts::State::close_session(const std::string& path) {
    // Nobody waits for the answer: the session is ours to drop, and the portal drops it
    // anyway when we leave the bus.
    g_dbus_connection_call(connection.get(), portal_name, path.c_str(), session_interface, "Close", nullptr, nullptr,
                           G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr, nullptr);
}

// -- presses -------------------------------------------------------------------------------

void PortalShortcuts::State::on_shortcut_signal(GVariant* parameters, bool is_activation) {
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(osta{sv})"))) return;
    const char* session_handle = nullptr;
    const char* id = nullptr;
    g_variant_get_child(parameters, 0, "&o", &session_handle);
    g_variant_get_child(parameters, 1, "&s", &id);
    // Signals of other sessions (another program's, or one of ours being replaced) and of
    // shortcuts we no longer want are not ours to report.
    if (session.empty() || session != session_handle || !bound.contains(id)) return;
    if (!is_activation) {
        held.erase(id);
        return;
    }
    // A desktop may repeat Activated while the keys are held; one press is one report.
    if (!held.insert(id).second) return;
    pressed(id);
}

// The desktop may end a session on its own (the user revoked the shortcuts, the portal
// restarted): its bindings are gone, and nothing may claim them as registered any more.
void PortalShortcuts::State::on_session_closed(std::string_view path) {
    if (session.empty() || session != path) return;
    g_printerr("the desktop closed the global-shortcuts session: its hot keys no longer work\n");
    session.clear();
    bound.clear();
    held.clear();
}

// -- the public face -----------------------------------------------------------------------

PortalShortcuts::PortalShortcuts(GObjectPtr<GDBusConnection> connection, Pressed pressed)
    : state_(std::make_shared<State>()) {
    state_->connection = std::move(connection);
    state_->pressed = std::move(pressed);
    // Tokens need only be unique among our own calls, but a random part keeps another
    // library in this process from choosing the same ones.
    state_->token_prefix = "lorvane_" + std::to_string(g_random_int()) + "_";

    auto on_signal = [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* signal_name,
                        GVariant* parameters, gpointer data) {
        auto* ticket = static_cast<Ticket*>(data);
        if (auto state = ticket->state.lock()) {
            state->on_shortcut_signal(parameters, std::string_view(signal_name) == "Activated");
        }
    };
    const std::string path(portal_object_path);
    for (auto [name, id] :
         {std::pair{"Activated", &state_->activated}, std::pair{"Deactivated", &state_->deactivated}}) {
        *id = g_dbus_connection_signal_subscribe(state_->connection.get(), portal_name, shortcuts_interface, name,
                                                 path.c_str(), nullptr, G_DBUS_SIGNAL_FLAGS_NONE, on_signal,
                                                 new Ticket{state_, 0}, free_ticket);
    }
    auto on_closed = [](GDBusConnection*, const gchar*, const gchar* object_path, const gchar*, const gchar*, GVariant*,
                        gpointer data) {
        if (auto state = static_cast<Ticket*>(data)->state.lock()) state->on_session_closed(object_path);
    };
    state_->closed = g_dbus_connection_signal_subscribe(state_->connection.get(), portal_name, session_interface,
                                                        "Closed", nullptr, nullptr, G_DBUS_SIGNAL_FLAGS_NONE, on_closed,
                                                        new Ticket{state_, 0}, free_ticket);
}

PortalShortcuts::~PortalShortcuts() {
    State& state = *state_;
    g_cancellable_cancel(state.cancellable.get());
    g_dbus_connection_signal_unsubscribe(state.connection.get(), state.activated);
    g_dbus_connection_signal_unsubscribe(state.connection.get(), state.deactivated);
    g_dbus_connection_signal_unsubscribe(state.connection.get(), state.closed);
    for (const auto& [id, request] : state.requests) {
        g_dbus_connection_signal_unsubscribe(state.connection.get(), request.subscription);
    }
    if (!state.session.empty()) state.close_session(state.session);
    g_dbus_connection_flush_sync(state.connection.get(), nullptr, nullptr);
}

void PortalShortcuts::add(const Accelerator& accelerator, Registered registered) {
    if (contains(accelerator)) {
        registered({});
        return;
    }
    state_->waiting.push_back({accelerator, std::move(registered)});
    state_->start_round();
}

Result<void> PortalShortcuts::remove(const Accelerator& accelerator) {
    const std::string name = to_string(accelerator);
    if (state_->bound.erase(name) == 0) return make_error(name + " is not registered");
    state_->held.erase(name);
    if (state_->bound.empty() && !state_->session.empty()) {
        state_->close_session(state_->session);
        state_->session.clear();
    }
    return {};
}

void PortalShortcuts::remove_all() {
    state_->bound.clear();
    state_->held.clear();
    if (!state_->session.empty()) {
        state_->close_session(state_->session);
        state_->session.clear();
    }
}

bool PortalShortcuts::contains(const Accelerator& accelerator) const {
    return state_->bound.contains(to_string(accelerator));
}

}  // namespace lorvane::shell::gtk
