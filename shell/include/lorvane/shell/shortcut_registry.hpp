#pragma once

// System-wide hot keys as the page asks for them. A backend implements only the platform
// calls (`ShortcutBackend`); the registry reads the page's arguments, registers a list all or
// nothing and remembers how the page spelled each accelerator, so that a press reaches the
// page under the text it registered. Every call runs on the loop thread.

#include <functional>
#include <map>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "lorvane/shell/accelerator.hpp"
#include "lorvane/shell/bridge_operations.hpp"
#include "lorvane/shell/result.hpp"

namespace lorvane::shell {

class ShortcutBackend {
public:
    virtual ~ShortcutBackend() = default;
    // Takes the combination system-wide; taking one already held succeeds. Fails when the key
    // is not on this keyboard or another application holds the combination.
    virtual Result<void> add(const Accelerator& accelerator) = 0;
    // Fails when the combination is not held.
    virtual Result<void> remove(const Accelerator& accelerator) = 0;
    virtual void remove_all() = 0;
    virtual bool contains(const Accelerator& accelerator) const = 0;
};

class ShortcutRegistry {
public:
    explicit ShortcutRegistry(ShortcutBackend& backend) : backend_(backend) {}

    // Carries out a global_shortcut operation, arguments already checked against the table.
    Result<nlohmann::json> run(Operation op, const nlohmann::json& args);

    // How the page wrote the accelerator whose canonical text is `canonical`; nullptr when the
    // page has not registered it.
    const std::string* page_text(std::string_view canonical) const;

    // A new page: every hot key of the old one goes.
    void clear();

private:
    Result<void> register_all(const std::vector<std::string>& texts);

    ShortcutBackend& backend_;
    std::map<std::string, std::string, std::less<>> page_texts_;  // canonical -> as the page wrote it
};

}  // namespace lorvane::shell
