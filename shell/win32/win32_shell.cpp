// The Win32 backend of the window shell: the message loop on the main thread, the tray icon
// with the host's menu, the window `main` with the page's view, hot keys, opening addresses
// and start at login in the current user's registry.

#include "win32_shell.hpp"

#include <cstdlib>
#include <objbase.h>
#include <string>

#include "executable_path.hpp"
#include "keyboard_hold.hpp"
#include "main_window.hpp"
#include "message_window.hpp"
#include "page_bridge.hpp"
#include "tray_icon.hpp"
#include "wide_text.hpp"
#include "win32_registry.hpp"

namespace lorvane::shell::win32 {
namespace {

class Win32App : public App {
public:
    Window* get_window(std::string_view label) override { return window_with_label(window.get(), label); }
    TrayItem* get_item(std::string_view id) override { return tray ? tray->item(id) : nullptr; }
    // Ends the process at once, without running destructors; only the notification-area icon
    // goes first, which Windows would otherwise leave behind until the pointer passes over it.
    void exit_now(int code) override {
        tray.reset();
        std::_Exit(code);
    }

    std::unique_ptr<MessageWindow> loop;
    std::unique_ptr<TrayIcon> tray;
    Win32Registry registry;
    std::unique_ptr<StartAtLogin> start_at_login;
    std::unique_ptr<PageBridge> bridge;
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<KeyboardHold> hold;
};

class Win32Shell : public Shell {
public:
    explicit Win32Shell(PageViewKind view_kind) : view_kind_(std::move(view_kind)) {}

protected:
    Result<void> run_impl(ShellSetup& setup, const AppContext& context) override {
        // The web view and the shell's handlers want a single-threaded apartment on this
        // (the loop's) thread.
        const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        if (FAILED(com)) return make_error("cannot initialise COM on the loop thread");

        // 1. The loop's own window, which owns the tray icon and the hot keys.
        auto app = std::make_unique<Win32App>();
        Win32App* raw = app.get();
        auto loop = MessageWindow::create([raw](UINT message, WPARAM wparam, LPARAM lparam) {
            if (raw->tray && raw->tray->handle_message(message, wparam, lparam)) return true;
            return raw->bridge && raw->bridge->hot_keys().handle_message(message, wparam, lparam);
        });
        if (!loop) return loop.error();
        app->loop = std::move(loop).value();

        // 2. Start at login: records what it would launch, writes nothing.
        if (setup.start_at_login) {
            auto wide = executable_path();
            if (!wide) return wide.error();
            auto exe = to_utf8(*wide);
            if (!exe) return exe.error();
            app->start_at_login = std::make_unique<RegistryAutostart>(
                app->registry, std::string(context.identity.product_name), *exe, setup.start_at_login->args);
        }

        // 3. The window and its view. Closing it ends the loop, and the process with it. Made
        // before the tray, whose handlers expect the window: building the web view runs the loop.
        app->bridge = std::make_unique<PageBridge>(
            PageEndpointSetup{context, *app, setup.command_handler, app->start_at_login.get()}, *app->loop);
        auto window = MainWindow::create(context, view_kind_, app->bridge->channel(), [] { PostQuitMessage(0); });
        if (!window) return window.error();
        app->window = std::move(window).value();
        app->bridge->attach(*app->window);

        // The keyboard from a summoning press until the page has it. The page brings the
        // window back exactly when it is minimised (a window hidden after minimising counts);
        // any other press sends it away, and takes no hold.
        auto hold = KeyboardHold::create(app->window->handle());
        if (!hold) return hold.error();
        app->hold = std::move(hold).value();
        app->bridge->hot_keys().watch_presses([raw] {
            if (raw->window->is_minimized()) raw->hold->begin();
        });
        app->window->view()->on_page_focused([raw] { raw->hold->focus_arrived(); });

        // 4. The tray icon with the host's menu; its events reach the handlers on this thread.
        if (setup.tray) {
            auto tray =
                TrayIcon::create(app->loop->handle(), *setup.tray, context.icon, [&setup, raw](const TrayEvent& event) {
                    for (const TrayHandler& handler : setup.tray_handlers) handler(*raw, event);
                });
            if (!tray) return tray.error();
            app->tray = std::move(tray).value();
        }

        // 5. The loop, for the rest of the process's life.
        MSG message;
        while (GetMessageW(&message, nullptr, 0, 0) > 0) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        app->tray.reset();
        std::_Exit(0);
    }

private:
    PageViewKind view_kind_;
};

}  // namespace

std::unique_ptr<Shell> make_win32_shell(PageViewKind view_kind) {
    return std::make_unique<Win32Shell>(std::move(view_kind));
}

}  // namespace lorvane::shell::win32
