/*
 * Runs shortcut text through the parser from both ends: accepted spellings are parsed, written
 * back in canonical form and parsed again, while refused ones are matched against the error they
 * give. A parsed accelerator is a set of modifier flags plus one key name, and to_string turns it
 * into the text that the tests compare. The last test hands parsed accelerators to
 * check_global_shortcut, a separate step that refuses some combinations the parser accepts.
 */
#include "lorvane/shell/accelerator.hpp"

#include <string>

#include <gtest/gtest.h>

namespace lorvane::shell {
namespace {

// Aliases, letter case, surrounding spaces and modifier order all vanish in the canonical text.
// Modifiers come out as Ctrl, Shift, Alt, Super however they were typed, and CommandOrControl maps
// to Ctrl here while Cmd alone maps to Super.
TEST(Accelerator, CanonicalForms) {
    struct Case {
        std::string_view text, canonical;
    };
    // The plus sign is both separator and key: in "Ctrl++" the final plus is the key, and it is
    // written back as the word Plus.
    const Case cases[] = {
        {"Ctrl+`", "Ctrl+`"},
        {"CommandOrControl+Backquote", "Ctrl+`"},
        {"cmdorctrl+backquote", "Ctrl+`"},
        {"control + grave", "Ctrl+`"},
        {"Shift+Ctrl+a", "Ctrl+Shift+A"},
        {"Super+Alt+Shift+Ctrl+Z", "Ctrl+Shift+Alt+Super+Z"},
        {"Option+Meta+1", "Alt+Super+1"},
        {"Cmd+KeyK", "Super+K"},
        {"Alt+Digit7", "Alt+7"},
        {"F1", "F1"},
        {"ctrl+f12", "Ctrl+F12"},
        {"Shift+F24", "Shift+F24"},
        {"Esc", "Escape"},
        {"Ctrl+Return", "Ctrl+Enter"},
        {"Alt+space", "Alt+Space"},
        {"Ctrl+PageUp", "Ctrl+PageUp"},
        {"Ctrl+pgdn", "Ctrl+PageDown"},
        {"ArrowLeft", "Left"},
        {"Ctrl+Del", "Ctrl+Delete"},
        {"Ctrl+Plus", "Ctrl+Plus"},
        {"Ctrl++", "Ctrl+Plus"},
        {"+", "Plus"},
        {"Ctrl+-", "Ctrl+-"},
        {"Ctrl+Minus", "Ctrl+-"},
        {"Ctrl+=", "Ctrl+="},
        {"Ctrl+[", "Ctrl+["},
        {"Ctrl+BracketRight", "Ctrl+]"},
        {"Ctrl+\\", "Ctrl+\\"},
        {"Ctrl+Semicolon", "Ctrl+;"},
        {"Ctrl+'", "Ctrl+'"},
        {"Ctrl+Comma", "Ctrl+,"},
        {"Ctrl+Period", "Ctrl+."},
        {"Ctrl+/", "Ctrl+/"},
        {"  Ctrl+Tab  ", "Ctrl+Tab"},
    };
    for (const Case& c : cases) {
        auto parsed = parse_accelerator(c.text);
        ASSERT_TRUE(parsed) << c.text << ": " << parsed.error().message;
        const std::string text = to_string(*parsed);
        EXPECT_EQ(text, c.canonical) << c.text;
        // The canonical text is an identity: it reads back as the same accelerator.
        auto again = parse_accelerator(text);
        ASSERT_TRUE(again) << text;
        EXPECT_EQ(*again, *parsed) << text;
    }
}

TEST(Accelerator, FieldsOfAParse) {
    auto parsed = parse_accelerator("Ctrl+Shift+`");
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->modifiers, Modifiers::Ctrl | Modifiers::Shift);
    EXPECT_EQ(parsed->key, "`");
    EXPECT_FALSE(has_modifier(parsed->modifiers, Modifiers::Alt));
}

TEST(Accelerator, Errors) {
    struct Case {
        std::string_view text, error;
    };
    // "Ctrl+" has nothing after its separator, so it lacks a key, while "Ctrl++A" has a gap before
    // a real key and reports an empty part. Function keys run from F1 to F24 without leading
    // zeros, so F0, F25 and F01 are unknown. "Ctrl+Control+A" shows that repeats are found across
    // aliases.
    const Case cases[] = {
        {"", "empty accelerator"},
        {"   ", "empty accelerator"},
        {"Ctrl", "no key in accelerator \"Ctrl\""},
        {"Ctrl+Shift", "no key in accelerator \"Ctrl+Shift\""},
        {"Ctrl+", "no key in accelerator \"Ctrl+\""},
        {"Ctrl++A", "empty part in accelerator \"Ctrl++A\""},
        {"+A", "empty part in accelerator \"+A\""},
        {"A+B", "more than one key in accelerator \"A+B\": \"A\" and \"B\""},
        {"Ctrl+A+F5", "more than one key in accelerator \"Ctrl+A+F5\": \"A\" and \"F5\""},
        {"A+Ctrl", "key \"A\" must come last in accelerator \"A+Ctrl\""},
        {"Hyper+A", "unknown modifier \"Hyper\" in accelerator \"Hyper+A\""},
        {"Ctrl+Banana", "unknown key \"Banana\" in accelerator \"Ctrl+Banana\""},
        {"Ctrl+F25", "unknown key \"F25\""},
        {"Ctrl+F0", "unknown key \"F0\""},
        {"Ctrl+F01", "unknown key \"F01\""},
        {"Ctrl+é", "unknown key \"é\""},
        {"Ctrl+!", "unknown key \"!\""},
        {"Ctrl+Control+A", "modifier \"Control\" repeated"},
    };
    for (const Case& c : cases) {
        auto parsed = parse_accelerator(c.text);
        ASSERT_FALSE(parsed) << c.text << " parsed as " << to_string(*parsed);
        // A substring match, so that a case may give just the telling part of a longer message.
        EXPECT_NE(parsed.error().message.find(c.error), std::string::npos)
            << c.text << " -> " << parsed.error().message;
    }
}

TEST(Accelerator, GlobalShortcutsNeedCtrlAltOrSuperUnlessTheKeyIsAFunctionKey) {
    struct Case {
        std::string_view text;
        bool allowed;
    };
    // Shift does not qualify by itself: Shift+A is refused, yet Shift+Alt+K passes because of Alt
    // and Shift+F24 because of its key.
    const Case cases[] = {
        {"A", false},           {"Shift+A", false}, {"`", false},        {"Space", false},  {"Escape", false},
        {"Shift+Enter", false}, {"Ctrl+`", true},   {"Alt+A", true},     {"Super+1", true}, {"Shift+Alt+K", true},
        {"F1", true},           {"F12", true},      {"Shift+F24", true},
    };
    for (const Case& c : cases) {
        auto parsed = parse_accelerator(c.text);
        ASSERT_TRUE(parsed) << c.text;
        auto checked = check_global_shortcut(*parsed);
        EXPECT_EQ(static_cast<bool>(checked), c.allowed) << c.text;
        if (!c.allowed) {
            EXPECT_EQ(checked.error().message, "global shortcut \"" + to_string(*parsed) +
                                                   "\" needs a modifier key (Ctrl, Alt or Super): only function "
                                                   "keys may be used alone");
        }
    }
}

}  // namespace
}  // namespace lorvane::shell
