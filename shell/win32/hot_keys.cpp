/*
 * Keeps the registered hot keys by canonical text and turns window messages into press callbacks.
 * Each WM_HOTKEY goes through `presses_`, which filters out repeats, and a timer runs on the owner
 * window while a key is still held. A new press first calls the watcher, then is matched by id to
 * find the name to report.
 */
#include "hot_keys.hpp"

namespace lorvane::shell::win32 {

void HotKeys::add(const Accelerator& accelerator, Added done) {
    const std::string name = to_string(accelerator);
    if (held_.contains(name)) return done({});
    // The layout of this moment decides which key sits in the backquote's place.
    const int id = next_id_++;
    auto registration = HotKeyRegistration::create(owner_, id, accelerator, GetKeyboardLayout(0));
    if (!registration) return done(registration.error());
    held_.emplace(name, Held{id, std::move(registration).value()});
    done({});
}

Result<void> HotKeys::remove(const Accelerator& accelerator) {
    if (held_.erase(to_string(accelerator)) == 0)
        return make_error("the hot key " + to_string(accelerator) + " is not registered");
    return {};
}

void HotKeys::remove_all() { held_.clear(); }

bool HotKeys::contains(const Accelerator& accelerator) const { return held_.contains(to_string(accelerator)); }

bool HotKeys::handle_message(UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_TIMER && wparam == presses_timer) {
        presses_.on_timer();
        if (!presses_.waiting()) KillTimer(owner_, presses_timer);
        return true;
    }
    if (message != WM_HOTKEY) return false;
    const int id = static_cast<int>(wparam);
    // The virtual key is in the high word of lParam.
    const bool new_press = presses_.on_hot_key(id, HIWORD(lparam));
    // Setting a timer that already runs under this id restarts it rather than adding a second one.
    if (presses_.waiting()) SetTimer(owner_, presses_timer, HotKeyPresses::poll_interval_ms, nullptr);
    if (!new_press) return true;
    if (watch_) watch_();
    // A message still queued when its hot key was removed finds no entry here and reports nothing,
    // since `add` takes a fresh id each time.
    for (const auto& [name, held] : held_) {
        if (held.id == id) {
            pressed_(name);
            break;
        }
    }
    return true;
}

}  // namespace lorvane::shell::win32
