#pragma once

// Every key an accelerator may name, once, with what each platform calls it: the desktop
// portal's trigger name (an XKB keysym name), the X keysym and, for the keys whose symbol moves
// with the layout, the XKB name of the key's place; the Windows virtual key or, for those
// same keys, the set-1 scan code of the place where a US keyboard has them.

#include <cstdint>
#include <span>
#include <string_view>

namespace lorvane::shell {

struct KeyRow {
    std::string_view name;      // canonical, as accelerators write it ("A", "`", "PageUp", "F5")
    std::string_view aliases;   // other spellings an accelerator may use, space-separated, lower case
    std::string_view portal;    // the keysym name in a portal trigger ("grave", "Page_Up")
    std::uint32_t keysym;       // on a US layout
    std::string_view place;     // XKB key name of the key's place ("TLDE"); empty: found by its keysym
    std::uint16_t virtual_key;  // Windows; 0 where the scan code finds it
    std::uint16_t scan_code;    // Windows set-1 code of the place; 0 where the virtual key is fixed
};

// Letters, digits, punctuation, the named keys and F1 to F24.
std::span<const KeyRow> key_table();

// The row of a canonical key name; nullptr when no key is named so.
const KeyRow* find_key(std::string_view name);

}  // namespace lorvane::shell
