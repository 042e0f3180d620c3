// The GTK 3 + WebKitGTK backend of the window shell.

#include <gio/gio.h>
#include <glib/gstdio.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <glib-unix.h>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "glib/gobject_ptr.hpp"
#include "lorvane/shell/shell.hpp"
#include "lorvane/shell/start_at_login.hpp"
#include "session/bus_address.hpp"
#include "session/focus_activation.hpp"
#include "session/guard.hpp"
#include "session/instance_address.hpp"
#include "session/instance_service.hpp"
#include "session/loop_state.hpp"
#include "session/process_environment.hpp"
#include "session/process_folder.hpp"
#include "session/session_bus.hpp"
#include "session/toggle_hand_over.hpp"
#include "tray/tray_indicator.hpp"
#include "web_view/gl_free_ui.hpp"
#include "web_view/page_bridge.hpp"
#include "web_view/page_recovery.hpp"
#include "web_view/page_scheme.hpp"
#include "web_view/paint_path.hpp"
#include "web_view/request_filter.hpp"
#include "web_view/view_renewal.hpp"
#include "window/hot_keys.hpp"
#include "window/main_window.hpp"
#include "window/theme_later.hpp"
#include "x11/display_loss.hpp"
#include "x11/x_display.hpp"

namespace lorvane::shell::gtk {
namespace {

// What the window shows when the page cannot be walled off from the network.
constexpr const char* unwalled_notice =
    "Lorvane cannot show its bar: the filter that keeps the bar off the network could not be "
    "written to the cache folder, the data folder or a temporary folder (the reasons are in the "
    "error output). Free some space or make one of them writable, then start Lorvane again.";

// Long enough for a web view's processes to end once the view is gone.
constexpr unsigned records_outlive_renewal_s = 5;

// The program a start at login runs: the front that guards this one, or this one when it runs
// alone.
Result<std::string> executable_path(const std::string& front) {
    if (!front.empty()) return front;
    ErrorSlot error;
    GCharPtr path(g_file_read_link("/proc/self/exe", error.out()));
    if (!path) return make_error(std::string("cannot determine the executable's path: ") + error.message());
    return std::string(path.get());
}

class GtkApp : public App {
public:
    Window* get_window(std::string_view label) override { return window_with_label(window.get(), label); }
    TrayItem* get_item(std::string_view id) override { return tray ? tray->item(id) : nullptr; }
    // Quit ends the process at once, without running destructors (the web view's teardown is
    // slow and none of it matters now); what we wrote for this process alone goes first.
    void exit_now(int code) override {
        leave();
        std::_Exit(code);
    }
    void leave() {
        if (tray) tray->remove_files();
        remove_sandbox_records();
        make_private(profile);
    }

    // Loads the page once both the window and the request wall are settled, whichever comes
    // last.
    void load_page() {
        if (!wall || !window || page_requested) return;
        page_requested = true;
        WebKitWebView* view = window->web_view();
        // From here the loop mostly waits for the web process to start: the work that the first
        // summon does not need is done meanwhile.
        load_desktop_theme_when_idle();
        do_later_work_when_idle();
        if (*wall == Wall::Down) {
            // A text document runs no script and loads nothing: a window shown from the tray
            // finds this, not a page off its wall.
            webkit_web_view_load_plain_text(view, unwalled_notice);
            return;
        }
        // Recovery and renewal load the page again, so they start only behind the wall.
        recovery = std::make_unique<PageRecovery>(view, home);
        renewal = std::make_unique<ViewRenewal>(
            window->widget(),
            [this] {
                auto visible = window->is_visible();
                return visible && !*visible;
            },
            [this] { renew_page(); });
        window->load(home);
    }

    // The page again in a fresh web view (view_renewal.hpp), its hot keys held throughout.
    void renew_page() {
        recovery.reset();  // it watches the view that goes
        bridge->page_renewing();
        if (auto renewed = window->renew_web_view(); !renewed) {
            g_printerr("%s; the web view stays as it is\n", renewed.error().message.c_str());
        }
        bridge->web_view_renewed();
        recovery = std::make_unique<PageRecovery>(window->web_view(), home);
        window->load(home);
        // The old view's processes end on their own a moment later; their sandboxes' records
        // (and any left by earlier views) stay unless removed.
        g_timeout_add_seconds(
            records_outlive_renewal_s,
            +[](gpointer) -> gboolean {
                remove_records_of_ended_sandboxes();
                return G_SOURCE_REMOVE;
            },
            nullptr);
    }

    // Work that the first summon does not need (the tray, the sweep of what ended instances
    // left): done once the page is on its way, never before it.
    void do_later(std::function<void()> work) { later.push_back(std::move(work)); }
    void do_later_work_when_idle() {
        g_idle_add(
            +[](gpointer data) -> gboolean {
                auto* self = static_cast<GtkApp*>(data);
                for (auto& work : std::exchange(self->later, {})) work();
                return G_SOURCE_REMOVE;
            },
            this);
    }

    // A toggle from the command: acts as a press of the hot key, with what the desktop gave
    // the command for the focus.
    void toggled(const Activation& activation) {
        if (!bridge) return;
        bridge->press_from_command(use_activation_for_next_focus(activation));
    }

    ProfileFolders profile;
    std::string home;
    std::vector<std::function<void()>> later;
    std::optional<Wall> wall;  // unset until the request wall is settled
    bool page_requested = false;

    LoopState loop;
    SessionBus bus;
    std::unique_ptr<TrayIndicator> tray;
    std::unique_ptr<StartAtLogin> start_at_login;
    GObjectPtr<WebKitWebContext> web_context;
    std::unique_ptr<PageBridge> bridge;
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<PageRecovery> recovery;
    std::unique_ptr<ViewRenewal> renewal;
    std::unique_ptr<InstanceService> instance;
};

// The one app of this process, for the signal handlers.
GtkApp* current_app = nullptr;

// SIGTERM, SIGINT and SIGHUP end the process as before, but through the loop, so that the
// process's own files go with it.
void end_on_signals() {
    for (const int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
        g_unix_signal_add(
            signal_number,
            [](gpointer data) -> gboolean {
                const int number = GPOINTER_TO_INT(data);
                if (current_app != nullptr) current_app->leave();
                std::signal(number, SIG_DFL);
                std::raise(number);
                return G_SOURCE_REMOVE;
            },
            GINT_TO_POINTER(signal_number));
    }
}

// What becomes of a start once the session bus has been asked about the running instance.
enum class Claim { ThisInstance, HandedOver };

// Offers this instance's toggle on the session bus. A plain start waits for the name behind
// any instance that holds it; a toggle start takes the name when it is free (this process
// is then the instance, and summons its bar) and otherwise hands its toggle to the holder.
// Without a bus a plain start goes on without the toggle; a toggle start cannot.
Result<Claim> offer_toggle(GDBusConnection* bus, const std::string& identifier, StartKind kind,
                           const Activation& activation, std::unique_ptr<InstanceService>& instance) {
    if (bus != nullptr) {
        auto offered = InstanceService::offer(bus, identifier, [](const Activation& activation) {
            if (current_app != nullptr) current_app->toggled(activation);
        });
        if (offered) {
            instance = std::move(offered).value();
        } else {
            g_printerr("%s: lorvane --toggle cannot reach this instance\n", offered.error().message.c_str());
        }
    }
    if (kind == StartKind::Plain) {
        if (instance) instance->wait_for_name();
        return Claim::ThisInstance;
    }
    if (!instance) return make_error("--toggle reaches the running instance over the session bus, and there is none");
    // The instance that holds the name may be ending just now: then the name is free again.
    Error last{};
    for (int attempt = 0; attempt < 3; ++attempt) {
        auto free = instance->take_name_if_free();
        if (!free) return free.error();
        if (*free) return Claim::ThisInstance;
        auto handed = hand_toggle_over(bus, identifier, activation);
        if (handed.outcome == HandOver::Taken) return Claim::HandedOver;
        last = Error{handed.message};
    }
    return last;
}

// What the desktop gave a toggle command for the focus, read before GTK takes the startup id
// out of the environment. It is for this start alone: the browser started later must not
// present it as its own.
Activation take_activation(StartKind kind) {
    const Activation activation = activation_from_environment();
    if (kind == StartKind::Toggle) {
        g_unsetenv("XDG_ACTIVATION_TOKEN");
        g_unsetenv("DESKTOP_STARTUP_ID");
    }
    return activation;
}

// The process environment, settled while this is still the only thread: GTK, GLib's D-Bus and
// worker threads and the web view all read it.
void settle_process(const ProfileFolders& profile) {
    settle_environment(profile);
    settle_session_bus_address();
    // Before any other call into Xlib (the EGL set-up that follows may make one).
    allow_x_calls_from_threads();
    // Without compositing this process draws with cairo alone: the GL stack that GDK and the
    // web view's context would load here (tens of MiB, and a good part of the start) is only
    // needed in the web process. With a GPU, everything stays as it is.
    if (paint_path() == PaintPath::Uncomposited) keep_gl_out_of_this_process();
}

// The running instance: a toggle start hands its toggle over and is done, before any of the
// rest is built.
Result<std::unique_ptr<InstanceService>> claim_instance(const std::string& identifier, StartKind kind,
                                                        const Activation& activation) {
    ErrorSlot error;
    auto bus = GObjectPtr<GDBusConnection>::adopt(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, error.out()));
    std::unique_ptr<InstanceService> instance;
    auto claim = offer_toggle(bus.get(), identifier, kind, activation, instance);
    if (!claim) return claim.error();
    if (*claim == Claim::HandedOver) std::exit(0);
    return instance;
}

// The event loop on this (the main) thread, and the app that lives in it.
Result<std::unique_ptr<GtkApp>> open_loop(const AppContext& context, const ProfileFolders& profile,
                                          std::unique_ptr<InstanceService> instance) {
    if (!gtk_init_check(nullptr, nullptr)) return make_error("cannot open the display: GTK could not start");
    start_with_empty_theme();
    auto app = std::make_unique<GtkApp>();
    app->profile = profile;
    app->instance = std::move(instance);
    app->home = std::string(page_origin) + "/" + std::string(context.window.page);
    current_app = app.get();
    app->loop.set_running(true);
    end_on_signals();
    leave_when_display_is_lost([] {
        if (current_app != nullptr) current_app->leave();
    });
    // The tray needs the session bus; the bar and its hot key do not. Losing the bus must not
    // end the process.
    app->bus.keep_process_on_close();
    return app;
}

// What earlier instances could not remove on their way out (the display went, a crash,
// SIGKILL): the guard removes it while this process starts; a process that runs alone does it
// itself, once its page is on its way.
void sweep_leftovers(GtkApp& app, const std::string& identifier, const GuardedStart& guarded) {
    if (guarded.start != ChildStart::Unguarded) return;
    app.do_later([identifier] { remove_leftovers_of_ended_instances(identifier); });
}

// The tray icon with the host's menu, made once the page is on its way: the bar is summoned
// with the hot key, and the icon's file and its registration on the bus need not hold up the
// web process.
void make_tray(GtkApp& app, ShellSetup& setup, const AppContext& context) {
    if (!setup.tray) return;
    app.do_later([&app, &setup, &context] {
        auto tray = TrayIndicator::create(context.identity.identifier, *setup.tray, context.icon, app.loop,
                                          [&setup, &app](const TrayEvent& event) {
                                              for (const TrayHandler& handler : setup.tray_handlers)
                                                  handler(app, event);
                                          });
        if (!tray) {
            // As a start that fails: the bar's commands expect the icon's menu.
            g_printerr("cannot run: %s\n", tray.error().message.c_str());
            app.exit_now(exit_code_cannot_run);
        }
        app.tray = std::move(tray).value();
    });
}

// Start at login: records what it would launch (the front that guards this process), writes
// nothing.
Result<void> make_start_at_login(GtkApp& app, const ShellSetup& setup, const AppContext& context,
                                 const GuardedStart& guarded) {
    if (!setup.start_at_login) return {};
    auto exe = executable_path(guarded.front);
    if (!exe) return exe.error();
    app.start_at_login = std::make_unique<DesktopAutostart>(
        std::filesystem::path(g_get_user_config_dir()) / "autostart", std::string(context.identity.product_name), *exe,
        setup.start_at_login->args);
    return {};
}

// The page's bridge and request wall, and the web context with a profile of our own and its
// web process in a sandbox. The web process starts only when the page is loaded, and its own
// start is most of the time to a usable bar: the request wall, which the load waits for, is put
// up first, so that it loads or compiles on the web view's own thread while the context and the
// window are built here.
Result<void> make_web_context(GtkApp& app, ShellSetup& setup, const AppContext& context) {
    app.bridge =
        std::make_unique<PageBridge>(PageEndpointSetup{context, app, setup.command_handler, app.start_at_login.get()});
    install_request_filter(app.bridge->content_manager(), context.remote_origins, request_filter_folders(app.profile),
                           [app = &app](Wall wall) {
                               app->wall = wall;
                               app->load_page();
                           });
    auto data_manager = GObjectPtr<WebKitWebsiteDataManager>::adopt(webkit_website_data_manager_new(
        "base-data-directory", app.profile.data.c_str(), "base-cache-directory", app.profile.cache.c_str(), nullptr));
    app.web_context =
        GObjectPtr<WebKitWebContext>::adopt(webkit_web_context_new_with_website_data_manager(data_manager.get()));
    if (!app.web_context) return make_error("cannot create the web view's context");
    webkit_web_context_set_sandbox_enabled(app.web_context.get(), TRUE);
    webkit_web_context_set_cache_model(app.web_context.get(), WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    if (context.assets != nullptr) register_page_scheme(app.web_context.get(), *context.assets);
    return {};
}

// The window and its web view, its requests walled to our page and the origins it needs; the
// page loads as soon as the wall is up.
Result<void> make_window(GtkApp& app, const ShellSetup& setup, const AppContext& context,
                         const Activation& activation) {
    PageBridge* bridge = app.bridge.get();
    auto window = MainWindow::create(
        context, app.web_context.get(), app.bridge->content_manager(), [] { gtk_main_quit(); },
        [bridge] { return bridge->last_hot_key_time(); });
    if (!window) return window.error();
    app.window = std::move(window).value();
    app.bridge->attach(*app.window);
    if (setup.start_kind == StartKind::Toggle) {
        // Started to bring the bar up: as after a first press of the hot key, the hidden window
        // is minimised, so that the toggle's press (made once the page has asked for its key)
        // brings it up rather than sending it away.
        (void)app.window->minimize();
        app.toggled(activation);
    }
    app.load_page();
    return {};
}

// The loop, for the rest of the process's life. Closing the window ends it, and the process
// with it.
[[noreturn]] void run_loop(GtkApp& app) {
    gtk_main();
    app.loop.set_running(false);
    app.leave();
    std::exit(0);
}

class GtkShell : public Shell {
protected:
    Result<void> run_impl(ShellSetup& setup, const AppContext& context) override {
        const std::string identifier(context.identity.identifier);
        // What the guard that started this process told it. A toggle start that crashed comes
        // back as a plain one: the user's press is long past.
        const GuardedStart guarded = guarded_start();
        if (guarded.start == ChildStart::AfterCrash) setup.start_kind = StartKind::Plain;
        const Activation activation = take_activation(setup.start_kind);
        const ProfileFolders profile = profile_folders(identifier);

        settle_process(profile);
        auto instance = claim_instance(identifier, setup.start_kind, activation);
        if (!instance) return instance.error();
        auto app = open_loop(context, profile, std::move(instance).value());
        if (!app) return app.error();
        GtkApp& running = **app;
        sweep_leftovers(running, identifier, guarded);
        make_tray(running, setup, context);
        if (auto made = make_start_at_login(running, setup, context, guarded); !made) return made.error();
        if (auto made = make_web_context(running, setup, context); !made) return made.error();
        if (auto made = make_window(running, setup, context, activation); !made) return made.error();
        run_loop(running);
    }
};

}  // namespace
}  // namespace lorvane::shell::gtk

namespace lorvane::shell {

std::unique_ptr<Shell> make_platform_shell() { return std::make_unique<gtk::GtkShell>(); }

}  // namespace lorvane::shell
