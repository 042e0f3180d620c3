// Runs the real window shell with the probe page instead of the launcher: the application's
// configuration and access rules, host commands "ping", "listener_port" and "local_files", start at login
// with the launch arguments, and no tray.

#include <cstdlib>
#include <string>

#include "host_config.hpp"
#include "lorvane/shell/shell.hpp"
#include "page_assets.hpp"
#include "startup.hpp"

int main() {
    using namespace lorvane;
    auto shell = shell::make_platform_shell();
    shell->set_command_handler([](shell::App&, std::string_view name, shell::PendingRequest request) {
        if (name == "ping") {
            request.resolve("pong");
        } else if (name == "listener_port") {
            // The port of the test's local listener, which must see no request from the page.
            const char* port = std::getenv("LORVANE_PROBE_LISTENER_PORT");
            request.resolve(port != nullptr ? port : "");
        } else if (name == "local_files") {
            // The folder of the test's local files, which the page must not load.
            const char* folder = std::getenv("LORVANE_PROBE_LOCAL_FILES");
            request.resolve(folder != nullptr ? folder : "");
        } else {
            request.reject("command " + std::string(name) + " not found");
        }
    });
    shell->add_start_at_login({"--flag1", "--flag2"});
    const shell::AppContext context = host::make_app_context(host::host_config(), {&host::asset_table, {}});
    auto ran = shell->run(context);
    return ran ? 0 : host::exit_code_build_failed;
}
