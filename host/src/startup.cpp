#include "startup.hpp"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "commands.hpp"
#include "host_config.hpp"
#include "tray_menu.hpp"

namespace lorvane::host {
namespace {

// Through stdio rather than an iostream, which stderr is synchronised with anyway: the
// Windows executable then links no stream or locale machinery at all.
void print_error(std::string_view what, std::string_view message) {
    std::fwrite(what.data(), 1, what.size(), stderr);
    std::fwrite(message.data(), 1, message.size(), stderr);
    std::fputc('\n', stderr);
}

[[noreturn]] void fatal_configuration(const shell::Error& error) {
    print_error("invalid application configuration: ", error.message);
    std::exit(exit_code_build_failed);
}

}  // namespace

const HostConfig& host_config() {
    // Built once, before anything reaches the shell, and read-only for the rest of the
    // process's life: the shell keeps pointers into it.
    static const HostConfig config = [] {
        auto built = build_host_config();
        if (!built) fatal_configuration(built.error());
        return std::move(built).value();
    }();
    return config;
}

shell::AppContext make_app_context(const HostConfig& config, const EmbeddedPage& page) {
    return shell::AppContext{
        .identity = config.identity,
        .window = config.window,
        .access_rules = config.access_rules,
        .url_scope = &config.url_scope,
        .assets = page.assets,
        .icon = page.icon,
        .allowed_programs = allowed_programs,
        .remote_origins = remote_origins,
    };
}

int start(shell::Shell& shell, const EmbeddedPage& page) {
    const HostConfig& config = host_config();

    shell.set_tray(build_tray_menu());
    shell.set_command_handler(dispatch_command);
    shell.add_tray_handler(handle_tray_event);
    shell.add_start_at_login(std::vector<std::string>(launch_arguments.begin(), launch_arguments.end()));

    const shell::AppContext context = make_app_context(config, page);
    auto ran = shell.run(context);
    if (!ran) {
        print_error("error while running the application: ", ran.error().message);
        return exit_code_build_failed;
    }
    return 0;
}

}  // namespace lorvane::host
