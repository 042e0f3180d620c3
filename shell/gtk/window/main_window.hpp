#pragma once

// The one window: a frameless, transparent GTK window holding the web view. It holds the
// window's states (shown or hidden; minimised, maximised or normal) and answers for them.
//
// What the window is depends on the display, and is settled once, when it is made: an
// ordinary X11 window that the window manager keeps above the others (x11/x11_window.hpp);
// on Wayland, where a client cannot place, raise or focus an ordinary window, an overlay
// surface where the compositor offers them (wayland/overlay_window.hpp) and a dialog window
// elsewhere (wayland/dialog_window.hpp). This class does what GTK does alike on each; each
// kind overrides what its display does otherwise.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "glib/gobject_ptr.hpp"
#include "lorvane/shell/app.hpp"
#include "lorvane/shell/config.hpp"
#include "lorvane/shell/geometry.hpp"
#include "lorvane/shell/window_backend.hpp"

typedef struct _GtkWidget GtkWidget;
typedef struct _GtkWindow GtkWindow;
typedef struct _WebKitWebView WebKitWebView;
typedef struct _WebKitWebContext WebKitWebContext;
typedef struct _WebKitUserContentManager WebKitUserContentManager;

namespace lorvane::shell::gtk {

class FreshPaint;

class MainWindow : public Window, public WindowBackend {
public:
    using Closed = std::function<void()>;
    // The X server time of the user input that the window is being raised for (a hot-key
    // press, say), or 0 when there is none, so that the window manager grants the focus to it.
    using UserTime = std::function<std::uint32_t()>;

    // The window of the kind this display calls for, realised, with the web view in it.
    static Result<std::unique_ptr<MainWindow>> create(const AppContext& context, WebKitWebContext* web_context,
                                                      WebKitUserContentManager* content_manager, Closed on_closed,
                                                      UserTime user_time);
    ~MainWindow() override;
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    // Window
    std::string_view label() const override { return label_; }
    Result<bool> is_visible() const override { return shown(); }
    // Shown in answer to the user just now (the tray menu, the hot key): presented with that
    // input's time, so that the desktop may hand it the focus, and restored.
    Result<void> show() override;
    Result<void> hide() override;
    Result<void> center() override { return center_window(*this); }

    // WindowBackend, as GTK does it. The state changes it leaves out differ on every kind.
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
    WindowReport report() const override;

    WebKitWebView* web_view() const { return web_view_; }
    GtkWidget* widget() const { return window_.get(); }
    void load(std::string_view uri);
    // Puts a fresh web view, made as the first one was, in place of the current one, which goes
    // with its page and its web process; nothing is loaded into it yet. On failure the current
    // view stays.
    Result<void> renew_web_view();
    // The bridge script's report of where the page has laid out the bar.
    virtual void bar_laid_out(std::string_view report);

protected:
    // The pieces every kind is made of: the toplevel, not realised yet, with the web view in it.
    struct Parts {
        WindowSettings settings;
        GObjectPtr<GtkWidget> window;
        WebKitWebView* web_view = nullptr;
        WebKitWebContext* web_context = nullptr;              // the app's, which outlives the window
        WebKitUserContentManager* content_manager = nullptr;  // the bridge's, which outlives the window
        Closed on_closed;
        UserTime user_time;
    };
    explicit MainWindow(Parts parts);

    GtkWindow* gtk_window() const;
    // Shown, as the user sees it.
    virtual bool shown() const;
    // The time to ask the desktop for the focus with: the input that is raising the window.
    std::uint32_t input_time() const;
    // Where a window cannot come back from the minimised state by itself (Wayland), minimising
    // takes it off the screen instead, and remembers whether to put it back when restored.
    void minimize_off_screen();

    WindowSettings settings_;
    GObjectPtr<GtkWidget> window_;
    WebKitWebView* web_view_ = nullptr;
    bool minimized_ = false;
    // Created maximised while hidden: the window manager has not seen it yet, so the
    // maximised size is the monitor's until the first centring returns it to normal.
    bool maximized_while_unmapped_ = false;
    // On screen before a minimise that took the window off it (minimize_off_screen).
    bool shown_before_minimize_ = false;

private:
    // The kind of window this display calls for.
    static std::unique_ptr<MainWindow> for_display(Parts parts);
    // Once the kind is made: the signals, the paint, the realised window in its first state.
    Result<void> start();
    // Created maximised, a window is returned to its normal size by the first centring; a kind
    // that is never centred starts at its normal size instead.
    virtual bool starts_maximized() const { return true; }
    // Where the window is put at the start, once realised; the desktop's own choice stands
    // unless a kind says otherwise.
    virtual Result<void> place_at_start() { return {}; }
    // Around a renewal of the web view: a kind lets go of the old view before it goes, and takes
    // up the new one once it is in place.
    virtual void web_view_leaving() {}
    virtual void web_view_arrived() {}
    // What keeps the view's paint fresh on this machine's paint path; nullptr where none is needed.
    std::unique_ptr<FreshPaint> paint_afresh_if_needed() const;
    void on_state_changed(unsigned changed, unsigned now);
    MonitorList monitors() const;
    static Theme theme();

    WebKitWebContext* web_context_;
    WebKitUserContentManager* content_manager_;
    Closed on_closed_;
    UserTime user_time_;
    std::string label_;
    std::unique_ptr<FreshPaint> fresh_paint_;
};

}  // namespace lorvane::shell::gtk
