#include "lorvane/shell/url_scope.hpp"

#include <cstdint>

#include <unicode/regex.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>
#include <unicode/utypes.h>

namespace lorvane::shell {

struct UrlScope::Compiled {
    std::unique_ptr<icu::RegexPattern> regex;
};

namespace {

// ICU would turn ill-formed sequences into U+FFFD, which `.` matches; such text must be
// refused instead of silently repaired.
bool is_valid_utf8(std::string_view text) {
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

}  // namespace

UrlScope::UrlScope(std::string pattern, std::shared_ptr<const Compiled> compiled)
    : pattern_(std::move(pattern)), compiled_(std::move(compiled)) {}

Result<UrlScope> UrlScope::compile(std::string_view pattern) {
    if (pattern.size() > INT32_MAX || !is_valid_utf8(pattern)) return make_error("url scope is not valid UTF-8");
    const icu::UnicodeString text =
        icu::UnicodeString::fromUTF8(icu::StringPiece(pattern.data(), static_cast<std::int32_t>(pattern.size())));
    UParseError where{};
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexPattern> regex(icu::RegexPattern::compile(text, 0, where, status));
    if (U_FAILURE(status) || !regex) {
        return make_error("url scope \"" + std::string(pattern) + "\" does not compile: " + u_errorName(status) +
                          " at offset " + std::to_string(where.offset));
    }
    auto compiled = std::make_shared<Compiled>();
    compiled->regex = std::move(regex);
    return UrlScope(std::string(pattern), std::move(compiled));
}

bool UrlScope::accepts(std::string_view address) const {
    if (address.size() > INT32_MAX || !is_valid_utf8(address)) return false;
    const icu::UnicodeString text =
        icu::UnicodeString::fromUTF8(icu::StringPiece(address.data(), static_cast<std::int32_t>(address.size())));
    // A compiled pattern may be shared between threads; a matcher may not, so each call
    // makes its own.
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(compiled_->regex->matcher(text, status));
    if (U_FAILURE(status) || !matcher) return false;
    const UBool found = matcher->lookingAt(status);
    return U_SUCCESS(status) && found;
}

Result<void> check_address(const UrlScope& scope, std::string_view address) {
    if (scope.accepts(address)) return {};
    return make_error("url not allowed by the scope \"" + std::string(scope.pattern()) + "\"");
}

}  // namespace lorvane::shell
