/*
 * Compiles the url pattern of the shared fixture and checks which addresses it lets through. The
 * tests build their scope through open_scope, then ask accepts for a plain yes or no, match for
 * the reason, or check_address for the message a caller gets. Patterns that do not compile and
 * copies used from several threads are covered at the end.
 */
#include "lorvane/shell/url_scope.hpp"

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "page_rules_fixture.hpp"

namespace lorvane::shell {
namespace {

// A compile failure is recorded with its message but does not stop the test here, because gtest's
// fatal ASSERT macros need a function that returns void.
UrlScope open_scope() {
    auto scope = UrlScope::compile(test::url_pattern);
    EXPECT_TRUE(scope) << scope.error().message;
    return std::move(scope).value();
}

TEST(UrlScope, Addresses) {
    const UrlScope scope = open_scope();
    struct Case {
        std::string address;
        bool accepted;
    };
    const Case cases[] = {
        {"https://a", false},
        {"https://ab", true},
        {"http://ab", true},
        {"https://www.youtube.com/results?search_query=lo+fi", true},
        {"https://www.google.com/search?q=", true},
        {"tel:1", false},
        {"tel:12", true},
        {"mailto:ab", true},
        {"mailto:a", false},
        {"mailto:", false},
        {"", false},
        {" https://ab", false},
        {"HTTPS://ab", false},
        {"Https://ab", false},
        {"ftp://ab", false},
        {"file:///etc/passwd", false},
        {"smb://host/share", false},
        {"javascript:alert(1)", false},
        {"data:text/html,hi", false},
        {"https://-x", false},
        {"https:///ab", false},
        {"https://_a", true},  // connector punctuation is a word character
        {"https://\xC3\xA9"
         "a",
         true},  // é
        {"https://\xE4\xBE\x8B"
         "a",
         true},  // a CJK letter
        {"https://\xCC\x81"
         "ab",
         true},  // U+0301 combining acute accent (a mark)
        {"https://\xE2\x80\x8D"
         "ab",
         true},  // U+200D zero-width joiner (a join control)
        {"https://\xE2\x80\x8B"
         "ab",
         false},  // U+200B zero-width space is not a word character
        // `.` stops at a line break but one character after the word suffices.
        {"https://ab\ncd", true},
        {"https://a\nb", false},
        {"https://a\rb", false},
        {std::string("https://ab\0cd", 13), true},  // checked whole, not cut at the NUL
    };
    for (const Case& c : cases) EXPECT_EQ(scope.accepts(c.address), c.accepted) << c.address;
}

TEST(UrlScope, InvalidUtf8IsRefused) {
    const UrlScope scope = open_scope();
    for (std::string_view address : {
             std::string_view("https://ab\xFF"),
             std::string_view("https://ab\xC3"),          // truncated sequence
             std::string_view("https://ab\xC0\xAF"),      // overlong '/'
             std::string_view("https://ab\xED\xA0\x80"),  // encoded surrogate
             std::string_view("\xFFhttps://ab"),
         }) {
        EXPECT_FALSE(scope.accepts(address)) << address;
    }
}

TEST(UrlScope, LongAddresses) {
    const UrlScope scope = open_scope();
    // Here \w+ runs over all 100,000 letters and has to give back just the last one.
    EXPECT_TRUE(scope.accepts("https://" + std::string(100'000, 'a')));
    EXPECT_TRUE(scope.accepts("https://ab/" + std::string(100'000, '-')));
    EXPECT_FALSE(scope.accepts("https://-" + std::string(100'000, 'a')));
    // Past what the engine can backtrack over, an address is too long: said so, not blamed on
    // the scope.
    const std::string huge = "https://" + std::string(1'000'000, 'a');
    EXPECT_EQ(scope.match(huge), ScopeMatch::TooLong);
    auto refused = check_address(scope, huge);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message, "address too long");
}

TEST(UrlScope, CheckAddressNamesTheExpression) {
    const UrlScope scope = open_scope();
    EXPECT_TRUE(check_address(scope, "https://example.com"));
    auto refused = check_address(scope, "ftp://example.com");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message, R"(url not allowed by the scope "^((mailto:\w+)|(tel:\w+)|(https?://\w+)).+")");
    EXPECT_EQ(scope.pattern(), test::url_pattern);
}

TEST(UrlScope, BadPatternsDoNotCompile) {
    // In order: an unclosed group, an unclosed character class, a repeat whose minimum exceeds its
    // maximum, and a byte that is not UTF-8.
    for (std::string_view pattern : {"(", "[a-", "a{2,1}", "\xFF"}) {
        EXPECT_FALSE(UrlScope::compile(pattern)) << pattern;
    }
}

TEST(UrlScope, CopiesShareOnePatternAcrossThreads) {
    const UrlScope scope = open_scope();
    const UrlScope copy = scope;
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            // Even threads use the original and odd ones the copy, so each object is matched by
            // two threads at once while all four run.
            const UrlScope& mine = t % 2 == 0 ? scope : copy;
            for (int i = 0; i < 2000; ++i) {
                if (!mine.accepts("https://site" + std::to_string(i) + ".example/") ||
                    mine.accepts("ftp://site" + std::to_string(i))) {
                    ++wrong;
                }
            }
        });
    }
    // The threads refer to locals of this test, and the count is final only once all of them have
    // ended.
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
}  // namespace lorvane::shell
