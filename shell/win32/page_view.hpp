#pragma once

// What fills the window `main`: the web view with our page in the application, or a plain
// stand-in where no web view can run. Either one talks to the shell only through a
// `PageChannel` and draws only inside the window it is given.

#include <windows.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "lorvane/shell/config.hpp"
#include "lorvane/shell/result.hpp"

namespace lorvane::shell::win32 {

// The shell's end of the page's message channel. Called on the loop thread.
class PageChannel {
public:
    virtual ~PageChannel() = default;
    // A message from the page; `reply` takes its answer, exactly once, on any thread.
    virtual void receive(std::string_view text, std::function<void(std::string)> reply) = 0;
    // A new document is in the view.
    virtual void page_changed() = 0;
};

class PageView {
public:
    virtual ~PageView() = default;
    // The window's client area changed size.
    virtual void fit(SIZE client) = 0;
    // The keyboard goes to the page.
    virtual void focus() = 0;
    // A message from the shell to the page (an event), as JSON text. Loop thread.
    virtual void deliver(std::string_view message) = 0;

    // Whether the page can be seen: false while the window is hidden or minimised, so that
    // the view neither paints nor lays out for nobody.
    virtual void set_visible(bool) {}
    // The window moved on screen (the view's own pop-ups and input-method windows follow it).
    virtual void window_moved() {}
    // A message to the window, offered to the view first (pointer input, cursor, the view's
    // own timers); a value when the view handled it, with the window procedure's answer.
    virtual std::optional<LRESULT> take_window_message(UINT, WPARAM, LPARAM) { return std::nullopt; }
    // `gained` runs on the loop thread each time the page itself takes the keyboard focus
    // (a click into it, or `focus`). One listener; a new one replaces the old.
    virtual void on_page_focused(std::function<void()> gained) { (void)gained; }
};

// How a kind of view wants its window made, and how it is made in it. `create` runs on the
// loop thread once the window exists (hidden); an error there fails the application's build.
struct PageViewKind {
    DWORD extended_style = 0;  // added to the window's own extended styles
    std::function<Result<std::unique_ptr<PageView>>(HWND window, const AppContext& context, PageChannel& channel)>
        create;
};

}  // namespace lorvane::shell::win32
