// RegistryAutostart: the start-at-login entry as Windows keeps it, written through a store so
// that the rules can be checked anywhere.
#include <algorithm>
#include <array>

#include "lorvane/shell/start_at_login.hpp"

namespace lorvane::shell {
namespace {

// Approved, as the system itself marks a start-up entry that the user has left switched on.
constexpr std::array<std::uint8_t, 12> approved_value{0x02, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

}  // namespace

RegistryAutostart::RegistryAutostart(RegistryStore& registry, std::string product_name, std::string exe_path,
                                     std::vector<std::string> args)
    : registry_(registry),
      product_name_(std::move(product_name)),
      exe_path_(std::move(exe_path)),
      args_(std::move(args)) {}

std::string RegistryAutostart::command_line() const {
    // Quoted: unquoted, a path with spaces such as C:\Program Files\... lets Windows try
    // C:\Program.exe first.
    std::string line = "\"" + exe_path_ + "\"";
    for (const std::string& arg : args_) {
        line += ' ';
        line += arg;
    }
    return line;
}

Result<void> RegistryAutostart::enable() {
    if (auto ok = registry_.write_string(registry_run_key, product_name_, command_line()); !ok) return ok;
    return registry_.write_binary(registry_approved_key, product_name_, approved_value);
}

Result<void> RegistryAutostart::disable() { return registry_.delete_value(registry_run_key, product_name_); }

Result<bool> RegistryAutostart::is_enabled() {
    auto run = registry_.read_string(registry_run_key, product_name_);
    if (!run) return run.error();
    if (!run->has_value()) return false;

    auto approval = registry_.read_binary(registry_approved_key, product_name_);
    if (!approval) return approval.error();
    if (approval->has_value() && (*approval)->size() >= 8) {
        // The last eight bytes hold the time the user switched the entry off; zero means on.
        const auto& bytes = **approval;
        const bool switched_off = std::any_of(bytes.end() - 8, bytes.end(), [](std::uint8_t b) { return b != 0; });
        if (switched_off) return false;
    }
    return true;
}

}  // namespace lorvane::shell
