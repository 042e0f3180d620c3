/*
 * Turns accelerators into X key grabs, and the key events these bring back into calls of the
 * handler. add() maps an accelerator to a key code and a modifier mask and records a Grab once the
 * server has accepted it; the GDK filter passes key events on the root window to handle_key(),
 * which finds the grab by that code and mask. The canonical text from to_string() identifies a
 * grab in add(), remove() and contains(), and is what the handler receives. Key events that match
 * no grab are left to hold_.
 */
#include "global_shortcuts.hpp"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <array>
#include <utility>

#include "x_display.hpp"

namespace lorvane::shell::gtk {
namespace {

constexpr unsigned relevant_modifiers = ControlMask | ShiftMask | Mod1Mask | Mod4Mask;
// X matches a grab's modifiers exactly, so each accelerator is grabbed four times; with the plain
// mask alone, the hot key would be dead while Caps Lock is on.
constexpr std::array<unsigned, 4> lock_combinations{0, LockMask, Mod2Mask, LockMask | Mod2Mask};

KeySym keysym_for(const std::string& key) {
    static constexpr std::pair<std::string_view, KeySym> named[] = {
        {"`", XK_grave},        {"-", XK_minus},        {"=", XK_equal},        {"[", XK_bracketleft},
        {"]", XK_bracketright}, {"\\", XK_backslash},   {";", XK_semicolon},    {"'", XK_apostrophe},
        {",", XK_comma},        {".", XK_period},       {"/", XK_slash},        {"Plus", XK_plus},
        {"Space", XK_space},    {"Tab", XK_Tab},        {"Enter", XK_Return},   {"Escape", XK_Escape},
        {"Backspace", XK_BackSpace}, {"Delete", XK_Delete}, {"Insert", XK_Insert}, {"Home", XK_Home},
        {"End", XK_End},        {"PageUp", XK_Prior},   {"PageDown", XK_Next},  {"Up", XK_Up},
        {"Down", XK_Down},      {"Left", XK_Left},      {"Right", XK_Right},
    };
    for (const auto& [name, sym] : named) {
        if (key == name) return sym;
    }
    // Letters map to the unshifted keysym, so "C" gives XK_a + 2, which is XK_c; Shift counts only
    // as a modifier of the accelerator.
    if (key.size() == 1 && key[0] >= 'A' && key[0] <= 'Z') return XK_a + (key[0] - 'A');
    if (key.size() == 1 && key[0] >= '0' && key[0] <= '9') return XK_0 + (key[0] - '0');
    return XStringToKeysym(key.c_str());  // F1 … F24
}

unsigned x_modifiers(Modifiers modifiers) {
    unsigned mask = 0;
    if (has_modifier(modifiers, Modifiers::Ctrl)) mask |= ControlMask;
    if (has_modifier(modifiers, Modifiers::Shift)) mask |= ShiftMask;
    if (has_modifier(modifiers, Modifiers::Alt)) mask |= Mod1Mask;
    if (has_modifier(modifiers, Modifiers::Super)) mask |= Mod4Mask;
    return mask;
}

GdkFilterReturn filter_keys(GdkXEvent* native, GdkEvent*, gpointer data) {
    auto* event = static_cast<XEvent*>(native);
    if (event->type != KeyPress && event->type != KeyRelease) return GDK_FILTER_CONTINUE;
    // Grabs are made on the root window, so their events name it; keys sent to the application's
    // own windows pass through untouched.
    if (event->xkey.window != DefaultRootWindow(event->xkey.display)) return GDK_FILTER_CONTINUE;
    auto* shortcuts = static_cast<GlobalShortcuts*>(data);
    return shortcuts->handle_key(event->type, event->xkey.keycode, event->xkey.state,
                                 static_cast<std::uint32_t>(event->xkey.time))
               ? GDK_FILTER_REMOVE
               : GDK_FILTER_CONTINUE;
}

}  // namespace

GlobalShortcuts::GlobalShortcuts(Pressed pressed, WillRaise will_raise)
    : pressed_(std::move(pressed)), will_raise_(std::move(will_raise)) {
    // Held keys then repeat only their press, which is ignored until the release.
    Bool supported = False;
    // Without this, X reports each repeat as a release and a press, and the release would clear
    // the held flag and let the handler run again.
    XkbSetDetectableAutoRepeat(x_display(), True, &supported);
    gdk_window_add_filter(nullptr, filter_keys, this);
}

GlobalShortcuts::~GlobalShortcuts() {
    // GDK finds the filter by function and data together, so both must match those given in the
    // constructor.
    gdk_window_remove_filter(nullptr, filter_keys, this);
    remove_all();
}

void GlobalShortcuts::ungrab(const Grab& grab) {
    Display* display = x_display();
    for (unsigned locks : lock_combinations) {
        XUngrabKey(display, static_cast<int>(grab.keycode), grab.modifiers | locks, DefaultRootWindow(display));
    }
    // Xlib only queues the requests; the flush sends them now, so that the keys are free for other
    // clients without waiting for later traffic.
    XFlush(display);
}

Result<void> GlobalShortcuts::add(const Accelerator& accelerator) {
    const std::string name = to_string(accelerator);
    // Adding an accelerator twice succeeds and keeps one entry, so a single remove() releases it.
    if (contains(accelerator)) return {};
    Display* display = x_display();
    const KeySym sym = keysym_for(accelerator.key);
    const KeyCode keycode = sym == NoSymbol ? 0 : XKeysymToKeycode(display, sym);
    if (keycode == 0) return make_error("the key of " + name + " is not on this keyboard");
    Grab grab{name, keycode, x_modifiers(accelerator.modifiers)};

    GdkDisplay* gdk_display = gdk_display_get_default();
    // A refused grab comes back later as an X error, which would end the process if untrapped. The
    // pop waits for the server's answers, so one check covers all four grabs.
    gdk_x11_display_error_trap_push(gdk_display);
    for (unsigned locks : lock_combinations) {
        XGrabKey(display, keycode, grab.modifiers | locks, DefaultRootWindow(display), False, GrabModeAsync,
                 GrabModeAsync);
    }
    if (gdk_x11_display_error_trap_pop(gdk_display) != 0) {
        // Another client holds at least one combination: release what we did get.
        gdk_x11_display_error_trap_push(gdk_display);
        // The grab is all or nothing: this asks for all four combinations to be released,
        // including any that were refused.
        ungrab(grab);
        gdk_x11_display_error_trap_pop_ignored(gdk_display);
        return make_error(name + " is already registered by another application");
    }
    grabs_.push_back(std::move(grab));
    return {};
}

Result<void> GlobalShortcuts::remove(const Accelerator& accelerator) {
    const std::string name = to_string(accelerator);
    auto it = std::find_if(grabs_.begin(), grabs_.end(), [&](const Grab& grab) { return grab.name == name; });
    if (it == grabs_.end()) return make_error(name + " is not registered");
    ungrab(*it);
    grabs_.erase(it);
    return {};
}

void GlobalShortcuts::remove_all() {
    for (const Grab& grab : grabs_) ungrab(grab);
    grabs_.clear();
}

bool GlobalShortcuts::contains(const Accelerator& accelerator) const {
    const std::string name = to_string(accelerator);
    return std::any_of(grabs_.begin(), grabs_.end(), [&](const Grab& grab) { return grab.name == name; });
}

bool GlobalShortcuts::handle_key(int type, unsigned keycode, unsigned state, std::uint32_t time) {
    const unsigned modifiers = state & relevant_modifiers;
    for (Grab& grab : grabs_) {
        // With Num Lock on, Ctrl+Space arrives as ControlMask | Mod2Mask; the mask above leaves
        // ControlMask, so the one entry answers for all four grabs.
        if (grab.keycode != keycode || grab.modifiers != modifiers) continue;
        if (type == KeyRelease) {
            grab.held = false;
        } else if (!grab.held) {
            // Set before the handler runs, so that a repeat arriving while it works is not taken
            // for a new press.
            grab.held = true;
            last_press_time_ = time;
            // The hold starts before the handler, so that keys typed while the window is being
            // raised are already covered.
            if (will_raise_ && will_raise_()) hold_.begin(time);
            const std::string name = grab.name;  // the handler may change the grabs
            // From here the grab may no longer exist, as the handler can add or remove entries;
            // the loop is left without touching it again.
            pressed_(name, time);
        }
        return true;
    }
    // A release whose modifiers changed while the key was down still ends the hold.
    if (type == KeyRelease) {
        // If Ctrl is let go before Space, the release of Space carries no ControlMask and matches
        // nothing above. Left held, the grab would ignore its next press.
        for (Grab& grab : grabs_) {
            if (grab.keycode == keycode) grab.held = false;
        }
    }
    return hold_.keep(type == KeyPress, keycode);
}

}  // namespace lorvane::shell::gtk
