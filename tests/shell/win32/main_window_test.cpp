// The window `main` and what it tells its view, against the real window manager under Wine:
// the view is told when it can be seen, never laid out at 0×0, told of moves, and a hidden
// minimised window is summoned without showing, restoring and hiding it first.
#include "main_window.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace lorvane::shell::win32 {
namespace {

// What the window told its view, in order, and the window's own show/hide changes.
struct Record {
    std::vector<std::string> calls;
    std::vector<SIZE> sizes;
    int moves = 0;
};

class RecordingView : public PageView {
public:
    explicit RecordingView(Record& record) : record_(record) {}
    void fit(SIZE client) override {
        record_.sizes.push_back(client);
        record_.calls.push_back("fit");
    }
    void focus() override { record_.calls.push_back("focus"); }
    void deliver(std::string_view) override {}
    void set_visible(bool visible) override { record_.calls.push_back(visible ? "visible" : "invisible"); }
    void window_moved() override { ++record_.moves; }
    std::optional<LRESULT> take_window_message(UINT message, WPARAM, LPARAM lparam) override {
        if (message == WM_WINDOWPOSCHANGED) {
            const auto flags = reinterpret_cast<const WINDOWPOS*>(lparam)->flags;
            if ((flags & SWP_SHOWWINDOW) != 0) record_.calls.push_back("window shown");
            if ((flags & SWP_HIDEWINDOW) != 0) record_.calls.push_back("window hidden");
        }
        return std::nullopt;
    }

private:
    Record& record_;
};

class NoChannel : public PageChannel {
public:
    void receive(std::string_view, std::function<void(std::string)>) override {}
    void page_changed() override {}
};

// The application's window: a frameless, hidden tool window, maximised at creation.
AppContext bar_context() {
    AppContext context;
    context.window = WindowSettings{.label = "main",
                                    .title = "main",
                                    .page = "index.html",
                                    .width = 640,
                                    .height = 100,
                                    .resizable = false,
                                    .maximized = true,
                                    .visible = false,
                                    .decorations = false,
                                    .transparent = true,
                                    .skip_taskbar = true};
    return context;
}

class MainWindowTest : public testing::Test {
protected:
    void SetUp() override {
        context_ = bar_context();
        PageViewKind kind{.extended_style = 0,
                          .create = [this](HWND, const AppContext&, PageChannel&) -> Result<std::unique_ptr<PageView>> {
                              return std::unique_ptr<PageView>(std::make_unique<RecordingView>(record_));
                          }};
        auto window = MainWindow::create(context_, kind, channel_, [] {});
        ASSERT_TRUE(window.ok()) << window.error().message;
        window_ = std::move(window).value();
    }

    // The calls recorded since the last look.
    std::vector<std::string> take_calls() {
        std::vector<std::string> calls;
        calls.swap(record_.calls);
        return calls;
    }

    void expect_no_zero_size() const {
        for (const SIZE& size : record_.sizes) {
            EXPECT_GT(size.cx, 0);
            EXPECT_GT(size.cy, 0);
        }
    }

    AppContext context_;
    NoChannel channel_;
    Record record_;
    std::unique_ptr<MainWindow> window_;
};

using Calls = std::vector<std::string>;

TEST_F(MainWindowTest, ViewHearsShowMinimiseHideAndSummon) {
    take_calls();
    // Shown: the window comes up and so does the page.
    ASSERT_TRUE(window_->show().ok());
    Calls shown = take_calls();
    EXPECT_NE(std::find(shown.begin(), shown.end(), "window shown"), shown.end());
    EXPECT_EQ(std::count(shown.begin(), shown.end(), "visible"), 1);
    EXPECT_EQ(std::count(shown.begin(), shown.end(), "invisible"), 0);

    // Dismissed as the page does it: minimised, then hidden. The page is unseen from the
    // minimise on, and keeps its size.
    ASSERT_TRUE(window_->minimize().ok());
    EXPECT_EQ(take_calls(), (Calls{"invisible"}));
    ASSERT_TRUE(window_->hide().ok());
    EXPECT_EQ(take_calls(), (Calls{"window hidden"}));
    EXPECT_TRUE(window_->is_minimized());

    // Summoned: un-minimising a hidden window changes nothing on screen...
    ASSERT_TRUE(window_->unminimize().ok());
    EXPECT_EQ(take_calls(), (Calls{}));
    EXPECT_FALSE(window_->is_minimized());
    EXPECT_FALSE(IsWindowVisible(window_->handle()));
    // ...and the show that follows brings it back restored, in one change.
    ASSERT_TRUE(window_->show().ok());
    const Calls summoned = take_calls();
    EXPECT_EQ(std::count(summoned.begin(), summoned.end(), "window shown"), 1);
    EXPECT_EQ(std::count(summoned.begin(), summoned.end(), "window hidden"), 0);
    EXPECT_EQ(std::count(summoned.begin(), summoned.end(), "visible"), 1);
    EXPECT_EQ(std::count(summoned.begin(), summoned.end(), "invisible"), 0);
    EXPECT_FALSE(IsIconic(window_->handle()));
    EXPECT_TRUE(IsWindowVisible(window_->handle()));

    // Hidden straight away: unseen again.
    ASSERT_TRUE(window_->hide().ok());
    EXPECT_EQ(take_calls(), (Calls{"window hidden", "invisible"}));
    expect_no_zero_size();
}

TEST_F(MainWindowTest, MinimisedWhileHiddenMeasuresItsRestoredSize) {
    ASSERT_TRUE(window_->center().ok());
    ASSERT_TRUE(window_->show().ok());
    const Size before = window_->client_size();
    ASSERT_TRUE(window_->minimize().ok());
    ASSERT_TRUE(window_->hide().ok());
    ASSERT_TRUE(window_->unminimize().ok());
    // Still minimised on screen, yet centring measures the window it will be.
    const Size pending = window_->client_size();
    EXPECT_EQ(pending.width, before.width);
    EXPECT_EQ(pending.height, before.height);
    ASSERT_TRUE(window_->show().ok());
    const Size after = window_->client_size();
    EXPECT_EQ(after.width, before.width);
    EXPECT_EQ(after.height, before.height);
    expect_no_zero_size();
}

TEST_F(MainWindowTest, MovesReachTheView) {
    ASSERT_TRUE(window_->show().ok());
    const int before = record_.moves;
    window_->move_to(Point{40, 30});
    EXPECT_EQ(record_.moves, before + 1);
    window_->move_to(Point{40, 30});  // where it is already: no move
    EXPECT_EQ(record_.moves, before + 1);
}

TEST_F(MainWindowTest, FocusOfAHiddenWindowIsRefused) {
    const auto focused = window_->set_focus();
    ASSERT_FALSE(focused.ok());
    EXPECT_NE(focused.error().message.find("hidden"), std::string::npos);
}

}  // namespace
}  // namespace lorvane::shell::win32
