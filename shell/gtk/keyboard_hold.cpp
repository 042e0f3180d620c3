/*
 * Grabs the X keyboard, queues the keys passed to keep() and replays them through XTest. begin()
 * opens a hold and end(), also run by the timer and the destructor, closes it. holding_ gates all
 * three, so a second begin() or end() changes nothing.
 */
#include "keyboard_hold.hpp"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>
#include <glib.h>

#include "x_display.hpp"

namespace lorvane::shell::gtk {
namespace {

// Long enough for the page to raise the window, short enough that keys held for a window
// that never comes up still arrive without a noticeable delay.
constexpr unsigned hold_limit_ms = 400;

}  // namespace

KeyboardHold::~KeyboardHold() { end(); }

void KeyboardHold::begin(std::uint32_t time) {
    if (holding_) return;
    Display* display = x_display();
    int xtest_event = 0;
    int xtest_error = 0;
    int major = 0;
    int minor = 0;
    // Without XTest the kept keys could not be replayed, so nothing is grabbed.
    if (!XTestQueryExtension(display, &xtest_event, &xtest_error, &major, &minor)) return;
    if (XGrabKeyboard(display, DefaultRootWindow(display), False, GrabModeAsync, GrabModeAsync, time) != GrabSuccess) {
        return;
    }
    holding_ = true;
    deadline_ = g_timeout_add(hold_limit_ms, [](gpointer data) -> gboolean {
        auto* self = static_cast<KeyboardHold*>(data);
        // G_SOURCE_REMOVE already drops this source; cleared first, end() does not remove it too.
        self->deadline_ = 0;
        self->end();
        return G_SOURCE_REMOVE;
    }, this);
}

bool KeyboardHold::keep(bool press, unsigned keycode) {
    if (!holding_) return false;
    kept_.push_back({press, keycode});
    return true;
}

void KeyboardHold::end() {
    if (!holding_) return;
    holding_ = false;
    if (deadline_ != 0) {
        g_source_remove(deadline_);
        deadline_ = 0;
    }
    Display* display = x_display();
    // Released before the replay, or the grab would draw the replayed keys back here.
    XUngrabKeyboard(display, CurrentTime);
    for (const Key& key : kept_) XTestFakeKeyEvent(display, key.keycode, key.press ? True : False, CurrentTime);
    kept_.clear();
    XFlush(display);
}

}  // namespace lorvane::shell::gtk
