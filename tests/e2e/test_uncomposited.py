"""The bar on an X11 desktop without a compositing manager (tiling window managers, light
desktops, compositing switched off): there a transparent window cannot be see-through, so the
window is shaped to the bar. The desktop shows around the bar, and clicks beside it reach the
window below. The shape follows a compositing manager starting and stopping while Lorvane runs;
with one running the window keeps no shape (the other end-to-end tests show it unchanged)."""

import subprocess
import time

import pytest
from Xlib import X, Xutil
from Xlib.ext import shape

from desktop import BACKDROP, DESKTOP_BACKGROUND, Desktop, Lorvane, blend, close_to as close, wait_for

# Without a compositing manager the window's colours reach the screen as they are stored:
# the bar's 95 % over black.
BAR_UNCOMPOSITED = blend((0x0B, 0x12, 0x15), 242 / 255, under=(0, 0, 0))
BAR_COMPOSITED = blend((0x0B, 0x12, 0x15), 242 / 255)
# The bar in its window: 1152 by 80, 384 px in and 10 px down, corners of 12 px.
LEFT, TOP, WIDTH, HEIGHT = 384, 10, 1152, 80


@pytest.fixture
def plain_desktop():
    d = Desktop(compositor=False).start()
    yield d
    d.stop()


@pytest.fixture
def summoned(plain_desktop):
    app = Lorvane(plain_desktop).wait_ready()
    app.first_hot_key_press(lambda: plain_desktop.keys("ctrl+grave"))
    plain_desktop.keys("ctrl+grave")
    window = app.window
    wait_for(lambda: window.viewable() and window.wm_state() == 1 and window.is_active(),
             what="the bar to be summoned and focused")
    yield app
    app.stop()


class Below:
    """A plain window of another program under the bar's window, across its left end: it
    records the button presses that reach it."""

    def __init__(self, desktop):
        self.desktop = desktop
        self.display = desktop.display.__class__(desktop.env["DISPLAY"])
        screen = self.display.screen()
        self.window = screen.root.create_window(20, 400, 300, 300, 0, screen.root_depth,
                                                event_mask=X.ButtonPressMask,
                                                background_pixel=screen.white_pixel)
        self.window.set_wm_name("below")
        # Where it asks to be: the window manager would place it by its own rules otherwise.
        self.window.set_wm_normal_hints(flags=Xutil.USPosition | Xutil.USSize, x=20, y=400, width=300, height=300)
        self.window.map()
        self.display.sync()
        wait_for(lambda: self.window.get_attributes().map_state == X.IsViewable, what="the window below")

    def clicked_at(self, x, y, patience=3.0):
        """Clicks at (x, y) of the screen; whether the press reached this window within
        `patience` seconds."""
        while self.display.pending_events():
            self.display.next_event()
        subprocess.run(["xdotool", "mousemove", str(x), str(y), "click", "1"], env=self.desktop.env, check=True)
        deadline = time.monotonic() + patience
        while time.monotonic() < deadline:
            while self.display.pending_events():
                if self.display.next_event().type == X.ButtonPress:
                    return True
            time.sleep(0.05)
        return False


def screen_pixel(app, dx, dy):
    x, y, _, _ = app.window.geometry()
    return app.desktop.pixel(x + dx, y + dy)


def shaped(app):
    return app.window.window.shape_query_extents().bounding_shaped


def test_the_desktop_shows_around_the_bar_and_takes_the_clicks_beside_it(plain_desktop, summoned, shots):
    app = summoned
    wait_for(lambda: close(screen_pixel(app, 960, 50), BAR_UNCOMPOSITED), what="the bar to be painted", timeout=20)
    wait_for(lambda: close(screen_pixel(app, 100, 50), DESKTOP_BACKGROUND), what="the desktop beside the bar")
    plain_desktop.screenshot(shots / "uncomposited.png")

    # Along the middle row: the desktop up to the bar's left edge, the bar to its right edge,
    # the desktop again after it. Down a column: the bar from 10 px to 90 px.
    row = [screen_pixel(app, x, 50) for x in range(LEFT - 20, LEFT + WIDTH + 20)]
    inside = [i + LEFT - 20 for i, p in enumerate(row) if not close(p, DESKTOP_BACKGROUND)]
    assert inside[0] == LEFT and inside[-1] == LEFT + WIDTH - 1
    assert all(close(row[i - LEFT + 20], DESKTOP_BACKGROUND) for i in (LEFT - 1, LEFT + WIDTH))
    column = [screen_pixel(app, 1200, y) for y in range(100)]
    inside = [y for y, p in enumerate(column) if not close(p, DESKTOP_BACKGROUND)]
    assert inside[0] == TOP and inside[-1] == TOP + HEIGHT - 1
    # The rounded corners: their outer pixels are the desktop's, 12 px in they are the bar's.
    for dx, dy in ((LEFT, TOP), (LEFT + WIDTH - 1, TOP), (LEFT, TOP + HEIGHT - 1), (LEFT + WIDTH - 1, TOP + HEIGHT - 1),
                   (LEFT + 1, TOP + 1), (LEFT + WIDTH - 2, TOP + HEIGHT - 2)):
        assert close(screen_pixel(app, dx, dy), DESKTOP_BACKGROUND), (dx, dy)
    for dx, dy in ((LEFT + 12, TOP + 12), (LEFT + WIDTH - 13, TOP + HEIGHT - 13), (LEFT + 12, TOP), (LEFT, TOP + 12)):
        assert not close(screen_pixel(app, dx, dy), DESKTOP_BACKGROUND), (dx, dy)

    # A window below the bar's window: a click beside the bar reaches it; the bar keeps the focus
    # it had (nothing of ours was clicked).
    below = Below(plain_desktop)
    x, y, _, _ = app.window.geometry()
    assert below.clicked_at(x + 100, y + 50), "a click beside the bar reaches the window below"
    assert not below.clicked_at(x + 1200, y + 50)  # not there: the window below ends at x 320

    # The bar still takes the keys and opens the site.
    app.window.window.set_input_focus(X.RevertToParent, X.CurrentTime)
    plain_desktop.display.sync()
    plain_desktop.type("Github")
    plain_desktop.keys("Return")
    wait_for(plain_desktop.opened_addresses, what="the browser to be asked")
    assert plain_desktop.opened_addresses() == ["https://github.com"]


def test_the_shape_follows_the_compositing_manager(plain_desktop, summoned, shots):
    app = summoned
    # Beside the bar, right of the window below.
    BESIDE = 360
    below = Below(plain_desktop)
    wait_for(lambda: close(screen_pixel(app, BESIDE, 50), DESKTOP_BACKGROUND), what="the desktop beside the bar")
    assert shaped(app)

    # A compositing manager starts: the window is whole again, see-through beside the bar
    # with the glow above it, and takes the clicks across its width as before.
    plain_desktop.start_compositor()
    wait_for(lambda: not shaped(app), what="the shape to go")
    wait_for(lambda: close(screen_pixel(app, BESIDE, 50), BACKDROP), what="the see-through window")
    wait_for(lambda: close(screen_pixel(app, 960, 50), BAR_COMPOSITED), what="the translucent bar")
    plain_desktop.screenshot(shots / "composited.png")
    glow = screen_pixel(app, 960, 7)
    assert not close(glow, BACKDROP, tolerance=2), "the glow shows above the bar"
    x, y, _, _ = app.window.geometry()
    assert not below.clicked_at(x + 100, y + 50), "the whole window takes the clicks"

    # It stops: the window is shaped to the bar again.
    plain_desktop.stop_compositor()
    wait_for(lambda: shaped(app), what="the shape to come back")
    wait_for(lambda: close(screen_pixel(app, BESIDE, 50), DESKTOP_BACKGROUND), what="the desktop beside the bar")
    wait_for(lambda: close(screen_pixel(app, 960, 50), BAR_UNCOMPOSITED), what="the bar")
    plain_desktop.screenshot(shots / "uncomposited-again.png")
    assert below.clicked_at(x + 100, y + 50)
