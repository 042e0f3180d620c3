#include "key_codes.hpp"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XKBstr.h>
#include <X11/keysym.h>

#include <cstring>
#include <string_view>
#include <utility>

namespace lorvane::shell::gtk {
namespace {

// Each punctuation key of the notation, by the XKB name of its place on the keyboard and the
// symbol it types on a US keyboard (used when the server does not name its keys).
struct Place {
    std::string_view key;
    const char* xkb_name;
    KeySym us_symbol;
};
constexpr Place places[] = {
    {"`", "TLDE", XK_grave},       {"-", "AE11", XK_minus},        {"=", "AE12", XK_equal},
    {"[", "AD11", XK_bracketleft}, {"]", "AD12", XK_bracketright}, {"\\", "BKSL", XK_backslash},
    {";", "AC10", XK_semicolon},   {"'", "AC11", XK_apostrophe},   {",", "AB08", XK_comma},
    {".", "AB09", XK_period},      {"/", "AB10", XK_slash},
};

KeySym symbol_for(const std::string& key) {
    static constexpr std::pair<std::string_view, KeySym> named[] = {
        {"Plus", XK_plus},     {"Space", XK_space},   {"Tab", XK_Tab},
        {"Enter", XK_Return},  {"Escape", XK_Escape}, {"Backspace", XK_BackSpace},
        {"Delete", XK_Delete}, {"Insert", XK_Insert}, {"Home", XK_Home},
        {"End", XK_End},       {"PageUp", XK_Prior},  {"PageDown", XK_Next},
        {"Up", XK_Up},         {"Down", XK_Down},     {"Left", XK_Left},
        {"Right", XK_Right},
    };
    for (const auto& [name, sym] : named) {
        if (key == name) return sym;
    }
    if (key.size() == 1 && key[0] >= 'A' && key[0] <= 'Z') return XK_a + (key[0] - 'A');
    if (key.size() == 1 && key[0] >= '0' && key[0] <= '9') return XK_0 + (key[0] - '0');
    return XStringToKeysym(key.c_str());  // F1 … F24
}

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
    for (const Place& place : places) {
        if (key != place.key) continue;
        if (const unsigned code = code_at(display, place.xkb_name); code != 0) return code;
        return XKeysymToKeycode(display, place.us_symbol);
    }
    const KeySym sym = symbol_for(key);
    return sym == NoSymbol ? 0 : XKeysymToKeycode(display, sym);
}

}  // namespace lorvane::shell::gtk
