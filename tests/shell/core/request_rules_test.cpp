#include "lorvane/shell/request_rules.hpp"

#include <array>
#include <regex>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace lorvane::shell {
namespace {

// Applies the rule list the way a content blocker does: the last matching rule decides, and
// "ignore-previous-rules" undoes the blocks before it.
bool blocked(const nlohmann::json& rules, const std::string& url) {
    bool block = false;
    for (const auto& rule : rules) {
        if (!std::regex_search(url, std::regex(rule["trigger"]["url-filter"].get<std::string>()))) continue;
        block = rule["action"]["type"] == "block";
    }
    return block;
}

TEST(RequestRules, OnlyThePageAndTheNamedOriginsAreReached) {
    constexpr std::array<std::string_view, 1> origins{"https://api.icons.example"};
    const auto rules = nlohmann::json::parse(request_rules_json("lorvane://localhost", origins));
    struct Case {
        std::string url;
        bool blocked;
    };
    const Case cases[] = {
        {"lorvane://localhost/index.html", false},
        {"lorvane://localhost/assets/index.js", false},
        {"https://api.icons.example/logos/google-icon.svg", false},
        {"https://api.icons.example.evil.test/x", true},  // a longer host
        {"https://api.icons.example:8443/x", true},       // another port is another origin
        {"https://apixicons.example/x", true},            // the dots are dots
        {"http://api.icons.example/x", true},             // another scheme
        {"https://evil.test/?https://api.icons.example/", true},
        {"http://127.0.0.1:8080/", true},
        {"http://localhost/", true},
        {"ws://localhost:9000/", true},
        {"file:///etc/passwd", true},
        {"lorvane://localhostx/", true},
        {"data:image/svg+xml,%3Csvg%3E", false},  // the logos are drawn from these
        {"about:srcdoc", false},
        {"blob:https://evil.test/1", true},
    };
    for (const Case& c : cases) EXPECT_EQ(blocked(rules, c.url), c.blocked) << c.url;
}

}  // namespace
}  // namespace lorvane::shell
