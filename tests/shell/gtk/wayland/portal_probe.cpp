// Runs the desktop portal's global shortcuts client on the session bus and lets a test drive
// it a line at a time on standard input:
//   add ACCELERATOR | remove ACCELERATOR | contains ACCELERATOR | quit
// It answers on standard output, one line each:
//   ready UNIQUE_NAME | added A | failed A: MESSAGE | removed A | not removed A: MESSAGE |
//   contains A yes|no | pressed A | bad line: TEXT

#include <gio/gio.h>

#include <cstdio>
#include <memory>
#include <string>

#include "glib/gobject_ptr.hpp"
#include "lorvane/shell/accelerator.hpp"
#include "wayland/portal_shortcuts.hpp"

namespace {

using namespace lorvane::shell;
using namespace lorvane::shell::gtk;

void say(const std::string& line) {
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

struct Probe {
    GMainLoop* loop = nullptr;
    std::unique_ptr<PortalShortcuts> shortcuts;
};

void run_line(Probe& probe, const std::string& line) {
    const auto space = line.find(' ');
    const std::string verb = line.substr(0, space);
    const std::string argument = space == std::string::npos ? "" : line.substr(space + 1);
    if (verb == "quit") {
        g_main_loop_quit(probe.loop);
        return;
    }
    const auto accelerator = parse_accelerator(argument);
    if (!accelerator) {
        say("bad line: " + line + " (" + accelerator.error().message + ")");
        return;
    }
    const std::string name = to_string(*accelerator);
    if (verb == "add") {
        probe.shortcuts->add(*accelerator, [name](Result<void> added) {
            say(added ? "added " + name : "failed " + name + ": " + added.error().message);
        });
    } else if (verb == "remove") {
        const auto removed = probe.shortcuts->remove(*accelerator);
        say(removed ? "removed " + name : "not removed " + name + ": " + removed.error().message);
    } else if (verb == "contains") {
        say("contains " + name + (probe.shortcuts->contains(*accelerator) ? " yes" : " no"));
    } else {
        say("bad line: " + line);
    }
}

gboolean on_input(GIOChannel* channel, GIOCondition, gpointer data) {
    auto& probe = *static_cast<Probe*>(data);
    gchar* raw = nullptr;
    gsize terminator = 0;
    const GIOStatus status = g_io_channel_read_line(channel, &raw, nullptr, &terminator, nullptr);
    GCharPtr line(raw);
    if (status == G_IO_STATUS_EOF || status == G_IO_STATUS_ERROR) {
        g_main_loop_quit(probe.loop);
        return G_SOURCE_REMOVE;
    }
    if (status == G_IO_STATUS_NORMAL && line) run_line(probe, std::string(line.get(), terminator));
    return G_SOURCE_CONTINUE;
}

}  // namespace

int main() {
    ErrorSlot error;
    auto connection = GObjectPtr<GDBusConnection>::adopt(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, error.out()));
    if (!connection) {
        std::fprintf(stderr, "no session bus: %s\n", error.message());
        return 1;
    }
    const std::string unique_name = g_dbus_connection_get_unique_name(connection.get());
    Probe probe;
    probe.loop = g_main_loop_new(nullptr, FALSE);
    probe.shortcuts = std::make_unique<PortalShortcuts>(std::move(connection),
                                                        [](const std::string& name) { say("pressed " + name); });
    GIOChannel* input = g_io_channel_unix_new(0);
    g_io_add_watch(input, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR), on_input, &probe);
    say("ready " + unique_name);
    g_main_loop_run(probe.loop);
    probe.shortcuts.reset();  // closes the session before the loop goes
    g_io_channel_unref(input);
    g_main_loop_unref(probe.loop);
    return 0;
}
