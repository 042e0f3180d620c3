#pragma once

// When to put a fresh web view in the bar. The engine's part of a web view in this process keeps
// something of every key event and every showing for as long as the view lives, about 1 KiB a
// key, which no setting of the engine gives back: over months of use the bar would grow by
// megabytes for nothing. Destroying the view gives all of it back. So once the bar has been used
// enough (`uses_before_renewal` keys, showings and hidings) and is then left hidden for a moment
// (`hidden_before_renewal_ms`), the view is renewed. A hidden bar loses nothing then but text
// left typed in it (the page is loaded anew, as after a crash), and the user is not likely to
// summon it in the half second that the page takes to load again.

#include <functional>

typedef struct _GtkWidget GtkWidget;

namespace lorvane::shell::gtk {

inline constexpr unsigned uses_before_renewal = 2000;
inline constexpr unsigned hidden_before_renewal_ms = 2000;

class ViewRenewal {
public:
    using Hidden = std::function<bool()>;
    using Renew = std::function<void()>;

    // Counts what reaches `window` (the toplevel): `renew` is called on the loop once the count
    // is reached and `hidden` has said true throughout the wait.
    ViewRenewal(GtkWidget* window, Hidden hidden, Renew renew);
    ~ViewRenewal();
    ViewRenewal(const ViewRenewal&) = delete;
    ViewRenewal& operator=(const ViewRenewal&) = delete;

private:
    void used() { ++uses_; }
    void shown();
    void left_screen();

    GtkWidget* window_;  // the window's, which outlives this
    Hidden hidden_;
    Renew renew_;
    unsigned uses_ = 0;
    unsigned wait_ = 0;  // the wait's source while the bar is hidden and due for renewal, 0 otherwise
};

}  // namespace lorvane::shell::gtk
