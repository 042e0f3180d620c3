#include "keyboard_hold.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include "window/on_screen.hpp"
#include "x_display.hpp"

namespace lorvane::shell::gtk {
namespace {

// A safety net only: the hold ends when our window has the focus, which takes a few tens of
// milliseconds. If the window manager never gives it, the keys still reach the bar after this.
constexpr unsigned hold_limit_ms = 1000;
// While the window is not even on screen yet (the page answers late: a loaded machine, or the
// page loading again in a fresh view), the keys would reach nobody at that limit: the hold
// goes on, checked at each limit, until the window is there or this long has passed.
constexpr gint64 hold_limit_unshown_us = 3'000'000;

// Written on our own window right after letting the keyboard go: its notification comes back
// after every key event that the grab still sent us.
constexpr const char* free_marker_name = "_LORVANE_KEYBOARD_FREE";

Atom free_marker() {
    static const Atom atom = XInternAtom(x_display(), free_marker_name, False);
    return atom;
}

int xinput_opcode() {
    static const int opcode = [] {
        int opcode = 0;
        int event = 0;
        int error = 0;
        return XQueryExtension(x_display(), "XInputExtension", &opcode, &event, &error) ? opcode : -1;
    }();
    return opcode;
}

// Focus in the window itself or below it, as opposed to the pointer's stand-in focus.
bool is_real_focus(int detail) {
    return detail == NotifyAncestor || detail == NotifyVirtual || detail == NotifyInferior ||
           detail == NotifyNonlinear || detail == NotifyNonlinearVirtual;
}

}  // namespace

KeyboardHold::~KeyboardHold() {
    end(Disposition::Discard);
    if (grabbed_) XUngrabKeyboard(x_display(), CurrentTime);
}

void KeyboardHold::set_target(GtkWidget* window) {
    // Hiding the window does not end a hold: a dismiss's hide can still be on its way when
    // the next summon's press starts one. Keys go only to the window on screen in any case.
    target_ = window;
}

unsigned long KeyboardHold::target_xid() const {
    GdkWindow* window = target_ != nullptr ? gtk_widget_get_window(target_) : nullptr;
    return window != nullptr ? GDK_WINDOW_XID(window) : 0;
}

void KeyboardHold::begin(std::uint32_t time) {
    if (state_ == State::Holding || target_xid() == 0) return;
    if (!grabbed_ && !grab_keyboard(time)) return;
    hot_key_down_ = true;
    state_ = State::Holding;
    began_us_ = g_get_monotonic_time();
    deadline_ = g_timeout_add(
        hold_limit_ms,
        [](gpointer data) -> gboolean {
            auto* self = static_cast<KeyboardHold*>(data);
            const bool shown = self->target_ != nullptr && on_screen(self->target_);
            if (!shown && g_get_monotonic_time() - self->began_us_ < hold_limit_unshown_us) return G_SOURCE_CONTINUE;
            self->deadline_ = 0;
            self->end(Disposition::Deliver);
            // The window may never have come up; a hot key held down all this while still
            // keeps the keyboard until its release, so that the release is ours.
            return G_SOURCE_REMOVE;
        },
        this);
}

bool KeyboardHold::take(const XEvent& event) {
    if (event.type != KeyPress && event.type != KeyRelease) return false;
    const Key key{event.type, event.xkey.keycode, event.xkey.state, event.xkey.time};
    switch (state_) {
    case State::Idle:
        return false;
    case State::Holding:
        kept_.push_back(key);
        return true;
    case State::Passing:
        deliver(key);
        return true;
    }
    return false;
}

void KeyboardHold::observe(const XEvent& event) {
    if (state_ == State::Idle) return;
    const unsigned long xid = target_xid();
    if (event.type == PropertyNotify && event.xproperty.window == xid && event.xproperty.atom == free_marker()) {
        if (pending_markers_ > 0) --pending_markers_;
        if (state_ == State::Passing && !grabbed_ && pending_markers_ == 0) state_ = State::Idle;
        return;
    }
    if (state_ != State::Holding) return;
    bool focused = false;
    if (event.type == FocusIn) {
        focused = event.xfocus.window == xid && is_real_focus(event.xfocus.detail);
    } else if (event.type == GenericEvent && event.xcookie.extension == xinput_opcode() &&
               event.xcookie.evtype == XI_FocusIn && event.xcookie.data != nullptr) {
        const auto* focus = static_cast<const XIFocusInEvent*>(event.xcookie.data);
        focused = focus->event == xid && is_real_focus(focus->detail);
    }
    if (focused) end(Disposition::Deliver);
}

bool KeyboardHold::grab_keyboard(std::uint32_t time) {
    Display* display = x_display();
    grabbed_ =
        XGrabKeyboard(display, DefaultRootWindow(display), False, GrabModeAsync, GrabModeAsync, time) == GrabSuccess;
    return grabbed_;
}

void KeyboardHold::hot_key_pressed(std::uint32_t time) {
    hot_key_down_ = true;
    // Usually the server's grab for the hot key is active, with the keyboard stopped, and
    // this one request takes it over and lets the keys run again, to us: nothing typed
    // after the hot key can slip out to the focused window in between. A press that reached
    // us through our own grab just as we let it go has no such grab: without this one, its
    // release would go to the focused window.
    if (!grabbed_ && grab_keyboard(time) && state_ == State::Idle) state_ = State::Passing;
    let_keys_run();
}

void KeyboardHold::let_keys_run() {
    // Does nothing unless a grab of ours has the keyboard stopped; when taking it over failed,
    // the keys go on rather than stay stopped for the whole desktop.
    Display* display = x_display();
    XAllowEvents(display, AsyncKeyboard, CurrentTime);
    XFlush(display);
}

void KeyboardHold::hot_key_released() {
    hot_key_down_ = false;
    if (state_ == State::Passing && grabbed_) let_go();
}

void KeyboardHold::end(Disposition disposition) {
    if (state_ != State::Holding) return;
    if (deadline_ != 0) {
        g_source_remove(deadline_);
        deadline_ = 0;
    }
    state_ = State::Passing;
    if (disposition == Disposition::Deliver) {
        for (const Key& key : kept_) deliver(key);
    }
    kept_.clear();
    // With a hot key still down, its release through the grab lets the keyboard go instead.
    if (!hot_key_down_) let_go();
}

void KeyboardHold::let_go() {
    Display* display = x_display();
    XUngrabKeyboard(display, CurrentTime);
    grabbed_ = false;
    if (const unsigned long xid = target_xid(); xid != 0) {
        const long stamp = 0;
        XChangeProperty(display, xid, free_marker(), XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&stamp), 1);
        ++pending_markers_;
    } else {
        state_ = State::Idle;
    }
    XFlush(display);
}

void KeyboardHold::deliver(const Key& key) const {
    // Only to our window while it is on screen; never anywhere else.
    if (target_ == nullptr || !on_screen(target_)) return;
    GdkWindow* window = gtk_widget_get_window(target_);
    GdkDisplay* display = gdk_window_get_display(window);
    GdkKeymap* keymap = gdk_keymap_get_for_display(display);

    GdkEvent* event = gdk_event_new(key.type == KeyPress ? GDK_KEY_PRESS : GDK_KEY_RELEASE);
    event->key.window = GDK_WINDOW(g_object_ref(window));
    event->key.send_event = FALSE;
    event->key.time = static_cast<guint32>(key.time);
    event->key.hardware_keycode = static_cast<guint16>(key.keycode);
    event->key.group = static_cast<guint8>(gdk_x11_keymap_get_group_for_state(keymap, key.state));
    event->key.is_modifier = gdk_x11_keymap_key_is_modifier(keymap, key.keycode) ? 1 : 0;
    guint keyval = GDK_KEY_VoidSymbol;
    gdk_keymap_translate_keyboard_state(keymap, key.keycode, static_cast<GdkModifierType>(key.state), event->key.group,
                                        &keyval, nullptr, nullptr, nullptr);
    event->key.keyval = keyval;
    auto state = static_cast<GdkModifierType>(key.state);
    gdk_keymap_add_virtual_modifiers(keymap, &state);
    event->key.state = state;
    if (GdkDevice* keyboard = gdk_seat_get_keyboard(gdk_display_get_default_seat(display))) {
        gdk_event_set_device(event, keyboard);
        gdk_event_set_source_device(event, keyboard);
    }
    // Queued behind what GDK has already read and ahead of everything the server sends later.
    gdk_display_put_event(display, event);
    gdk_event_free(event);
}

}  // namespace lorvane::shell::gtk
