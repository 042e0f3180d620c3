#pragma once

// System-wide hot keys on X11: a passive grab on the root window for each accelerator, in
// every combination of the lock modifiers (Caps Lock, Num Lock) so that they don't get in
// the way. The handler runs once per press; holding the keys does not repeat it. When the
// keyboard's mapping changes, the grabs follow their keys to their new key codes.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "keyboard_hold.hpp"
#include "lorvane/shell/accelerator.hpp"
#include "lorvane/shell/result.hpp"
#include "stall_watch.hpp"
#include "window/hot_keys.hpp"

namespace lorvane::shell::gtk {

class KeyGrabs : public HotKeys {
public:
    KeyGrabs(Pressed pressed, WillRaise will_raise);
    ~KeyGrabs() override;
    KeyGrabs(const KeyGrabs&) = delete;
    KeyGrabs& operator=(const KeyGrabs&) = delete;

    // Answers at once: fails when the key has no key code here or another client holds the
    // combination.
    void add(const Accelerator& accelerator, Added done) override { done(take(accelerator)); }
    Result<void> remove(const Accelerator& accelerator) override;
    void remove_all() override;
    bool contains(const Accelerator& accelerator) const override;

    // The window that keys typed right after a raising press are held for.
    void hold_keys_for(GtkWidget* window) override { hold_.set_target(window); }
    std::uint32_t last_press_time() const override { return last_press_time_; }

    // Used by the X event filter: a key event on the root window (true when it was ours),
    // any other event, and a new keyboard mapping.
    bool handle_key(const XEvent& event);
    void observe(const XEvent& event) { hold_.observe(event); }
    // Every event the loop takes from the connection: the loop is not stuck.
    void loop_progress() { stall_watch_.progress(); }
    void keyboard_changed();

private:
    Result<void> take(const Accelerator& accelerator);

    struct Grab {
        std::string name;  // canonical accelerator text
        std::string key;   // the accelerator's key, found again when the mapping changes
        unsigned keycode;
        unsigned modifiers;
        bool held = false;
    };
    Result<void> grab(const Grab& grab);
    void ungrab(const Grab& grab);

    Pressed pressed_;
    WillRaise will_raise_;
    KeyboardHold hold_;
    // A hot key's press stops the whole desktop's keyboard until our loop takes it over; if
    // the loop is stuck, this lets the keys run on after a while rather than never.
    StallWatch stall_watch_;
    std::vector<Grab> grabs_;
    std::uint32_t last_press_time_ = 0;
    unsigned long keys_changed_handler_ = 0;
};

}  // namespace lorvane::shell::gtk
