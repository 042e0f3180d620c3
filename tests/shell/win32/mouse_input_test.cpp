// Window messages turned into pointer input for a composition-hosted view.
#include "mouse_input.hpp"

#include <gtest/gtest.h>

namespace lorvane::shell::win32 {
namespace {

// Packs a place the way Windows does in lParam, x in the low word and y in the high word. The
// casts through SHORT and WORD keep the bits of a negative coordinate: -15 is stored as 0xFFF1 and
// reads as -15 again only if that word is sign-extended.
LPARAM at(int x, int y) {
    return MAKELPARAM(static_cast<WORD>(static_cast<SHORT>(x)), static_cast<WORD>(static_cast<SHORT>(y)));
}

class MouseInputTest : public testing::Test {
protected:
    void SetUp() override {
        // WS_POPUP gives the window no border or caption, so its client area starts at the
        // window's own screen point, (200, 150). The wheel test relies on that origin, so moving
        // the window means changing its numbers too.
        window_ = CreateWindowExW(0, L"STATIC", L"", WS_POPUP | WS_VISIBLE, 200, 150, 300, 100, nullptr, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(window_, nullptr);
    }
    // googletest still runs this after a fatal failure in SetUp; DestroyWindow then gets the null
    // handle and merely fails.
    void TearDown() override { DestroyWindow(window_); }
    HWND window_ = nullptr;
};

TEST_F(MouseInputTest, ClientMessagesPassWithTheirKeysAndPlace) {
    struct Case {
        UINT message;
        WPARAM wparam;
        LPARAM lparam;
        DWORD keys;
        UINT data;
        POINT point;
    };
    const Case cases[] = {
        {WM_MOUSEMOVE, 0, at(10, 20), 0, 0, {10, 20}},
        {WM_LBUTTONDOWN, MK_LBUTTON | MK_CONTROL, at(5, 6), MK_LBUTTON | MK_CONTROL, 0, {5, 6}},
        {WM_RBUTTONUP, 0, at(299, 99), 0, 0, {299, 99}},
        {WM_LBUTTONDBLCLK, MK_LBUTTON, at(1, 1), MK_LBUTTON, 0, {1, 1}},
        // Dragged out of the window while captured: negative places stay negative.
        {WM_MOUSEMOVE, MK_LBUTTON, at(-15, -3), MK_LBUTTON, 0, {-15, -3}},
        {WM_XBUTTONDOWN, MAKEWPARAM(MK_XBUTTON2, XBUTTON2), at(7, 8), MK_XBUTTON2, XBUTTON2, {7, 8}},
    };
    for (const Case& c : cases) {
        const auto input = mouse_input(window_, c.message, c.wparam, c.lparam);
        // Fatal, because the lines below dereference the optional.
        ASSERT_TRUE(input.has_value()) << c.message;
        EXPECT_EQ(input->kind, c.message);
        EXPECT_EQ(input->keys, c.keys) << c.message;
        EXPECT_EQ(input->data, c.data) << c.message;
        EXPECT_EQ(input->point.x, c.point.x) << c.message;
        EXPECT_EQ(input->point.y, c.point.y) << c.message;
    }
}

TEST_F(MouseInputTest, WheelComesInScreenPixelsAndIsMadeClientRelative) {
    // The signed turn travels in the high word of wParam, where -120 becomes 0xFF88. The check of
    // data below holds only if that word is sign-extended to 32 bits; zero extension would give
    // 65416.
    const auto down = mouse_input(window_, WM_MOUSEWHEEL, MAKEWPARAM(MK_SHIFT, static_cast<WORD>(-WHEEL_DELTA)),
                                  at(200 + 30, 150 + 40));
    ASSERT_TRUE(down.has_value());
    EXPECT_EQ(down->point.x, 30);
    EXPECT_EQ(down->point.y, 40);
    EXPECT_EQ(down->keys, static_cast<DWORD>(MK_SHIFT));
    EXPECT_EQ(static_cast<int>(down->data), -WHEEL_DELTA);  // towards the user

    const auto sideways = mouse_input(window_, WM_MOUSEHWHEEL, MAKEWPARAM(0, 2 * WHEEL_DELTA), at(200, 150));
    ASSERT_TRUE(sideways.has_value());
    EXPECT_EQ(sideways->point.x, 0);
    EXPECT_EQ(sideways->point.y, 0);
    EXPECT_EQ(static_cast<int>(sideways->data), 2 * WHEEL_DELTA);
}

TEST_F(MouseInputTest, LeaveHasNoPlaceAndOtherMessagesAreNotInput) {
    const auto leave = mouse_input(window_, WM_MOUSELEAVE, 0, 0);
    ASSERT_TRUE(leave.has_value());
    EXPECT_EQ(leave->kind, static_cast<UINT>(WM_MOUSELEAVE));
    // Each message carries a plausible place, so a refusal has to come from the message number.
    // WM_NCMOUSEMOVE is the near miss: a mouse message, but for the non-client area.
    for (const UINT message : {UINT{WM_KEYDOWN}, UINT{WM_SETCURSOR}, UINT{WM_NCMOUSEMOVE}, UINT{WM_SIZE}}) {
        EXPECT_FALSE(mouse_input(window_, message, 0, at(1, 1)).has_value()) << message;
    }
}

}  // namespace
}  // namespace lorvane::shell::win32
