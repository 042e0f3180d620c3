#pragma once

// Starting the program when the user logs in. Each backend records what to launch when it is
// made and writes nothing until `enable`.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "lorvane/shell/bridge_operations.hpp"
#include "lorvane/shell/result.hpp"

namespace lorvane::shell {

class StartAtLogin {
public:
    virtual ~StartAtLogin() = default;
    virtual Result<void> enable() = 0;
    virtual Result<void> disable() = 0;
    virtual Result<bool> is_enabled() = 0;
};

// Carries out an autostart operation of the bridge: enable and disable answer null,
// is_enabled answers a boolean.
Result<nlohmann::json> run_start_at_login_operation(StartAtLogin& start_at_login, Operation op);

// An autostart desktop entry, "<product_name>.desktop" in `autostart_dir` (normally
// $XDG_CONFIG_HOME/autostart).
class DesktopAutostart : public StartAtLogin {
public:
    DesktopAutostart(std::filesystem::path autostart_dir, std::string product_name, std::string exe_path,
                     std::vector<std::string> args);

    Result<void> enable() override;
    Result<void> disable() override;
    Result<bool> is_enabled() override;

    std::filesystem::path entry_path() const;

private:
    std::filesystem::path autostart_dir_;
    std::string product_name_;
    std::string exe_path_;
    std::vector<std::string> args_;
};

// The Exec value of a desktop entry that runs `program` with `args`, as written in the file:
// arguments quoted where the desktop-entry rules require it, then string-escaped.
// Fails for text that an Exec line cannot carry (line breaks).
Result<std::string> desktop_exec_line(std::string_view program, std::span<const std::string> args);

// The per-user registry as the start-at-login entry uses it. Keys are paths below the
// current user's root, e.g. "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run"; text is UTF-8
// (a Windows store converts to and from UTF-16).
class RegistryStore {
public:
    virtual ~RegistryStore() = default;
    // nullopt when the value does not exist.
    virtual Result<std::optional<std::string>> read_string(std::string_view key, std::string_view name) = 0;
    virtual Result<void> write_string(std::string_view key, std::string_view name, std::string_view data) = 0;
    virtual Result<std::optional<std::vector<std::uint8_t>>> read_binary(std::string_view key,
                                                                         std::string_view name) = 0;
    virtual Result<void> write_binary(std::string_view key, std::string_view name,
                                      std::span<const std::uint8_t> data) = 0;
    // Deleting a value that does not exist succeeds.
    virtual Result<void> delete_value(std::string_view key, std::string_view name) = 0;
};

inline constexpr std::string_view registry_run_key = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
inline constexpr std::string_view registry_approved_key =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run";

// A value named after the product under the current user's Run key, approved under
// StartupApproved\Run.
class RegistryAutostart : public StartAtLogin {
public:
    RegistryAutostart(RegistryStore& registry, std::string product_name, std::string exe_path,
                      std::vector<std::string> args);

    Result<void> enable() override;
    Result<void> disable() override;
    Result<bool> is_enabled() override;

    // The Run value's data: the quoted executable path, then the arguments.
    std::string command_line() const;

private:
    RegistryStore& registry_;
    std::string product_name_;
    std::string exe_path_;
    std::vector<std::string> args_;
};

}  // namespace lorvane::shell
