#include "startup.hpp"

#include <algorithm>

#include <gtest/gtest.h>

#include "command_line.hpp"
#include "fake_shell.hpp"
#include "host_config.hpp"
#include "lorvane/shell/url_scope.hpp"

namespace lorvane::host {
namespace {

const shell::AssetTable empty_assets{};

// What the user has once the loop runs: a tray menu whose items work, the page's commands,
// and a start-at-login entry that starts the program the ordinary way.
TEST(Startup_Setup, TheRunningApplicationHasItsTrayCommandsAndStartAtLogin) {
    shell::fake::FakeShell shell;
    ASSERT_EQ(start(shell, {&empty_assets, {}}), 0);
    shell::fake::FakeApp& app = shell.app();
    ASSERT_EQ(app.items.size(), 2u);
    ASSERT_NE(app.get_item(toggle_item_id), nullptr);
    ASSERT_NE(app.get_item(quit_item_id), nullptr);

    shell.deliver_tray_event({shell::TrayEventKind::MenuItem, std::string(toggle_item_id)});
    EXPECT_TRUE(app.window.visible);
    ASSERT_TRUE(shell.send_command(hide_window_command).ok());
    EXPECT_FALSE(app.window.visible);
    shell.deliver_tray_event({shell::TrayEventKind::MenuItem, std::string(quit_item_id)});
    EXPECT_EQ(app.exit_code, 0);

    // Started at login with these arguments, the program runs as it does when started by hand.
    ASSERT_TRUE(shell.setup()->start_at_login.has_value());
    const std::vector<std::string>& args = shell.setup()->start_at_login->args;
    EXPECT_TRUE(std::ranges::equal(args, launch_arguments));
    const std::vector<std::string_view> given(args.begin(), args.end());
    const auto request = parse_command_line(given);
    ASSERT_TRUE(request.ok()) << request.error().message;
    EXPECT_EQ(*request, Request::Run);
}

// The window as the user first meets it: out of sight, not maximised but at its normal size
// (created maximised, it is never shown so), and centred on the monitor once summoned; without
// a frame, a resizable edge or a taskbar button, see-through around the bar, and the window the
// page's requests address.
TEST(Startup_Window, StartsHiddenAtItsNormalSizeAndComesUpCentredAndFrameless) {
    const shell::Rect monitor{0, 0, 2560, 1440};
    shell::fake::FakeShell shell({monitor});
    const std::uint8_t pixel[4] = {1, 2, 3, 4};
    ASSERT_EQ(start(shell, {&empty_assets, {1, 1, pixel}}), 0);
    const shell::fake::FakeWindow& window = shell.app().window;
    EXPECT_FALSE(window.visible);
    EXPECT_FALSE(window.maximized);
    EXPECT_EQ(window.frame.width, window_settings.width);
    EXPECT_EQ(window.frame.height, window_settings.height);
    EXPECT_LT(window.frame.width, monitor.width);

    ASSERT_TRUE(shell.send_command(show_window_command).ok());
    EXPECT_TRUE(window.visible);
    EXPECT_EQ(window.frame.x * 2 + window.frame.width, monitor.width);
    EXPECT_EQ(window.frame.y * 2 + window.frame.height, monitor.height);

    EXPECT_FALSE(window.report().flags.decorated);
    EXPECT_FALSE(window.report().flags.resizable);
    EXPECT_FALSE(window.in_taskbar);
    EXPECT_TRUE(window.see_through);
    EXPECT_FALSE(window.always_on_top);
    EXPECT_EQ(shell.app().get_window(window_settings.label), &window);

    // The page, its icon and the rule for the addresses it may open reach the shell as given.
    const shell::AppContext& context = *shell.context();
    EXPECT_EQ(context.assets, &empty_assets);
    EXPECT_EQ(context.icon.rgba.data(), pixel);
    ASSERT_NE(context.url_scope, nullptr);
    EXPECT_TRUE(context.url_scope->accepts("https://example.com"));
    EXPECT_FALSE(context.url_scope->accepts("file:///etc/passwd"));
    EXPECT_TRUE(context.allowed_programs.empty());
}

TEST(Startup_Failure, BuildFailureReportsOnStderrAndReturns101) {
    shell::fake::FakeShell shell;
    shell.fail_run = shell::Error{"cannot open display"};
    ::testing::internal::CaptureStderr();
    const int code = start(shell, {&empty_assets, {}});
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, 101);
    EXPECT_NE(err.find("error while running the application: cannot open display"), std::string::npos) << err;
}

}  // namespace
}  // namespace lorvane::host
