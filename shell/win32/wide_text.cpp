/*
 * Converts text between UTF-8 and UTF-16 in two passes: the first call only measures, the second
 * fills a string of exactly that length. Malformed input makes the measuring pass return 0, which
 * becomes the error.
 */
#include "wide_text.hpp"

#include <windows.h>

#include <climits>

namespace lorvane::shell::win32 {

Result<std::wstring> to_wide(std::string_view text) {
    // The API rejects a zero length, so without this return empty text would be reported as
    // invalid.
    if (text.empty()) return std::wstring();
    if (text.size() > INT_MAX) return make_error("text too long");
    const int length = static_cast<int>(text.size());
    const int needed = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), length, nullptr, 0);
    if (needed <= 0) return make_error("text is not valid UTF-8");
    // The explicit length leaves the terminator uncounted: the two bytes of "é" give needed = 1.
    std::wstring wide(static_cast<std::size_t>(needed), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), length, wide.data(), needed);
    return wide;
}

Result<std::string> to_utf8(std::wstring_view text) {
    if (text.empty()) return std::string();
    if (text.size() > INT_MAX) return make_error("text too long");
    const int length = static_cast<int>(text.size());
    const int needed =
        WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.data(), length, nullptr, 0, nullptr, nullptr);
    if (needed <= 0) return make_error("text is not valid UTF-16");
    std::string utf8(static_cast<std::size_t>(needed), '\0');
    WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.data(), length, utf8.data(), needed, nullptr, nullptr);
    return utf8;
}

}  // namespace lorvane::shell::win32
