/*
 * Declares a RegistryStore without data members, whose calls each stand alone and need no set-up
 * or order.
 */
#pragma once

// The current user's registry (HKEY_CURRENT_USER) as the start-at-login entry uses it.

#include "lorvane/shell/start_at_login.hpp"

namespace lorvane::shell::win32 {

class Win32Registry : public RegistryStore {
public:
    // An empty optional means the key or value is absent; a value of another type is an error.
    Result<std::optional<std::string>> read_string(std::string_view key, std::string_view name) override;
    Result<void> write_string(std::string_view key, std::string_view name, std::string_view data) override;
    Result<std::optional<std::vector<std::uint8_t>>> read_binary(std::string_view key, std::string_view name) override;
    Result<void> write_binary(std::string_view key, std::string_view name, std::span<const std::uint8_t> data) override;
    Result<void> delete_value(std::string_view key, std::string_view name) override;
};

}  // namespace lorvane::shell::win32
