#pragma once

// The one window, `main`, on Windows: a frameless popup with no taskbar button, holding the
// page's view. It holds the window's states (shown or hidden; minimised, maximised or normal)
// and answers for them; the rules on top (centring, the page's requests) are the core's.

#include <windows.h>

#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "lorvane/shell/app.hpp"
#include "lorvane/shell/config.hpp"
#include "lorvane/shell/window_backend.hpp"
#include "page_view.hpp"

namespace lorvane::shell::win32 {

class MainWindow : public Window, public WindowBackend {
public:
    using Closed = std::function<void()>;

    // Created hidden (and maximised when the settings ask for it, then centred); the view is
    // made in it before it is first shown.
    static Result<std::unique_ptr<MainWindow>> create(const AppContext& context, const PageViewKind& view_kind,
                                                      PageChannel& channel, Closed on_closed);
    ~MainWindow() override;
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    // Window
    std::string_view label() const override { return label_; }
    Result<bool> is_visible() const override;
    Result<void> show() override;
    Result<void> hide() override;
    Result<void> center() override;

    // WindowBackend
    Result<Rect> nearest_monitor_bounds() const override;
    Size client_size() const override;
    bool is_maximized() const override;
    void restore_normal_size() override;
    void move_to(Point position) override;
    bool is_minimized() const override;
    Result<void> minimize() override;
    Result<void> unminimize() override;
    Result<void> maximize() override;
    Result<void> unmaximize() override;
    Result<void> set_always_on_top(bool on_top) override;
    Result<void> set_focus() override;
    WindowReport report() const override;

    HWND handle() const { return window_; }
    PageView* view() const { return view_.get(); }

private:
    MainWindow() = default;
    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    LRESULT handle_message(UINT message, WPARAM wparam, LPARAM lparam);
    bool visible() const { return IsWindowVisible(window_) != FALSE; }
    // The outer size for the configured (logical) client size at the window's current scale.
    SIZE normal_outer_size() const;
    // Tells the view whether it can be seen, once per change.
    void show_view(bool shown);

    std::string label_;
    WindowSettings settings_;
    std::wstring title_;
    HWND window_ = nullptr;
    std::unique_ptr<PageView> view_;
    Closed on_closed_;
    // What the page asked for while the window was hidden: Windows would show a hidden window
    // to minimise or maximise it, so the state waits for the next show.
    bool minimized_while_hidden_ = false;
    bool maximized_while_hidden_ = false;
    // Un-minimised while hidden: the window is still minimised, and the next show restores it.
    bool restore_when_shown_ = false;
    bool view_shown_ = false;  // what the view was last told
};

}  // namespace lorvane::shell::win32
