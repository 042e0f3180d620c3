#include "hot_key.hpp"

#include <array>
#include <charconv>
#include <string_view>
#include <utility>

namespace lorvane::shell::win32 {
namespace {

struct NamedKey {
    std::string_view name;
    UINT virtual_key;
};

constexpr std::array<NamedKey, 15> named_keys{{
    {"Space", VK_SPACE},
    {"Tab", VK_TAB},
    {"Enter", VK_RETURN},
    {"Escape", VK_ESCAPE},
    {"Backspace", VK_BACK},
    {"Delete", VK_DELETE},
    {"Insert", VK_INSERT},
    {"Home", VK_HOME},
    {"End", VK_END},
    {"PageUp", VK_PRIOR},
    {"PageDown", VK_NEXT},
    {"Up", VK_UP},
    {"Down", VK_DOWN},
    {"Left", VK_LEFT},
    {"Right", VK_RIGHT},
}};

// Set 1 scan codes of the punctuation keys where a US keyboard has them.
struct PositionedKey {
    std::string_view name;
    UINT scan_code;
};

constexpr std::array<PositionedKey, 11> positioned_keys{{
    {"`", 0x29},
    {"-", 0x0C},
    {"=", 0x0D},
    {"[", 0x1A},
    {"]", 0x1B},
    {"\\", 0x2B},
    {";", 0x27},
    {"'", 0x28},
    {",", 0x33},
    {".", 0x34},
    {"/", 0x35},
}};

Result<UINT> virtual_key(std::string_view key, HKL layout) {
    if (key.size() == 1 && ((key[0] >= 'A' && key[0] <= 'Z') || (key[0] >= '0' && key[0] <= '9'))) {
        return static_cast<UINT>(key[0]);  // letters and digits have their character as code
    }
    for (const auto& named : named_keys) {
        if (named.name == key) return named.virtual_key;
    }
    if (key == "Plus") return static_cast<UINT>(VK_OEM_PLUS);
    if (key.size() >= 2 && key[0] == 'F') {
        int number = 0;
        const auto [end, error] = std::from_chars(key.data() + 1, key.data() + key.size(), number);
        if (error == std::errc{} && end == key.data() + key.size() && number >= 1 && number <= 24) {
            return static_cast<UINT>(VK_F1 + number - 1);
        }
    }
    for (const auto& positioned : positioned_keys) {
        if (positioned.name != key) continue;
        const UINT code = MapVirtualKeyExW(positioned.scan_code, MAPVK_VSC_TO_VK_EX, layout);
        if (code == 0) return make_error("the key \"" + std::string(key) + "\" is not on this keyboard layout");
        return code;
    }
    return make_error("the key \"" + std::string(key) + "\" cannot be a hot key");
}

}  // namespace

Result<HotKeyCode> hot_key_code(const Accelerator& accelerator, HKL layout) {
    auto key = virtual_key(accelerator.key, layout);
    if (!key) return key.error();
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
        release();
        window_ = other.window_;
        id_ = other.id_;
        code_ = other.code_;
        registered_ = std::exchange(other.registered_, false);
    }
    return *this;
}

HotKeyRegistration::~HotKeyRegistration() { release(); }

void HotKeyRegistration::release() {
    if (registered_) UnregisterHotKey(window_, id_);
    registered_ = false;
}

}  // namespace lorvane::shell::win32
