#pragma once

// The window shell as the host drives it: registrations first, then `run`, which builds the
// application and runs its event loop on the calling (main) thread for the rest of the
// process's life. The public methods are the same on every platform; each backend supplies
// `run_impl`, and the build picks the backend.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lorvane/shell/app.hpp"
#include "lorvane/shell/config.hpp"
#include "lorvane/shell/result.hpp"
#include "lorvane/shell/tray.hpp"

namespace lorvane::shell {

struct StartAtLoginSetup {
    std::vector<std::string> args;  // the program's arguments when it is started at login
};

// The exit code of a program that could not run (no display, a failure while it was built,
// a bar that fails at every start); a message on stderr says why.
inline constexpr int exit_code_cannot_run = 101;

// How this process was started: plainly, or to toggle the bar of the instance already
// running in the user's session as a press of the hot key does (this process becomes that
// instance, bar up, when none runs). Backends without a way to reach another instance start
// plainly.
enum class StartKind { Plain, Toggle };

struct ShellSetup {
    StartKind start_kind = StartKind::Plain;
    std::optional<TrayMenu> tray;
    CommandHandler command_handler;
    std::vector<TrayHandler> tray_handlers;
    std::optional<StartAtLoginSetup> start_at_login;
};

class Shell {
public:
    virtual ~Shell() = default;

    virtual void set_tray(TrayMenu menu) { setup_.tray = std::move(menu); }
    virtual void set_command_handler(CommandHandler handler) { setup_.command_handler = std::move(handler); }
    virtual void add_tray_handler(TrayHandler handler) { setup_.tray_handlers.push_back(std::move(handler)); }
    virtual void set_start_kind(StartKind kind) { setup_.start_kind = kind; }
    virtual void add_start_at_login(std::vector<std::string> args) {
        setup_.start_at_login = StartAtLoginSetup{std::move(args)};
    }

    // Builds the application and runs the event loop. A real backend comes back only when
    // building failed (the loop's end terminates the process from inside the shell).
    Result<void> run(const AppContext& context) { return run_impl(setup_, context); }

protected:
    virtual Result<void> run_impl(ShellSetup& setup, const AppContext& context) = 0;

private:
    ShellSetup setup_;
};

// The backend this build was made for.
std::unique_ptr<Shell> make_platform_shell();

}  // namespace lorvane::shell
