#pragma once

// The running application as the host's handlers see it: the window and the tray items,
// looked up by label and id, and the process exit. Handlers run on the event-loop thread.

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

// A page request waiting for the host's answer. It must be answered once; one dropped
// unanswered is rejected so that the page's promise never hangs.
class PendingRequest {
public:
    using Answer = std::function<void(Result<nlohmann::json>)>;

    explicit PendingRequest(Answer answer) : answer_(std::make_shared<Answer>(std::move(answer))) {}
    PendingRequest(PendingRequest&&) noexcept = default;
    PendingRequest& operator=(PendingRequest&&) noexcept = default;
    PendingRequest(const PendingRequest&) = delete;
    PendingRequest& operator=(const PendingRequest&) = delete;
    ~PendingRequest() {
        if (answer_ && *answer_) reject("request dropped without an answer");
    }

    void resolve(nlohmann::json value) { finish(std::move(value)); }
    void reject(std::string message) { finish(Error{std::move(message)}); }

private:
    void finish(Result<nlohmann::json> result) {
        if (!answer_ || !*answer_) return;
        Answer answer = std::move(*answer_);
        *answer_ = nullptr;
        answer(std::move(result));
    }

    std::shared_ptr<Answer> answer_;
};

using TrayHandler = std::function<void(App&, const TrayEvent&)>;
using CommandHandler = std::function<void(App&, std::string_view name, PendingRequest request)>;

}  // namespace lorvane::shell
