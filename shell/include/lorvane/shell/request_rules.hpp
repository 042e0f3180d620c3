#pragma once

// The web view's wall to the network: a content rule list (the JSON format web views take for
// content blocking) that blocks every request except those to our page's own origin, to the
// few remote origins the page needs, and data: and about: addresses, which fetch nothing.

#include <span>
#include <string>
#include <string_view>

namespace lorvane::shell {

// `origins` are "scheme://host[:port]" with nothing after; each admits its own paths only.
std::string request_rules_json(std::string_view page_origin, std::span<const std::string_view> origins);

}  // namespace lorvane::shell
