#pragma once

// The Windows registry in memory, for tests of the start-at-login rules on any platform.

#include <map>
#include <string>
#include <variant>
#include <vector>

#include "lorvane/shell/start_at_login.hpp"

namespace lorvane::shell::fake {

// A registry in memory. Key and value names are compared without regard to ASCII case, as
// the Windows registry does; reading a value as the wrong type fails, as it does there.
class MemoryRegistry : public RegistryStore {
public:
    Result<std::optional<std::string>> read_string(std::string_view key, std::string_view name) override;
    Result<void> write_string(std::string_view key, std::string_view name, std::string_view data) override;
    Result<std::optional<std::vector<std::uint8_t>>> read_binary(std::string_view key, std::string_view name) override;
    Result<void> write_binary(std::string_view key, std::string_view name, std::span<const std::uint8_t> data) override;
    Result<void> delete_value(std::string_view key, std::string_view name) override;

    bool contains(std::string_view key, std::string_view name) const;
    // When set, every write and delete fails, as with a key the user may not change.
    bool refuse_changes = false;

private:
    using Data = std::variant<std::string, std::vector<std::uint8_t>>;
    static std::string slot(std::string_view key, std::string_view name);
    std::map<std::string, Data> values_;
};

}  // namespace lorvane::shell::fake
