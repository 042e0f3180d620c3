"""The launcher as a user meets it: the hot key, typing, Tab, Enter and Escape, with real key
presses on a virtual desktop, screenshots of each step, and a stand-in default browser."""

import time

import pytest
from Xlib import X, XK

from desktop import BACKDROP, BAR, Lorvane, close_to as close, wait_for

NEUTRAL = (0x8D, 0x90, 0x93)
YOUTUBE = (0xFF, 0x00, 0x00)


def redder(pixel):
    return pixel[0] - max(pixel[1], pixel[2])


class Bar:
    def __init__(self, desktop, lorvane, shots):
        self.desktop, self.app, self.shots = desktop, lorvane, shots
        self.window = lorvane.window
        self.step = 0

    def caption(self):
        return self.app.tray.labels()[0]

    def origin(self):
        x, y, _, _ = self.window.geometry()
        return x, y

    def pixel(self, dx, dy):
        x, y = self.origin()
        return self.desktop.pixel(x + dx, y + dy)

    def shot(self, name):
        self.step += 1
        time.sleep(0.25)
        return self.desktop.screenshot(self.shots / f"{self.step:02d}-{name}.png")

    def up(self):
        return self.window.viewable() and self.window.wm_state() == 1

    def summon(self):
        self.desktop.keys("ctrl+grave")
        wait_for(lambda: self.up() and self.window.is_active(), what="the bar to be summoned and focused")
        wait_for(lambda: close(self.pixel(960, 50), BAR), what="the bar to be painted")

    def glow(self):
        # Just above the bar's top edge, in the middle: only the glow is drawn there.
        return self.pixel(960, 7)

    def focus_logs(self):
        return self.app.stderr().count("Focus set to window") + self.app.stdout().count("Focus set to window")

    def typed(self, text):
        self.desktop.type(text)
        time.sleep(0.2)

    def press(self, *keys):
        self.desktop.keys(*keys)
        time.sleep(0.2)


@pytest.fixture
def bar(desktop, lorvane, shots):
    b = Bar(desktop, lorvane, shots)
    # Right after start the window is hidden but not minimised: the first press takes the
    # dismiss path (it stays out of sight, the caption becomes Show). Pressed until the page
    # has registered the key.
    lorvane.first_hot_key_press(lambda: desktop.keys("ctrl+grave"))
    assert not b.window.viewable()
    assert b.focus_logs() == 0
    return b


@pytest.mark.package
def test_summon_shows_the_empty_bar_centred_on_top_and_focused(bar):
    bar.summon()
    assert bar.window.geometry() == (0, 490, 1920, 100)
    # Focus may come with the map, before the window manager has applied "on top".
    wait_for(lambda: "_NET_WM_STATE_ABOVE" in bar.window.net_state(), what="the window on top")
    wait_for(lambda: bar.caption() == "Hide", what="the caption Hide")
    wait_for(lambda: bar.focus_logs() == 1, what='"Focus set to window"')
    bar.shot("summoned")

    # The bar: 1152 by 80, 384 px from the left and 10 px from the top, #0B1215 at 95 %.
    row = [bar.pixel(x, 50) for x in range(370, 1550)]
    inside = [i + 370 for i, p in enumerate(row) if close(p, BAR)]
    assert inside[0] == 384 and inside[-1] == 384 + 1151
    column = [bar.pixel(1200, y) for y in range(0, 100)]
    inside = [y for y, p in enumerate(column) if close(p, BAR)]
    assert inside[0] == 10 and inside[-1] == 89
    assert close(bar.pixel(100, 50), BACKDROP), "outside the bar the window is see-through"
    assert close(bar.glow(), NEUTRAL, tolerance=80) and redder(bar.glow()) < 10

    # Sent away, the window leaves the window manager, which forgets its state; every later
    # summon brings it back on top and focused all the same.
    bar.press("ctrl+grave")
    wait_for(lambda: not bar.window.viewable(), what="the bar to be sent away")
    bar.summon()
    wait_for(lambda: "_NET_WM_STATE_ABOVE" in bar.window.net_state(), what="the window on top again")
    wait_for(lambda: bar.focus_logs() == 2, what='"Focus set to window" again')


def test_typing_locking_and_searching_youtube(desktop, bar):
    bar.summon()
    neutral_glow = bar.glow()
    bar.typed("yout")
    bar.shot("typed-yout")
    # The hint "Search YouTube" is drawn in YouTube's red at the right end; the glow stays neutral.
    wait_for(lambda: max(redder(bar.pixel(x, 50)) for x in range(1300, 1530)) > 100,
             what="the hint in YouTube's colour")
    assert close(bar.glow(), neutral_glow) and redder(bar.glow()) < 10, "the glow stays neutral"
    # No network here: the logo's box stays empty (nothing but the bar's background).
    logo = [bar.pixel(x, y) for x in range(384 + 32, 384 + 56) for y in range(40, 60)]
    assert all(close(p, BAR, tolerance=6) for p in logo)

    bar.press("Tab")
    wait_for(lambda: redder(bar.glow()) > 40, what="the glow to take the locked site's colour")
    bar.shot("locked-youtube")
    # The chip: YouTube's red behind the white glyph, 24 px into the bar after its padding.
    chip = [bar.pixel(x, 50) for x in range(384 + 40, 384 + 160)]
    assert sum(1 for p in chip if close(p, YOUTUBE, tolerance=40)) > 30
    assert any(min(p) > 200 for p in chip), "the chip's glyph and label are white"

    bar.typed("lo fi")
    bar.press("Return")
    wait_for(desktop.opened_addresses, what="the browser to be asked")
    assert desktop.opened_addresses() == ["https://www.youtube.com/results?search_query=lo+fi"]
    wait_for(lambda: bar.window.wm_state() == 3, what="the window to be minimised")
    time.sleep(0.3)
    assert bar.caption() == "Hide", "Enter only minimises: the caption keeps its text"

    # The next press restores the bar, reset to an empty site field with a neutral glow.
    bar.summon()
    wait_for(lambda: redder(bar.glow()) < 10, what="the neutral glow")
    bar.shot("after-search")
    chip = [bar.pixel(x, 50) for x in range(384 + 40, 384 + 160)]
    assert not any(close(p, YOUTUBE, tolerance=40) for p in chip)


@pytest.mark.parametrize(
    "keys, address",
    [
        (["Github", "Return"], "https://github.com"),
        (["xyz", "Tab", "Return"], "https://www.google.com/search?q=xyz"),
    ],
    ids=["home-page", "google-fallback"],
)
def test_enter_opens_home_pages_and_falls_back_to_google(desktop, bar, keys, address):
    bar.summon()
    for key in keys:
        if key in ("Tab", "Return"):
            bar.press(key)
        else:
            bar.typed(key)
    wait_for(desktop.opened_addresses, what="the browser to be asked")
    assert desktop.opened_addresses() == [address]


def test_the_browser_starts_with_the_users_environment_not_the_web_views(desktop, shots):
    # A setting of the user's own passes through; what the program sets for its web view (no
    # JIT, painting on the processor, its shader cache) stays with the program.
    desktop.env["JSC_useJIT"] = "1"
    app = Lorvane(desktop).wait_ready()
    try:
        bar = Bar(desktop, app, shots)
        app.first_hot_key_press(lambda: desktop.keys("ctrl+grave"))
        bar.summon()
        bar.typed("github")
        bar.press("Return")
        wait_for(desktop.opened_addresses, what="the browser to be asked")
        environment = desktop.browser_environment()
        assert environment["HOME"] == str(desktop.home)
        assert environment["JSC_useJIT"] == "1"
        leaked = {"WEBKIT_SKIA_ENABLE_CPU_RENDERING", "GALLIUM_DRIVER", "MESA_SHADER_CACHE_DIR", "GDK_GL",
                  "__EGL_VENDOR_LIBRARY_FILENAMES"} & environment.keys()
        assert not leaked
    finally:
        app.stop()


def test_escape_steps_back_then_minimises(bar):
    bar.summon()
    bar.typed("yout")
    bar.press("Tab")
    wait_for(lambda: redder(bar.glow()) > 40, what="the locked glow")
    bar.press("Escape")
    wait_for(lambda: redder(bar.glow()) < 10, what="the neutral glow")
    bar.shot("escaped-lock")
    assert bar.up(), "Escape in locked mode leaves the window up"
    bar.press("Escape")
    wait_for(lambda: bar.window.wm_state() == 3, what="the window to be minimised")
    assert bar.caption() == "Hide"


def test_text_typed_before_a_dismiss_is_there_after_the_next_summon(desktop, bar):
    bar.summon()
    bar.typed("Github")
    bar.press("ctrl+grave")
    wait_for(lambda: not bar.window.viewable(), what="the bar to be sent away")
    wait_for(lambda: bar.caption() == "Show", what="the caption Show")
    bar.summon()
    bar.shot("kept-text")
    bar.press("Return")
    wait_for(desktop.opened_addresses, what="the browser to be asked")
    assert desktop.opened_addresses() == ["https://github.com"]


def test_keys_typed_right_after_the_hot_key_reach_the_bar(desktop, bar):
    bar.summon()
    bar.press("Escape")  # minimised, as after a search
    wait_for(lambda: bar.window.wm_state() == 3, what="the window to be minimised")
    other_keys = desktop.other_application()
    # No waiting for the bar: the hot key, then the name and Enter at typing speed.
    desktop.keys("ctrl+grave", "g", "i", "t", "h", "u", "b", "Return", delay_ms=15)
    wait_for(desktop.opened_addresses, what="the browser to be asked")
    assert desktop.opened_addresses() == ["https://github.com"]
    # The hot key's Ctrl goes down while the other window still has the focus; no more than that.
    control = desktop.display.keysym_to_keycode(XK.string_to_keysym("Control_L"))
    assert [k for k in other_keys() if k != control] == [], "no typed key went to the window focused before"


def test_repaints_leave_the_bar_as_first_drawn(desktop, bar):
    """Typing, a matched site, a locked chip and its glow, then everything erased again: the
    bar must come back pixel for pixel, and its background must stay the one colour; no area
    that was repainted may end up darker, and nothing erased may stay behind."""
    bar.summon()
    wait_for(lambda: redder(bar.glow()) < 10, what="the neutral glow")
    time.sleep(0.5)
    x, y, width, height = bar.window.geometry()
    root = desktop.display.screen().root

    def picture():
        data = root.get_image(x, y, width, height, X.ZPixmap, 0xFFFFFFFF).data
        return [(data[i + 2], data[i + 1], data[i]) for i in range(0, len(data), 4)]

    def caret(i):
        # The caret blinks at the start of the empty field.
        px, py = i % width, i // width
        return 384 + 70 <= px <= 384 + 110 and 20 <= py <= 80

    first = picture()
    # Across the field, where the typed text, the caret and the hint get repainted.
    for px in (384 + 150, 384 + 400, 384 + 700, 384 + 900):
        assert close(first[50 * width + px], BAR), f"the field's background at x {px}"
    bar.typed("MMMMMMMMMMMMMMMM")
    bar.press(*["BackSpace"] * 16)
    bar.typed("yout")
    bar.press("Tab")
    wait_for(lambda: redder(bar.glow()) > 40, what="the glow to take the locked site's colour")
    bar.typed("lo fi")
    bar.shot("locked-and-typed")
    bar.press("Escape")
    for _ in range(3):
        bar.press(*["BackSpace"] * 12)
    wait_for(lambda: redder(bar.glow()) < 10, what="the neutral glow again")
    time.sleep(0.5)
    bar.shot("erased")
    last = picture()
    changed = [(i % width, i // width, a, b) for i, (a, b) in enumerate(zip(first, last))
               if not caret(i) and not close(a, b)]
    assert changed == [], f"{len(changed)} pixels differ from the bar as first drawn, e.g. {changed[:5]}"
