/*
 * Compiles a url scope, written as an ICU regular expression, and checks addresses against it.
 * UrlScope::compile refuses a bad pattern at once, so a scope that exists always holds a usable
 * one. match gives a verdict of accepted, refused or too long, and check_address turns that
 * verdict into an error message. Both texts pass the UTF-8 check before ICU converts them.
 */
#include "lorvane/shell/url_scope.hpp"

#include <unicode/regex.h>
#include <unicode/unistr.h>
#include <unicode/utypes.h>

#include <cstdint>

#include "utf8.hpp"

namespace lorvane::shell {

// ICU would turn ill-formed UTF-8 into U+FFFD, which `.` matches: such text is refused
// instead (see utf8.hpp).
struct UrlScope::Compiled {
    std::unique_ptr<icu::RegexPattern> regex;
};

UrlScope::UrlScope(std::string pattern, std::shared_ptr<const Compiled> compiled)
    : pattern_(std::move(pattern)), compiled_(std::move(compiled)) {}

Result<UrlScope> UrlScope::compile(std::string_view pattern) {
    // The length is checked first because StringPiece takes a 32-bit length, and the casts below
    // would otherwise narrow it.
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

ScopeMatch UrlScope::match(std::string_view address) const {
    // Tested before the UTF-8 check, which also fails on oversized text and would turn this
    // verdict into Refused.
    if (address.size() > INT32_MAX) return ScopeMatch::TooLong;
    if (!is_valid_utf8(address)) return ScopeMatch::Refused;
    const icu::UnicodeString text =
        icu::UnicodeString::fromUTF8(icu::StringPiece(address.data(), static_cast<std::int32_t>(address.size())));
    // A compiled pattern may be shared between threads; a matcher may not, so each call
    // makes its own.
    UErrorCode status = U_ZERO_ERROR;
    // The matcher refers to text without copying it, so text must stay a named local that outlives
    // the matcher.
    std::unique_ptr<icu::RegexMatcher> matcher(compiled_->regex->matcher(text, status));
    if (U_FAILURE(status) || !matcher) return ScopeMatch::Refused;
    // lookingAt ties the match to the start of the address but not to its end: the pattern "ab"
    // accepts "abc" and refuses "xab". A scope meant to cover the whole address has to end in "$".
    const UBool found = matcher->lookingAt(status);
    // Running out of stack or time says nothing about whether the address fits, so it is told
    // apart from a plain mismatch.
    if (status == U_REGEX_STACK_OVERFLOW || status == U_REGEX_TIME_OUT) return ScopeMatch::TooLong;
    return U_SUCCESS(status) && found ? ScopeMatch::Accepted : ScopeMatch::Refused;
}

Result<void> check_address(const UrlScope& scope, std::string_view address) {
    const ScopeMatch verdict = scope.match(address);
    if (verdict == ScopeMatch::Accepted) return {};
    if (verdict == ScopeMatch::TooLong) return make_error("address too long");
    return make_error("url not allowed by the scope \"" + std::string(scope.pattern()) + "\"");
}

}  // namespace lorvane::shell
