#pragma once

// An in-memory window shell for host tests: the same interface as the real backends, with
// state that tests can read and events they can deliver. `run` builds the application and
// returns at once; the test then plays the event loop.

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "lorvane/shell/geometry.hpp"
#include "lorvane/shell/shell.hpp"
#include "lorvane/shell/window_backend.hpp"

namespace lorvane::shell::fake {

class FakeLoop {
public:
    void post(std::function<void()> task) { queue_.push_back(std::move(task)); }
    // Runs queued tasks, as the loop does after the current handler returns.
    void drain();
    bool stopped = false;

private:
    std::deque<std::function<void()>> queue_;
};

// The window, with the platform calls of a real backend played on plain fields; the rules
// on top of them (centring, the page's requests) are the core's, as in every backend.
class FakeWindow : public Window, public WindowBackend {
public:
    FakeWindow(std::string label, Rect frame, std::vector<Rect> monitors);

    std::string_view label() const override { return label_; }
    Result<bool> is_visible() const override { return visible; }
    Result<void> show() override;
    Result<void> hide() override;
    Result<void> center() override { return center_window(*this); }

    // WindowBackend
    Result<Rect> nearest_monitor_bounds() const override;
    Size client_size() const override { return {frame.width, frame.height}; }
    bool is_maximized() const override { return maximized; }
    void restore_normal_size() override;
    void move_to(Point position) override;
    bool is_minimized() const override { return minimized; }
    Result<void> minimize() override {
        minimized = true;
        return {};
    }
    Result<void> unminimize() override {
        minimized = false;
        return {};
    }
    Result<void> maximize() override {
        maximized = true;
        return {};
    }
    Result<void> unmaximize() override {
        maximized = false;
        return {};
    }
    Result<void> set_always_on_top(bool on_top) override {
        always_on_top = on_top;
        return {};
    }
    Result<void> set_focus() override {
        ++focus_requests;
        return {};
    }
    WindowReport report() const override;

    // Observable state.
    bool visible = false;
    bool minimized = false;
    bool maximized = false;
    bool always_on_top = false;
    // As the settings made the window: a frame, a resizable edge, see-through where the page
    // paints nothing, a taskbar button.
    bool decorated = false;
    bool resizable = false;
    bool see_through = false;
    bool in_taskbar = true;
    Rect frame;  // outer == client: decorations are not drawn
    Size normal_size;
    int activations = 0;
    int focus_requests = 0;
    std::vector<Rect> screens;
    std::vector<double> scales;  // by screen; 1 where none is given
    std::string title_text;
    Theme theme_now = Theme::Light;

private:
    std::string label_;
};

class FakeTrayItem : public TrayItem {
public:
    FakeTrayItem(std::string id, std::string title, FakeLoop& loop)
        : id_(std::move(id)), title(std::move(title)), loop_(loop) {}
    std::string_view id() const override { return id_; }
    Result<void> set_title(std::string title) override;

private:
    std::string id_;

public:
    std::string title;

private:
    FakeLoop& loop_;
};

class FakeApp : public App {
public:
    FakeApp(const AppContext& context, const TrayMenu& menu, std::vector<Rect> monitors);

    Window* get_window(std::string_view label) override;
    TrayItem* get_item(std::string_view id) override;
    void exit_now(int code) override { exit_code = code; }

    FakeLoop loop;
    FakeWindow window;
    std::vector<std::unique_ptr<FakeTrayItem>> items;
    std::optional<int> exit_code;
};

class FakeShell : public Shell {
public:
    explicit FakeShell(std::vector<Rect> monitors = {{0, 0, 1920, 1080}}) : monitors_(std::move(monitors)) {}

    const ShellSetup* setup() const { return setup_; }
    const AppContext* context() const { return context_ ? &*context_ : nullptr; }
    FakeApp& app() { return *app_; }

    // Makes the next `run` fail with this error, as a missing display would.
    std::optional<Error> fail_run;

    // Plays the event loop: a tray event to every handler, then the queued work.
    void deliver_tray_event(const TrayEvent& event);
    // A host command from the page; answered as the page would see it.
    Result<nlohmann::json> send_command(std::string_view name);

protected:
    Result<void> run_impl(ShellSetup& setup, const AppContext& context) override;

private:
    std::vector<Rect> monitors_;
    const ShellSetup* setup_ = nullptr;
    std::optional<AppContext> context_;
    std::unique_ptr<FakeApp> app_;
};

}  // namespace lorvane::shell::fake
