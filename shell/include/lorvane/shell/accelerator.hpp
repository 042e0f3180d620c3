#pragma once

// Keyboard accelerators such as "Ctrl+`" or "CommandOrControl+Shift+K", parsed into a
// canonical form whose text is the identity of a registered global shortcut.

#include <string>
#include <string_view>

#include "lorvane/shell/result.hpp"

namespace lorvane::shell {

enum class Modifiers : unsigned {
    None = 0,
    Ctrl = 1u << 0,
    Shift = 1u << 1,
    Alt = 1u << 2,
    Super = 1u << 3,
};

constexpr Modifiers operator|(Modifiers a, Modifiers b) {
    return static_cast<Modifiers>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}
constexpr Modifiers operator&(Modifiers a, Modifiers b) {
    return static_cast<Modifiers>(static_cast<unsigned>(a) & static_cast<unsigned>(b));
}
constexpr Modifiers& operator|=(Modifiers& a, Modifiers b) { return a = a | b; }
constexpr bool has_modifier(Modifiers set, Modifiers flag) { return (set & flag) != Modifiers::None; }

struct Accelerator {
    Modifiers modifiers = Modifiers::None;
    // Canonical key name: "A".."Z", "0".."9", punctuation as the character itself ("`", "-",
    // "=", "[", "]", "\\", ";", "'", ",", ".", "/"), "Plus", "F1".."F24", "Space", "Tab",
    // "Enter", "Escape", "Backspace", "Delete", "Insert", "Home", "End", "PageUp", "PageDown",
    // "Up", "Down", "Left", "Right".
    std::string key;

    bool operator==(const Accelerator&) const = default;
};

// Parses "+"-separated parts: any modifiers, then exactly one key, last. Names are matched
// without regard to case and surrounding spaces.
Result<Accelerator> parse_accelerator(std::string_view text);

// Whether `accelerator` may be held as a global shortcut: it needs Ctrl, Alt or Super, unless
// its key is a function key. A plain letter (or Shift with one) would take that key from
// every other program while the shortcut is held.
Result<void> check_global_shortcut(const Accelerator& accelerator);

// Canonical text: modifiers in the order Ctrl, Shift, Alt, Super, then the key, e.g. "Ctrl+`".
// Parsing it gives the same accelerator back.
std::string to_string(const Accelerator& accelerator);

}  // namespace lorvane::shell
