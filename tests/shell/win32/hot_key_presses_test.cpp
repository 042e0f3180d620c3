// Repeated WM_HOTKEY messages of one held key count as one press; the next press counts once
// the key was seen up.
#include "hot_key_presses.hpp"

#include <set>

#include <gtest/gtest.h>

namespace lorvane::shell::win32 {
namespace {

std::set<UINT> keys_down;
bool fake_key_is_down(UINT virtual_key) { return keys_down.contains(virtual_key); }

TEST(HotKey_Presses, RepeatsWhileHeldAreOnePress) {
    keys_down = {VK_OEM_3};
    HotKeyPresses presses(&fake_key_is_down);
    EXPECT_TRUE(presses.on_hot_key(1, VK_OEM_3));
    EXPECT_TRUE(presses.waiting());
    presses.on_timer();  // still held
    EXPECT_FALSE(presses.on_hot_key(1, VK_OEM_3));
    EXPECT_FALSE(presses.on_hot_key(1, VK_OEM_3));

    keys_down.clear();
    presses.on_timer();
    EXPECT_FALSE(presses.waiting());
    keys_down = {VK_OEM_3};
    EXPECT_TRUE(presses.on_hot_key(1, VK_OEM_3));
}

TEST(HotKey_Presses, AQuickTapIsForgottenAtTheNextTick) {
    keys_down.clear();  // released before the message was taken
    HotKeyPresses presses(&fake_key_is_down);
    EXPECT_TRUE(presses.on_hot_key(1, VK_OEM_3));
    presses.on_timer();
    EXPECT_TRUE(presses.on_hot_key(1, VK_OEM_3));
}

TEST(HotKey_Presses, RegistrationsAreIndependent) {
    keys_down = {VK_OEM_3, 'K'};
    HotKeyPresses presses(&fake_key_is_down);
    EXPECT_TRUE(presses.on_hot_key(1, VK_OEM_3));
    EXPECT_TRUE(presses.on_hot_key(2, 'K'));
    keys_down = {'K'};
    presses.on_timer();
    EXPECT_TRUE(presses.waiting());  // K is still held
    EXPECT_TRUE(presses.on_hot_key(1, VK_OEM_3));
    EXPECT_FALSE(presses.on_hot_key(2, 'K'));
}

}  // namespace
}  // namespace lorvane::shell::win32
