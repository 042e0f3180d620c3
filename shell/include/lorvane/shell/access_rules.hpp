#pragma once

// Which requests from the page the shell carries out. The host fills the table with constant
// data; the shell only reads it.

#include <span>
#include <string_view>

#include "lorvane/shell/result.hpp"

namespace lorvane::shell {

struct FamilyRule {
    std::string_view family;                     // as named on the bridge, e.g. "window"
    std::span<const std::string_view> honoured;  // operation names
    std::span<const std::string_view> refused;
};

struct PageAccessRules {
    std::span<const FamilyRule> families;  // a family not listed is not enabled
};

// Succeeds when `family`.`op` is honoured. Otherwise the error says whether the family is not
// enabled, the operation is refused, or the operation is unknown.
Result<void> check_page_request(const PageAccessRules& rules, std::string_view family, std::string_view op);

}  // namespace lorvane::shell
