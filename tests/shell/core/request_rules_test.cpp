#include "lorvane/shell/request_rules.hpp"

#include <array>
#include <regex>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "lorvane/shell/page_address.hpp"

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

// The wall on both engines' page origins: the predicate WebView2's requests are asked of, and
// the rule list WebKitGTK compiles, must agree with the table and so with each other.
TEST(RequestWall, OnlyThePageAndTheNamedOriginsAreReached) {
    constexpr std::array<std::string_view, 1> origins{"https://api.icons.example"};
    struct Case {
        std::string path;  // "{page}" stands for the page's origin
        bool admitted;
    };
    const Case cases[] = {
        {"{page}/", true},
        {"{page}/index.html", true},
        {"{page}/assets/index.js", true},
        {"{page}.example.com/index.html", false},  // our host with more after it
        {"{page}x/", false},
        {"{page}:8080/", false},
        {"https://api.icons.example/logos/google-icon.svg", true},  // the icon service
        {"https://api.icons.example.evil.test/x", false},           // a longer host
        {"https://api.icons.example:8443/x", false},                // another port is another origin
        {"https://apixicons.example/x", false},                     // the dots are dots
        {"http://api.icons.example/x", false},                      // another scheme
        {"https://evil.test/?https://api.icons.example/", false},
        {"https://evil.test/{page}/", false},
        {"http://127.0.0.1:8080/", false},
        {"http://localhost/", false},
        {"https://localhost/", false},
        {"ws://localhost:9000/", false},
        {"file:///etc/passwd", false},
        {"data:image/svg+xml,%3Csvg%3E", true},  // the logos are drawn from these
        {"about:srcdoc", true},
        {"about:blank", true},
        {"blob:https://evil.test/1", false},
        {"javascript:alert(1)", false},
    };
    for (const std::string_view page : {"lorvane://localhost", "https://lorvane.localhost"}) {
        const auto rules = nlohmann::json::parse(request_rules_json(page, origins));
        for (const Case& c : cases) {
            std::string url = c.path;
            if (const auto at = url.find("{page}"); at != std::string::npos) url.replace(at, 6, page);
            EXPECT_EQ(wall_admits(url, page, origins), c.admitted) << url;
            EXPECT_EQ(!blocked(rules, url), c.admitted) << url;
        }
    }
}

TEST(RequestWall, PageAddressesAreTheOriginAndItsPaths) {
    struct Case {
        std::string_view url;
        bool ours;
    };
    const Case cases[] = {
        {"lorvane://localhost", true},
        {"lorvane://localhost/", true},
        {"lorvane://localhost/index.html?q=1", true},
        {"lorvane://localhost.example.com/", false},
        {"lorvane://localhostx", false},
        {"lorvane://localhost:1/", false},
        {"https://localhost/", false},
        {"about:blank", false},  // an empty frame of ours, but no address of the page
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(is_page_address(c.url, "lorvane://localhost"), c.ours) << c.url;
}

}  // namespace
}  // namespace lorvane::shell
