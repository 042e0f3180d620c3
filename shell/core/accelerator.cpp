/*
 * Reads shortcut text into modifier flags and one key name, writes it back in a fixed spelling,
 * and decides which combinations may be global shortcuts. parse_accelerator splits the text at the
 * plus signs and tries each part as a modifier before it looks in the key table. It stores the
 * table's own spelling of the key, so to_string gives one text for the different ways of writing
 * the same accelerator.
 */
#include "lorvane/shell/accelerator.hpp"

#include <array>
#include <optional>
#include <vector>

#include "ascii_text.hpp"
#include "lorvane/shell/key_table.hpp"

namespace lorvane::shell {
namespace {

// Canonical order and spelling of the modifiers in an accelerator's text.
constexpr std::array<std::pair<Modifiers, std::string_view>, 4> canonical_modifiers{
    {{Modifiers::Ctrl, "Ctrl"}, {Modifiers::Shift, "Shift"}, {Modifiers::Alt, "Alt"}, {Modifiers::Super, "Super"}}};

// Several spellings share one flag, and "cmdorctrl" means Ctrl while plain "cmd" means Super.
std::optional<Modifiers> modifier_named(std::string_view name) {
    static constexpr std::array<std::pair<std::string_view, Modifiers>, 13> names{{
        {"ctrl", Modifiers::Ctrl},
        {"control", Modifiers::Ctrl},
        {"cmdorctrl", Modifiers::Ctrl},
        {"cmdorcontrol", Modifiers::Ctrl},
        {"commandorcontrol", Modifiers::Ctrl},
        {"commandorctrl", Modifiers::Ctrl},
        {"shift", Modifiers::Shift},
        {"alt", Modifiers::Alt},
        {"option", Modifiers::Alt},
        {"super", Modifiers::Super},
        {"meta", Modifiers::Super},
        {"cmd", Modifiers::Super},
        {"command", Modifiers::Super},
    }};
    for (const auto& [spelling, modifier] : names) {
        if (ascii_iequals(name, spelling)) return modifier;
    }
    return std::nullopt;
}

bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Returns the table's own name for the key, whether `name` matched that name or one of the row's
// space-separated aliases; the first matching row wins.
std::optional<std::string> key_named(std::string_view name) {
    // Key codes as the web names them: "KeyA", "Digit1".
    if (name.size() == 4 && ascii_iequals(name.substr(0, 3), "key") && is_letter(name[3])) name.remove_prefix(3);
    // The exact length and the digit test leave longer names whole: "Digit1" is looked up as "1",
    // but "Digit12" goes to the table as it stands.
    if (name.size() == 6 && ascii_iequals(name.substr(0, 5), "digit") && name[5] >= '0' && name[5] <= '9') {
        name.remove_prefix(5);
    }
    for (const KeyRow& row : key_table()) {
        if (ascii_iequals(name, row.name)) return std::string(row.name);
        for (std::string_view rest = row.aliases; !rest.empty();) {
            const std::size_t space = rest.find(' ');
            if (ascii_iequals(name, rest.substr(0, space))) return std::string(row.name);
            // After the last alias `space` is npos, and npos + 1 would wrap to 0 and repeat the
            // same text forever, so an empty view ends the loop instead.
            rest = space == std::string_view::npos ? std::string_view() : rest.substr(space + 1);
        }
    }
    return std::nullopt;
}

}  // namespace

Result<Accelerator> parse_accelerator(std::string_view text) {
    const std::string quoted = std::string("\"").append(text).append("\"");
    if (trim(text).empty()) return make_error("empty accelerator");

    // "+" separates the parts, so the plus key itself is written "Plus"; a trailing "++"
    // ("Ctrl++") and a lone "+" are read as that key too.
    std::vector<std::string_view> parts;
    std::string_view rest = trim(text);
    bool plus_key = false;
    if (rest == "+") {
        rest = {};
        plus_key = true;
    } else if (rest.size() >= 2 && rest.substr(rest.size() - 2) == "++") {
        // Both signs go, the separator and the key itself: "Ctrl++" leaves "Ctrl" to split, and
        // "Plus" is appended as the last part afterwards.
        rest.remove_suffix(2);
        plus_key = true;
    }
    while (!rest.empty()) {
        const auto plus = rest.find('+');
        parts.push_back(trim(rest.substr(0, plus)));
        if (plus == std::string_view::npos) break;
        rest = rest.substr(plus + 1);
        if (rest.empty()) parts.push_back({});  // "Ctrl+" ends in an empty part
    }
    if (plus_key) parts.push_back("Plus");

    Accelerator accelerator;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const std::string_view part = parts[i];
        const bool last = i + 1 == parts.size();
        if (part.empty()) {
            // "Ctrl+" fails here for want of a key, while "Ctrl++A" fails for the empty part in
            // its middle.
            return make_error(last ? "no key in accelerator " + quoted : "empty part in accelerator " + quoted);
        }
        if (const auto modifier = modifier_named(part)) {
            if (last) return make_error("no key in accelerator " + quoted);
            // The test is on the flag, not the spelling, so "Ctrl+Control+A" counts as a repeat.
            if (has_modifier(accelerator.modifiers, *modifier)) {
                return make_error("modifier \"" + std::string(part) + "\" repeated in accelerator " + quoted);
            }
            accelerator.modifiers |= *modifier;
            continue;
        }
        // Looked up even when the part is not the last, so that the error can tell a misplaced key
        // ("A+Ctrl") from a second key ("A+B") and from an unknown word.
        const auto key = key_named(part);
        if (!last) {
            if (key && modifier_named(parts.back())) {
                return make_error("key \"" + std::string(part) + "\" must come last in accelerator " + quoted);
            }
            if (key) {
                return make_error("more than one key in accelerator " + quoted + ": \"" + std::string(part) +
                                  "\" and \"" + std::string(parts.back()) + "\"");
            }
            return make_error("unknown modifier \"" + std::string(part) + "\" in accelerator " + quoted);
        }
        if (!key) return make_error("unknown key \"" + std::string(part) + "\" in accelerator " + quoted);
        // Only the last part gets this far, and text that is not blank yields at least one part,
        // so a returned accelerator has exactly one key.
        accelerator.key = *key;
    }
    return accelerator;
}

Result<void> check_global_shortcut(const Accelerator& accelerator) {
    // Relies on the capital F of the parsed key name; the letter F alone is too short to match.
    const bool function_key = accelerator.key.size() >= 2 && accelerator.key[0] == 'F' && accelerator.key[1] >= '1' &&
                              accelerator.key[1] <= '9';
    // Shift is left out, so "Shift+A" is refused, while "Shift+F5" passes as a function key.
    const Modifiers chord = Modifiers::Ctrl | Modifiers::Alt | Modifiers::Super;
    if (function_key || (accelerator.modifiers & chord) != Modifiers::None) return {};
    return make_error("global shortcut \"" + to_string(accelerator) +
                      "\" needs a modifier key (Ctrl, Alt or Super): only function keys may be used alone");
}

std::string to_string(const Accelerator& accelerator) {
    std::string text;
    // The order comes from the table, not from the typed text: "shift+ctrl+" before a key is
    // written back as "Ctrl+Shift+".
    for (const auto& [modifier, name] : canonical_modifiers) {
        if (has_modifier(accelerator.modifiers, modifier)) {
            text += name;
            text += '+';
        }
    }
    return text + accelerator.key;
}

}  // namespace lorvane::shell
