#include "startup.hpp"

#include <gtest/gtest.h>

#include "fake_shell.hpp"
#include "lorvane/shell/url_scope.hpp"

namespace lorvane::host {
namespace {

const shell::AssetTable empty_assets{};

// What the host sets up before the loop runs is there once it runs: the tray menu and its
// handler, the page's commands and start at login.
TEST(Startup_Setup, TheRunningApplicationHasItsTrayCommandsAndStartAtLogin) {
    shell::fake::FakeShell shell;
    ASSERT_EQ(start(shell, {&empty_assets, {}}), 0);
    shell::fake::FakeApp& app = shell.app();
    ASSERT_EQ(app.items.size(), 2u);
    EXPECT_NE(app.get_item("toggle"), nullptr);
    EXPECT_NE(app.get_item("quit"), nullptr);

    shell.deliver_tray_event({shell::TrayEventKind::MenuItem, "toggle"});
    EXPECT_TRUE(app.window.visible);
    ASSERT_TRUE(shell.send_command("hide_window").ok());
    EXPECT_FALSE(app.window.visible);

    ASSERT_TRUE(shell.setup()->start_at_login.has_value());
    EXPECT_EQ(shell.setup()->start_at_login->args, (std::vector<std::string>{"--flag1", "--flag2"}));
}

// The window as the configuration makes it: hidden, at its normal size (created maximised, it
// is never shown so), placed by the centring of its maximised size, which is the monitor's
// corner; frameless and see-through, and addressed as "main".
TEST(Startup_Context, TheWindowStartsHiddenAtItsNormalSize) {
    shell::fake::FakeShell shell({{0, 0, 2560, 1440}});
    const std::uint8_t pixel[4] = {1, 2, 3, 4};
    ASSERT_EQ(start(shell, {&empty_assets, {1, 1, pixel}}), 0);
    const shell::fake::FakeWindow& window = shell.app().window;
    EXPECT_FALSE(window.visible);
    EXPECT_FALSE(window.maximized);
    EXPECT_EQ(window.frame.x, 0);
    EXPECT_EQ(window.frame.y, 0);
    EXPECT_EQ(window.frame.width, 1920);
    EXPECT_EQ(window.frame.height, 100);
    EXPECT_NE(shell.app().get_window("main"), nullptr);

    const shell::AppContext& context = *shell.context();
    EXPECT_FALSE(context.window.decorations);
    EXPECT_TRUE(context.window.transparent);
    EXPECT_TRUE(context.window.skip_taskbar);
    EXPECT_EQ(context.assets, &empty_assets);
    EXPECT_EQ(context.icon.rgba.data(), pixel);
    ASSERT_NE(context.url_scope, nullptr);
    EXPECT_TRUE(context.url_scope->accepts("https://example.com"));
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
