#pragma once

// The running application as the host's handlers see it: the window and the tray items,
// looked up by label and id, and the process exit. Handlers run on the event-loop thread.

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "lorvane/shell/result.hpp"
#include "lorvane/shell/tray.hpp"

namespace lorvane::shell {

class Window {
public:
    virtual ~Window() = default;
    virtual std::string_view label() const = 0;
    // True while shown, also when minimised or covered; false while hidden.
    virtual Result<bool> is_visible() const = 0;
    // Shows the window in its current state and activates it; nothing if already shown.
    virtual Result<void> show() = 0;
    // Hides the window, keeping its minimised or maximised state; nothing if already hidden.
    virtual Result<void> hide() = 0;
    // Moves the window to the middle of its nearest monitor (restoring a maximised one first).
    virtual Result<void> center() = 0;
};

class TrayItem {
public:
    virtual ~TrayItem() = default;
    virtual std::string_view id() const = 0;
    // Queues the caption change; the loop applies it after the current handler returns.
    // Fails only when the loop has stopped.
    virtual Result<void> set_title(std::string title) = 0;
};

class App {
public:
    virtual ~App() = default;
    virtual Window* get_window(std::string_view label) = 0;  // nullptr if no such window
    virtual TrayItem* get_item(std::string_view id) = 0;     // nullptr if no such item
    // Ends the process at once with `code`: no loop shutdown, no clean-up.
    virtual void exit_now(int code) = 0;
};

// A request waiting for its answer. It is answered exactly once: copies share the one answer,
// the first result wins and later ones are ignored, and when the last copy goes away
// unanswered the request is rejected, so that the page's promise never hangs. It may be
// answered from any thread.
class PendingRequest {
public:
    using Answer = std::function<void(Result<nlohmann::json>)>;

    explicit PendingRequest(Answer answer) : state_(std::make_shared<State>(std::move(answer))) {}

    void resolve(nlohmann::json value) const { state_->send(std::move(value)); }
    void reject(std::string message) const { state_->send(Error{std::move(message)}); }
    void answer(Result<nlohmann::json> result) const { state_->send(std::move(result)); }
    void operator()(Result<nlohmann::json> result) const { state_->send(std::move(result)); }

private:
    class State {
    public:
        explicit State(Answer answer) : answer_(std::move(answer)) {}
        State(const State&) = delete;
        State& operator=(const State&) = delete;
        ~State() { send(Error{"request dropped without an answer"}); }

        void send(Result<nlohmann::json> result) noexcept {
            if (sent_.exchange(true) || !answer_) return;
            try {
                answer_(std::move(result));
            } catch (...) {
                // The way back failed; there is nobody left to tell.
            }
        }

    private:
        Answer answer_;
        std::atomic<bool> sent_{false};
    };

    std::shared_ptr<State> state_;
};

// `App::get_window` of a backend with one window: that window when `label` is its label,
// nullptr otherwise.
inline Window* window_with_label(Window* window, std::string_view label) {
    return window != nullptr && window->label() == label ? window : nullptr;
}

using TrayHandler = std::function<void(App&, const TrayEvent&)>;
using CommandHandler = std::function<void(App&, std::string_view name, PendingRequest request)>;

}  // namespace lorvane::shell
