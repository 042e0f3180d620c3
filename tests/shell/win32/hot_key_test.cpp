// Accelerators mapped to RegisterHotKey's codes, and registrations against the real system:
// a key held by this process cannot be taken by another one.
#include "hot_key.hpp"

#include <set>
#include <string>

#include <gtest/gtest.h>

#include "lorvane/shell/key_table.hpp"
#include "unique_handle.hpp"

namespace lorvane::shell::win32 {
namespace {

// Flags of 0 load the layout without activating it, so callers pass the handle on explicitly. A
// layout that cannot be loaded gives null, which they assert against.
HKL layout(const wchar_t* name) { return LoadKeyboardLayoutW(name, 0); }

// A text that does not parse fails the test without ending it, because ASSERT cannot be used in a
// function that returns a value; the empty Accelerator lets the caller carry on.
Accelerator parsed(std::string_view text) {
    auto accelerator = parse_accelerator(text);
    EXPECT_TRUE(accelerator.ok()) << text;
    return accelerator ? *accelerator : Accelerator{};
}

TEST(HotKey_Code, MapsModifiersAndKeysUnderTheUsLayout) {
    const HKL us = layout(L"00000409");
    ASSERT_NE(us, nullptr);
    struct Case {
        std::string_view text;
        HotKeyCode expected;
    };
    // MOD_NOREPEAT is expected in every row. "Ctrl+Plus" expects no MOD_SHIFT, although typing a
    // plus on a US keyboard needs Shift: the name stands for the key.
    const Case cases[] = {
        {"Ctrl+`", {MOD_CONTROL | MOD_NOREPEAT, VK_OEM_3}},
        {"Ctrl+Shift+K", {MOD_CONTROL | MOD_SHIFT | MOD_NOREPEAT, 'K'}},
        {"Alt+7", {MOD_ALT | MOD_NOREPEAT, '7'}},
        {"Super+Space", {MOD_WIN | MOD_NOREPEAT, VK_SPACE}},
        {"Ctrl+Alt+F24", {MOD_CONTROL | MOD_ALT | MOD_NOREPEAT, VK_F24}},
        {"Shift+PageDown", {MOD_SHIFT | MOD_NOREPEAT, VK_NEXT}},
        {"Ctrl+Plus", {MOD_CONTROL | MOD_NOREPEAT, VK_OEM_PLUS}},
        {"Ctrl+-", {MOD_CONTROL | MOD_NOREPEAT, VK_OEM_MINUS}},
        {"Ctrl+/", {MOD_CONTROL | MOD_NOREPEAT, VK_OEM_2}},
        {"Ctrl+\\", {MOD_CONTROL | MOD_NOREPEAT, VK_OEM_5}},
        {"Ctrl+'", {MOD_CONTROL | MOD_NOREPEAT, VK_OEM_7}},
    };
    for (const auto& c : cases) {
        auto code = hot_key_code(parsed(c.text), us);
        ASSERT_TRUE(code.ok()) << c.text << ": " << code.error().message;
        EXPECT_EQ(code->modifiers, c.expected.modifiers) << c.text;
        EXPECT_EQ(code->virtual_key, c.expected.virtual_key) << c.text;
    }
}

// Every key an accelerator can name has a virtual key on a US keyboard ("=" and "Plus" are
// one key there).
TEST(HotKey_Code, EveryKeyOfTheTableHasAVirtualKey) {
    const HKL us = layout(L"00000409");
    ASSERT_NE(us, nullptr);
    std::set<UINT> seen;
    for (const KeyRow& row : key_table()) {
        auto code = hot_key_code(Accelerator{Modifiers::Ctrl, std::string(row.name)}, us);
        ASSERT_TRUE(code.ok()) << row.name << ": " << code.error().message;
        EXPECT_NE(code->virtual_key, 0u) << row.name;
        seen.insert(code->virtual_key);
    }
    // With n rows, the one shared key leaves n - 1 distinct codes; a second clash would leave n -
    // 2 and fail.
    EXPECT_EQ(seen.size(), key_table().size() - 1);
}

TEST(HotKey_Registration, HeldKeyCannotBeTakenByAnotherProgram) {
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    ASSERT_GT(length, 0u);
    std::wstring holder(path, length);
    // Looks for the holder beside the test program: C:\t\a.exe becomes C:\t\hot_key_holder.exe.
    holder = holder.substr(0, holder.find_last_of(L"\\/") + 1) + L"hot_key_holder.exe";
    const auto run_holder = [&]() -> DWORD {
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process{};
        // CreateProcessW may write into its command line, so it gets a mutable string; the quotes
        // keep a path with spaces in one piece.
        std::wstring command = L"\"" + holder + L"\"";
        if (!CreateProcessW(holder.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                            &process)) {
            // Moves start failures clear of the holder's own exit codes 0 to 2: error 2, file not
            // found, comes back as 102.
            return 100 + GetLastError();
        }
        const UniqueKernelHandle thread(process.hThread);
        const UniqueKernelHandle child(process.hProcess);
        WaitForSingleObject(child.get(), 60000);
        // Stays 99 if the exit code cannot be read. A holder still running after the minute's wait
        // reads as 259 (STILL_ACTIVE), so neither case passes for an answer.
        DWORD code = 99;
        GetExitCodeProcess(child.get(), &code);
        return code;
    };

    {
        auto held = HotKeyRegistration::create(nullptr, 7, parsed("Ctrl+`"), GetKeyboardLayout(0));
        ASSERT_TRUE(held.ok()) << held.error().message;
        EXPECT_EQ(run_holder(), 1u);  // refused: this process holds it
    }
    EXPECT_EQ(run_holder(), 0u);  // released with the registration
}

TEST(HotKey_Code, RefusesKeysWithoutACode) {
    // Windows virtual keys end at F24. The accelerator is built by hand so that the refusal comes
    // from hot_key_code and not from the parser.
    auto code = hot_key_code(Accelerator{Modifiers::Ctrl, "F25"}, GetKeyboardLayout(0));
    ASSERT_FALSE(code.ok());
    EXPECT_NE(code.error().message.find("F25"), std::string::npos);
}

}  // namespace
}  // namespace lorvane::shell::win32
