/*
 * Checks which side of the page access table each family and operation falls on. The tests that
 * use the shared fixture's table go through outcome, which turns the result of check_page_request
 * into text, so that one comparison covers both the verdict and its wording. The last test
 * supplies an empty table of its own.
 */
#include "lorvane/shell/access_rules.hpp"

#include <string>

#include <gtest/gtest.h>

#include "page_rules_fixture.hpp"

namespace lorvane::shell {
namespace {

std::string outcome(std::string_view family, std::string_view op) {
    auto result = check_page_request(test::page_rules, family, op);
    return result ? "ok" : result.error().message;
}

TEST(AccessRules, EveryListedOperationGetsItsSide) {
    for (const FamilyRule& rule : test::families) {
        for (std::string_view op : rule.honoured) {
            EXPECT_EQ(outcome(rule.family, op), "ok") << rule.family << "." << op;
        }
        for (std::string_view op : rule.refused) {
            EXPECT_EQ(outcome(rule.family, op), std::string(rule.family) + "." + std::string(op) + " is not allowed");
        }
    }
}

// A family missing from the table settles the answer whatever the operation is, so the message
// names the family alone.
TEST(AccessRules, FamiliesNotListedAreNotEnabled) {
    for (std::string_view family : test::disabled_families) {
        EXPECT_EQ(outcome(family, "read_file"), std::string(family) + " is not enabled");
    }
    // Names are matched exactly, and the host's commands are not a page family.
    EXPECT_EQ(outcome("Window", "minimize"), "Window is not enabled");
    EXPECT_EQ(outcome("command", "show_window"), "command is not enabled");
    EXPECT_EQ(outcome("", ""), " is not enabled");
}

TEST(AccessRules, SampleDecisions) {
    struct Case {
        std::string_view family, op, expected;
    };
    // Within an enabled family there are three answers: honoured, listed but refused, and unknown.
    // Operation names are matched as exactly as family names, which makes Minimize with a capital
    // letter unknown.
    const Case cases[] = {
        {"window", "is_minimized", "ok"},
        {"window", "set_focus", "ok"},
        {"window", "show", "window.show is not allowed"},
        {"window", "center", "window.center is not allowed"},
        {"window", "create", "window.create is not allowed"},
        {"window", "foo", "unknown operation window.foo"},
        {"window", "Minimize", "unknown operation window.Minimize"},
        {"shell", "open", "ok"},
        {"shell", "execute", "ok"},  // accepted as a request; refused later for want of programs
        {"shell", "spawn", "unknown operation shell.spawn"},
        {"global_shortcut", "register", "ok"},
        {"event", "emit", "ok"},
        {"app", "version", "ok"},
        {"app", "hide", "app.hide is not allowed"},
        {"notification", "request_permission", "ok"},
        {"notification", "notify", "notification.notify is not allowed"},
    };
    for (const Case& c : cases) EXPECT_EQ(outcome(c.family, c.op), c.expected) << c.family << "." << c.op;
}

// A value-initialised table lists no family, so the default is to refuse everything rather than to
// let it through.
TEST(AccessRules, EmptyTableEnablesNothing) {
    const PageAccessRules none{};
    auto result = check_page_request(none, "window", "minimize");
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message, "window is not enabled");
}

}  // namespace
}  // namespace lorvane::shell
