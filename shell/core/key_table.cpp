/*
 * Builds one table of keys at compile time, pairing each key's name with its codes on the
 * different platforms, and finds rows in it by name. The rows are laid down in a fixed order:
 * letters, digits, the keys named one by one, then function keys. Nothing changes the table
 * afterwards, so the pointers and the span handed out stay valid for the whole run.
 */
#include "lorvane/shell/key_table.hpp"

#include <array>

namespace lorvane::shell {
namespace {

constexpr std::size_t letters = 26;
constexpr std::size_t digits = 10;
constexpr std::size_t function_keys = 24;

// Names of the keys that come in runs, with static storage for the views into them.
constexpr char letter_names[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr char lower_letter_names[] = "abcdefghijklmnopqrstuvwxyz";
constexpr char digit_names[] = "0123456789";
// The order matters: make_table derives both codes from the index, so entry i must be the name of
// key F(i + 1).
constexpr std::array<std::string_view, function_keys> function_names{
    "F1",  "F2",  "F3",  "F4",  "F5",  "F6",  "F7",  "F8",  "F9",  "F10", "F11", "F12",
    "F13", "F14", "F15", "F16", "F17", "F18", "F19", "F20", "F21", "F22", "F23", "F24"};

// The keys named one by one. Keysyms and virtual keys are the values of X11's keysymdef.h
// and Windows' winuser.h.
constexpr KeyRow named_keys[] = {
    {"`", "backquote grave", "grave", 0x60, "TLDE", 0, 0x29},
    {"-", "minus", "minus", 0x2d, "AE11", 0, 0x0C},
    {"=", "equal equals", "equal", 0x3d, "AE12", 0, 0x0D},
    {"[", "bracketleft", "bracketleft", 0x5b, "AD11", 0, 0x1A},
    {"]", "bracketright", "bracketright", 0x5d, "AD12", 0, 0x1B},
    {"\\", "backslash", "backslash", 0x5c, "BKSL", 0, 0x2B},
    {";", "semicolon", "semicolon", 0x3b, "AC10", 0, 0x27},
    {"'", "quote", "apostrophe", 0x27, "AC11", 0, 0x28},
    {",", "comma", "comma", 0x2c, "AB08", 0, 0x33},
    {".", "period", "period", 0x2e, "AB09", 0, 0x34},
    {"/", "slash", "slash", 0x2f, "AB10", 0, 0x35},
    {"Plus", "plus", "plus", 0x2b, "", 0xBB, 0},
    {"Space", "space", "space", 0x20, "", 0x20, 0},
    {"Tab", "tab", "Tab", 0xff09, "", 0x09, 0},
    {"Enter", "enter return", "Return", 0xff0d, "", 0x0D, 0},
    {"Escape", "escape esc", "Escape", 0xff1b, "", 0x1B, 0},
    {"Backspace", "backspace", "BackSpace", 0xff08, "", 0x08, 0},
    {"Delete", "delete del", "Delete", 0xffff, "", 0x2E, 0},
    {"Insert", "insert", "Insert", 0xff63, "", 0x2D, 0},
    {"Home", "home", "Home", 0xff50, "", 0x24, 0},
    {"End", "end", "End", 0xff57, "", 0x23, 0},
    {"PageUp", "pageup pgup", "Page_Up", 0xff55, "", 0x21, 0},
    {"PageDown", "pagedown pgdn", "Page_Down", 0xff56, "", 0x22, 0},
    {"Up", "up arrowup", "Up", 0xff52, "", 0x26, 0},
    {"Down", "down arrowdown", "Down", 0xff54, "", 0x28, 0},
    {"Left", "left arrowleft", "Left", 0xff51, "", 0x25, 0},
    {"Right", "right arrowright", "Right", 0xff53, "", 0x27, 0},
};

// Here 26 + 10 + 27 + 24 = 87. It must match what make_table writes: with too few rows the
// constant evaluation runs past the array and does not compile, with too many blank rows stay at
// the end.
constexpr std::size_t row_count = letters + digits + std::size(named_keys) + function_keys;

constexpr std::array<KeyRow, row_count> make_table() {
    std::array<KeyRow, row_count> rows{};
    std::size_t at = 0;
    // For i = 2 the row gets the name "C", the portal name "c", keysym 0x63 and virtual key 0x43.
    // The views are one character long and point into the static arrays.
    for (std::size_t i = 0; i < letters; ++i) {
        // A letter's keysym is its small letter's; its virtual key is its capital's code.
        rows[at++] = {std::string_view(letter_names + i, 1),
                      "",
                      std::string_view(lower_letter_names + i, 1),
                      static_cast<std::uint32_t>('a' + i),
                      "",
                      static_cast<std::uint16_t>('A' + i),
                      0};
    }
    // A digit has one code in both systems, its character: '7' is 0x37 as keysym and as virtual
    // key.
    for (std::size_t i = 0; i < digits; ++i) {
        const std::string_view digit(digit_names + i, 1);
        rows[at++] = {digit, "", digit, static_cast<std::uint32_t>('0' + i), "", static_cast<std::uint16_t>('0' + i),
                      0};
    }
    for (const KeyRow& row : named_keys) rows[at++] = row;
    // Both code ranges run without gaps: F1 is 0xffbe and 0x70, and F12, at i = 11, is 0xffc9 and
    // 0x7B.
    for (std::size_t i = 0; i < function_keys; ++i) {
        rows[at++] = {function_names[i],
                      "",
                      function_names[i],
                      static_cast<std::uint32_t>(0xffbe + i),
                      "",
                      static_cast<std::uint16_t>(0x70 + i),
                      0};
    }
    return rows;
}

constexpr std::array<KeyRow, row_count> table = make_table();

}  // namespace

std::span<const KeyRow> key_table() { return table; }

// The match is exact and looks at the name column alone: "Escape" is found, while "escape" and
// "esc" give null, which callers must be ready for.
const KeyRow* find_key(std::string_view name) {
    for (const KeyRow& row : table) {
        if (row.name == name) return &row;
    }
    return nullptr;
}

}  // namespace lorvane::shell
