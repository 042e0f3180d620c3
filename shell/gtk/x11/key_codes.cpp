#include "key_codes.hpp"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XKBstr.h>
#include <X11/keysym.h>

#include <cstring>
#include <string>

#include "lorvane/shell/key_table.hpp"

namespace lorvane::shell::gtk {
namespace {

// The key code at a named place, 0 when the server names no key so.
unsigned code_at(Display* display, const char* xkb_name) {
    XkbDescPtr keyboard = XkbAllocKeyboard();
    if (keyboard == nullptr) return 0;
    unsigned found = 0;
    if (XkbGetNames(display, XkbKeyNamesMask, keyboard) == Success && keyboard->names != nullptr &&
        keyboard->names->keys != nullptr) {
        for (int code = keyboard->min_key_code; code <= keyboard->max_key_code && found == 0; ++code) {
            if (std::strncmp(keyboard->names->keys[code].name, xkb_name, XkbKeyNameLength) == 0) {
                found = static_cast<unsigned>(code);
            }
        }
    }
    XkbFreeKeyboard(keyboard, 0, True);
    return found;
}

}  // namespace

unsigned key_code_for(Display* display, const std::string& key) {
    const KeyRow* row = find_key(key);
    if (row == nullptr) return 0;
    // A key whose symbol moves with the layout is found at its place where the server names
    // places, by its symbol on a US keyboard otherwise.
    if (!row->place.empty()) {
        if (const unsigned code = code_at(display, std::string(row->place).c_str()); code != 0) return code;
    }
    return XKeysymToKeycode(display, static_cast<KeySym>(row->keysym));
}

}  // namespace lorvane::shell::gtk
