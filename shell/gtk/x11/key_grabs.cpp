#include "key_grabs.hpp"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <utility>

#include "key_codes.hpp"
#include "x_display.hpp"

namespace lorvane::shell::gtk {
namespace {

// How long the keyboard may stay stopped at a hot key's press while our loop cannot take it
// over: keys typed meanwhile are only late, not lost, but the whole desktop waits.
constexpr std::chrono::milliseconds stall_limit{500};

constexpr unsigned relevant_modifiers = ControlMask | ShiftMask | Mod1Mask | Mod4Mask;
constexpr std::array<unsigned, 4> lock_combinations{0, LockMask, Mod2Mask, LockMask | Mod2Mask};

unsigned x_modifiers(Modifiers modifiers) {
    unsigned mask = 0;
    if (has_modifier(modifiers, Modifiers::Ctrl)) mask |= ControlMask;
    if (has_modifier(modifiers, Modifiers::Shift)) mask |= ShiftMask;
    if (has_modifier(modifiers, Modifiers::Alt)) mask |= Mod1Mask;
    if (has_modifier(modifiers, Modifiers::Super)) mask |= Mod4Mask;
    return mask;
}

GdkFilterReturn filter_events(GdkXEvent* native, GdkEvent*, gpointer data) {
    auto* event = static_cast<XEvent*>(native);
    auto* grabs = static_cast<KeyGrabs*>(data);
    grabs->loop_progress();
    if (event->type == MappingNotify) {
        // Core clients hear of a new keyboard mapping here; XKB clients through the keymap's
        // signal. Both lead to the same re-grab, which does nothing when no key code moved.
        XRefreshKeyboardMapping(&event->xmapping);
        grabs->keyboard_changed();
        return GDK_FILTER_CONTINUE;
    }
    if (event->type != KeyPress && event->type != KeyRelease) {
        grabs->observe(*event);
        return GDK_FILTER_CONTINUE;
    }
    if (event->xkey.window != DefaultRootWindow(event->xkey.display)) return GDK_FILTER_CONTINUE;
    return grabs->handle_key(*event) ? GDK_FILTER_REMOVE : GDK_FILTER_CONTINUE;
}

}  // namespace

KeyGrabs::KeyGrabs(Pressed pressed, WillRaise will_raise)
    : pressed_(std::move(pressed)),
      will_raise_(std::move(will_raise)),
      // The connection is looked up here, on the loop thread: GDK may not be called from the
      // watching thread.
      stall_watch_(ConnectionNumber(x_display()), stall_limit, [display = x_display()] {
          // From the watching thread: Xlib serialises calls on a display opened after
          // XInitThreads. Does nothing unless a grab of ours has the keyboard stopped.
          XAllowEvents(display, AsyncKeyboard, CurrentTime);
          XFlush(display);
      }) {
    // Held keys then repeat only their press, which is ignored until the release.
    Bool supported = False;
    XkbSetDetectableAutoRepeat(x_display(), True, &supported);
    gdk_window_add_filter(nullptr, filter_events, this);
    keys_changed_handler_ = g_signal_connect(
        gdk_keymap_get_for_display(gdk_display_get_default()), "keys-changed",
        G_CALLBACK(+[](GdkKeymap*, gpointer data) { static_cast<KeyGrabs*>(data)->keyboard_changed(); }), this);
}

KeyGrabs::~KeyGrabs() {
    g_signal_handler_disconnect(gdk_keymap_get_for_display(gdk_display_get_default()), keys_changed_handler_);
    gdk_window_remove_filter(nullptr, filter_events, this);
    remove_all();
}

void KeyGrabs::ungrab(const Grab& grab) {
    Display* display = x_display();
    for (unsigned locks : lock_combinations) {
        XUngrabKey(display, static_cast<int>(grab.keycode), grab.modifiers | locks, DefaultRootWindow(display));
    }
    XFlush(display);
}

Result<void> KeyGrabs::grab(const Grab& grab) {
    Display* display = x_display();
    GdkDisplay* gdk_display = gdk_display_get_default();
    gdk_x11_display_error_trap_push(gdk_display);
    for (unsigned locks : lock_combinations) {
        // The keyboard stops at the press until we take it over (see KeyboardHold::hot_key_pressed):
        // with a grab that let keys run on, a key typed after the hot key's release but before
        // our own grab reached the server would go to the window the user came from.
        XGrabKey(display, static_cast<int>(grab.keycode), grab.modifiers | locks, DefaultRootWindow(display), False,
                 GrabModeAsync, GrabModeSync);
    }
    if (gdk_x11_display_error_trap_pop(gdk_display) != 0) {
        // Another client holds at least one combination: release what we did get.
        gdk_x11_display_error_trap_push(gdk_display);
        ungrab(grab);
        gdk_x11_display_error_trap_pop_ignored(gdk_display);
        return make_error(grab.name + " is already registered by another application");
    }
    return {};
}

Result<void> KeyGrabs::take(const Accelerator& accelerator) {
    const std::string name = to_string(accelerator);
    if (contains(accelerator)) return {};
    const unsigned keycode = key_code_for(x_display(), accelerator.key);
    if (keycode == 0) return make_error("the key of " + name + " is not on this keyboard");
    Grab entry{name, accelerator.key, keycode, x_modifiers(accelerator.modifiers)};
    if (auto grabbed = grab(entry); !grabbed) return grabbed;
    grabs_.push_back(std::move(entry));
    return {};
}

void KeyGrabs::keyboard_changed() {
    for (Grab& entry : grabs_) {
        const unsigned keycode = key_code_for(x_display(), entry.key);
        if (keycode == entry.keycode || keycode == 0) continue;
        ungrab(entry);
        entry.keycode = keycode;
        entry.held = false;
        if (auto grabbed = grab(entry); !grabbed) g_warning("%s", grabbed.error().message.c_str());
    }
}

Result<void> KeyGrabs::remove(const Accelerator& accelerator) {
    const std::string name = to_string(accelerator);
    auto it = std::find_if(grabs_.begin(), grabs_.end(), [&](const Grab& grab) { return grab.name == name; });
    if (it == grabs_.end()) return make_error(name + " is not registered");
    ungrab(*it);
    grabs_.erase(it);
    return {};
}

void KeyGrabs::remove_all() {
    for (const Grab& grab : grabs_) ungrab(grab);
    grabs_.clear();
}

bool KeyGrabs::contains(const Accelerator& accelerator) const {
    const std::string name = to_string(accelerator);
    return std::any_of(grabs_.begin(), grabs_.end(), [&](const Grab& grab) { return grab.name == name; });
}

bool KeyGrabs::handle_key(const XEvent& event) {
    const bool press = event.type == KeyPress;
    const unsigned keycode = event.xkey.keycode;
    const unsigned modifiers = event.xkey.state & relevant_modifiers;
    const auto time = static_cast<std::uint32_t>(event.xkey.time);
    for (Grab& grab : grabs_) {
        if (grab.keycode != keycode || grab.modifiers != modifiers) continue;
        if (!press) {
            grab.held = false;
            hold_.hot_key_released();
            return true;
        }
        // First, whatever else the press does: the keyboard waits for this.
        hold_.hot_key_pressed(time);
        if (!grab.held) {
            grab.held = true;
            last_press_time_ = time;
            // Keys typed since a summon's press belong to that summon, ahead of this press.
            hold_.end(KeyboardHold::Disposition::Deliver);
            if (will_raise_ && will_raise_()) hold_.begin(time);
            const std::string name = grab.name;  // the handler may change the grabs
            pressed_(name, time);
        }
        return true;
    }
    // A press that stopped the keyboard under a grab whose key code has just moved.
    if (press) hold_.let_keys_run();
    // A release whose modifiers changed while the key was down still ends the hold.
    if (!press) {
        bool was_held = false;
        for (Grab& grab : grabs_) {
            if (grab.keycode == keycode && grab.held) {
                grab.held = false;
                was_held = true;
            }
        }
        if (was_held) {
            hold_.hot_key_released();
            return true;
        }
    }
    return hold_.take(event);
}

}  // namespace lorvane::shell::gtk
