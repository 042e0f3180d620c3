/*
 * Runs page requests through the shortcut registry against a fake keyboard that records what it is
 * asked and can refuse or delay. The registry maps the canonical name of a key to the text the
 * page used, and asks the backend for keys through callbacks. The tests compare three views after
 * each request: the answer given to the page, the keys the keyboard holds, and the registry's own
 * record. Delayed answers let a test change the page while a request is still open.
 */
#include "lorvane/shell/shortcut_registry.hpp"

#include <algorithm>
#include <optional>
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
    // Calls are logged before their outcome is known, so refused adds appear here too.
    std::vector<std::string> log;

    // When set, adds are answered only when the test calls answer(), as a desktop that asks
    // the user first does.
    bool answer_later = false;
    // Only the name is kept with the callback. Whether the key is granted is decided when answer()
    // runs, so a test may change taken_elsewhere in between.
    std::vector<std::pair<std::string, Added>> unanswered;

    // Unless answer_later is set, done runs before add() returns, so the registry has to cope with
    // being called back from inside its own call.
    void add(const Accelerator& accelerator, Added done) override {
        const std::string name = to_string(accelerator);
        log.push_back("add " + name);
        if (answer_later) {
            unanswered.emplace_back(name, std::move(done));
            return;
        }
        done(take(name));
    }
    void answer() {
        // The list is moved out first because a callback may ask for another key, and appending to
        // the vector being walked would invalidate the loop. Such new requests wait for the next
        // answer().
        auto pending = std::move(unanswered);
        unanswered.clear();
        for (auto& [name, done] : pending) done(take(name));
    }
    Result<void> take(const std::string& name) {
        if (taken_elsewhere.contains(name)) return make_error(name + " is already registered by another application");
        held.insert(name);
        return {};
    }
    // Releasing a key that is not held is an error, which makes a double release show up.
    Result<void> remove(const Accelerator& accelerator) override {
        const std::string name = to_string(accelerator);
        log.push_back("remove " + name);
        if (held.erase(name) == 0) return make_error(name + " is not registered");
        return {};
    }
    // Unanswered adds are left alone, so a key can still be granted after everything was dropped.
    void remove_all() override {
        log.push_back("remove all");
        held.clear();
    }
    bool contains(const Accelerator& accelerator) const override { return held.contains(to_string(accelerator)); }
};

// Gives each test a fresh keyboard and registry, with helpers that turn the callback style into a
// returned answer.
class ShortcutRegistryTest : public ::testing::Test {
protected:
    // The answer, or nothing while the keyboard has not answered yet.
    std::optional<Result<json>> run_pending(Operation op, json args) {
        std::optional<Result<json>> answer;
        registry_.run(op, args, [&answer](Result<json> result) { answer = std::move(result); });
        return answer;
    }
    Result<json> run(Operation op, json args) {
        auto answer = run_pending(op, std::move(args));
        // A missing answer becomes an error, so the caller's check fails instead of reading an
        // empty optional.
        if (!answer) return make_error("no answer");
        return std::move(*answer);
    }
    // Must stay above registry_, which is built with a reference to it; members are constructed in
    // declaration order.
    FakeKeyboard keyboard_;
    ShortcutRegistry registry_{keyboard_};
};

// The list gains Ctrl+`, meets Ctrl+K that the page already has, then fails on Ctrl+J. Undoing
// must release Ctrl+` alone, so the registry has to tell new keys from old ones.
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
    // An empty log shows that the whole list is parsed before the first key is asked for: "Ctrl+`"
    // is readable, yet it was never requested.
    EXPECT_TRUE(keyboard_.log.empty());
}

// Lookups go by canonical name, so "control + backquote", "ctrl+grave" and "Ctrl+`" are one key,
// while page_text() returns the spelling used at registration.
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

TEST_F(ShortcutRegistryTest, AnswersComeWhenTheDesktopAnswers) {
    keyboard_.answer_later = true;
    // Lives in the test body because the callback keeps a reference to it until answer() runs.
    std::optional<Result<json>> answer;
    registry_.run(Operation::ShortcutRegister, {{"shortcut", "Ctrl+`"}},
                  [&answer](Result<json> result) { answer = std::move(result); });
    EXPECT_FALSE(answer.has_value());
    EXPECT_EQ(registry_.page_text("Ctrl+`"), nullptr);
    keyboard_.answer();
    ASSERT_TRUE(answer.has_value());
    EXPECT_TRUE(answer->ok());
    ASSERT_NE(registry_.page_text("Ctrl+`"), nullptr);

    // Refused later (the user said no): the promise fails and nothing is recorded.
    answer.reset();
    keyboard_.taken_elsewhere.insert("Ctrl+J");
    registry_.run(Operation::ShortcutRegister, {{"shortcut", "Ctrl+J"}},
                  [&answer](Result<json> result) { answer = std::move(result); });
    keyboard_.answer();
    ASSERT_TRUE(answer.has_value());
    EXPECT_FALSE(answer->ok());
    EXPECT_EQ(registry_.page_text("Ctrl+J"), nullptr);
}

// Only Ctrl+A is pending when the page changes. Its grant arrives after clear(), so the registry
// must notice the request is stale, release the key and still answer the caller with a failure.
TEST_F(ShortcutRegistryTest, ARegistrationOfAnOldPageRecordsNothing) {
    keyboard_.answer_later = true;
    std::optional<Result<json>> answer;
    registry_.run(Operation::ShortcutRegisterAll, {{"shortcuts", {"Ctrl+A", "Ctrl+B"}}},
                  [&answer](Result<json> result) { answer = std::move(result); });
    registry_.clear();  // a new page while the desktop is still deciding
    keyboard_.answer();
    ASSERT_TRUE(answer.has_value());
    EXPECT_FALSE(answer->ok());
    EXPECT_EQ(registry_.page_text("Ctrl+A"), nullptr);
    // The late grant is given back, and the rest of the old list is never asked for.
    EXPECT_TRUE(keyboard_.held.empty());
    EXPECT_EQ(std::count(keyboard_.log.begin(), keyboard_.log.end(), "add Ctrl+B"), 0);
}

// The command text is the first key of the latest readable request, recorded whether or not the
// keyboard grants it. Here the list fails on its first key and nothing is held, yet
// "control+backquote" is still reported.
TEST_F(ShortcutRegistryTest, ACommandPressesTheFirstKeyThePageAskedForEvenWhenRefused) {
    EXPECT_EQ(registry_.command_press_text(), nullptr);
    keyboard_.taken_elsewhere.insert("Ctrl+`");
    ASSERT_FALSE(run(Operation::ShortcutRegisterAll, {{"shortcuts", {"control+backquote", "Ctrl+K"}}}).ok());
    ASSERT_NE(registry_.command_press_text(), nullptr);
    EXPECT_EQ(*registry_.command_press_text(), "control+backquote");

    // A later registration replaces it; giving the key back or a new page drops it.
    keyboard_.taken_elsewhere.clear();
    ASSERT_TRUE(run(Operation::ShortcutRegister, {{"shortcut", "Ctrl+J"}}).ok());
    EXPECT_EQ(*registry_.command_press_text(), "Ctrl+J");
    ASSERT_TRUE(run(Operation::ShortcutUnregister, {{"shortcut", "ctrl+j"}}).ok());
    EXPECT_EQ(registry_.command_press_text(), nullptr);
    ASSERT_TRUE(run(Operation::ShortcutRegister, {{"shortcut", "Ctrl+J"}}).ok());
    registry_.clear();
    EXPECT_EQ(registry_.command_press_text(), nullptr);
    // An unreadable list is no request at all.
    ASSERT_FALSE(run(Operation::ShortcutRegisterAll, {{"shortcuts", {"Ctrl+Nope"}}}).ok());
    EXPECT_EQ(registry_.command_press_text(), nullptr);
}

}  // namespace
}  // namespace lorvane::shell
