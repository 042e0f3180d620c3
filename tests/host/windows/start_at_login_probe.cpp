// The program's own start-at-login facility (the host's product name and launch arguments,
// the real registry), for the executable at the path given:
//     start_at_login_probe <exe> enable   writes the entry as the program does
//     start_at_login_probe <exe> show     prints "run <data>", "approved <hex>" and "enabled <0|1>"
#include <cstdio>
#include <string>
#include <vector>

#include "host_config.hpp"
#include "win32_registry.hpp"

int main(int argc, char** argv) {
    using namespace lorvane;
    if (argc != 3) return 2;
    shell::win32::Win32Registry registry;
    shell::RegistryAutostart autostart(
        registry, std::string(host::app_identity.product_name), argv[1],
        std::vector<std::string>(host::launch_arguments.begin(), host::launch_arguments.end()));
    const std::string command = argv[2];
    if (command == "enable") {
        auto enabled = autostart.enable();
        if (!enabled) std::fprintf(stderr, "%s\n", enabled.error().message.c_str());
        return enabled ? 0 : 1;
    }
    if (command != "show") return 2;
    const std::string name(host::app_identity.product_name);
    auto run = registry.read_string(shell::registry_run_key, name);
    auto approved = registry.read_binary(shell::registry_approved_key, name);
    auto enabled = autostart.is_enabled();
    if (!run || !approved || !enabled) return 1;
    std::printf("run %s\n", run->value_or("(none)").c_str());
    std::string hex = approved->has_value() ? "" : "(none)";
    if (approved->has_value()) {
        for (std::uint8_t byte : **approved) {
            char digits[3];
            std::snprintf(digits, sizeof digits, "%02x", byte);
            hex += digits;
        }
    }
    std::printf("approved %s\nenabled %d\n", hex.c_str(), *enabled ? 1 : 0);
    return 0;
}
