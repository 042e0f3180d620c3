#pragma once

// Which addresses are our page's, and which the request wall lets the page reach. One rule for
// every engine: WebKitGTK takes it as a content rule list (request_rules.hpp), WebView2 asks
// `wall_admits` of each request; a table of addresses holds both to it.

#include <span>
#include <string_view>

namespace lorvane::shell {

// Whether `uri` is an address of the page served at `origin` ("scheme://host[:port]"): the
// origin, then nothing or a path. A longer host, another port or another scheme is not ours.
bool is_page_address(std::string_view uri, std::string_view origin);

// Whether the page may fetch `uri`: our own page, a path of one of the listed remote
// `origins`, or an address that carries its content in itself (data:, about:) and so reaches
// nothing. Addresses are as the engine hands them over: scheme and host in lower case.
bool wall_admits(std::string_view uri, std::string_view page_origin, std::span<const std::string_view> origins);

}  // namespace lorvane::shell
