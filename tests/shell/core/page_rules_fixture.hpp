#pragma once

// The application's own page-access table and URL-open pattern, for tests that need real
// rules, and the families the table leaves disabled.

#include <array>
#include <string_view>

#include "host_config.hpp"

namespace lorvane::shell::test {

inline constexpr const PageAccessRules& page_rules = host::page_access_rules;
inline constexpr const auto& families = host::access::families;
inline constexpr std::string_view url_pattern = host::url_open_scope;

inline constexpr std::array<std::string_view, 8> disabled_families{"fs",     "path", "os",        "process",
                                                                   "dialog", "http", "clipboard", "cli"};

}  // namespace lorvane::shell::test
