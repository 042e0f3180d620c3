#pragma once

// UTF-8 well-formedness, for text that must be refused rather than silently repaired.

#include <unicode/utf8.h>

#include <cstdint>
#include <string_view>

namespace lorvane::shell {

inline bool is_valid_utf8(std::string_view text) {
    if (text.size() > INT32_MAX) return false;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    std::int32_t i = 0;
    while (i < length) {
        UChar32 c = 0;
        U8_NEXT(bytes, i, length, c);
        if (c < 0) return false;
    }
    return true;
}

}  // namespace lorvane::shell
