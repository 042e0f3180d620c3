#pragma once

// System-wide hot keys through RegisterHotKey: a parsed accelerator mapped to the modifier
// flags and virtual-key code Windows expects, and a registration held for as long as its
// owner lives.

#include <windows.h>

#include "lorvane/shell/accelerator.hpp"
#include "lorvane/shell/result.hpp"

namespace lorvane::shell::win32 {

struct HotKeyCode {
    UINT modifiers = 0;  // MOD_* flags, always with MOD_NOREPEAT: one message per press
    UINT virtual_key = 0;
    bool operator==(const HotKeyCode&) const = default;
};

// Punctuation keys are taken by their position on the keyboard (their scan code), turned into
// the virtual key that position has under `layout`: "`" is the key left of 1 on every layout,
// whatever character it prints there.
Result<HotKeyCode> hot_key_code(const Accelerator& accelerator, HKL layout);

// One registered hot key: WM_HOTKEY with `id` goes to `window` (or to the registering
// thread's queue when `window` is null). Unregistered when destroyed.
class HotKeyRegistration {
public:
    // Fails when another program holds the same key.
    static Result<HotKeyRegistration> create(HWND window, int id, const Accelerator& accelerator, HKL layout);

    HotKeyRegistration(HotKeyRegistration&& other) noexcept;
    HotKeyRegistration& operator=(HotKeyRegistration&& other) noexcept;
    HotKeyRegistration(const HotKeyRegistration&) = delete;
    HotKeyRegistration& operator=(const HotKeyRegistration&) = delete;
    ~HotKeyRegistration();

    HotKeyCode code() const { return code_; }

private:
    HotKeyRegistration(HWND window, int id, HotKeyCode code) : window_(window), id_(id), code_(code) {}
    void release();

    HWND window_ = nullptr;
    int id_ = 0;
    HotKeyCode code_;
    bool registered_ = false;
};

}  // namespace lorvane::shell::win32
