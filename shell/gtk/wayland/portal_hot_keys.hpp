#pragma once

// Hot keys through the desktop portal (Wayland), shaped as the shell's hot-key family. The
// desktop may ask the user before it binds a shortcut, so adds answer when it does.

#include <memory>
#include <set>
#include <string>

#include "portal_shortcuts.hpp"
#include "window/hot_keys.hpp"

namespace lorvane::shell::gtk {

class PortalHotKeys : public HotKeys {
public:
    // Speaks to the portal on the session bus; without a bus every add fails, saying so.
    explicit PortalHotKeys(Pressed pressed);

    void add(const Accelerator& accelerator, Added done) override;
    Result<void> remove(const Accelerator& accelerator) override;
    void remove_all() override;
    bool contains(const Accelerator& accelerator) const override;

    // The compositor hands our window the keyboard when it comes up: nothing to hold.
    void hold_keys_for(GtkWidget*) override {}
    std::uint32_t last_press_time() const override { return 0; }

private:
    std::string no_bus_;  // why there is no portal client, when there is none
    std::unique_ptr<PortalShortcuts> portal_;
};

}  // namespace lorvane::shell::gtk
