/*
 * Checks at startup whether the session bus address in the environment leads anywhere, and narrows
 * or removes it. The address is a list separated by semicolons; each entry is parsed, and a unix
 * socket is tried with a real connection. The first usable entry becomes the whole address. If
 * none is usable the variable is unset, so that later code does not try a dead bus.
 */
#include "session/bus_address.hpp"

#include <glib.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace lorvane::shell::gtk {
namespace {

// A value of a bus address with its %XX escapes decoded; nullopt when an escape is broken.
std::optional<std::string> unescape(std::string_view value) {
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '%') {
            out += value[i];
            continue;
        }
        // Both digits must be present: "%2" at the end is broken, while "%2f" gives 2 * 16 + 15 =
        // 47, a slash.
        if (i + 2 >= value.size()) return std::nullopt;
        const int high = g_ascii_xdigit_value(value[i + 1]);
        const int low = g_ascii_xdigit_value(value[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return out;
}

// Why a client cannot reach a bus at this socket, or "" when one accepts the connection.
std::string connect_problem(const std::string& name, bool abstract) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // An abstract name starts after a leading zero byte and its length is exact, whereas a path
    // counts its closing NUL. So "/tmp/bus" adds 8 + 1 bytes to the offset of sun_path, and
    // abstract "bus" adds 1 + 3.
    const std::size_t offset = abstract ? 1 : 0;
    if (name.empty() || name.size() + offset >= sizeof(address.sun_path)) return "not a usable socket name";
    std::memcpy(address.sun_path + offset, name.data(), name.size());
    const socklen_t length =
        static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + name.size() + (abstract ? 0 : 1));
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return g_strerror(errno);
    const bool connected = connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0;
    // Saved at once, because close() may overwrite errno.
    const int error = errno;
    close(fd);
    return connected ? std::string() : std::string(g_strerror(error));
}

// Why the one address `entry` cannot work, or "" when it can.
std::string entry_problem(std::string_view entry) {
    const auto colon = entry.find(':');
    if (colon == std::string_view::npos) return "no transport";
    const std::string_view transport = entry.substr(0, colon);
    // Buses over other transports need nothing mounted in the sandbox; GLib says itself
    // whether it can reach them.
    if (transport != "unix") return {};
    std::string_view rest = entry.substr(colon + 1);
    while (!rest.empty()) {
        const auto comma = rest.find(',');
        const std::string_view pair = rest.substr(0, comma);
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
        const auto equals = pair.find('=');
        if (equals == std::string_view::npos) return "a malformed key";
        const std::string_view key = pair.substr(0, equals);
        // Other keys, such as guid, are skipped; the first path or abstract key decides the
        // result.
        if (key != "path" && key != "abstract") continue;
        const auto value = unescape(pair.substr(equals + 1));
        if (!value) return "a malformed value";
        return connect_problem(*value, key == "abstract");
    }
    return "no socket a client can connect to";
}

}  // namespace

// Changes the process environment, so it must run before other threads start and before anything
// connects to the session bus.
void settle_session_bus_address() {
    const char* set = g_getenv("DBUS_SESSION_BUS_ADDRESS");
    if (set == nullptr || *set == '\0') return;
    // A copy, since the entries are views into it and g_setenv() may invalidate the pointer from
    // g_getenv().
    const std::string address(set);
    std::string problems;
    std::string_view rest = address;
    while (!rest.empty()) {
        const auto semicolon = rest.find(';');
        const std::string_view entry = rest.substr(0, semicolon);
        rest = semicolon == std::string_view::npos ? std::string_view() : rest.substr(semicolon + 1);
        if (entry.empty()) continue;
        const std::string problem = entry_problem(entry);
        if (problem.empty()) {
            // For "unix:path=/a;unix:path=/b" where only /b accepts, the variable becomes
            // "unix:path=/b". A lone entry is already the whole value and is left as it is.
            if (entry.size() != address.size()) g_setenv("DBUS_SESSION_BUS_ADDRESS", std::string(entry).c_str(), TRUE);
            return;
        }
        problems += std::string(problems.empty() ? "" : "; ") + std::string(entry) + ": " + problem;
    }
    g_printerr("the session bus address cannot work (%s): running without the session bus\n", problems.c_str());
    g_unsetenv("DBUS_SESSION_BUS_ADDRESS");
}

}  // namespace lorvane::shell::gtk
