#include "lorvane/shell/page_address.hpp"

namespace lorvane::shell {

bool is_page_address(std::string_view uri, std::string_view origin) {
    return uri.starts_with(origin) && (uri.size() == origin.size() || uri[origin.size()] == '/');
}

bool wall_admits(std::string_view uri, std::string_view page_origin, std::span<const std::string_view> origins) {
    if (is_page_address(uri, page_origin)) return true;
    // The page draws its logos from data: images, and its frames start as about:blank or
    // about:srcdoc.
    if (uri.starts_with("data:") || uri.starts_with("about:")) return true;
    for (const std::string_view origin : origins) {
        if (is_page_address(uri, origin)) return true;
    }
    return false;
}

}  // namespace lorvane::shell
