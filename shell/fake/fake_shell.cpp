/*
 * Plays a window shell on plain fields, with a queue in place of the platform's event loop.
 * FakeShell's run_impl builds a FakeApp from the context and the tray menu. Tray events and host
 * commands then call the handlers in the setup and drain the loop, so queued changes such as a
 * tray title are in place when the call returns. Centring goes through the core's center_window,
 * which calls back into FakeWindow.
 */
#include "fake_shell.hpp"

#include <algorithm>

namespace lorvane::shell::fake {

void FakeLoop::drain() {
    while (!queue_.empty()) {
        // Moved out and popped before it runs, so a task may post others or drain again without
        // being run twice. Tasks posted meanwhile run in the same drain, so one that keeps posting
        // itself never lets it end.
        auto task = std::move(queue_.front());
        queue_.pop_front();
        task();
    }
}

FakeWindow::FakeWindow(std::string label, Rect frame, std::vector<Rect> monitors)
    : frame(frame), normal_size{frame.width, frame.height}, screens(std::move(monitors)), label_(std::move(label)) {}

Result<void> FakeWindow::show() {
    // Showing a visible window does nothing, so activations counts changes from hidden to shown,
    // not calls.
    if (visible) return {};
    visible = true;
    ++activations;
    return {};
}

Result<void> FakeWindow::hide() {
    visible = false;
    return {};
}

Result<Rect> FakeWindow::nearest_monitor_bounds() const {
    const Rect* monitor = nearest_monitor(frame, screens);
    if (monitor == nullptr) return make_error("no monitor");
    return *monitor;
}

// Puts the size back but leaves the position, which center_window sets next through move_to.
void FakeWindow::restore_normal_size() {
    maximized = false;
    frame.width = normal_size.width;
    frame.height = normal_size.height;
}

void FakeWindow::move_to(Point position) {
    frame.x = position.x;
    frame.y = position.y;
}

WindowReport FakeWindow::report() const {
    MonitorList monitors;
    for (std::size_t i = 0; i < screens.size(); ++i) {
        // Names count from 1, so screens[0] is "screen 1". A scales list shorter than screens is
        // allowed, and the rest get 1.0.
        monitors.all.push_back(
            MonitorFacts{"screen " + std::to_string(i + 1), screens[i], i < scales.size() ? scales[i] : 1.0});
    }
    if (const Rect* nearest = nearest_monitor(frame, screens)) {
        // nearest points into screens, so its distance from the start is the index, which also
        // fits monitors.all because that was filled in the same order.
        monitors.current = static_cast<std::size_t>(nearest - screens.data());
    }
    if (!screens.empty()) monitors.primary = 0;
    const double scale = monitors.current ? monitors.all[*monitors.current].scale : 1;
    // Inner and outer values are equal because no decorations are modelled. Focus needs a visible
    // window and at least one earlier request, so hiding drops it and showing again brings it
    // back.
    return WindowReport{.inner_position = Point{frame.x, frame.y},
                        .outer_position = Point{frame.x, frame.y},
                        .inner_size = client_size(),
                        .outer_size = client_size(),
                        .scale = scale,
                        .flags = WindowFlags{.focused = visible && focus_requests > 0,
                                             .decorated = decorated,
                                             .resizable = resizable,
                                             .maximizable = true,
                                             .minimizable = true,
                                             .closable = true,
                                             .visible = visible},
                        .title = title_text,
                        .monitors = std::move(monitors),
                        .theme = theme_now};
}

Result<void> FakeTrayItem::set_title(std::string new_title) {
    if (loop_.stopped) return make_error("event loop stopped");
    // The title changes only when the loop is drained, so a test that reads it straight after this
    // call still sees the old one. The task holds a pointer to this item, which must live until
    // then.
    loop_.post([this, new_title = std::move(new_title)] { title = new_title; });
    return {};
}

FakeApp::FakeApp(const AppContext& context, const TrayMenu& menu, std::vector<Rect> monitors)
    : window(std::string(context.window.label), Rect{0, 0, context.window.width, context.window.height}, monitors) {
    window.visible = context.window.visible;
    window.decorated = context.window.decorations;
    window.resizable = context.window.resizable;
    window.see_through = context.window.transparent;
    window.in_taskbar = !context.window.skip_taskbar;
    window.always_on_top = context.window.always_on_top;
    if (context.window.maximized && !monitors.empty()) {
        // Created maximised over the first monitor, then centred the way the shell does.
        window.maximized = true;
        // normal_size still holds the configured size, so centring puts that back and clears
        // maximized: a window configured as 800 by 600 ends at that size, not the monitor's.
        window.frame = monitors.front();
        (void)window.center();
    }
    for (const MenuItem& item : menu.items) items.push_back(std::make_unique<FakeTrayItem>(item.id, item.title, loop));
}

Window* FakeApp::get_window(std::string_view label) { return window_with_label(&window, label); }

// The pointer stays owned by items; an unknown id gives null.
TrayItem* FakeApp::get_item(std::string_view id) {
    auto it = std::find_if(items.begin(), items.end(), [&](const auto& item) { return item->id() == id; });
    return it == items.end() ? nullptr : it->get();
}

Result<void> FakeShell::run_impl(ShellSetup& setup, const AppContext& context) {
    if (fail_run) return *fail_run;
    // Only the address is kept, so the caller's setup must outlive the later events and commands.
    setup_ = &setup;
    context_ = context;
    // Without a tray an empty menu stands in, so the app has no items.
    app_ = std::make_unique<FakeApp>(context, setup.tray.value_or(TrayMenu{}), monitors_);
    return {};
}

void FakeShell::deliver_tray_event(const TrayEvent& event) {
    for (const TrayHandler& handler : setup_->tray_handlers) handler(*app_, event);
    app_->loop.drain();
}

Result<nlohmann::json> FakeShell::send_command(std::string_view name) {
    // The callback writes to this local, so the handler must answer during the call or the drain
    // that follows; otherwise the result is "no answer".
    std::optional<Result<nlohmann::json>> answer;
    setup_->command_handler(*app_, name,
                            PendingRequest([&](Result<nlohmann::json> result) { answer = std::move(result); }));
    app_->loop.drain();
    if (!answer) return make_error("no answer");
    return *answer;
}

}  // namespace lorvane::shell::fake
