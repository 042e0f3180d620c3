#include "lorvane/shell/front.hpp"

#include <gio/gio.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <unistd.h>

#include "glib/gobject_ptr.hpp"
#include "session/guard.hpp"
#include "session/instance_address.hpp"
#include "session/toggle_hand_over.hpp"

namespace lorvane::shell {
namespace {

using gtk::ErrorSlot;
using gtk::GCharPtr;
using gtk::GObjectPtr;

std::string own_program() {
    GCharPtr path(g_file_read_link("/proc/self/exe", nullptr));
    return path ? std::string(path.get()) : std::string();
}

// The bar's program, where the package or the build put it beside this one.
std::optional<std::string> bar_program(const std::string& front) {
    GCharPtr folder(g_path_get_dirname(front.c_str()));
    for (const char* relative : {LORVANE_BAR_PROGRAM_INSTALLED, LORVANE_BAR_PROGRAM_BUILT}) {
        GCharPtr path(g_build_filename(folder.get(), relative, nullptr));
        GCharPtr canonical(g_canonicalize_filename(path.get(), nullptr));
        if (g_file_test(canonical.get(), G_FILE_TEST_IS_REGULAR) && access(canonical.get(), X_OK) == 0)
            return std::string(canonical.get());
    }
    return std::nullopt;
}

pid_t parent_of(pid_t pid) {
    gchar* text = nullptr;
    if (!g_file_get_contents(("/proc/" + std::to_string(pid) + "/stat").c_str(), &text, nullptr, nullptr)) return 0;
    GCharPtr owned(text);
    // "pid (name) state ppid …", where the name may hold anything but ends at the last ')'.
    const char* after_name = std::strrchr(text, ')');
    int parent = 0;
    return after_name != nullptr && std::sscanf(after_name, ") %*c %d", &parent) == 1 ? parent : 0;
}

// Who ends a stuck instance: its guard when it has one (the bar's process alone would be
// started again), else the instance itself.
std::string how_to_end(pid_t instance, const std::string& front) {
    const pid_t parent = parent_of(instance);
    GCharPtr parent_program(parent > 1 ? g_file_read_link(("/proc/" + std::to_string(parent) + "/exe").c_str(), nullptr)
                                       : nullptr);
    if (parent_program && front == parent_program.get()) return "kill " + std::to_string(parent);
    return "kill -KILL " + std::to_string(instance);
}

// Hands the toggle to the running instance: the exit code when that settles it, nullopt when
// this start is to become the instance.
std::optional<int> hand_over(const std::string& identifier, const std::string& front) {
    ErrorSlot error;
    auto bus = GObjectPtr<GDBusConnection>::adopt(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, error.out()));
    if (!bus) {
        g_printerr("--toggle reaches the running instance over the session bus, and there is none: %s\n",
                   error.message());
        return exit_code_cannot_run;
    }
    const auto handed = gtk::hand_toggle_over(bus.get(), identifier, gtk::activation_from_environment());
    switch (handed.outcome) {
    case gtk::HandOver::Taken:
        return 0;
    case gtk::HandOver::NoInstance:
    case gtk::HandOver::Failed:  // the holder may be ending just now: the new start sorts it out
        // The guard that this process becomes keeps nothing open on the bus.
        g_dbus_connection_close_sync(bus.get(), nullptr, nullptr);
        return std::nullopt;
    case gtk::HandOver::Refused:
        g_printerr("%s\n", handed.message.c_str());
        return exit_code_cannot_run;
    case gtk::HandOver::NotAnswering:
        break;
    }
    const pid_t instance = gtk::instance_process(bus.get(), identifier);
    if (instance <= 0) {
        g_printerr("the running Lorvane does not answer; end it and start it again\n");
    } else {
        g_printerr("the running Lorvane (process %d) does not answer; end it with '%s' and start it again\n",
                   static_cast<int>(instance), how_to_end(instance, front).c_str());
    }
    return exit_code_instance_not_answering;
}

}  // namespace

int run_front(const FrontSetup& setup) {
    const std::string identifier(setup.identifier);
    const std::string front = own_program();
    if (setup.kind == StartKind::Toggle) {
        if (const auto code = hand_over(identifier, front)) return *code;
    }
    const auto program = bar_program(front);
    if (!program) {
        g_printerr("cannot find the bar's program beside %s (%s or %s)\n", front.c_str(), LORVANE_BAR_PROGRAM_INSTALLED,
                   LORVANE_BAR_PROGRAM_BUILT);
        return exit_code_cannot_run;
    }
    gtk::guard({*program, setup.arguments, front, identifier});
}

}  // namespace lorvane::shell
