#pragma once

// The page's system-wide hot keys on Windows: RegisterHotKey for each accelerator, owned by
// the shell's message window, with one press reported per press of the keys.

#include <windows.h>

#include <functional>
#include <map>
#include <string>

#include "hot_key.hpp"
#include "hot_key_presses.hpp"
#include "lorvane/shell/shortcut_registry.hpp"

namespace lorvane::shell::win32 {

class HotKeys : public ShortcutBackend {
public:
    // Called on the loop thread with the accelerator's canonical text.
    using Pressed = std::function<void(const std::string& accelerator)>;

    HotKeys(HWND owner, Pressed pressed) : owner_(owner), pressed_(std::move(pressed)) {}

    // Called on the loop thread at each new press of any hot key, before the press is handed
    // on: the moment the keyboard hold starts.
    void watch_presses(std::function<void()> watch) { watch_ = std::move(watch); }

    // RegisterHotKey answers at once: `done` is called before this returns.
    void add(const Accelerator& accelerator, Added done) override;
    Result<void> remove(const Accelerator& accelerator) override;
    void remove_all() override;
    bool contains(const Accelerator& accelerator) const override;

    // The owner's window procedure hands every message here; true when it was ours.
    bool handle_message(UINT message, WPARAM wparam, LPARAM lparam);

    static constexpr UINT_PTR presses_timer = 0x4C48;  // the owner's timer for held keys

private:
    struct Held {
        int id;
        HotKeyRegistration registration;
    };

    HWND owner_;
    Pressed pressed_;
    std::function<void()> watch_;
    std::map<std::string, Held, std::less<>> held_;  // canonical text -> registration
    HotKeyPresses presses_;
    int next_id_ = 1;
};

}  // namespace lorvane::shell::win32
