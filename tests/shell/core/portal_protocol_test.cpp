/*
 * Checks the pure text side of the desktop portal protocol: object paths built from a bus name and
 * a handle token, and trigger strings built from parsed accelerators. Each test walks a table of
 * rows through the functions, with no bus connection. Request and session paths are built from the
 * same two inputs and must accept and refuse alike.
 */
#include "lorvane/shell/portal_protocol.hpp"

#include <string>

#include <gtest/gtest.h>

namespace lorvane::shell {
namespace {

TEST(PortalProtocol, RequestAndSessionPaths) {
    struct Case {
        std::string_view unique_name, token, request, session;
    };
    // The leading ':' is dropped and the rest becomes one path element, so ":1.42" gives "1_42";
    // letter case and existing underscores are kept.
    const Case cases[] = {
        {":1.42", "lorvane_7", "/org/freedesktop/portal/desktop/request/1_42/lorvane_7",
         "/org/freedesktop/portal/desktop/session/1_42/lorvane_7"},
        // Every '.' becomes '_', not only the first.
        {":1.2.300", "t", "/org/freedesktop/portal/desktop/request/1_2_300/t",
         "/org/freedesktop/portal/desktop/session/1_2_300/t"},
        {":abc_D.9", "X_1", "/org/freedesktop/portal/desktop/request/abc_D_9/X_1",
         "/org/freedesktop/portal/desktop/session/abc_D_9/X_1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.unique_name) + " " + std::string(c.token));
        const auto request = portal_request_path(c.unique_name, c.token);
        ASSERT_TRUE(request.ok()) << request.error().message;
        EXPECT_EQ(*request, c.request);
        const auto session = portal_session_path(c.unique_name, c.token);
        ASSERT_TRUE(session.ok()) << session.error().message;
        EXPECT_EQ(*session, c.session);
    }
}

TEST(PortalProtocol, RefusesWhatCannotBeAPathElement) {
    struct Case {
        std::string_view unique_name, token, message;
    };
    // Each row spoils just one input, so the message shows which check refused it. D-Bus allows
    // '-' in a bus name but not in an object path, and only '.' is translated, so ":1.2-3" is
    // refused.
    const Case cases[] = {
        {"org.freedesktop.portal.Desktop", "t", "is not a unique bus name"},  // a well-known name
        {":", "t", "is not a unique bus name"},
        {":1..2", "t", "is not a unique bus name"},
        {":1.", "t", "is not a unique bus name"},
        {":1.2-3", "t", "is not a unique bus name"},
        {":1.42", "", "is not a valid portal handle token"},
        {":1.42", "a/b", "is not a valid portal handle token"},
        {":1.42", "a-b", "is not a valid portal handle token"},
        {":1.42", "a.b", "is not a valid portal handle token"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.unique_name) + " " + std::string(c.token));
        const auto request = portal_request_path(c.unique_name, c.token);
        ASSERT_FALSE(request.ok());
        EXPECT_NE(request.error().message.find(c.message), std::string::npos) << request.error().message;
        EXPECT_FALSE(portal_session_path(c.unique_name, c.token).ok());
    }
}

TEST(PortalProtocol, TriggerTextOfAccelerators) {
    struct Case {
        std::string_view accelerator, trigger;
    };
    // Modifiers come out in a fixed order however they were typed, with Super written as LOGO:
    // "Super+Alt+Shift+Ctrl+K" gives "CTRL+SHIFT+ALT+LOGO+k". Letters go to lower case, and
    // punctuation and named keys take their keysym names.
    const Case cases[] = {
        {"Ctrl+`", "CTRL+grave"},
        {"Super+Alt+Shift+Ctrl+K", "CTRL+SHIFT+ALT+LOGO+k"},
        {"Alt+7", "ALT+7"},
        {"Ctrl+Plus", "CTRL+plus"},
        {"Shift+F12", "SHIFT+F12"},
        {"Ctrl+Enter", "CTRL+Return"},
        {"Ctrl+Backspace", "CTRL+BackSpace"},
        {"Alt+PageDown", "ALT+Page_Down"},
        {"Ctrl+'", "CTRL+apostrophe"},
        {"Ctrl+\\", "CTRL+backslash"},
        {"Super+Space", "LOGO+space"},
        {"Escape", "Escape"},
    };
    for (const Case& c : cases) {
        const auto accelerator = parse_accelerator(c.accelerator);
        ASSERT_TRUE(accelerator.ok()) << c.accelerator;
        EXPECT_EQ(portal_trigger(*accelerator), c.trigger) << c.accelerator;
    }
}

}  // namespace
}  // namespace lorvane::shell
