// The start-at-login entry as the desktop reads it: written by DesktopAutostart for programs in
// awkward folders, loaded back with GIO (what GNOME's session and most desktops use) and
// launched, so that the program must receive exactly its own path and the launch arguments.

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "glib/gobject_ptr.hpp"
#include "lorvane/shell/start_at_login.hpp"

namespace {

namespace fs = std::filesystem;
using lorvane::shell::DesktopAutostart;
using lorvane::shell::gtk::ErrorSlot;
using lorvane::shell::gtk::GObjectPtr;

const std::vector<std::string> flags{"--flag1", "--flag2"};

class DesktopAutostartGio : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/lorvane-autostart-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
    }
    void TearDown() override { fs::remove_all(root_); }

    // A program at `folder`/lorvane that writes the arguments it was started with, one a
    // line, to the file named by $ARGS_OUT.
    fs::path make_program(const std::string& folder) {
        const fs::path program = root_ / folder / "lorvane";
        fs::create_directories(program.parent_path());
        std::ofstream(program) << "#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" > \"$ARGS_OUT\"\n";
        fs::permissions(program, fs::perms::owner_all);
        return program;
    }

    fs::path root_;
};

std::vector<std::string> lines_of(const fs::path& file) {
    std::vector<std::string> lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Launches the entry at `entry` with GIO and returns the arguments the program received.
std::vector<std::string> launch(const fs::path& entry, const fs::path& out) {
    auto info = GObjectPtr<GDesktopAppInfo>::adopt(g_desktop_app_info_new_from_filename(entry.c_str()));
    if (!info) return {"(GIO did not load the entry)"};
    auto context = GObjectPtr<GAppLaunchContext>::adopt(g_app_launch_context_new());
    g_app_launch_context_setenv(context.get(), "ARGS_OUT", out.c_str());
    ErrorSlot error;
    if (!g_app_info_launch(G_APP_INFO(info.get()), nullptr, context.get(), error.out()))
        return {std::string("(launch failed: ") + error.message() + ")"};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        std::vector<std::string> lines = lines_of(out);
        if (lines.size() == 1 + flags.size()) return lines;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return lines_of(out);
}

TEST_F(DesktopAutostartGio, AwkwardFoldersLoadAndLaunchWithTheirOwnPath) {
    const std::string folders[] = {
        "My Apps",
        "say \"hi\"",
        "it's",
        "$HOME and ${USER}",
        R"(back\slash)",
        "`id`",
        "caf\xC3\xA9 \xE2\x98\x95",
        "tab\there",
        "semi;colon & pipe|",
        "#hash ~tilde",
        " leading space",
    };
    for (const std::string& folder : folders) {
        const fs::path program = make_program(folder);
        DesktopAutostart autostart(root_ / "autostart", "Lorvane", program.string(), flags);
        auto enabled = autostart.enable();
        ASSERT_TRUE(enabled) << folder << ": " << enabled.error().message;
        const fs::path out = root_ / "args.txt";
        fs::remove(out);
        const std::vector<std::string> expected{program.string(), flags[0], flags[1]};
        EXPECT_EQ(launch(autostart.entry_path(), out), expected) << folder;
    }
}

TEST_F(DesktopAutostartGio, APathTheDesktopCannotStartIsRefusedNotWritten) {
    const fs::path program = make_program("50% off");
    DesktopAutostart autostart(root_ / "autostart", "Lorvane", program.string(), flags);
    auto enabled = autostart.enable();
    ASSERT_FALSE(enabled) << "GIO would ignore the entry, so it must not be reported as written";
    EXPECT_NE(enabled.error().message.find("'%'"), std::string::npos) << enabled.error().message;
    EXPECT_FALSE(fs::exists(autostart.entry_path()));
    auto is_enabled = autostart.is_enabled();
    ASSERT_TRUE(is_enabled);
    EXPECT_FALSE(*is_enabled);
}

}  // namespace
