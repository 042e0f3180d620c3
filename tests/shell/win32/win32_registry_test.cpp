// The start-at-login entry written through the Win32 registry store into the real current
// user's registry, read back with the plain registry API so the test does not trust the store
// it checks.
#include "win32_registry.hpp"

#include <windows.h>

#include <array>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace lorvane::shell::win32 {
namespace {

// Tests write through the store's own key constants and read back through these, so both spellings
// must name the same keys.
const std::wstring run_key = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
const std::wstring approved_key = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run";

struct RawValue {
    DWORD type = REG_NONE;
    std::vector<BYTE> bytes;
};

// The value as stored, or nothing when it does not exist.
std::optional<RawValue> raw_value(const std::wstring& key, const std::wstring& name) {
    DWORD size = 0;
    DWORD type = 0;
    // The first call passes no buffer and learns only type and size. RRF_NOEXPAND returns
    // expandable text as stored, with its variables left in place.
    if (RegGetValueW(HKEY_CURRENT_USER, key.c_str(), name.c_str(), RRF_RT_ANY | RRF_NOEXPAND, &type, nullptr, &size) !=
        ERROR_SUCCESS) {
        return std::nullopt;
    }
    RawValue value{type, std::vector<BYTE>(size)};
    if (RegGetValueW(HKEY_CURRENT_USER, key.c_str(), name.c_str(), RRF_RT_ANY | RRF_NOEXPAND, &type, value.bytes.data(),
                     &size) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    // The size asked for beforehand can include room for an extra terminator, so the buffer is cut
    // to what the second call really wrote. Otherwise the exact byte comparisons could fail on
    // trailing zeros.
    value.bytes.resize(size);
    return value;
}

// Includes the terminating zero, which registry text is stored with: two characters give (2 + 1) *
// 2 = 6 bytes.
std::vector<BYTE> wide_bytes(const std::wstring& text) {
    const auto* begin = reinterpret_cast<const BYTE*>(text.c_str());
    return {begin, begin + (text.size() + 1) * sizeof(wchar_t)};
}

// Creates the key if it is missing. A failed assertion here leaves only this helper: the test is
// marked as failed but carries on.
void set_raw(const std::wstring& key, const std::wstring& name, DWORD type, const std::vector<BYTE>& bytes) {
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, key.c_str(), name.c_str(), type, bytes.data(),
                              static_cast<DWORD>(bytes.size())),
              ERROR_SUCCESS);
}

void remove_raw(const std::wstring& key, const std::wstring& name) {
    // The result is ignored because most names were not written by the test that just ran.
    RegDeleteKeyValueW(HKEY_CURRENT_USER, key.c_str(), name.c_str());
}

// Leaves both names absent from both keys after every test. Others rely on that: the round trip
// expects a disabled entry at the start, and the missing-value read expects no approval. A test
// that writes a further name has to add it to the list in TearDown.
class Win32RegistryTest : public testing::Test {
protected:
    void TearDown() override {
        for (const auto* name : {L"Lorvane", L"Lorv\u00e4ne"}) {
            remove_raw(run_key, name);
            remove_raw(approved_key, name);
        }
    }
    Win32Registry registry;
};

TEST_F(Win32RegistryTest, StartAtLogin_RoundTripWritesTheValuesWindowsReads) {
    RegistryAutostart autostart(registry, "Lorvane", "C:\\Program Files\\Lorvane\\lorvane.exe", {"--flag1", "--flag2"});
    ASSERT_TRUE(autostart.is_enabled().ok());
    EXPECT_FALSE(*autostart.is_enabled());

    ASSERT_TRUE(autostart.enable().ok());
    const auto run = raw_value(run_key, L"Lorvane");
    ASSERT_TRUE(run.has_value());
    EXPECT_EQ(run->type, static_cast<DWORD>(REG_SZ));
    // The quotes keep the space in "Program Files" from ending the program's path; the arguments
    // follow, each after one space.
    EXPECT_EQ(run->bytes, wide_bytes(L"\"C:\\Program Files\\Lorvane\\lorvane.exe\" --flag1 --flag2"));
    const auto approval = raw_value(approved_key, L"Lorvane");
    ASSERT_TRUE(approval.has_value());
    EXPECT_EQ(approval->type, static_cast<DWORD>(REG_BINARY));
    // Compared in full, so the length of twelve bytes counts as well as the leading 02.
    EXPECT_EQ(approval->bytes, (std::vector<BYTE>{0x02, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    ASSERT_TRUE(autostart.is_enabled().ok());
    EXPECT_TRUE(*autostart.is_enabled());

    ASSERT_TRUE(autostart.disable().ok());
    EXPECT_FALSE(raw_value(run_key, L"Lorvane").has_value());
    EXPECT_TRUE(raw_value(approved_key, L"Lorvane").has_value());  // the approval stays
    // The approval still says 02 here, so this shows that approval alone does not make the entry
    // enabled: the command must exist too.
    EXPECT_FALSE(*autostart.is_enabled());
    EXPECT_TRUE(autostart.disable().ok());  // nothing left to delete
}

TEST_F(Win32RegistryTest, StartAtLogin_SwitchedOffByTheUserIsNotEnabled) {
    RegistryAutostart autostart(registry, "Lorvane", "C:\\lorvane.exe", {});
    // Enabling first puts the command in place, so the false answer below can only come from the
    // approval value.
    ASSERT_TRUE(autostart.enable().ok());
    // What Windows writes when the user switches the entry off: 03 and a time stamp.
    set_raw(approved_key, L"Lorvane", REG_BINARY, {0x03, 0, 0, 0, 0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0x01});
    EXPECT_FALSE(*autostart.is_enabled());
}

TEST_F(Win32RegistryTest, Text_IsUtf8OutsideAndUtf16Inside) {
    // C3 A4 is the UTF-8 form of U+00E4, and C3 A9 in the path that of U+00E9. Each becomes a
    // single UTF-16 unit in the registry, which the raw read checks under the wide name.
    const std::string name = "Lorv\xC3\xA4ne";
    ASSERT_TRUE(registry.write_string(std::string(registry_run_key), name, "C:\\T\xC3\xA9st\\lorvane.exe").ok());
    const auto raw = raw_value(run_key, L"Lorv\u00e4ne");
    ASSERT_TRUE(raw.has_value());
    EXPECT_EQ(raw->bytes, wide_bytes(L"C:\\T\u00e9st\\lorvane.exe"));
    const auto read = registry.read_string(std::string(registry_run_key), name);
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(read->value_or(""), "C:\\T\xC3\xA9st\\lorvane.exe");

    // C3 opens a two-byte sequence, but the bracket is no continuation byte. The write must fail
    // before it stores anything, as the next check confirms.
    EXPECT_FALSE(registry.write_string(std::string(registry_run_key), "Lorvane", "\xC3(").ok());  // broken UTF-8
    EXPECT_FALSE(raw_value(run_key, L"Lorvane").has_value());
}

TEST_F(Win32RegistryTest, Read_MissingAndWrongTypedValues) {
    // A missing key and a missing value both read as success with nothing in it, so callers can
    // tell absence from a failed read. Deleting from a missing key succeeds likewise.
    auto missing_key = registry.read_string("SOFTWARE\\Lorvane\\NoSuchKey", "Lorvane");
    ASSERT_TRUE(missing_key.ok());
    EXPECT_FALSE(missing_key->has_value());
    auto missing_value = registry.read_binary(std::string(registry_approved_key), "Lorvane");
    ASSERT_TRUE(missing_value.ok());
    EXPECT_FALSE(missing_value->has_value());
    EXPECT_TRUE(registry.delete_value("SOFTWARE\\Lorvane\\NoSuchKey", "Lorvane").ok());

    // A value of another type is an error, not an absent value or text read from bytes.
    set_raw(run_key, L"Lorvane", REG_DWORD, {1, 0, 0, 0});
    EXPECT_FALSE(registry.read_string(std::string(registry_run_key), "Lorvane").ok());
    // The same the other way round: text where bytes are expected.
    set_raw(approved_key, L"Lorvane", REG_SZ, wide_bytes(L"approved"));
    EXPECT_FALSE(registry.read_binary(std::string(registry_approved_key), "Lorvane").ok());
}

}  // namespace
}  // namespace lorvane::shell::win32
