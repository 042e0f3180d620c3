/*
 * Runs a table of command lines through parse_command_line, each row giving the request it must
 * yield or the exact refusal text. A second test searches the usage text for what a user needs to
 * bind the toggle to a key.
 */
#include "command_line.hpp"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lorvane/shell/front.hpp"

namespace lorvane::host {
namespace {

TEST(CommandLine, WhatEachCommandLineAsksFor) {
    struct Case {
        std::vector<std::string_view> args;
        std::optional<Request> request;  // nullopt: refused
        std::string error;
    };
    // Help wins wherever it stands, even after an unknown option. A leading dash decides the
    // wording of a refusal: "-toggle" is an unknown option, while "now" and the empty string are
    // unexpected arguments.
    const Case cases[] = {
        {{}, Request::Run, ""},
        {{"--flag1", "--flag2"}, Request::Run, ""},  // the start-at-login entry's launch
        {{"--toggle"}, Request::Toggle, ""},
        {{"--flag1", "--toggle"}, Request::Toggle, ""},
        {{"--help"}, Request::Help, ""},
        {{"--toggle", "-h"}, Request::Help, ""},
        {{"--bogus", "--help"}, Request::Help, ""},  // help is given whatever else is there
        {{"--toggel"}, std::nullopt, "unknown option '--toggel'"},
        {{"--toggle", "now"}, std::nullopt, "unexpected argument 'now'"},
        {{"-toggle"}, std::nullopt, "unknown option '-toggle'"},
        {{""}, std::nullopt, "unexpected argument ''"},
    };
    for (const Case& c : cases) {
        const auto got = parse_command_line(c.args);
        // Only the first argument labels a failure, so the rows that begin with "--toggle" share a
        // label. front() needs a non-empty vector, hence "(none)".
        const std::string shown = c.args.empty() ? "(none)" : std::string(c.args.front());
        // The error column is compared only for refused rows.
        if (c.request) {
            ASSERT_TRUE(got.ok()) << shown << ": " << got.error().message;
            EXPECT_EQ(*got, *c.request) << shown;
        } else {
            ASSERT_FALSE(got.ok()) << shown;
            EXPECT_EQ(got.error().message, c.error);
        }
    }
}

TEST(CommandLine, HelpNamesTheToggleAndHowToBindIt) {
    const std::string text = usage("/usr/bin/lorvane");
    EXPECT_TRUE(text.starts_with("Usage: /usr/bin/lorvane [--toggle]\n"));
    for (const char* desktop : {"GNOME", "KDE", "Cinnamon", "sway", "Hyprland"}) {
        EXPECT_NE(text.find(desktop), std::string::npos) << desktop;
    }
    EXPECT_NE(text.find("bindsym Ctrl+grave exec lorvane --toggle"), std::string::npos);
    // The code a stuck instance gives, as the front returns it.
    EXPECT_NE(text.find(std::to_string(shell::exit_code_instance_not_answering) + " when --toggle finds an instance"),
              std::string::npos);
}

}  // namespace
}  // namespace lorvane::host
