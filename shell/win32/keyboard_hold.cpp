#include "keyboard_hold.hpp"

#include <chrono>
#include <vector>

namespace lorvane::shell::win32 {
namespace {

// Thread messages of the hook's thread.
constexpr UINT begin_message = WM_APP + 1;
constexpr UINT focus_message = WM_APP + 2;
constexpr UINT batch_done_message = WM_APP + 3;

// The hold whose hook runs on this thread: a low-level hook gets no context of its own.
thread_local KeyboardHold* hook_owner = nullptr;

KeyHold::Time steady_now() {
    return std::chrono::duration_cast<KeyHold::Time>(std::chrono::steady_clock::now().time_since_epoch());
}

std::vector<std::uint32_t> keys_down() {
    std::vector<std::uint32_t> down;
    for (int key = 1; key < 255; ++key) {
        if ((GetAsyncKeyState(key) & 0x8000) != 0) down.push_back(static_cast<std::uint32_t>(key));
    }
    return down;
}

void send_keys(const std::vector<KeyEvent>& keys) {
    if (keys.empty()) return;
    std::vector<INPUT> inputs(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
        INPUT& input = inputs[i];
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = static_cast<WORD>(keys[i].key);
        input.ki.wScan = static_cast<WORD>(keys[i].scan_code);
        input.ki.dwFlags =
            (keys[i].press ? 0 : KEYEVENTF_KEYUP) | ((keys[i].flags & LLKHF_EXTENDED) != 0 ? KEYEVENTF_EXTENDEDKEY : 0);
        input.ki.dwExtraInfo = KeyboardHold::replay_marker;
    }
    SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

}  // namespace

Result<std::unique_ptr<KeyboardHold>> KeyboardHold::create(HWND window) {
    std::unique_ptr<KeyboardHold> self(new KeyboardHold(window));
    UniqueKernelHandle ready(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!ready) return make_error("cannot create an event for the keyboard hold's thread");
    KeyboardHold* raw = self.get();
    self->thread_ = std::thread([raw, event = ready.get()] { raw->run(event); });
    WaitForSingleObject(ready.get(), INFINITE);
    return self;
}

KeyboardHold::~KeyboardHold() {
    if (thread_.joinable()) {
        PostThreadMessageW(thread_id_, WM_QUIT, 0, 0);
        thread_.join();
    }
}

void KeyboardHold::begin() { PostThreadMessageW(thread_id_, begin_message, 0, 0); }

void KeyboardHold::focus_arrived() { PostThreadMessageW(thread_id_, focus_message, 0, 0); }

void KeyboardHold::run(HANDLE ready) {
    hook_owner = this;
    thread_id_ = GetCurrentThreadId();
    MSG message;
    PeekMessageW(&message, nullptr, WM_USER, WM_USER, PM_NOREMOVE);  // makes the thread's queue
    SetEvent(ready);
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        switch (message.message) {
        case begin_message:
            on_begin();
            break;
        case focus_message:
            if (book_.state() == KeyHold::State::Holding) {
                book_.release(window_has_keyboard() ? KeyHold::Disposition::Deliver : KeyHold::Disposition::Discard);
                send_next_batch();
            }
            break;
        case batch_done_message:
            send_next_batch();
            break;
        case WM_TIMER:
            if (message.wParam == deadline_timer_) on_deadline();
            break;
        default:
            break;
        }
    }
    finish();
}

void KeyboardHold::on_begin() {
    const std::vector<std::uint32_t> down = keys_down();
    if (!book_.begin(steady_now(), down)) return;
    hook_.reset(SetWindowsHookExW(WH_KEYBOARD_LL, &KeyboardHold::hook_procedure, GetModuleHandleW(nullptr), 0));
    if (!hook_) {
        (void)book_.expire(KeyHold::Disposition::Discard);
        return;
    }
    // Ticks at the limit, and once a limit later if a batch is then still on its way.
    deadline_timer_ = SetTimer(nullptr, 0, static_cast<UINT>((book_.deadline() - steady_now()).count()), nullptr);
}

void KeyboardHold::send_next_batch() {
    const std::vector<KeyEvent> batch = book_.take_batch();
    if (batch.empty()) {
        if (book_.state() == KeyHold::State::Idle) finish();
        return;
    }
    // Never to another window: if ours lost the foreground, what is left goes nowhere.
    if (!window_has_keyboard()) {
        (void)book_.expire(KeyHold::Disposition::Discard);
        finish();
        return;
    }
    send_keys(batch);
}

void KeyboardHold::on_deadline() {
    const auto disposition = window_has_keyboard() ? KeyHold::Disposition::Deliver : KeyHold::Disposition::Discard;
    if (book_.state() == KeyHold::State::Holding) {
        // The view never said it has the keyboard: the kept keys go the way they would have
        // gone, still watched, so that keys typed now wait behind them.
        book_.release(disposition);
        send_next_batch();
    } else if (book_.state() == KeyHold::State::Replaying && replayed_ == replayed_at_last_tick_) {
        // Nothing of ours has come past for a whole limit (another hook may have swallowed
        // it): stop waiting, and let the rest go as it is.
        const std::vector<KeyEvent> rest = book_.expire(disposition);
        finish();
        send_keys(rest);
    }
    replayed_at_last_tick_ = replayed_;
}

void KeyboardHold::finish() {
    hook_.reset();
    if (deadline_timer_ != 0) {
        KillTimer(nullptr, deadline_timer_);
        deadline_timer_ = 0;
    }
}

bool KeyboardHold::window_has_keyboard() const {
    return IsWindowVisible(window_) && !IsIconic(window_) && GetForegroundWindow() == window_;
}

LRESULT CALLBACK KeyboardHold::hook_procedure(int code, WPARAM wparam, LPARAM lparam) {
    if (hook_owner == nullptr) return CallNextHookEx(nullptr, code, wparam, lparam);
    return hook_owner->on_hook(code, wparam, lparam);
}

LRESULT KeyboardHold::on_hook(int code, WPARAM wparam, LPARAM lparam) {
    if (code != HC_ACTION) return CallNextHookEx(nullptr, code, wparam, lparam);
    const auto* info = reinterpret_cast<const KBDLLHOOKSTRUCT*>(lparam);
    if ((info->flags & LLKHF_INJECTED) != 0 && info->dwExtraInfo == replay_marker) {
        // One of ours coming past again: it goes on to the window. The next batch is sent
        // from the loop, not from inside the hook.
        ++replayed_;
        if (book_.on_replayed()) PostThreadMessageW(thread_id_, batch_done_message, 0, 0);
        return CallNextHookEx(nullptr, code, wparam, lparam);
    }
    const KeyEvent event{.key = info->vkCode,
                         .scan_code = info->scanCode,
                         .flags = info->flags & LLKHF_EXTENDED,
                         .press = (info->flags & LLKHF_UP) == 0};
    switch (book_.on_key(event)) {
    case KeyHold::Verdict::Keep:
    case KeyHold::Verdict::Drop:
        return 1;  // nobody else sees it
    case KeyHold::Verdict::Pass:
        break;
    }
    return CallNextHookEx(nullptr, code, wparam, lparam);
}

}  // namespace lorvane::shell::win32
