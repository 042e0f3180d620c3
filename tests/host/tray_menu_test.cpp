/*
 * Starts the application on a fake shell, sends it tray events and page commands, and reads back
 * the window's state and the caption of the toggle item. Both routes change the same window and
 * caption. The caption begins as "Hide" although the window starts hidden, and the first hide, by
 * either route, turns it to "Show".
 */
#include "tray_menu.hpp"

#include <gtest/gtest.h>

#include "commands.hpp"
#include "fake_shell.hpp"
#include "page_assets.hpp"
#include "startup.hpp"

namespace lorvane::host {
namespace {

using shell::Rect;
using shell::TrayEvent;
using shell::TrayEventKind;
using shell::fake::FakeShell;

const TrayEvent toggle{TrayEventKind::MenuItem, "toggle"};
const TrayEvent quit{TrayEventKind::MenuItem, "quit"};

// A started application on the fake shell, as the real start-up wires it.
class TrayFixture : public ::testing::Test {
protected:
    // The centred positions expected below rest on this monitor.
    explicit TrayFixture(std::vector<Rect> monitors = {{0, 0, 1920, 1080}}) : shell_(std::move(monitors)) {
        // Static because start is given its address, which must stay good after the constructor
        // ends.
        static const shell::AssetTable no_assets{};
        // EXPECT rather than ASSERT, which returns from the function and so cannot be used in a
        // constructor.
        EXPECT_EQ(start(shell_, {&no_assets, {}}), 0);
    }

    shell::fake::FakeApp& app() { return shell_.app(); }
    shell::fake::FakeWindow& window() { return app().window; }
    // The toggle is the first menu item; at() throws if the menu is empty.
    std::string caption() { return app().items.at(0)->title; }

    FakeShell shell_;
};

TEST(TrayMenu_Items, ToggleThenQuitEnabledWithoutMarksOrAccelerators) {
    const shell::TrayMenu menu = build_tray_menu();
    ASSERT_EQ(menu.items.size(), 2u);
    EXPECT_EQ(menu.items[0].id, "toggle");
    EXPECT_EQ(menu.items[0].title, "Hide");
    EXPECT_EQ(menu.items[1].id, "quit");
    EXPECT_EQ(menu.items[1].title, "Quit");
    for (const auto& item : menu.items) {
        EXPECT_TRUE(item.enabled);
        EXPECT_FALSE(item.checked);
        EXPECT_TRUE(item.accelerator.empty());
    }
}

TEST_F(TrayFixture, TrayToggle_StartsHiddenNearTopLeftThenShowsCentredThenHides) {
    EXPECT_FALSE(window().visible);
    EXPECT_FALSE(window().maximized);
    EXPECT_EQ(window().frame.x, 0);
    EXPECT_EQ(window().frame.y, 0);
    EXPECT_EQ(window().frame.width, 1920);
    EXPECT_EQ(window().frame.height, 100);
    EXPECT_EQ(caption(), "Hide");

    shell_.deliver_tray_event(toggle);
    EXPECT_TRUE(window().visible);
    EXPECT_EQ(window().frame.x, 0);
    // The window is as wide as the monitor, so x stays 0, and y is (1080 - 100) / 2 = 490.
    EXPECT_EQ(window().frame.y, 490);
    EXPECT_EQ(caption(), "Hide");

    shell_.deliver_tray_event(toggle);
    EXPECT_FALSE(window().visible);
    EXPECT_EQ(caption(), "Show");
}

TEST_F(TrayFixture, TrayToggle_MinimisedWindowIsHiddenThenShownStillMinimised) {
    shell_.deliver_tray_event(toggle);
    window().minimized = true;  // the page minimised it; a minimised window counts as shown

    // The toggle goes by visibility alone, so this press hides the window and leaves its minimised
    // flag set. The next one shows it without restoring it.
    shell_.deliver_tray_event(toggle);
    EXPECT_FALSE(window().visible);
    EXPECT_TRUE(window().minimized);
    EXPECT_EQ(caption(), "Show");

    shell_.deliver_tray_event(toggle);
    EXPECT_TRUE(window().visible);
    EXPECT_TRUE(window().minimized);
    EXPECT_EQ(caption(), "Hide");
}

TEST_F(TrayFixture, TrayToggle_CaptionChangeWaitsForTheHandlerToReturn) {
    shell_.deliver_tray_event(toggle);  // shown
    // Calls the handlers directly, since after deliver_tray_event the queued caption change has
    // already been carried out. Hiding takes effect at once; the caption follows when the loop is
    // drained.
    for (const auto& handler : shell_.setup()->tray_handlers) handler(app(), toggle);
    EXPECT_FALSE(window().visible);
    EXPECT_EQ(caption(), "Hide") << "set_title only queues the change";
    app().loop.drain();
    EXPECT_EQ(caption(), "Show");
}

TEST_F(TrayFixture, TrayEvents_ClicksAndUnknownItemsDoNothing) {
    // The last event carries the toggle's id but is a click: the id counts only together with the
    // MenuItem kind.
    for (const TrayEvent& event :
         {TrayEvent{TrayEventKind::LeftClick, ""}, TrayEvent{TrayEventKind::RightClick, ""},
          TrayEvent{TrayEventKind::DoubleClick, ""}, TrayEvent{TrayEventKind::MenuItem, "other"},
          TrayEvent{TrayEventKind::LeftClick, "toggle"}}) {
        shell_.deliver_tray_event(event);
        EXPECT_FALSE(window().visible);
        EXPECT_EQ(caption(), "Hide");
        EXPECT_FALSE(app().exit_code.has_value());
    }
}

TEST_F(TrayFixture, TrayQuit_ExitsWithZeroWhileShown) {
    shell_.deliver_tray_event(toggle);
    ASSERT_TRUE(window().visible);
    shell_.deliver_tray_event(quit);
    // An exit code that was never set would not compare equal to 0, so this also proves that
    // quitting was requested.
    EXPECT_EQ(app().exit_code, 0);
}

TEST_F(TrayFixture, Commands_ShowWindowOnShownWindowCentresAgainWithoutActivating) {
    ASSERT_TRUE(shell_.send_command("show_window").ok());
    EXPECT_EQ(window().activations, 1);
    // Moved off centre so that the second show has something to put right. It returns the window
    // to (0, 490), while the activation count stays at 1.
    window().frame.x = 300;
    window().frame.y = 20;

    auto answer = shell_.send_command("show_window");
    ASSERT_TRUE(answer.ok());
    EXPECT_TRUE(answer->is_null());
    EXPECT_EQ(window().activations, 1);
    EXPECT_EQ(window().frame.x, 0);
    EXPECT_EQ(window().frame.y, 490);
    EXPECT_EQ(caption(), "Hide");
}

TEST_F(TrayFixture, Commands_HideWindowOnHiddenWindowChangesOnlyTheCaption) {
    // A copy, so that it keeps the frame from before the command.
    const Rect before = window().frame;
    auto answer = shell_.send_command("hide_window");
    ASSERT_TRUE(answer.ok());
    EXPECT_TRUE(answer->is_null());
    EXPECT_FALSE(window().visible);
    EXPECT_EQ(window().frame.x, before.x);
    EXPECT_EQ(window().frame.y, before.y);
    // Hiding sets the caption even when the window was already hidden.
    EXPECT_EQ(caption(), "Show");
}

TEST_F(TrayFixture, Commands_HideThenShowKeepsCaptionInStep) {
    ASSERT_TRUE(shell_.send_command("show_window").ok());
    ASSERT_TRUE(shell_.send_command("hide_window").ok());
    EXPECT_FALSE(window().visible);
    EXPECT_EQ(caption(), "Show");
    ASSERT_TRUE(shell_.send_command("show_window").ok());
    EXPECT_TRUE(window().visible);
    EXPECT_EQ(caption(), "Hide");
}

TEST_F(TrayFixture, Commands_UnknownNameIsRejectedAndChangesNothing) {
    // Names must match in full and in case: "show_windows" and "SHOW_WINDOW" both fail. "quit" is
    // a tray item's id, not a command, and the empty name leaves two spaces in the message.
    for (std::string_view name : {"quit", "", "show_windows", "SHOW_WINDOW", "center"}) {
        auto answer = shell_.send_command(name);
        ASSERT_FALSE(answer.ok()) << name;
        EXPECT_EQ(answer.error().message, "command " + std::string(name) + " not found");
        EXPECT_FALSE(window().visible);
        EXPECT_EQ(caption(), "Hide");
    }
}

}  // namespace
}  // namespace lorvane::host
