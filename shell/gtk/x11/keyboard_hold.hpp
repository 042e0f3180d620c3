#pragma once

// Holds the keyboard while a hot-key press is bringing our window up, so that what the user
// types right after the hot key lands in the bar and nowhere else. X11 only.
//
// The keyboard is grabbed at the press; the keys arrive on our connection as events on the
// root window and are kept. As soon as the X server gives our window the focus (which, while
// we hold the grab, GDK does not report), the kept keys are handed to our window in order,
// inside the process, and so is every key still arriving through the grab until the server
// has let it go. Live keys after that reach the window the ordinary way, later in the same
// stream, so nothing is lost, doubled or reordered, and no key is ever played back through
// the server to whatever window happens to have the focus.

#include <cstdint>
#include <vector>

typedef union _XEvent XEvent;
typedef struct _GtkWidget GtkWidget;

namespace lorvane::shell::gtk {

class KeyboardHold {
public:
    enum class Disposition { Deliver, Discard };

    KeyboardHold() = default;
    ~KeyboardHold();
    KeyboardHold(const KeyboardHold&) = delete;
    KeyboardHold& operator=(const KeyboardHold&) = delete;

    // The window the kept keys are for.
    void set_target(GtkWidget* window);

    // Starts holding at the time of the hot-key press (the hot key is down then). Does
    // nothing if already holding, without a target, or if the keyboard cannot be taken.
    void begin(std::uint32_t time);
    // A key event on the root window. True when the hold took it.
    bool take(const XEvent& event);
    // Any other event: watches for the focus reaching our window and for the server's
    // answer that the keyboard is free again.
    void observe(const XEvent& event);
    // A hot key went down or up. From a hot key's press to its release we hold the keyboard,
    // so that its release comes to us: if it went to the focused window we would take the
    // key's next press for a repeat. Keys typed meanwhile go to our window, if it is on screen.
    // The server stops the keyboard at a hot key's press until we answer: the press takes
    // the keyboard over, and any other press lets stopped keys run on.
    void hot_key_pressed(std::uint32_t time);
    void hot_key_released();
    void let_keys_run();
    // Stops holding: the kept keys go to the window (Deliver, if it is on screen) or nowhere.
    void end(Disposition disposition);

private:
    enum class State {
        Idle,
        Holding,  // keys are kept
        Passing,  // keys still arriving through the grab go straight to the window
    };
    struct Key {
        int type;
        unsigned keycode;
        unsigned state;
        unsigned long time;
    };

    bool grab_keyboard(std::uint32_t time);
    void deliver(const Key& key) const;
    void let_go();
    unsigned long target_xid() const;

    State state_ = State::Idle;
    bool grabbed_ = false;
    bool hot_key_down_ = false;
    unsigned deadline_ = 0;         // GLib source id
    std::int64_t began_us_ = 0;     // when the hold began, on the monotonic clock
    unsigned pending_markers_ = 0;  // ungrabs whose answer has not come back yet
    GtkWidget* target_ = nullptr;
    std::vector<Key> kept_;
};

}  // namespace lorvane::shell::gtk
