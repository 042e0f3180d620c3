#include "lorvane/shell/request_rules.hpp"

#include <nlohmann/json.hpp>

namespace lorvane::shell {
namespace {

// The rule list's URL filter is a regular expression: an origin's dots and other
// punctuation stand for themselves.
std::string literal(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (std::string_view(".*+?^$()[]{}|\\/").find(c) != std::string_view::npos) out += '\\';
        out += c;
    }
    return out;
}

nlohmann::json allow(std::string_view origin) {
    // Anchored and closed by the path's slash, so that "https://a.example" does not also
    // admit "https://a.example.evil" or "https://a.example:8080".
    std::string filter = "^";
    filter.append(literal(origin)).append("/");
    return {{"trigger", {{"url-filter", filter}}}, {"action", {{"type", "ignore-previous-rules"}}}};
}

}  // namespace

std::string request_rules_json(std::string_view page_origin, std::span<const std::string_view> origins) {
    nlohmann::json rules = nlohmann::json::array();
    rules.push_back({{"trigger", {{"url-filter", ".*"}}}, {"action", {{"type", "block"}}}});
    rules.push_back(allow(page_origin));
    // Addresses that carry their content in themselves reach nothing: the page draws its
    // logos from data: images, and its frames start as about:blank or about:srcdoc.
    for (const std::string_view scheme : {"data:", "about:"}) {
        std::string filter = "^";
        filter.append(literal(scheme));
        rules.push_back({{"trigger", {{"url-filter", filter}}}, {"action", {{"type", "ignore-previous-rules"}}}});
    }
    for (const std::string_view origin : origins) rules.push_back(allow(origin));
    return rules.dump();
}

}  // namespace lorvane::shell
