/*
 * Gives the loop thread a hidden window whose messages go to a caller's handler, and lets other
 * threads run work on that thread. Work from another thread travels as a heap-allocated function
 * in a posted message's `lParam`, and the window procedure takes it back and runs it. The
 * procedure finds its object through the window's user data, set during creation and cleared
 * before destruction.
 */
#include "message_window.hpp"

#include <string>

namespace lorvane::shell::win32 {
namespace {

constexpr wchar_t window_class_name[] = L"LorvaneMessageWindow";
constexpr UINT run_work_message = WM_APP + 2;

using Work = std::function<void()>;

}  // namespace

Result<std::unique_ptr<MessageWindow>> MessageWindow::create(Handler handler) {
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof window_class;
    window_class.lpfnWndProc = &MessageWindow::procedure;
    window_class.hInstance = GetModuleHandleW(nullptr);
    window_class.lpszClassName = window_class_name;
    if (RegisterClassExW(&window_class) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
        return make_error("cannot register the message window's class");
    }
    std::unique_ptr<MessageWindow> self(new MessageWindow());
    self->handler_ = std::move(handler);
    // The thread that calls `create` becomes the loop thread, since Windows delivers a window's
    // messages to the thread that created it.
    self->loop_thread_ = GetCurrentThreadId();
    // A top-level window rather than a message-only one: the notification area broadcasts
    // "TaskbarCreated" to top-level windows only, and the tray menu needs a foreground owner.
    self->window_ = CreateWindowExW(WS_EX_TOOLWINDOW, window_class_name, L"Lorvane", WS_POPUP, 0, 0, 0, 0, nullptr,
                                    nullptr, GetModuleHandleW(nullptr), self.get());
    if (self->window_ == nullptr) {
        return make_error("cannot create the message window (error " + std::to_string(GetLastError()) + ")");
    }
    return self;
}

MessageWindow::~MessageWindow() {
    if (window_ == nullptr) return;
    // `DestroyWindow` sends more messages; with the pointer cleared they go to `DefWindowProcW`,
    // not to the handler.
    SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    DestroyWindow(window_);
    // Work still queued is dropped with its message.
    MSG message;
    while (PeekMessageW(&message, nullptr, run_work_message, run_work_message, PM_REMOVE)) {
        delete reinterpret_cast<Work*>(message.lParam);
    }
}

void MessageWindow::run_on_loop(std::function<void()> work) {
    // Work run here at once can overtake work already queued by other threads.
    if (GetCurrentThreadId() == loop_thread_) {
        work();
        return;
    }
    auto* queued = new Work(std::move(work));
    // Once posted, the message owns the work; if posting fails, it is still ours to free.
    if (!PostMessageW(window_, run_work_message, 0, reinterpret_cast<LPARAM>(queued))) delete queued;
}

LRESULT CALLBACK MessageWindow::procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_NCCREATE) {
        auto* created = reinterpret_cast<CREATESTRUCTW*>(lparam);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(created->lpCreateParams));
    }
    auto* self = reinterpret_cast<MessageWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (message == run_work_message) {
        std::unique_ptr<Work> work(reinterpret_cast<Work*>(lparam));
        if (self != nullptr) (*work)();
        return 0;
    }
    // Messages can reach the handler before `create` returns, and claiming WM_NCCREATE would make
    // the creation fail, as 0 refuses it.
    if (self != nullptr && self->handler_ && self->handler_(message, wparam, lparam)) return 0;
    return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace lorvane::shell::win32
