/*
 * Reads, writes and deletes string and binary values below HKEY_CURRENT_USER. The public methods
 * convert between the caller's types and raw registry bytes, while the helpers above them do the
 * lookup, the typed read and the write. Each operation converts the key and name to UTF-16 and
 * opens its own key handle, so nothing is kept between calls. A missing key or value is an
 * ordinary outcome for reads and deletes; other failures come back as errors.
 */
#include "win32_registry.hpp"

#include <windows.h>

#include <cstring>

#include "unique_handle.hpp"
#include "wide_text.hpp"

namespace lorvane::shell::win32 {
namespace {

enum class Access { Read, Write };

Error failure(std::string_view what, std::string_view key, std::string_view name, LSTATUS status) {
    return make_error("registry: " + std::string(what) + " " + std::string(key) + "\\" + std::string(name) +
                      " failed with error " + std::to_string(status));
}

struct Location {
    std::wstring key;
    std::wstring name;
};

// Converts both names before any registry call, so a name that is not valid UTF-8 fails without
// touching the registry.
Result<Location> locate(std::string_view key, std::string_view name) {
    auto wide_key = to_wide(key);
    if (!wide_key) return wide_key.error();
    auto wide_name = to_wide(name);
    if (!wide_name) return wide_name.error();
    return Location{std::move(*wide_key), std::move(*wide_name)};
}

// Opens `key` below HKEY_CURRENT_USER; a missing key is not an error, `found` says so.
LSTATUS open_key(const std::wstring& key, Access access, UniqueRegistryKey& opened, bool& found) {
    // Asks only for the right the caller needs: reading uses KEY_QUERY_VALUE, and deleting a value
    // needs KEY_SET_VALUE.
    const REGSAM rights = access == Access::Read ? KEY_QUERY_VALUE : KEY_SET_VALUE;
    const LSTATUS status = RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, rights, opened.out());
    found = status == ERROR_SUCCESS;
    // With a missing key the caller gets ERROR_SUCCESS and `found` false, so it must check both
    // before using `opened`.
    return status == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : status;
}

// Reads a value of type `type`: nullopt when the key or the value does not exist.
Result<std::optional<std::vector<BYTE>>> read_value(std::string_view key, std::string_view name, DWORD type) {
    auto where = locate(key, name);
    if (!where) return where.error();
    UniqueRegistryKey opened;
    bool found = false;
    if (LSTATUS status = open_key(where->key, Access::Read, opened, found); status != ERROR_SUCCESS) {
        return failure("opening", key, name, status);
    }
    if (!found) return std::optional<std::vector<BYTE>>();
    // Each pass asks for type and size first, then fetches the data. If the value grows from 10 to
    // 20 bytes in between, the fetch returns ERROR_MORE_DATA and the loop measures again.
    for (;;) {
        DWORD stored_type = 0;
        DWORD size = 0;
        LSTATUS status = RegQueryValueExW(opened.get(), where->name.c_str(), nullptr, &stored_type, nullptr, &size);
        if (status == ERROR_FILE_NOT_FOUND) return std::optional<std::vector<BYTE>>();
        if (status != ERROR_SUCCESS) return failure("reading", key, name, status);
        // A value of another type is an error, not an absent value, so callers never interpret,
        // say, a REG_DWORD as text.
        if (stored_type != type) {
            return make_error("registry value " + std::string(key) + "\\" + std::string(name) + " has type " +
                              std::to_string(stored_type) + ", expected " + std::to_string(type));
        }
        std::vector<BYTE> data(size);
        status = RegQueryValueExW(opened.get(), where->name.c_str(), nullptr, &stored_type, data.data(), &size);
        if (status == ERROR_MORE_DATA) continue;  // changed between the two calls
        if (status != ERROR_SUCCESS) return failure("reading", key, name, status);
        // The second call stores the byte count it actually wrote in `size`; a value that shrank
        // in between would otherwise keep stale zero bytes at its end.
        data.resize(size);
        return std::optional<std::vector<BYTE>>(std::move(data));
    }
}

Result<void> write_value(std::string_view key, std::string_view name, DWORD type, const BYTE* data, DWORD size) {
    auto where = locate(key, name);
    if (!where) return where.error();
    UniqueRegistryKey created;
    // Opens the key if it exists and creates it otherwise, so a first write needs no preparation.
    // The non-volatile option makes a new key outlast a restart.
    LSTATUS status = RegCreateKeyExW(HKEY_CURRENT_USER, where->key.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                     KEY_SET_VALUE, nullptr, created.out(), nullptr);
    if (status != ERROR_SUCCESS) return failure("creating", key, name, status);
    status = RegSetValueExW(created.get(), where->name.c_str(), 0, type, data, size);
    if (status != ERROR_SUCCESS) return failure("writing", key, name, status);
    return {};
}

}  // namespace

Result<std::optional<std::string>> Win32Registry::read_string(std::string_view key, std::string_view name) {
    auto data = read_value(key, name, REG_SZ);
    if (!data) return data.error();
    if (!data->has_value()) return std::optional<std::string>();
    // The stored bytes are UTF-16 and usually, but not always, end with a NUL.
    const auto& bytes = **data;
    // Integer division drops an odd last byte: 7 stored bytes give 3 characters, and the copy
    // below takes 6 bytes, staying inside both buffers.
    std::wstring text(bytes.size() / sizeof(wchar_t), L'\0');
    std::memcpy(text.data(), bytes.data(), text.size() * sizeof(wchar_t));
    while (!text.empty() && text.back() == L'\0') text.pop_back();
    auto utf8 = to_utf8(text);
    if (!utf8) return utf8.error();
    return std::optional<std::string>(std::move(*utf8));
}

Result<void> Win32Registry::write_string(std::string_view key, std::string_view name, std::string_view data) {
    auto text = to_wide(data);
    if (!text) return text.error();
    // The size is in bytes and counts the terminator, as REG_SZ expects: "abc" gives (3 + 1) * 2 =
    // 8. c_str() guarantees that the extra NUL is there to be read.
    const auto size = static_cast<DWORD>((text->size() + 1) * sizeof(wchar_t));
    return write_value(key, name, REG_SZ, reinterpret_cast<const BYTE*>(text->c_str()), size);
}

Result<std::optional<std::vector<std::uint8_t>>> Win32Registry::read_binary(std::string_view key,
                                                                            std::string_view name) {
    auto data = read_value(key, name, REG_BINARY);
    if (!data) return data.error();
    if (!data->has_value()) return std::optional<std::vector<std::uint8_t>>();
    return std::optional<std::vector<std::uint8_t>>(std::vector<std::uint8_t>((*data)->begin(), (*data)->end()));
}

Result<void> Win32Registry::write_binary(std::string_view key, std::string_view name,
                                         std::span<const std::uint8_t> data) {
    return write_value(key, name, REG_BINARY, data.data(), static_cast<DWORD>(data.size()));
}

Result<void> Win32Registry::delete_value(std::string_view key, std::string_view name) {
    auto where = locate(key, name);
    if (!where) return where.error();
    UniqueRegistryKey opened;
    bool found = false;
    if (LSTATUS status = open_key(where->key, Access::Write, opened, found); status != ERROR_SUCCESS) {
        return failure("opening", key, name, status);
    }
    // No key means no value to delete, so this already counts as success.
    if (!found) return {};
    const LSTATUS status = RegDeleteValueW(opened.get(), where->name.c_str());
    // The value may also be missing from an existing key, so deleting twice succeeds both times.
    if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND) return failure("deleting", key, name, status);
    return {};
}

}  // namespace lorvane::shell::win32
