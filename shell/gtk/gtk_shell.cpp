// The GTK 3 + WebKitGTK backend of the window shell.

#include <gio/gio.h>
#include <glib/gstdio.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "gobject_ptr.hpp"
#include "loop_state.hpp"
#include "lorvane/shell/shell.hpp"
#include "lorvane/shell/start_at_login.hpp"
#include "main_window.hpp"
#include "page_bridge.hpp"
#include "page_scheme.hpp"
#include "tray_indicator.hpp"

namespace lorvane::shell::gtk {
namespace {

Result<std::string> executable_path() {
    ErrorSlot error;
    GCharPtr path(g_file_read_link("/proc/self/exe", error.out()));
    if (!path) return make_error(std::string("cannot determine the executable's path: ") + error.message());
    return std::string(path.get());
}

// Whether a GPU render node is there to share rendered frames through.
bool has_render_node() {
    GDir* dir = g_dir_open("/dev/dri", 0, nullptr);
    if (dir == nullptr) return false;
    bool found = false;
    while (const char* name = g_dir_read_name(dir)) {
        if (g_str_has_prefix(name, "renderD")) found = true;
    }
    g_dir_close(dir);
    return found;
}

class GtkApp : public App {
public:
    Window* get_window(std::string_view label) override {
        return window && window->label() == label ? window.get() : nullptr;
    }
    TrayItem* get_item(std::string_view id) override { return tray ? tray->item(id) : nullptr; }
    void exit_now(int code) override { std::_Exit(code); }

    LoopState loop;
    std::unique_ptr<TrayIndicator> tray;
    std::unique_ptr<StartAtLogin> start_at_login;
    GObjectPtr<WebKitWebContext> web_context;
    std::unique_ptr<PageBridge> bridge;
    std::unique_ptr<MainWindow> window;
};

class GtkShell : public Shell {
protected:
    Result<void> run_impl(ShellSetup& setup, const AppContext& context) override {
        // 1. The event loop, on this (the main) thread.
        if (!gtk_init_check(nullptr, nullptr)) return make_error("cannot open the display: GTK could not start");
        auto app = std::make_unique<GtkApp>();
        app->loop.set_running(true);

        // 2. The tray icon with the host's menu.
        if (setup.tray) {
            auto tray = TrayIndicator::create(context.identity.identifier, *setup.tray, context.icon, app->loop,
                                              [&setup, app = app.get()](const TrayEvent& event) {
                                                  for (const TrayHandler& handler : setup.tray_handlers) handler(*app, event);
                                              });
            if (!tray) return tray.error();
            app->tray = std::move(tray).value();
        }

        // 3. Start at login: records what it would launch, writes nothing.
        if (setup.start_at_login) {
            auto exe = executable_path();
            if (!exe) return exe.error();
            app->start_at_login = std::make_unique<DesktopAutostart>(
                std::filesystem::path(g_get_user_config_dir()) / "autostart", std::string(context.identity.product_name),
                *exe, setup.start_at_login->args);
        }

        // 4. The window and its web view, with a profile of our own.
        const std::string identifier(context.identity.identifier);
        GCharPtr data_dir(g_build_filename(g_get_user_data_dir(), identifier.c_str(), nullptr));
        GCharPtr cache_dir(g_build_filename(g_get_user_cache_dir(), identifier.c_str(), nullptr));
        // The graphics stack keeps its shader cache (in a folder of its own) with the rest of
        // the web view's cache.
        if (g_getenv("MESA_SHADER_CACHE_DIR") == nullptr && g_mkdir_with_parents(cache_dir.get(), 0700) == 0) {
            g_setenv("MESA_SHADER_CACHE_DIR", cache_dir.get(), FALSE);
        }
        // Without a GPU the web view's graphics run on a software renderer, which spends
        // seconds compiling shaders for GPU painting before the first frame; painting on the
        // processor is faster there.
        if (!has_render_node()) g_setenv("WEBKIT_SKIA_ENABLE_CPU_RENDERING", "1", FALSE);
        // The page is a few kilobytes of script that runs on key presses: the interpreter is
        // quick enough, and the compilers' code and memory are not needed.
        g_setenv("JSC_useJIT", "0", FALSE);
        auto data_manager = GObjectPtr<WebKitWebsiteDataManager>::adopt(webkit_website_data_manager_new(
            "base-data-directory", data_dir.get(), "base-cache-directory", cache_dir.get(), nullptr));
        app->web_context = GObjectPtr<WebKitWebContext>::adopt(
            webkit_web_context_new_with_website_data_manager(data_manager.get()));
        if (!app->web_context) return make_error("cannot create the web view's context");
        webkit_web_context_set_cache_model(app->web_context.get(), WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
        if (context.assets != nullptr) register_page_scheme(app->web_context.get(), *context.assets);

        app->bridge = std::make_unique<PageBridge>(context, *app, setup.command_handler, app->start_at_login.get());
        PageBridge* bridge = app->bridge.get();
        auto window = MainWindow::create(
            context, app->web_context.get(), app->bridge->content_manager(), [] { gtk_main_quit(); },
            [bridge] { return bridge->last_hot_key_time(); });
        if (!window) return window.error();
        app->window = std::move(window).value();
        app->bridge->attach(*app->window);
        app->window->load(std::string(page_origin) + "/" + std::string(context.window.page));

        // 5. The loop, for the rest of the process's life. Closing the window ends it, and
        // the process with it.
        gtk_main();
        app->loop.set_running(false);
        std::exit(0);
    }
};

}  // namespace
}  // namespace lorvane::shell::gtk

namespace lorvane::shell {

std::unique_ptr<Shell> make_platform_shell() { return std::make_unique<gtk::GtkShell>(); }

}  // namespace lorvane::shell
