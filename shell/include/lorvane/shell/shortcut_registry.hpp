#pragma once

// System-wide hot keys as the page asks for them. A backend implements only the platform
// calls (`ShortcutBackend`); the registry reads the page's arguments, registers a list all or
// nothing and remembers how the page spelled each accelerator, so that a press reaches the
// page under the text it registered. Every call runs on the loop thread. Taking a combination
// may be answered later (a desktop that asks the user first), so registration answers through
// a callback.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "lorvane/shell/accelerator.hpp"
#include "lorvane/shell/bridge_operations.hpp"
#include "lorvane/shell/result.hpp"

namespace lorvane::shell {

class ShortcutBackend {
public:
    using Added = std::function<void(Result<void>)>;

    virtual ~ShortcutBackend() = default;
    // Takes the combination system-wide and calls `done` once, at once or later; taking one
    // already held succeeds. Fails when the key is not on this keyboard, another application
    // holds the combination, or the desktop refuses it.
    virtual void add(const Accelerator& accelerator, Added done) = 0;
    // Fails when the combination is not held.
    virtual Result<void> remove(const Accelerator& accelerator) = 0;
    virtual void remove_all() = 0;
    virtual bool contains(const Accelerator& accelerator) const = 0;
};

class ShortcutRegistry {
public:
    explicit ShortcutRegistry(ShortcutBackend& backend) : backend_(backend) {}

    using Done = std::function<void(Result<nlohmann::json>)>;

    // Carries out a global_shortcut operation, arguments already checked against the table;
    // `done` is called once with the answer.
    void run(Operation op, const nlohmann::json& args, Done done);

    // How the page wrote the accelerator whose canonical text is `canonical`; nullptr when the
    // page has not registered it.
    const std::string* page_text(std::string_view canonical) const;

    // The accelerator, as the page wrote it, that a press asked for from outside the desktop's
    // hot keys (a command the user bound to a key of the desktop's own) stands for: the first
    // of the page's latest registration, whether or not the desktop gave it the key. nullptr
    // while the page has asked for none.
    const std::string* command_press_text() const;

    // A new page: every hot key of the old one goes, and registrations still under way for
    // the old page record nothing when they end.
    void clear();

private:
    struct Registration;
    void register_all(const std::vector<std::string>& texts, Done done);
    void register_next(std::shared_ptr<Registration> registration);

    ShortcutBackend& backend_;
    std::map<std::string, std::string, std::less<>> page_texts_;  // canonical -> as the page wrote it
    unsigned page_generation_ = 0;                                // counts clear() calls
    std::vector<std::string> asked_;                              // the page's latest registration, as it wrote it
};

}  // namespace lorvane::shell
