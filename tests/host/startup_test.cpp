#include "startup.hpp"

#include <gtest/gtest.h>

#include "fake_shell.hpp"
#include "lorvane/shell/url_scope.hpp"

namespace lorvane::host {
namespace {

const shell::AssetTable empty_assets{};

TEST(Startup_Order, RegistersTrayCommandsHandlerAndStartAtLoginThenRuns) {
    shell::fake::FakeShell shell;
    EXPECT_EQ(start(shell, {&empty_assets, {}}), 0);
    EXPECT_EQ(shell.calls, (std::vector<std::string>{"set_tray", "set_command_handler", "add_tray_handler",
                                                     "add_start_at_login", "run"}));
    const shell::ShellSetup& setup = *shell.setup();
    ASSERT_TRUE(setup.tray.has_value());
    EXPECT_EQ(setup.tray->items.size(), 2u);
    EXPECT_TRUE(static_cast<bool>(setup.command_handler));
    EXPECT_EQ(setup.tray_handlers.size(), 1u);
    ASSERT_TRUE(setup.start_at_login.has_value());
    EXPECT_EQ(setup.start_at_login->style, shell::LauncherStyle::LaunchAgent);
    EXPECT_EQ(setup.start_at_login->args, (std::vector<std::string>{"--flag1", "--flag2"}));
}

TEST(Startup_Context, CarriesTheFixedConfiguration) {
    shell::fake::FakeShell shell;
    const std::uint8_t pixel[4] = {1, 2, 3, 4};
    ASSERT_EQ(start(shell, {&empty_assets, {1, 1, pixel}}), 0);
    const shell::AppContext& context = *shell.context();
    EXPECT_EQ(context.identity.product_name, "Lorvane");
    EXPECT_EQ(context.identity.identifier, "com.lorvane.dev");
    EXPECT_EQ(context.identity.version, "0.0.0");
    EXPECT_EQ(context.window.label, "main");
    EXPECT_EQ(context.window.title, "main");
    EXPECT_EQ(context.window.page, "index.html");
    EXPECT_EQ(context.window.width, 1920);
    EXPECT_EQ(context.window.height, 100);
    EXPECT_FALSE(context.window.visible);
    EXPECT_TRUE(context.window.maximized);
    EXPECT_FALSE(context.window.decorations);
    EXPECT_TRUE(context.window.transparent);
    EXPECT_TRUE(context.window.skip_taskbar);
    EXPECT_FALSE(context.window.resizable);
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
