#include "lorvane/shell/key_table.hpp"

#include <set>
#include <string>

#include <gtest/gtest.h>

#include "lorvane/shell/accelerator.hpp"
#include "lorvane/shell/portal_protocol.hpp"

namespace lorvane::shell {
namespace {

// Every key has a spelling in each encoding, and the accelerator parser and the portal's
// trigger take each one from its row.
TEST(KeyTable, EveryKeyIsSpelledForEveryPlatform) {
    std::set<std::string> names;
    for (const KeyRow& row : key_table()) {
        const std::string name(row.name);
        EXPECT_TRUE(names.insert(name).second) << name << " twice";
        auto parsed = parse_accelerator("Ctrl+" + (name == "Plus" ? std::string("Plus") : name));
        ASSERT_TRUE(parsed.ok()) << name << ": " << parsed.error().message;
        EXPECT_EQ(parsed->key, name);
        for (std::string_view rest = row.aliases; !rest.empty();) {
            const std::size_t space = rest.find(' ');
            const std::string alias(rest.substr(0, space));
            auto by_alias = parse_accelerator("Ctrl+" + alias);
            ASSERT_TRUE(by_alias.ok()) << alias;
            EXPECT_EQ(by_alias->key, name) << alias;
            rest = space == std::string_view::npos ? std::string_view() : rest.substr(space + 1);
        }
        EXPECT_EQ(portal_trigger(*parsed), "CTRL+" + std::string(row.portal)) << name;
        EXPECT_FALSE(row.portal.empty()) << name;
        EXPECT_NE(row.keysym, 0u) << name;
        // Windows: a fixed virtual key, or the place the layout's key is looked up at; X: the
        // same keys are found at their XKB place.
        EXPECT_NE(row.virtual_key == 0, row.scan_code == 0) << name;
        EXPECT_EQ(row.place.empty(), row.scan_code == 0) << name;
    }
    EXPECT_EQ(names.size(), 26u + 10u + 11u + 16u + 24u);
    EXPECT_EQ(find_key("F24")->virtual_key, 0x87);
    EXPECT_EQ(find_key("F24")->keysym, 0xffd5u);
    EXPECT_EQ(find_key("F25"), nullptr);
}

}  // namespace
}  // namespace lorvane::shell
