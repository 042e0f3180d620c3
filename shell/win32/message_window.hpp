#pragma once

// A hidden window of the loop thread that owns the tray icon and the hot keys and takes work
// handed to the loop from other threads.

#include <windows.h>

#include <functional>
#include <memory>

#include "lorvane/shell/result.hpp"

namespace lorvane::shell::win32 {

class MessageWindow {
public:
    // Sees every message first; true when it handled the message.
    using Handler = std::function<bool(UINT message, WPARAM wparam, LPARAM lparam)>;

    static Result<std::unique_ptr<MessageWindow>> create(Handler handler);
    ~MessageWindow();
    MessageWindow(const MessageWindow&) = delete;
    MessageWindow& operator=(const MessageWindow&) = delete;

    HWND handle() const { return window_; }
    // Runs `work` on the loop thread: at once when called there, else queued to it. Work
    // queued after the loop has ended is dropped.
    void run_on_loop(std::function<void()> work);

private:
    MessageWindow() = default;
    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

    HWND window_ = nullptr;
    DWORD loop_thread_ = 0;
    Handler handler_;
};

}  // namespace lorvane::shell::win32
