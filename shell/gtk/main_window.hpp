#pragma once

// The one window: a frameless, transparent GTK window holding the web view. It holds the
// window's states (shown or hidden; minimised, maximised or normal) and answers for them.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "gobject_ptr.hpp"
#include "lorvane/shell/app.hpp"
#include "lorvane/shell/config.hpp"
#include "lorvane/shell/geometry.hpp"
#include "lorvane/shell/window_backend.hpp"

typedef struct _GtkWidget GtkWidget;
typedef struct _WebKitWebView WebKitWebView;
typedef struct _WebKitWebContext WebKitWebContext;
typedef struct _WebKitUserContentManager WebKitUserContentManager;

namespace lorvane::shell::gtk {

class BarShape;
class FreshPaint;

class MainWindow : public Window, public WindowBackend {
public:
    using Closed = std::function<void()>;
    // The X server time of the user input that the window is being raised for (a hot-key
    // press, say), or 0 when there is none, so that the window manager grants the focus to it.
    using UserTime = std::function<std::uint32_t()>;

    static Result<std::unique_ptr<MainWindow>> create(const AppContext& context, WebKitWebContext* web_context,
                                                      WebKitUserContentManager* content_manager, Closed on_closed,
                                                      UserTime user_time);
    ~MainWindow() override;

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
    bool is_minimized() const override { return minimized_; }
    Result<void> minimize() override;
    Result<void> unminimize() override;
    Result<void> maximize() override;
    Result<void> unmaximize() override;
    Result<void> set_always_on_top(bool on_top) override;
    Result<void> set_focus() override;
    Result<Point> position(Frame frame) const override;
    Size size(Frame frame) const override;
    double scale() const override;
    WindowFlags flags() const override;
    std::string title() const override;
    MonitorList monitors() const override;
    Theme theme() const override;

    WebKitWebView* web_view() const { return web_view_; }
    GtkWidget* widget() const { return window_.get(); }
    void load(std::string_view uri);
    // The bridge script's report of where the page has laid out the bar.
    void bar_laid_out(std::string_view report);

    // What the window is on this display. On Wayland a client cannot place, raise or focus an
    // ordinary window; where the compositor offers overlay surfaces the bar is one, which the
    // compositor centres, keeps above every window and gives the keyboard while it is shown.
    enum class Surface {
        X11Window,
        WaylandOverlay,
        WaylandWindow,
    };
    Surface surface() const { return surface_; }

private:
    MainWindow() = default;
    void on_state_changed(unsigned changed, unsigned now);
    void on_mapped();
    void on_activated();
    void cancel_activation_check();
    // Shown, as the user sees it: shown and not withdrawn.
    bool shown() const;
    // Puts the toplevel on screen: maps it again when withdrawn, shows it otherwise.
    void put_on_screen();
    std::uint32_t input_time() const;

    std::string label_;
    WindowSettings settings_;
    GObjectPtr<GtkWidget> window_;
    WebKitWebView* web_view_ = nullptr;
    Closed on_closed_;
    UserTime user_time_;
    Surface surface_ = Surface::X11Window;
    bool minimized_ = false;
    // On Wayland minimising takes the bar off the screen (an overlay surface has no
    // minimised state, an ordinary window could not leave it by itself), and this says to
    // put it back when it is restored.
    bool shown_before_minimize_ = false;
    // Created maximised while hidden: the window manager has not seen it yet, so the
    // maximised size is the monitor's until the first centring returns it to normal.
    bool maximized_while_unmapped_ = false;
    // Hidden on X11: the toplevel is withdrawn from the server and the window manager while
    // the widgets in it stay mapped, so that to the engine the page never leaves the screen.
    bool withdrawn_ = false;
    // The input time that show() asked the window manager to activate the window for, until
    // the window is active; nullopt otherwise.
    std::optional<std::uint32_t> activation_requested_;
    // The wait after the map, before the activation is asked for once more.
    unsigned activation_check_ = 0;
    // Kept above other windows, as last asked for.
    bool keep_above_ = false;
    // The window's shape where the screen cannot show it transparent; none elsewhere.
    std::unique_ptr<BarShape> bar_shape_;
    std::unique_ptr<FreshPaint> fresh_paint_;
};

}  // namespace lorvane::shell::gtk
