#pragma once

// Small text helpers the core shares. Everything here is ASCII-only on purpose: accelerator
// names, file extensions and registry names are compared the way their platforms compare
// them, never by locale.

#include <algorithm>
#include <string>
#include <string_view>

namespace lorvane::shell {

constexpr char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
constexpr char ascii_upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

inline std::string ascii_lowered(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), ascii_lower);
    return out;
}

constexpr bool ascii_iequals(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return ascii_lower(x) == ascii_lower(y); });
}

// `text` without the leading and trailing characters listed in `space`.
constexpr std::string_view trim(std::string_view text, std::string_view space = " \t") {
    const auto first = text.find_first_not_of(space);
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(space);
    return text.substr(first, last - first + 1);
}

}  // namespace lorvane::shell
