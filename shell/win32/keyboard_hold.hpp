#pragma once

// Holds the keyboard on Windows while a hot-key press is bringing our window up, so that what
// the user types right after the hot key lands in the bar and nowhere else.
//
// From the summoning press until the page's view reports that it has the keyboard, a low-level
// keyboard hook keeps every key event that starts in that time (no other application sees it)
// and lets through the releases of keys that were already down, the hot key's own among them.
// Then the kept keys are sent again, in order, with SendInput, while our window is the
// foreground window; they come past the hook once more, marked as ours, and live keys typed
// meanwhile wait behind them. The rules are the core's `KeyHold`; this is the plumbing.
//
// The hook runs on a thread of its own with its own message loop: Windows calls a low-level
// hook on the thread that set it and silently removes one that keeps the keyboard waiting past
// its timeout, and the loop thread is busy with the web view. Because every key is swallowed
// rather than delivered, no other process receives an input event while we hold, so the
// right to take the foreground that the hot key gave us stays with us.

#include <windows.h>

#include <memory>
#include <thread>

#include "lorvane/shell/key_hold.hpp"
#include "lorvane/shell/result.hpp"
#include "unique_handle.hpp"

namespace lorvane::shell::win32 {

class KeyboardHold {
public:
    // `window` is the top-level window the kept keys are for; they are sent only while it is
    // the foreground window. Starts the hook's thread (the hook itself is set only while holding).
    static Result<std::unique_ptr<KeyboardHold>> create(HWND window);
    ~KeyboardHold();
    KeyboardHold(const KeyboardHold&) = delete;
    KeyboardHold& operator=(const KeyboardHold&) = delete;

    // Any thread. A press that will bring the window up: start holding (nothing if holding).
    void begin();
    // Any thread. The window's view has the keyboard: the kept keys go to it.
    void focus_arrived();

    // Marks the key events we send again, so the hook knows them when they come past.
    static constexpr ULONG_PTR replay_marker = 0x4C4F5256;  // "LORV"

private:
    explicit KeyboardHold(HWND window) : window_(window) {}
    void run(HANDLE ready);
    void on_begin();
    void send_next_batch();
    void on_deadline();
    void finish();
    bool window_has_keyboard() const;
    static LRESULT CALLBACK hook_procedure(int code, WPARAM wparam, LPARAM lparam);
    LRESULT on_hook(int code, WPARAM wparam, LPARAM lparam);

    HWND window_;
    std::thread thread_;
    DWORD thread_id_ = 0;
    // Only on the hook's thread:
    KeyHold book_;
    UniqueHook hook_;
    UINT_PTR deadline_timer_ = 0;
    unsigned replayed_ = 0;  // our keys come past so far
    unsigned replayed_at_last_tick_ = 0;
};

}  // namespace lorvane::shell::win32
