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
    Size normal{1920, 100};
    bool maximized = false;
    bool minimized = false;
    Point position;
    std::vector<std::string> log;

    Result<Rect> nearest_monitor_bounds() const override { return monitor; }
    Size client_size() const override { return client; }
    bool is_maximized() const override { return maximized; }
    void restore_normal_size() override {
        log.push_back("restore");
        maximized = false;
        client = normal;
    }
    void move_to(Point p) override {
        log.push_back("move " + std::to_string(p.x) + "," + std::to_string(p.y));
        position = p;
    }
    bool is_minimized() const override { return minimized; }
    // The calls the desktop refuses, by log name, with why.
    std::string refused;
    Result<void> call(const std::string& name) {
        log.push_back(name);
        if (name == refused) return make_error("the desktop refused: " + name);
        return {};
    }
    Result<void> minimize() override { return call("minimize"); }
    Result<void> unminimize() override { return call("unminimize"); }
    Result<void> maximize() override { return call("maximize"); }
    Result<void> unmaximize() override { return call("unmaximize"); }
    Result<void> set_always_on_top(bool on_top) override { return call(on_top ? "on top" : "not on top"); }
    Result<void> set_focus() override { return call("focus"); }
    Result<nlohmann::json> query(Operation) const override { return nlohmann::json("asked the platform"); }
};

struct CenterCase {
    const char* name;
    Rect monitor;
    Size client;
    bool maximized;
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
    EXPECT_EQ(window.position.x, c.expected.x);
    EXPECT_EQ(window.position.y, c.expected.y);
    EXPECT_FALSE(window.maximized);
    // A maximised window is restored before it moves, so the move keeps its normal size.
    EXPECT_EQ(window.log.back(), "move " + std::to_string(c.expected.x) + "," + std::to_string(c.expected.y));
    EXPECT_EQ(window.log.size(), c.maximized ? 2u : 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CenterWindow,
    ::testing::Values(CenterCase{"FullHd", {0, 0, 1920, 1080}, {1920, 100}, false, {0, 490}},
                      CenterCase{"NegativeOffset", {-1920, 0, 1920, 1080}, {1920, 100}, false, {-1920, 490}},
                      CenterCase{"OddSizesTruncate", {0, 0, 1366, 767}, {1001, 101}, false, {182, 333}},
                      // The position comes from the maximised size and is not recomputed.
                      CenterCase{
                          "MaximisedRestoredWithoutRecomputing", {0, 0, 1920, 1080}, {1920, 1080}, true, {0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CenterWindow, NoMonitorIsAnError) {
    class Headless : public RecordingWindow {
        Result<Rect> nearest_monitor_bounds() const override { return make_error("no monitor"); }
    } window;
    EXPECT_FALSE(center_window(window).ok());
    EXPECT_TRUE(window.log.empty());
}

TEST(WindowOperations, EachRequestReachesItsPlatformCall) {
    struct Case {
        Operation op;
        nlohmann::json args;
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
        {Operation::WindowInnerSize, {}, "asked the platform", {}},
        {Operation::WindowTheme, {}, "asked the platform", {}},
    };
    for (const Case& c : cases) {
        RecordingWindow window;
        window.minimized = true;
        auto answer = run_window_operation(window, c.op, c.args);
        ASSERT_TRUE(answer.ok()) << answer.error().message;
        EXPECT_EQ(*answer, c.answer) << c.args.dump();
        EXPECT_EQ(window.log, c.calls) << c.args.dump();
    }
}

TEST(WindowOperations, WhatTheDesktopRefusesIsNeverReportedDone) {
    for (const auto& [op, args, name] :
         {std::tuple{Operation::WindowSetFocus, nlohmann::json{}, "focus"},
          std::tuple{Operation::WindowSetAlwaysOnTop, nlohmann::json{{"value", true}}, "on top"},
          std::tuple{Operation::WindowToggleMaximize, nlohmann::json{}, "maximize"},
          std::tuple{Operation::WindowMinimize, nlohmann::json{}, "minimize"}}) {
        RecordingWindow window;
        window.refused = name;
        auto answer = run_window_operation(window, op, args);
        ASSERT_FALSE(answer.ok()) << name;
        EXPECT_EQ(answer.error().message, std::string("the desktop refused: ") + name);
    }
}

TEST(WindowOperations, ToggleMaximizeLeavesAMaximisedWindow) {
    RecordingWindow window;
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
