/*
 * Tests center_window and run_window_operation against a backend that has no desktop behind it. A
 * test sets the fields that stand for the window's state, makes a call, and compares the answer
 * and the log of platform calls with what it expects. Only calls that act on the window are
 * logged, so an empty log shows that a query or a refused operation left the window alone.
 */
#include <optional>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "lorvane/shell/window_backend.hpp"

namespace lorvane::shell {
namespace {

// The platform calls on plain fields, each call logged, as a backend would make them.
class RecordingWindow : public WindowBackend {
public:
    Rect monitor{0, 0, 1920, 1080};
    Size client{1920, 100};
    // The size restore_normal_size puts back, while client is the size reported now.
    Size normal{1920, 100};
    // Only restore_normal_size changes this. maximize and unmaximize are logged without touching
    // it, so a test sets the starting state itself and reads the outcome from the log.
    bool maximized = false;
    bool minimized = false;
    Point moved_to;
    std::vector<std::string> log;

    Result<Rect> nearest_monitor_bounds() const override { return monitor; }
    Size client_size() const override { return client; }
    bool is_maximized() const override { return maximized; }
    void restore_normal_size() override {
        log.push_back("restore");
        maximized = false;
        // Code that measures the client after restoring gets another size than before. In the
        // maximised case of the table below, 1920x100 instead of 1920x1080 would centre the window
        // at y = 490 rather than 0.
        client = normal;
    }
    void move_to(Point p) override {
        log.push_back("move " + std::to_string(p.x) + "," + std::to_string(p.y));
        moved_to = p;
    }
    bool is_minimized() const override { return minimized; }
    // The calls the desktop refuses, by log name, with why.
    std::string refused;
    // The name is logged before the refusal is decided, so a refused call still shows up as
    // attempted. While refused is left unset it equals none of the names and every call succeeds.
    Result<void> call(const std::string& name) {
        log.push_back(name);
        if (name == refused) return make_error("the desktop refused: " + name);
        return {};
    }
    Result<void> minimize() override { return call("minimize"); }
    Result<void> unminimize() override { return call("unminimize"); }
    Result<void> maximize() override { return call("maximize"); }
    Result<void> unmaximize() override { return call("unmaximize"); }
    // The two directions have separate log names, so a test can tell them apart and refuse just
    // one.
    Result<void> set_always_on_top(bool on_top) override { return call(on_top ? "on top" : "not on top"); }
    Result<void> set_focus() override { return call("focus"); }

    // The facts the queries are answered from.
    Point inner_at{10, 20};
    // Inner and outer values differ on purpose of the checks: an answer taken from the wrong one
    // of the two cannot pass.
    Point outer_at{8, 0};
    bool position_known = true;
    Size outer{1924, 124};
    // decorated and closable keep their defaults, which the query table expects to be answered
    // with false.
    WindowFlags window_flags{.focused = true, .resizable = true, .visible = true};
    MonitorList screens;
    Theme colours = Theme::Dark;
    // Built afresh from the fields on each call, so a test may change them between two queries.
    // current is an index into screens.all and has to be set together with it; with no current
    // monitor the scale falls back to 1.
    WindowReport report() const override {
        const Error unknown{"this desktop does not tell a window where it is on the screen"};
        return WindowReport{.inner_position = position_known ? Result<Point>(inner_at) : Result<Point>(unknown),
                            .outer_position = position_known ? Result<Point>(outer_at) : Result<Point>(unknown),
                            .inner_size = client,
                            .outer_size = outer,
                            .scale = screens.current ? screens.all[*screens.current].scale : 1,
                            .flags = window_flags,
                            .title = "Lorvane",
                            .monitors = screens,
                            .theme = colours};
    }
};

struct CenterCase {
    // Also becomes the last part of the test's name, so it must be unique in the table and made of
    // characters gtest allows there, without spaces.
    const char* name;
    Rect monitor;
    Size client;
    bool maximized;
    // Where the outer corner should land, in the same coordinates as the monitor's origin.
    Point expected;
};

// Readable in ctest's list instead of the bytes of the struct.
void PrintTo(const CenterCase& c, std::ostream* out) { *out << c.name; }

class CenterWindow : public ::testing::TestWithParam<CenterCase> {};

TEST_P(CenterWindow, MovesTheOuterCornerToTheMiddleOfTheNearestMonitor) {
    const CenterCase& c = GetParam();
    RecordingWindow window;
    window.monitor = c.monitor;
    window.client = c.client;
    window.maximized = c.maximized;
    ASSERT_TRUE(center_window(window).ok());
    EXPECT_EQ(window.moved_to.x, c.expected.x);
    EXPECT_EQ(window.moved_to.y, c.expected.y);
    EXPECT_FALSE(window.maximized);
    // A maximised window is restored before it moves, so the move keeps its normal size.
    EXPECT_EQ(window.log.back(), "move " + std::to_string(c.expected.x) + "," + std::to_string(c.expected.y));
    // Together with the check of the last entry, a count of two means that the restore came first
    // and nothing followed the move.
    EXPECT_EQ(window.log.size(), c.maximized ? 2u : 1u);
}

// The expected corner is the monitor's origin plus half of the space left over. For
// OddSizesTruncate that is (1366 - 1001) / 2 = 182 and (767 - 101) / 2 = 333; halving the widths
// before subtracting would give 683 - 500 = 183. For NegativeOffset no width is left, so x stays
// at -1920.
INSTANTIATE_TEST_SUITE_P(
    Table, CenterWindow,
    ::testing::Values(CenterCase{"FullHd", {0, 0, 1920, 1080}, {1920, 100}, false, {0, 490}},
                      CenterCase{"NegativeOffset", {-1920, 0, 1920, 1080}, {1920, 100}, false, {-1920, 490}},
                      CenterCase{"OddSizesTruncate", {0, 0, 1366, 767}, {1001, 101}, false, {182, 333}},
                      // The position comes from the maximised size and is not recomputed.
                      CenterCase{
                          "MaximisedRestoredWithoutRecomputing", {0, 0, 1920, 1080}, {1920, 1080}, true, {0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

// Shares its suite name with the fixture above without a clash, since the table's tests are
// registered under "Table/CenterWindow".
TEST(CenterWindow, NoMonitorIsAnError) {
    class Headless : public RecordingWindow {
        // Private here, but center_window still reaches it through the virtual call on the base
        // class.
        Result<Rect> nearest_monitor_bounds() const override { return make_error("no monitor"); }
    } window;
    EXPECT_FALSE(center_window(window).ok());
    EXPECT_TRUE(window.log.empty());
}

TEST(WindowOperations, EachRequestReachesItsPlatformCall) {
    struct Case {
        Operation op;
        // An empty {} gives a JSON null for a request without arguments, while {{"value", true}}
        // gives an object with one member.
        nlohmann::json args;
        // Null for an operation that only acts; the two state queries answer with a boolean and
        // expect no platform call.
        nlohmann::json answer;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {Operation::WindowMinimize, {}, nullptr, {"minimize"}},
        {Operation::WindowUnminimize, {}, nullptr, {"unminimize"}},
        {Operation::WindowSetAlwaysOnTop, {{"value", true}}, nullptr, {"on top"}},
        {Operation::WindowSetAlwaysOnTop, {{"value", false}}, nullptr, {"not on top"}},
        {Operation::WindowSetFocus, {}, nullptr, {"focus"}},
        {Operation::WindowToggleMaximize, {}, nullptr, {"maximize"}},
        {Operation::WindowIsMinimized, {}, true, {}},
        {Operation::WindowIsMaximized, {}, false, {}},
    };
    for (const Case& c : cases) {
        RecordingWindow window;
        // Differs from maximized, which stays false, so that the two state queries cannot be mixed
        // up unnoticed.
        window.minimized = true;
        auto answer = run_window_operation(window, c.op, c.args);
        ASSERT_TRUE(answer.ok()) << answer.error().message;
        EXPECT_EQ(*answer, c.answer) << c.args.dump();
        EXPECT_EQ(window.log, c.calls) << c.args.dump();
    }
}

// The page's queries in the shapes every backend answers them, from the backend's facts:
// positions and sizes in screen pixels, and each monitor with its own scale.
TEST(WindowOperations, QueriesAreAnsweredFromTheWindowsFacts) {
    RecordingWindow window;
    window.screens.all = {{"DP-1", {0, 0, 3840, 2160}, 2}, {std::nullopt, {3840, 0, 1920, 1080}, 1.25}};
    // The current and the primary monitor are different entries, so each query has to follow its
    // own index. The scale answer must therefore be 1.25 from entry 1, not 2 from entry 0.
    window.screens.current = 1;
    window.screens.primary = 0;
    const nlohmann::json first{{"name", "DP-1"},
                               {"scale_factor", 2.0},
                               {"position", {{"x", 0}, {"y", 0}}},
                               {"size", {{"width", 3840}, {"height", 2160}}}};
    // A monitor without a name keeps the member, with null as its value.
    const nlohmann::json second{{"name", nullptr},
                                {"scale_factor", 1.25},
                                {"position", {{"x", 3840}, {"y", 0}}},
                                {"size", {{"width", 1920}, {"height", 1080}}}};
    struct Case {
        Operation op;
        nlohmann::json answer;
    };
    const Case cases[] = {
        {Operation::WindowScaleFactor, 1.25},  // the scale of the window's own monitor
        {Operation::WindowInnerPosition, {{"x", 10}, {"y", 20}}},
        {Operation::WindowOuterPosition, {{"x", 8}, {"y", 0}}},
        {Operation::WindowInnerSize, {{"width", 1920}, {"height", 100}}},
        {Operation::WindowOuterSize, {{"width", 1924}, {"height", 124}}},
        {Operation::WindowIsFocused, true},
        {Operation::WindowIsResizable, true},
        {Operation::WindowIsDecorated, false},
        {Operation::WindowIsClosable, false},
        {Operation::WindowIsVisible, true},
        {Operation::WindowTitle, "Lorvane"},
        {Operation::WindowCurrentMonitor, second},
        {Operation::WindowPrimaryMonitor, first},
        {Operation::WindowAvailableMonitors, nlohmann::json::array({first, second})},
        {Operation::WindowTheme, "dark"},
    };
    for (const Case& c : cases) {
        // One window can serve the whole table because queries change nothing, which the empty log
        // confirms after the loop.
        auto answer = run_window_operation(window, c.op, {});
        ASSERT_TRUE(answer.ok()) << c.answer.dump() << ": " << answer.error().message;
        EXPECT_EQ(*answer, c.answer);
    }
    EXPECT_TRUE(window.log.empty());

    // No monitor known: null, never a made-up one; a position the desktop keeps to itself is
    // an error, never a zero.
    window.screens = {};
    window.position_known = false;
    EXPECT_EQ(run_window_operation(window, Operation::WindowCurrentMonitor, {}).value(), nullptr);
    // The list of monitors stays an array when it is empty, unlike the single monitor, which
    // becomes null.
    EXPECT_EQ(run_window_operation(window, Operation::WindowAvailableMonitors, {}).value(), nlohmann::json::array());
    EXPECT_FALSE(run_window_operation(window, Operation::WindowInnerPosition, {}).ok());
}

TEST(WindowOperations, WhatTheDesktopRefusesIsNeverReportedDone) {
    for (const auto& [op, args, name] :
         {std::tuple{Operation::WindowSetFocus, nlohmann::json{}, "focus"},
          std::tuple{Operation::WindowSetAlwaysOnTop, nlohmann::json{{"value", true}}, "on top"},
          std::tuple{Operation::WindowToggleMaximize, nlohmann::json{}, "maximize"},
          std::tuple{Operation::WindowMinimize, nlohmann::json{}, "minimize"}}) {
        RecordingWindow window;
        // Must be the exact log name, since call compares the two as text.
        window.refused = name;
        auto answer = run_window_operation(window, op, args);
        ASSERT_FALSE(answer.ok()) << name;
        // The desktop's own reason has to come through unchanged, for example "the desktop
        // refused: focus".
        EXPECT_EQ(answer.error().message, std::string("the desktop refused: ") + name);
    }
}

TEST(WindowOperations, ToggleMaximizeLeavesAMaximisedWindow) {
    RecordingWindow window;
    // The toggle chooses by this state: false leads to maximize, as in the table above, and true
    // to unmaximize, not to the restore that centring uses.
    window.maximized = true;
    ASSERT_TRUE(run_window_operation(window, Operation::WindowToggleMaximize, {}).ok());
    EXPECT_EQ(window.log, std::vector<std::string>{"unmaximize"});
}

TEST(WindowOperations, RefusedOperationsAreNeverCarriedOut) {
    // The router refuses these before they arrive; should one arrive all the same, the
    // window must not act on it.
    for (const Operation op : {Operation::WindowShow, Operation::WindowHide, Operation::WindowCenter,
                               Operation::WindowClose, Operation::ShellOpen}) {
        RecordingWindow window;
        EXPECT_FALSE(run_window_operation(window, op, {}).ok());
        EXPECT_TRUE(window.log.empty());
    }
}

}  // namespace
}  // namespace lorvane::shell
