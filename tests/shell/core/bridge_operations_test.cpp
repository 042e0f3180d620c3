/*
 * Holds three descriptions of the page's operations against each other: the table from
 * bridge_operations, the lookup find_operation, and the access rules in the shared fixture. The
 * rules are compared with the table in both directions, so a name present on one side alone fails.
 * The last test feeds JSON arguments to check_arguments, which judges them by the entry that the
 * lookup returned.
 */
#include "lorvane/shell/bridge_operations.hpp"

#include <set>
#include <string>

#include <gtest/gtest.h>

#include "page_rules_fixture.hpp"

namespace lorvane::shell {
namespace {

std::string qualified(std::string_view family, std::string_view op) {
    return std::string(family) + "." + std::string(op);
}

// The host's access table names operations by text; it must speak of exactly the operations
// the table describes, each once, or a new operation would be silently unknown or unchecked.
TEST(BridgeOperations, AccessTableCoversExactlyTheDescribedOperations) {
    std::set<std::string> listed;
    for (const FamilyRule& rule : test::families) {
        // Both sides go into one set, so an operation that is honoured and refused at once is
        // caught as well as one listed twice on the same side.
        for (const auto* side : {&rule.honoured, &rule.refused}) {
            for (std::string_view op : *side) {
                EXPECT_NE(find_operation(rule.family, op), nullptr)
                    << qualified(rule.family, op) << " is not described";
                EXPECT_TRUE(listed.insert(qualified(rule.family, op)).second) << qualified(rule.family, op) << " twice";
            }
        }
    }
    std::set<std::string_view> enabled;
    for (const FamilyRule& rule : test::families) enabled.insert(rule.family);
    for (const OperationEntry& entry : bridge_operations()) {
        // Families that the rules leave out are refused as a whole, so their operations need no
        // side.
        if (!enabled.contains(entry.family_name)) continue;
        EXPECT_TRUE(listed.contains(qualified(entry.family_name, entry.name)))
            << qualified(entry.family_name, entry.name) << " is neither honoured nor refused";
    }
}

TEST(BridgeOperations, EachOperationIsDescribedOnce) {
    std::set<std::string> names;
    std::set<Operation> operations;
    for (const OperationEntry& entry : bridge_operations()) {
        EXPECT_TRUE(names.insert(qualified(entry.family_name, entry.name)).second) << entry.name;
        EXPECT_TRUE(operations.insert(entry.operation).second) << entry.name;
        // Compares addresses, not contents: the lookup must return the very entry of the table. A
        // second entry with the same name would be hidden behind the first.
        EXPECT_EQ(find_operation(entry.family_name, entry.name), &entry);
    }
    EXPECT_EQ(find_operation("window", "no_such_operation"), nullptr);
    // The host's own commands have a family name but no entry in this table, so the lookup finds
    // nothing for them.
    EXPECT_EQ(find_operation(host_command_family, "show_window"), nullptr);
}

TEST(BridgeOperations, ArgumentsAreCheckedByTheirDescription) {
    const OperationEntry& on_top = *find_operation("window", "set_always_on_top");
    const OperationEntry& emit = *find_operation("event", "emit");
    const OperationEntry& register_all = *find_operation("global_shortcut", "register_all");
    struct Case {
        const OperationEntry* entry;
        nlohmann::json args;
        const char* error;  // nullptr: accepted
    };
    // The label may be left out but is checked when present, and an argument the entry does not
    // describe is ignored. The JSON library reads a braced list of name and value pairs as an
    // object and other lists as arrays, so {"Ctrl+`", 4} is an array whose second element is not a
    // string.
    const Case cases[] = {
        {&on_top, {{"value", true}}, nullptr},
        {&on_top, {{"value", true}, {"label", "main"}, {"extra", 1}}, nullptr},
        {&on_top, {{"value", "yes"}}, "argument 'value' must be a boolean"},
        {&on_top, nlohmann::json::object(), "missing argument 'value'"},
        {&on_top, {{"value", true}, {"label", 3}}, "argument 'label' must be a string"},
        {&emit, {{"event", "x"}}, nullptr},
        {&emit, {{"event", "x"}, {"payload", {1, 2}}}, nullptr},
        {&register_all, {{"shortcuts", {"Ctrl+`"}}}, nullptr},
        {&register_all, {{"shortcuts", {"Ctrl+`", 4}}}, "argument 'shortcuts' must be a list of strings"},
    };
    for (const Case& c : cases) {
        const auto checked = check_arguments(*c.entry, c.args);
        if (c.error == nullptr) {
            EXPECT_TRUE(checked.ok()) << c.args.dump() << ": " << checked.error().message;
        } else {
            ASSERT_FALSE(checked.ok()) << c.args.dump();
            EXPECT_EQ(checked.error().message, c.error);
        }
    }
}

}  // namespace
}  // namespace lorvane::shell
