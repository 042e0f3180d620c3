#pragma once

// The pattern an address must match before the page may open it. Compiled once; `accepts`
// may be called from any number of threads at the same time.

#include <memory>
#include <string>
#include <string_view>

#include "lorvane/shell/result.hpp"

namespace lorvane::shell {

// What the scope says of an address. An address the regular-expression engine cannot finish
// matching (its backtracking stack runs out on very long text) is too long, not refused.
enum class ScopeMatch { Accepted, Refused, TooLong };

class UrlScope {
public:
    // Compiles `pattern` (UTF-8, ICU regular-expression syntax).
    static Result<UrlScope> compile(std::string_view pattern);

    // True when the pattern matches at the first character of `address`; the match may end
    // anywhere. Text that is not valid UTF-8 is never accepted.
    bool accepts(std::string_view address) const { return match(address) == ScopeMatch::Accepted; }
    ScopeMatch match(std::string_view address) const;

    std::string_view pattern() const { return pattern_; }

private:
    struct Compiled;
    UrlScope(std::string pattern, std::shared_ptr<const Compiled> compiled);

    std::string pattern_;
    std::shared_ptr<const Compiled> compiled_;  // immutable, shared by copies
};

// Succeeds when `scope` accepts `address`; otherwise the error names the expression, or says
// "address too long" when the address is past what the engine can match.
Result<void> check_address(const UrlScope& scope, std::string_view address);

}  // namespace lorvane::shell
