#include "main_window.hpp"

#include <shellscalingapi.h>

#include <optional>
#include <vector>

#include "wide_text.hpp"

namespace lorvane::shell::win32 {
namespace {

constexpr wchar_t window_class_name[] = L"LorvaneMainWindow";

Result<void> register_window_class(WNDPROC procedure) {
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof window_class;
    window_class.lpfnWndProc = procedure;
    window_class.hInstance = GetModuleHandleW(nullptr);
    window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    window_class.lpszClassName = window_class_name;
    // No background brush: the view paints every pixel, transparent ones included.
    if (RegisterClassExW(&window_class) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
        return make_error("cannot register the window class (error " + std::to_string(GetLastError()) + ")");
    }
    return {};
}

Rect to_rect(const RECT& r) { return Rect{r.left, r.top, r.right - r.left, r.bottom - r.top}; }

// A monitor's own scale: its effective DPI over the 96 of a scale of 1.
double monitor_scale(HMONITOR monitor) {
    UINT dpi_x = 96;
    UINT dpi_y = 96;
    if (monitor == nullptr || FAILED(GetDpiForMonitor(monitor, MDT_EFFECTIVE_DPI, &dpi_x, &dpi_y))) return 1.0;
    return dpi_x / 96.0;
}

std::optional<MonitorFacts> describe_monitor(HMONITOR monitor) {
    MONITORINFOEXW info{};
    info.cbSize = sizeof info;
    if (!GetMonitorInfoW(monitor, &info)) return std::nullopt;
    auto name = to_utf8(info.szDevice);
    return MonitorFacts{.name = name ? std::optional<std::string>(*name) : std::nullopt,
                        .bounds = to_rect(info.rcMonitor),
                        .scale = monitor_scale(monitor)};
}

BOOL CALLBACK collect_monitor(HMONITOR monitor, HDC, LPRECT, LPARAM data) {
    reinterpret_cast<std::vector<HMONITOR>*>(data)->push_back(monitor);
    return TRUE;
}

// Whether the user chose the dark mode for applications (a missing value means light).
bool prefers_dark() {
    DWORD light = 1;
    DWORD size = sizeof light;
    const LSTATUS status =
        RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                     L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &light, &size);
    return status == ERROR_SUCCESS && light == 0;
}

}  // namespace

Result<std::unique_ptr<MainWindow>> MainWindow::create(const AppContext& context, const PageViewKind& view_kind,
                                                       PageChannel& channel, Closed on_closed) {
    if (auto registered = register_window_class(&MainWindow::procedure); !registered) return registered.error();
    const WindowSettings& settings = context.window;
    std::unique_ptr<MainWindow> self(new MainWindow());
    self->label_ = std::string(settings.label);
    self->settings_ = settings;
    self->on_closed_ = std::move(on_closed);
    auto title = to_wide(settings.title);
    if (!title) return title.error();
    self->title_ = std::move(title).value();

    // A tool window has no taskbar button; a popup has no frame.
    DWORD extended = view_kind.extended_style;
    if (settings.skip_taskbar) extended |= WS_EX_TOOLWINDOW;
    if (settings.always_on_top) extended |= WS_EX_TOPMOST;
    DWORD style = WS_CLIPCHILDREN;
    style |= settings.decorations ? WS_OVERLAPPEDWINDOW : WS_POPUP;
    if (settings.decorations && !settings.resizable) style &= ~(WS_THICKFRAME | WS_MAXIMIZEBOX);
    RECT outer{0, 0, settings.width, settings.height};
    AdjustWindowRectEx(&outer, style, FALSE, extended);
    self->window_ =
        CreateWindowExW(extended, window_class_name, self->title_.c_str(), style, 0, 0, outer.right - outer.left,
                        outer.bottom - outer.top, nullptr, nullptr, GetModuleHandleW(nullptr), self.get());
    if (self->window_ == nullptr) {
        return make_error("cannot create the window (error " + std::to_string(GetLastError()) + ")");
    }

    auto view = view_kind.create(self->window_, context, channel);
    if (!view) return view.error();
    self->view_ = std::move(view).value();
    RECT client{};
    GetClientRect(self->window_, &client);
    self->view_->fit(SIZE{client.right, client.bottom});

    if (settings.maximized) self->maximized_while_hidden_ = true;
    if (auto centred = self->center(); !centred) return centred.error();
    if (settings.visible) (void)self->show();
    return self;
}

MainWindow::~MainWindow() {
    view_.reset();
    if (window_ != nullptr) {
        SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
        DestroyWindow(window_);
    }
}

LRESULT CALLBACK MainWindow::procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_NCCREATE) {
        auto* created = reinterpret_cast<CREATESTRUCTW*>(lparam);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(created->lpCreateParams));
        // Messages arrive before CreateWindowExW returns the handle.
        static_cast<MainWindow*>(created->lpCreateParams)->window_ = window;
    }
    auto* self = reinterpret_cast<MainWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self == nullptr) return DefWindowProcW(window, message, wparam, lparam);
    return self->handle_message(message, wparam, lparam);
}

LRESULT MainWindow::handle_message(UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_SIZE:
        if (view_) view_->fit(SIZE{LOWORD(lparam), HIWORD(lparam)});
        return 0;
    case WM_ACTIVATE:
        if (LOWORD(wparam) != WA_INACTIVE && view_) view_->focus();
        return 0;
    case WM_ERASEBKGND:
        return 1;  // the view paints the whole client area
    case WM_CLOSE:
        if (on_closed_) on_closed_();
        return 0;
    default:
        return DefWindowProcW(window_, message, wparam, lparam);
    }
}

Result<bool> MainWindow::is_visible() const { return visible(); }

Result<void> MainWindow::show() {
    if (visible()) return {};
    if (minimized_while_hidden_) {
        minimized_while_hidden_ = false;
        ShowWindow(window_, SW_SHOWMINNOACTIVE);
        return {};
    }
    if (maximized_while_hidden_) {
        maximized_while_hidden_ = false;
        ShowWindow(window_, SW_SHOWMAXIMIZED);
    } else {
        // A hidden window that was minimised is shown minimised again, as Windows keeps it.
        ShowWindow(window_, IsIconic(window_) ? SW_SHOWMINNOACTIVE : SW_SHOW);
    }
    if (!IsIconic(window_)) SetForegroundWindow(window_);
    return {};
}

Result<void> MainWindow::hide() {
    if (!visible()) return {};
    ShowWindow(window_, SW_HIDE);
    return {};
}

Result<void> MainWindow::center() { return center_window(*this); }

Result<Rect> MainWindow::nearest_monitor_bounds() const {
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (!GetMonitorInfoW(MonitorFromWindow(window_, MONITOR_DEFAULTTONEAREST), &info)) {
        return make_error("cannot read the bounds of the window's monitor");
    }
    return to_rect(info.rcMonitor);
}

Size MainWindow::client_size() const {
    // Created maximised while hidden: Windows maximises only what it shows, so until the
    // first centring the window measures its monitor, as a shown maximised one would.
    if (maximized_while_hidden_) {
        if (auto monitor = nearest_monitor_bounds()) return {monitor->width, monitor->height};
    }
    RECT client{};
    GetClientRect(window_, &client);
    return {client.right, client.bottom};
}

bool MainWindow::is_maximized() const { return maximized_while_hidden_ || IsZoomed(window_) != FALSE; }

void MainWindow::restore_normal_size() {
    maximized_while_hidden_ = false;
    if (IsZoomed(window_)) ShowWindow(window_, visible() ? SW_RESTORE : SW_HIDE);
    RECT outer{0, 0, settings_.width, settings_.height};
    AdjustWindowRectEx(&outer, static_cast<DWORD>(GetWindowLongPtrW(window_, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongPtrW(window_, GWL_EXSTYLE)));
    SetWindowPos(window_, nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void MainWindow::move_to(Point position) {
    SetWindowPos(window_, nullptr, position.x, position.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

bool MainWindow::is_minimized() const { return minimized_while_hidden_ || IsIconic(window_) != FALSE; }

Result<void> MainWindow::minimize() {
    if (visible()) {
        ShowWindow(window_, SW_MINIMIZE);
    } else {
        minimized_while_hidden_ = true;
    }
    return {};
}

Result<void> MainWindow::unminimize() {
    minimized_while_hidden_ = false;
    if (!IsIconic(window_)) return {};
    if (visible()) {
        ShowWindow(window_, SW_RESTORE);
    } else {
        // Minimised, then hidden: restoring shows it, so it is hidden again at once.
        ShowWindow(window_, SW_SHOWNOACTIVATE);
        ShowWindow(window_, SW_RESTORE);
        ShowWindow(window_, SW_HIDE);
    }
    return {};
}

Result<void> MainWindow::maximize() {
    if (visible()) {
        ShowWindow(window_, SW_MAXIMIZE);
    } else {
        maximized_while_hidden_ = true;
    }
    return {};
}

Result<void> MainWindow::unmaximize() {
    maximized_while_hidden_ = false;
    if (IsZoomed(window_) && visible()) ShowWindow(window_, SW_RESTORE);
    return {};
}

Result<void> MainWindow::set_always_on_top(bool on_top) {
    if (!SetWindowPos(window_, on_top ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                      SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE))
        return make_error("the window's place above others could not be changed (error " +
                          std::to_string(GetLastError()) + ")");
    return {};
}

Result<void> MainWindow::set_focus() {
    if (!visible()) return {};
    SetForegroundWindow(window_);
    if (view_) view_->focus();
    return {};
}

Result<Point> MainWindow::position(Frame frame) const {
    if (frame == Frame::Inner) {
        POINT origin{0, 0};
        ClientToScreen(window_, &origin);
        return Point{origin.x, origin.y};
    }
    RECT outer{};
    GetWindowRect(window_, &outer);
    return Point{outer.left, outer.top};
}

Size MainWindow::size(Frame frame) const {
    RECT area{};
    if (frame == Frame::Inner) {
        GetClientRect(window_, &area);
    } else {
        GetWindowRect(window_, &area);
    }
    return Size{area.right - area.left, area.bottom - area.top};
}

double MainWindow::scale() const { return monitor_scale(MonitorFromWindow(window_, MONITOR_DEFAULTTONEAREST)); }

WindowFlags MainWindow::flags() const {
    const LONG_PTR style = GetWindowLongPtrW(window_, GWL_STYLE);
    return WindowFlags{.fullscreen = false,
                       .focused = visible() && GetForegroundWindow() == window_,
                       .decorated = (style & WS_CAPTION) == WS_CAPTION,
                       .resizable = settings_.resizable,
                       .maximizable = settings_.maximizable,
                       .minimizable = settings_.minimizable,
                       .closable = settings_.closable,
                       .visible = visible()};
}

std::string MainWindow::title() const { return std::string(settings_.title); }

MonitorList MainWindow::monitors() const {
    std::vector<HMONITOR> handles;
    EnumDisplayMonitors(nullptr, nullptr, collect_monitor, reinterpret_cast<LPARAM>(&handles));
    const HMONITOR current = MonitorFromWindow(window_, MONITOR_DEFAULTTONEAREST);
    const HMONITOR primary = MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
    MonitorList list;
    for (HMONITOR monitor : handles) {
        auto facts = describe_monitor(monitor);
        if (!facts) continue;
        if (monitor == current) list.current = list.all.size();
        if (monitor == primary) list.primary = list.all.size();
        list.all.push_back(std::move(*facts));
    }
    return list;
}

Theme MainWindow::theme() const { return prefers_dark() ? Theme::Dark : Theme::Light; }

}  // namespace lorvane::shell::win32
