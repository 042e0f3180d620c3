#pragma once

// WM_HOTKEY messages turned into presses. With MOD_NOREPEAT Windows sends one message per
// press, but not every implementation honours the flag (Wine sends one per auto-repeat while
// the key is held), so a hot key counts as pressed again only after its key was seen up.
// Lives on the loop thread: the window procedure feeds it WM_HOTKEY and, while `waiting()`,
// a short timer.

#include <windows.h>

#include <map>

namespace lorvane::shell::win32 {

class HotKeyPresses {
public:
    using KeyIsDown = bool (*)(UINT virtual_key);
    static bool key_is_down_now(UINT virtual_key);

    explicit HotKeyPresses(KeyIsDown key_is_down = &key_is_down_now) : key_is_down_(key_is_down) {}

    // A WM_HOTKEY for registration `id` on `virtual_key`: true when it starts a new press.
    bool on_hot_key(int id, UINT virtual_key);
    // Forgets the keys that are up again.
    void on_timer();
    // True while a key is held that the timer must watch.
    bool waiting() const { return !held_.empty(); }

    // How often the timer looks at the held keys.
    static constexpr UINT poll_interval_ms = 20;

private:
    KeyIsDown key_is_down_;
    std::map<int, UINT> held_;  // registration id -> its virtual key
};

}  // namespace lorvane::shell::win32
