/*
 * Maps an accelerator to the modifier flags and key code Windows wants, then claims that
 * combination for as long as a HotKeyRegistration lives. Translation comes first, so an unknown
 * key fails before Windows is asked. Moving hands the claim over: `registered_` marks the one
 * object that must give it back.
 */
#include "hot_key.hpp"

#include <string>
#include <string_view>
#include <utility>

#include "lorvane/shell/key_table.hpp"

namespace lorvane::shell::win32 {
namespace {

Result<UINT> virtual_key(std::string_view key, HKL layout) {
    const KeyRow* row = find_key(key);
    if (row == nullptr) return make_error("the key \"" + std::string(key) + "\" cannot be a hot key");
    // A zero scan code marks a row whose virtual key is used as it stands, whatever the layout.
    if (row->scan_code == 0) return static_cast<UINT>(row->virtual_key);
    // A key whose symbol moves with the layout is found at its place on a US keyboard.
    const UINT code = MapVirtualKeyExW(row->scan_code, MAPVK_VSC_TO_VK_EX, layout);
    if (code == 0) return make_error("the key \"" + std::string(key) + "\" is not on this keyboard layout");
    return code;
}

}  // namespace

Result<HotKeyCode> hot_key_code(const Accelerator& accelerator, HKL layout) {
    auto key = virtual_key(accelerator.key, layout);
    if (!key) return key.error();
    // Ctrl+Shift, for example, gives MOD_NOREPEAT | MOD_CONTROL | MOD_SHIFT, which is 0x4000 | 0x2
    // | 0x4 = 0x4006.
    UINT modifiers = MOD_NOREPEAT;
    if (has_modifier(accelerator.modifiers, Modifiers::Ctrl)) modifiers |= MOD_CONTROL;
    if (has_modifier(accelerator.modifiers, Modifiers::Shift)) modifiers |= MOD_SHIFT;
    if (has_modifier(accelerator.modifiers, Modifiers::Alt)) modifiers |= MOD_ALT;
    if (has_modifier(accelerator.modifiers, Modifiers::Super)) modifiers |= MOD_WIN;
    return HotKeyCode{modifiers, *key};
}

Result<HotKeyRegistration> HotKeyRegistration::create(HWND window, int id, const Accelerator& accelerator, HKL layout) {
    auto code = hot_key_code(accelerator, layout);
    if (!code) return code.error();
    if (!RegisterHotKey(window, id, code->modifiers, code->virtual_key)) {
        const DWORD error = GetLastError();
        if (error == ERROR_HOTKEY_ALREADY_REGISTERED) {
            return make_error("the hot key " + to_string(accelerator) + " is held by another program");
        }
        return make_error("registering the hot key " + to_string(accelerator) + " failed with error " +
                          std::to_string(error));
    }
    HotKeyRegistration registration(window, id, *code);
    registration.registered_ = true;
    return registration;
}

HotKeyRegistration::HotKeyRegistration(HotKeyRegistration&& other) noexcept
    : window_(other.window_),
      id_(other.id_),
      code_(other.code_),
      registered_(std::exchange(other.registered_, false)) {}

HotKeyRegistration& HotKeyRegistration::operator=(HotKeyRegistration&& other) noexcept {
    if (this != &other) {
        // The target's own hot key goes first, because its window and id are about to be
        // overwritten and it could not be unregistered afterwards.
        release();
        window_ = other.window_;
        id_ = other.id_;
        code_ = other.code_;
        registered_ = std::exchange(other.registered_, false);
    }
    return *this;
}

HotKeyRegistration::~HotKeyRegistration() { release(); }

// Windows frees a hot key only from the thread that registered it, so the owner must be destroyed
// there. Clearing the flag makes a second call do nothing.
void HotKeyRegistration::release() {
    if (registered_) UnregisterHotKey(window_, id_);
    registered_ = false;
}

}  // namespace lorvane::shell::win32
