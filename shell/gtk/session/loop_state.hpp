#pragma once

namespace lorvane::shell::gtk {

// Whether the event loop still takes work. Queued requests fail once it has stopped.
class LoopState {
public:
    bool running() const { return running_; }
    void set_running(bool running) { running_ = running; }

private:
    bool running_ = false;
};

}  // namespace lorvane::shell::gtk
