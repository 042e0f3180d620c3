/*
 * Decides whether the page may use an operation, by finding its family's rule and then searching
 * that rule's two lists.
 */
#include "lorvane/shell/access_rules.hpp"

#include <algorithm>
#include <string>

namespace lorvane::shell {
namespace {

bool lists(std::span<const std::string_view> names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

Result<void> check_page_request(const PageAccessRules& rules, std::string_view family, std::string_view op) {
    const auto rule = std::find_if(rules.families.begin(), rules.families.end(),
                                   [&](const FamilyRule& r) { return r.family == family; });
    if (rule == rules.families.end()) return make_error(std::string(family) + " is not enabled");

    const std::string qualified = std::string(family) + "." + std::string(op);
    // Searched first, so a name on both lists would be allowed. The refused list changes only the
    // wording of the error, since an unlisted operation fails too.
    if (lists(rule->honoured, op)) return {};
    if (lists(rule->refused, op)) return make_error(qualified + " is not allowed");
    return make_error("unknown operation " + qualified);
}

}  // namespace lorvane::shell
