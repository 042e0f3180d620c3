/*
 * Counts a hot key as newly pressed only when its id is not yet held; the timer drops ids whose
 * key is up, so their next message counts again.
 */
#include "hot_key_presses.hpp"

#include <iterator>

namespace lorvane::shell::win32 {

bool HotKeyPresses::key_is_down_now(UINT virtual_key) {
    return (GetAsyncKeyState(static_cast<int>(virtual_key)) & 0x8000) != 0;
}

bool HotKeyPresses::on_hot_key(int id, UINT virtual_key) { return held_.emplace(id, virtual_key).second; }

void HotKeyPresses::on_timer() {
    for (auto it = held_.begin(); it != held_.end();) {
        it = key_is_down_(it->second) ? std::next(it) : held_.erase(it);
    }
}

}  // namespace lorvane::shell::win32
