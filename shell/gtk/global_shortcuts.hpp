#pragma once

// System-wide hot keys on X11: a passive grab on the root window for each accelerator, in
// every combination of the lock modifiers (Caps Lock, Num Lock) so that they don't get in
// the way. The handler runs once per press; holding the keys does not repeat it.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "keyboard_hold.hpp"
#include "lorvane/shell/accelerator.hpp"
#include "lorvane/shell/result.hpp"
#include "lorvane/shell/shortcut_registry.hpp"

namespace lorvane::shell::gtk {

class GlobalShortcuts : public ShortcutBackend {
public:
    // Called on the loop thread with the accelerator's canonical text and the X time of the press.
    using Pressed = std::function<void(const std::string& accelerator, std::uint32_t time)>;
    // Asked at each press: whether the press is about to bring our window up, so that the
    // keys typed until it has the focus are held for it.
    using WillRaise = std::function<bool()>;

    GlobalShortcuts(Pressed pressed, WillRaise will_raise);
    ~GlobalShortcuts() override;
    GlobalShortcuts(const GlobalShortcuts&) = delete;
    GlobalShortcuts& operator=(const GlobalShortcuts&) = delete;

    // Fails when the key has no key code here or another client holds the combination.
    Result<void> add(const Accelerator& accelerator) override;
    Result<void> remove(const Accelerator& accelerator) override;
    void remove_all() override;
    bool contains(const Accelerator& accelerator) const override;

    // Our window has the focus: the held keys go to it.
    void release_held_keys() { hold_.end(); }

    // The X time of the latest press, 0 before the first.
    std::uint32_t last_press_time() const { return last_press_time_; }

    // Used by the X event filter.
    bool handle_key(int type, unsigned keycode, unsigned state, std::uint32_t time);

private:
    struct Grab {
        std::string name;  // canonical accelerator text
        unsigned keycode;
        unsigned modifiers;
        bool held = false;
    };
    void ungrab(const Grab& grab);

    Pressed pressed_;
    WillRaise will_raise_;
    KeyboardHold hold_;
    std::vector<Grab> grabs_;
    std::uint32_t last_press_time_ = 0;
};

}  // namespace lorvane::shell::gtk
