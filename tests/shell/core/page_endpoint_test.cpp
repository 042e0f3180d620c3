// The page endpoint on the in-memory platform: the door, the services and the way back, as
// every backend carries them out.

#include "lorvane/shell/page_endpoint.hpp"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fake_page.hpp"
#include "fake_shell.hpp"
#include "memory_registry.hpp"
#include "page_rules_fixture.hpp"

namespace lorvane::shell {
namespace {

using nlohmann::json;

class PageEndpointTest : public ::testing::Test {
protected:
    static AppContext context_for(const UrlScope& scope) {
        AppContext context;
        context.window.label = "main";
        context.window.width = 800;
        context.window.height = 100;
        context.window.visible = false;
        context.access_rules = &test::page_rules;
        context.url_scope = &scope;
        return context;
    }

    fake::FakePage& page() {
        if (!page_) page_.emplace(PageEndpointSetup{context_, app_, commands_, start_at_login_}, window_);
        return *page_;
    }
    // The page's greeting and its first request, as the bridge script sends them.
    json ready_page_request(std::string_view family, std::string_view op, json args = json::object()) {
        EXPECT_FALSE(page().hello().empty());
        return page().request(family, op, std::move(args));
    }

    static json ok(json value) { return {{"ok", true}, {"value", std::move(value)}}; }
    static json failed(std::string message) { return {{"ok", false}, {"error", std::move(message)}}; }
    // The reply without its id.
    static json outcome(json reply) {
        reply.erase("id");
        return reply;
    }

    UrlScope scope_ = UrlScope::compile(test::url_pattern).value();
    AppContext context_ = context_for(scope_);
    fake::FakeApp app_{context_, TrayMenu{}, {{0, 0, 1920, 1080}}};
    fake::FakeWindow& fake_window_ = app_.window;
    WindowBackend* window_ = &app_.window;
    CommandHandler commands_;
    StartAtLogin* start_at_login_ = nullptr;
    std::optional<fake::FakePage> page_;
};

TEST_F(PageEndpointTest, TheDoorOpensForTheTokenOfTheCurrentDocumentOnly) {
    fake::FakePage& page = this->page();
    // Before the greeting nothing passes.
    page.send(R"(xyz
{"id":1,"family":"window","op":"is_visible"})");
    page.run_loop();
    ASSERT_EQ(page.answers.size(), 1u);
    EXPECT_NE(page.answers.back().find("refused"), std::string::npos) << page.answers.back();

    const std::string token = page.hello();
    ASSERT_FALSE(token.empty());
    EXPECT_EQ(outcome(page.request("window", "is_visible")), ok(false));

    // A new document: the old token is worth nothing, and a new greeting gets a new token.
    page.new_document();
    page.send(token + "\n" + R"({"id":9,"family":"window","op":"is_visible"})");
    page.run_loop();
    EXPECT_NE(page.answers.back().find("refused"), std::string::npos) << page.answers.back();
    const std::string next = page.hello();
    EXPECT_FALSE(next.empty());
    EXPECT_NE(next, token);
}

TEST_F(PageEndpointTest, EveryAnswerReachesThePageThroughTheLoop) {
    std::vector<PendingRequest> kept;
    commands_ = [&kept](App&, std::string_view, PendingRequest request) { kept.push_back(std::move(request)); };
    fake::FakePage& page = this->page();
    const std::string token = page.hello();
    ASSERT_FALSE(token.empty());

    // Answered after the handler returned, the reply still waits for the loop.
    page.send(token + "\n" + R"({"id":3,"family":"command","op":"show_window"})");
    ASSERT_EQ(kept.size(), 1u);
    const std::size_t before = page.answers.size();
    kept.front().resolve("done");
    EXPECT_EQ(page.answers.size(), before);
    page.run_loop();
    ASSERT_EQ(page.answers.size(), before + 1);
    EXPECT_EQ(json::parse(page.answers.back()), (json{{"id", 3}, {"ok", true}, {"value", "done"}}));
}

TEST_F(PageEndpointTest, HostCommandsGoToTheHostsHandler) {
    EXPECT_EQ(outcome(ready_page_request("command", "show_window")), failed("command show_window not found"));

    std::vector<std::string> asked;
    commands_ = [&asked](App& app, std::string_view name, PendingRequest request) {
        asked.emplace_back(name);
        request.resolve(app.get_window("main") != nullptr);
    };
    page_.reset();
    EXPECT_EQ(outcome(ready_page_request("command", "hide_window")), ok(true));
    EXPECT_EQ(asked, std::vector<std::string>{"hide_window"});
}

TEST_F(PageEndpointTest, HotKeysReachThePageUnderTheTextItRegistered) {
    fake::FakePage& page = this->page();
    ASSERT_EQ(outcome(ready_page_request("global_shortcut", "register", {{"shortcut", "ctrl+`"}})), ok(nullptr));
    ASSERT_EQ(page.held, std::set<std::string>{"Ctrl+`"});

    page.press("Ctrl+`");
    ASSERT_EQ(page.delivered.size(), 1u);
    EXPECT_EQ(page.delivered.back(),
              (json{{"kind", "shortcut"}, {"payload", {{"shortcut", "ctrl+`"}, {"state", "Pressed"}}}}));

    // A new document starts with no hot keys: the old page's are let go, and a press of one
    // reaches nobody.
    page.new_document();
    EXPECT_TRUE(page.held.empty());
    page.endpoint.hot_key_pressed("Ctrl+`");
    EXPECT_EQ(page.delivered.size(), 1u);
}

// A press from the toggle command stands for the key the page asked for, even where the
// desktop refused it; one made before the page asked waits for it.
TEST_F(PageEndpointTest, APressByCommandReachesThePageUnderTheKeyItAskedFor) {
    fake::FakePage& page = this->page();
    page.endpoint.press_from_command();
    EXPECT_TRUE(page.delivered.empty());

    page.taken_elsewhere.insert("Ctrl+`");
    EXPECT_EQ(outcome(ready_page_request("global_shortcut", "register", {{"shortcut", "ctrl+`"}}))["ok"], false);
    ASSERT_EQ(page.delivered.size(), 1u);
    EXPECT_EQ(page.delivered.back(),
              (json{{"kind", "shortcut"}, {"payload", {{"shortcut", "ctrl+`"}, {"state", "Pressed"}}}}));
    EXPECT_EQ(page.command_presses, 1);
    EXPECT_EQ(page.refusals.size(), 1u);

    // Refused again: the user was told already.
    (void)page.request("global_shortcut", "register", {{"shortcut", "ctrl+`"}});
    EXPECT_EQ(page.refusals.size(), 1u);
    page.endpoint.press_from_command();
    EXPECT_EQ(page.delivered.size(), 2u);
    EXPECT_EQ(page.command_presses, 2);
}

// The same page renewed in a fresh view: the keys are never let go, and what the user pressed
// in the gap reaches the fresh page once it has asked for its keys, in order.
TEST_F(PageEndpointTest, ARenewedPageKeepsItsHotKeysAndGetsThePressesMadeMeanwhile) {
    fake::FakePage& page = this->page();
    const std::string old_token = page.hello();
    ASSERT_FALSE(old_token.empty());
    ASSERT_EQ(outcome(page.request("global_shortcut", "register", {{"shortcut", "ctrl+`"}})), ok(nullptr));

    page.endpoint.page_renewing();
    page.press("Ctrl+`");
    page.endpoint.press_from_command();
    page.press("Ctrl+`");
    page.new_document();
    EXPECT_EQ(page.held, std::set<std::string>{"Ctrl+`"});
    EXPECT_TRUE(page.delivered.empty());
    EXPECT_EQ(page.command_presses, 0);

    // The old document's token opens nothing for the new one.
    page.send(old_token + "\n" + R"({"id":7,"family":"window","op":"is_visible"})");
    page.run_loop();
    EXPECT_NE(page.answers.back().find("refused"), std::string::npos) << page.answers.back();

    ASSERT_EQ(outcome(ready_page_request("global_shortcut", "register", {{"shortcut", "ctrl+`"}})), ok(nullptr));
    const json press{{"kind", "shortcut"}, {"payload", {{"shortcut", "ctrl+`"}, {"state", "Pressed"}}}};
    EXPECT_EQ(page.delivered, (std::vector<json>{press, press, press}));
    EXPECT_EQ(page.command_presses, 1);

    // Renewed, the page is like any other: presses reach it at once, and a new document that
    // is no renewal lets its keys go.
    page.press("Ctrl+`");
    EXPECT_EQ(page.delivered.size(), 4u);
    page.new_document();
    EXPECT_TRUE(page.held.empty());
}

TEST_F(PageEndpointTest, EmittedEventsComeBackAsData) {
    fake::FakePage& page = this->page();
    const json payload{{"text", "</script><script>alert(1)</script>"}};
    EXPECT_EQ(outcome(ready_page_request("event", "emit", {{"event", "typed"}, {"payload", payload}})), ok(nullptr));
    ASSERT_EQ(page.delivered.size(), 1u);
    EXPECT_EQ(page.delivered.back(),
              (json{{"kind", "event"}, {"payload", {{"event", "typed"}, {"payload", payload}}}}));
    // Listening needs nothing of the shell.
    EXPECT_EQ(outcome(page.request("event", "listen", {{"event", "typed"}})), ok(nullptr));
    EXPECT_EQ(page.delivered.size(), 1u);
}

TEST_F(PageEndpointTest, WindowRequestsDriveThePagesWindowWhileThereIsOne) {
    fake::FakePage& page = this->page();
    EXPECT_EQ(outcome(ready_page_request("window", "minimize", {{"label", "main"}})), ok(nullptr));
    EXPECT_TRUE(fake_window_.minimized);
    EXPECT_EQ(outcome(page.request("window", "is_minimized")), ok(true));

    page.window = nullptr;  // closed
    EXPECT_EQ(outcome(page.request("window", "unminimize", {{"label", "main"}})), failed("window not found: main"));
    EXPECT_TRUE(fake_window_.minimized);
}

TEST_F(PageEndpointTest, AddressesInScopeGoToTheDesktopAndNothingElseDoes) {
    fake::FakePage& page = this->page();
    EXPECT_EQ(outcome(ready_page_request("shell", "open", {{"url", "https://example.com/a"}})), ok(nullptr));
    EXPECT_EQ(outcome(page.request("shell", "open", {{"url", "file:///etc/passwd"}}))["ok"], false);
    EXPECT_EQ(page.opened, std::vector<std::string>{"https://example.com/a"});
}

TEST_F(PageEndpointTest, StartAtLoginAnswersOnlyWhereItIsSetUp) {
    EXPECT_EQ(outcome(ready_page_request("autostart", "enable")), failed("start at login is not set up"));

    fake::MemoryRegistry registry;
    RegistryAutostart autostart(registry, "Lorvane", "C:\\Lorvane\\lorvane.exe", {});
    start_at_login_ = &autostart;
    page_.reset();
    EXPECT_EQ(outcome(ready_page_request("autostart", "enable")), ok(nullptr));
    EXPECT_EQ(outcome(page().request("autostart", "is_enabled")), ok(true));
}

TEST_F(PageEndpointTest, TheBarsOutlineGoesToTheWindowAndIsNoRequest) {
    fake::FakePage& page = this->page();
    page.send(page.hello() + "\nbar-outline\n{\"x\":1}");
    page.run_loop();
    EXPECT_EQ(page.answers.back(), "null");
    EXPECT_EQ(page.outlines, std::vector<std::string>{"{\"x\":1}"});
}

}  // namespace
}  // namespace lorvane::shell
