#include "main_window.hpp"

#include <optional>
#include <shellscalingapi.h>
#include <vector>

#include "lorvane/shell/geometry.hpp"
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

// The window's own dots per inch: its monitor's, as the process is aware of each monitor.
int screen_dpi(HWND window) {
    const UINT dpi = GetDpiForWindow(window);
    return dpi != 0 ? static_cast<int>(dpi) : base_dpi;
}

int monitor_dpi(HMONITOR monitor) {
    UINT x = 0;
    UINT y = 0;
    if (monitor == nullptr || FAILED(GetDpiForMonitor(monitor, MDT_EFFECTIVE_DPI, &x, &y)) || x == 0) return base_dpi;
    return static_cast<int>(x);
}

// A monitor in screen pixels, at its own scale: its effective DPI over the 96 of a scale of 1.
std::optional<MonitorFacts> describe_monitor(HMONITOR monitor) {
    MONITORINFOEXW info{};
    info.cbSize = sizeof info;
    if (!GetMonitorInfoW(monitor, &info)) return std::nullopt;
    auto name = to_utf8(info.szDevice);
    return MonitorFacts{.name = name ? std::optional<std::string>(*name) : std::nullopt,
                        .bounds = to_rect(info.rcMonitor),
                        .scale = monitor_dpi(monitor) / 96.0};
}

BOOL CALLBACK collect_monitor(HMONITOR monitor, HDC, LPRECT, LPARAM data) {
    reinterpret_cast<std::vector<HMONITOR>*>(data)->push_back(monitor);
    return TRUE;
}

// Every monitor, with the window's own and the primary one marked.
MonitorList monitor_list(HWND window) {
    std::vector<HMONITOR> handles;
    EnumDisplayMonitors(nullptr, nullptr, collect_monitor, reinterpret_cast<LPARAM>(&handles));
    const HMONITOR current = MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST);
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
    self->window_ = CreateWindowExW(extended, window_class_name, self->title_.c_str(), style, 0, 0, settings.width,
                                    settings.height, nullptr, nullptr, GetModuleHandleW(nullptr), self.get());
    if (self->window_ == nullptr) {
        return make_error("cannot create the window (error " + std::to_string(GetLastError()) + ")");
    }
    // Only now is the window's monitor, and so its scale, known.
    const SIZE outer = self->normal_outer_size();
    SetWindowPos(self->window_, nullptr, 0, 0, outer.cx, outer.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);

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

SIZE MainWindow::normal_outer_size() const {
    // The configured size is in logical pixels: the window is that size at the scale of the
    // monitor it is on, as it would be on a scaled GTK desktop.
    const int dpi = screen_dpi(window_);
    const Size client = physical_size(Size{settings_.width, settings_.height}, dpi);
    RECT outer{0, 0, client.width, client.height};
    AdjustWindowRectExForDpi(&outer, static_cast<DWORD>(GetWindowLongPtrW(window_, GWL_STYLE)), FALSE,
                             static_cast<DWORD>(GetWindowLongPtrW(window_, GWL_EXSTYLE)), static_cast<UINT>(dpi));
    return SIZE{outer.right - outer.left, outer.bottom - outer.top};
}

void MainWindow::show_view(bool shown) {
    if (shown == view_shown_) return;
    view_shown_ = shown;
    if (view_) view_->set_visible(shown);
}

LRESULT MainWindow::handle_message(UINT message, WPARAM wparam, LPARAM lparam) {
    if (view_) {
        if (auto handled = view_->take_window_message(message, wparam, lparam)) return *handled;
    }
    switch (message) {
    case WM_SIZE:
        // Minimised, the page keeps its size (nobody sees it, and laying it out at 0×0 and
        // back would cost a layout on every dismiss and summon); it is told it is unseen.
        if (wparam == SIZE_MINIMIZED) {
            show_view(false);
            return 0;
        }
        if (view_ && LOWORD(lparam) > 0 && HIWORD(lparam) > 0) view_->fit(SIZE{LOWORD(lparam), HIWORD(lparam)});
        show_view(visible());
        return 0;
    case WM_WINDOWPOSCHANGED: {
        const auto* position = reinterpret_cast<const WINDOWPOS*>(lparam);
        if ((position->flags & SWP_HIDEWINDOW) != 0) show_view(false);
        if ((position->flags & SWP_SHOWWINDOW) != 0) show_view(IsIconic(window_) == FALSE);
        // On to WM_SIZE and WM_MOVE.
        return DefWindowProcW(window_, message, wparam, lparam);
    }
    case WM_MOVE:
        if (view_) view_->window_moved();
        return 0;
    case WM_DPICHANGED: {
        // Onto a monitor of another scale: Windows proposes the same logical size there.
        const auto* suggested = reinterpret_cast<const RECT*>(lparam);
        SetWindowPos(window_, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                     suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }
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
        restore_when_shown_ = false;
        ShowWindow(window_, SW_SHOWMINNOACTIVE);
        return {};
    }
    if (restore_when_shown_) {
        // Un-minimised while hidden: shown, restored and activated in one step.
        restore_when_shown_ = false;
        maximized_while_hidden_ = false;
        ShowWindow(window_, SW_RESTORE);
    } else if (maximized_while_hidden_) {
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
    // Minimised, the window measures what it will be when restored.
    if (IsIconic(window_)) {
        WINDOWPLACEMENT placement{};
        placement.length = sizeof placement;
        if (GetWindowPlacement(window_, &placement)) {
            RECT frame{0, 0, 0, 0};
            AdjustWindowRectExForDpi(&frame, static_cast<DWORD>(GetWindowLongPtrW(window_, GWL_STYLE)), FALSE,
                                     static_cast<DWORD>(GetWindowLongPtrW(window_, GWL_EXSTYLE)),
                                     static_cast<UINT>(screen_dpi(window_)));
            const RECT& normal = placement.rcNormalPosition;
            return {(normal.right - normal.left) - (frame.right - frame.left),
                    (normal.bottom - normal.top) - (frame.bottom - frame.top)};
        }
    }
    RECT client{};
    GetClientRect(window_, &client);
    return {client.right, client.bottom};
}

bool MainWindow::is_maximized() const { return maximized_while_hidden_ || IsZoomed(window_) != FALSE; }

void MainWindow::restore_normal_size() {
    maximized_while_hidden_ = false;
    if (IsZoomed(window_)) ShowWindow(window_, visible() ? SW_RESTORE : SW_HIDE);
    const SIZE outer = normal_outer_size();
    SetWindowPos(window_, nullptr, 0, 0, outer.cx, outer.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void MainWindow::move_to(Point position) {
    SetWindowPos(window_, nullptr, position.x, position.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

bool MainWindow::is_minimized() const {
    return minimized_while_hidden_ || (IsIconic(window_) != FALSE && !restore_when_shown_);
}

Result<void> MainWindow::minimize() {
    restore_when_shown_ = false;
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
        // Minimised, then hidden: Windows restores only by showing (and activating) the
        // window, so the restore waits for the next show, which does both at once.
        restore_when_shown_ = true;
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
    if (!visible()) return make_error("the window is hidden: it cannot take the focus");
    // The page gets the window's keyboard focus either way, so that it has it once the
    // window is activated; the answer says whether the window is in front now.
    const bool in_front = SetForegroundWindow(window_) != FALSE;
    if (view_) view_->focus();
    if (!in_front) {
        return make_error("Windows kept another program in the foreground: the window did not take the focus");
    }
    return {};
}

WindowReport MainWindow::report() const {
    POINT origin{0, 0};
    ClientToScreen(window_, &origin);
    RECT outer{};
    GetWindowRect(window_, &outer);
    RECT client{};
    GetClientRect(window_, &client);
    const LONG_PTR style = GetWindowLongPtrW(window_, GWL_STYLE);
    return WindowReport{.inner_position = Point{origin.x, origin.y},
                        .outer_position = Point{outer.left, outer.top},
                        .inner_size = Size{client.right - client.left, client.bottom - client.top},
                        .outer_size = Size{outer.right - outer.left, outer.bottom - outer.top},
                        .scale = screen_dpi(window_) / 96.0,
                        .flags = WindowFlags{.fullscreen = false,
                                             .focused = visible() && GetForegroundWindow() == window_,
                                             .decorated = (style & WS_CAPTION) == WS_CAPTION,
                                             .resizable = settings_.resizable,
                                             .maximizable = settings_.maximizable,
                                             .minimizable = settings_.minimizable,
                                             .closable = settings_.closable,
                                             .visible = visible()},
                        .title = std::string(settings_.title),
                        .monitors = monitor_list(window_),
                        .theme = prefers_dark() ? Theme::Dark : Theme::Light};
}

}  // namespace lorvane::shell::win32
