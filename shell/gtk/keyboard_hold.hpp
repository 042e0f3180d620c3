#pragma once

// Holds the keyboard while a hot-key press is bringing our window up, so that what the user
// types right after the hot key is not lost to the window that had the focus: the keys are
// kept and, once our window has the focus (or after a short while), played again as they
// came, to whichever window has the focus then.

#include <cstdint>
#include <vector>

namespace lorvane::shell::gtk {

class KeyboardHold {
public:
    KeyboardHold() = default;
    ~KeyboardHold();
    KeyboardHold(const KeyboardHold&) = delete;
    KeyboardHold& operator=(const KeyboardHold&) = delete;

    // Starts holding at the time of the hot-key press. Does nothing if already holding or
    // if the keyboard cannot be taken.
    void begin(std::uint32_t time);
    // Keeps a key event while holding; false when not holding.
    bool keep(bool press, unsigned keycode);
    // Stops holding and plays the kept keys again.
    void end();

private:
    struct Key {
        bool press;
        unsigned keycode;
    };
    bool holding_ = false;
    unsigned deadline_ = 0;  // GLib source id
    std::vector<Key> kept_;
};

}  // namespace lorvane::shell::gtk
