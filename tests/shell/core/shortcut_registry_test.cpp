#include "lorvane/shell/shortcut_registry.hpp"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace lorvane::shell {
namespace {

using nlohmann::json;

// A keyboard on which some combinations belong to another application.
class FakeKeyboard : public ShortcutBackend {
public:
    std::set<std::string> taken_elsewhere;
    std::set<std::string> held;
    std::vector<std::string> log;

    Result<void> add(const Accelerator& accelerator) override {
        const std::string name = to_string(accelerator);
        log.push_back("add " + name);
        if (taken_elsewhere.contains(name)) return make_error(name + " is already registered by another application");
        held.insert(name);
        return {};
    }
    Result<void> remove(const Accelerator& accelerator) override {
        const std::string name = to_string(accelerator);
        log.push_back("remove " + name);
        if (held.erase(name) == 0) return make_error(name + " is not registered");
        return {};
    }
    void remove_all() override {
        log.push_back("remove all");
        held.clear();
    }
    bool contains(const Accelerator& accelerator) const override { return held.contains(to_string(accelerator)); }
};

class ShortcutRegistryTest : public ::testing::Test {
protected:
    Result<json> run(Operation op, json args) { return registry_.run(op, args); }
    FakeKeyboard keyboard_;
    ShortcutRegistry registry_{keyboard_};
};

TEST_F(ShortcutRegistryTest, ListIsRegisteredAllOrNothing) {
    ASSERT_TRUE(run(Operation::ShortcutRegister, {{"shortcut", "Ctrl+K"}}).ok());
    keyboard_.taken_elsewhere.insert("Ctrl+J");

    auto answer = run(Operation::ShortcutRegisterAll, {{"shortcuts", {"ctrl+`", "Ctrl+K", "Ctrl+J"}}});
    ASSERT_FALSE(answer.ok());
    EXPECT_EQ(answer.error().message, "Ctrl+J is already registered by another application");
    // What this call took is given back; what the page held before stays, under its text.
    EXPECT_EQ(keyboard_.held, std::set<std::string>{"Ctrl+K"});
    EXPECT_EQ(registry_.page_text("Ctrl+`"), nullptr);
    ASSERT_NE(registry_.page_text("Ctrl+K"), nullptr);
    EXPECT_EQ(*registry_.page_text("Ctrl+K"), "Ctrl+K");
}

TEST_F(ShortcutRegistryTest, AnUnreadableTextTakesNothing) {
    auto answer = run(Operation::ShortcutRegisterAll, {{"shortcuts", {"Ctrl+`", "Ctrl+Nope"}}});
    ASSERT_FALSE(answer.ok());
    EXPECT_EQ(answer.error().message, "unknown key \"Nope\" in accelerator \"Ctrl+Nope\"");
    EXPECT_TRUE(keyboard_.log.empty());
}

TEST_F(ShortcutRegistryTest, PressesReachThePageUnderItsOwnSpelling) {
    ASSERT_TRUE(run(Operation::ShortcutRegisterAll, {{"shortcuts", {"control + backquote"}}}).ok());
    ASSERT_NE(registry_.page_text("Ctrl+`"), nullptr);
    EXPECT_EQ(*registry_.page_text("Ctrl+`"), "control + backquote");
    EXPECT_EQ(*run(Operation::ShortcutIsRegistered, {{"shortcut", "Ctrl+`"}}), json(true));

    ASSERT_TRUE(run(Operation::ShortcutUnregister, {{"shortcut", "ctrl+grave"}}).ok());
    EXPECT_EQ(registry_.page_text("Ctrl+`"), nullptr);
    EXPECT_EQ(*run(Operation::ShortcutIsRegistered, {{"shortcut", "Ctrl+`"}}), json(false));
    EXPECT_FALSE(run(Operation::ShortcutUnregister, {{"shortcut", "Ctrl+`"}}).ok());
}

TEST_F(ShortcutRegistryTest, ClearingForANewPageDropsEverything) {
    ASSERT_TRUE(run(Operation::ShortcutRegisterAll, {{"shortcuts", {"Ctrl+A", "Ctrl+B"}}}).ok());
    ASSERT_TRUE(run(Operation::ShortcutUnregisterAll, json::object()).ok());
    EXPECT_TRUE(keyboard_.held.empty());
    EXPECT_EQ(registry_.page_text("Ctrl+A"), nullptr);
    EXPECT_EQ(keyboard_.log.back(), "remove all");
}

}  // namespace
}  // namespace lorvane::shell
