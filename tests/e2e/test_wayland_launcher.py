"""Lorvane on a Wayland desktop, as a user meets it there: the hot key comes from the desktop's
portal (the stand-in here), the bar is an overlay surface that the compositor centres and
gives the keyboard, typed keys come from a virtual keyboard, and the tray is the same
notification-area item as on X11."""

import subprocess
import time
from types import SimpleNamespace

import pytest

from desktop import EXECUTABLE, Tray, blend, close_to, output_files
from wayland_desktop import BACKGROUND, WaylandDesktop, wait_for
from x_server import start_x_server

HOT_KEY = "Ctrl+`"  # the shortcut's id at the portal: the accelerator's canonical text
OPAQUE_BAR = (0x0B, 0x12, 0x15)
BAR = blend(OPAQUE_BAR, 242 / 255, under=BACKGROUND)  # the bar, #0B1215 at 95 %, over the background
# The window is 1920x100, centred on the 1920x1080 output; the bar is 1152x80 inside it,
# 384 px from the left and 10 px from the top.
TOP = 490
BAR_LEFT, BAR_RIGHT, BAR_TOP, BAR_BOTTOM = 384, 384 + 1151, TOP + 10, TOP + 89


class WaylandLorvane:
    """The real executable in a WaylandDesktop."""

    def __init__(self, desktop, env=None):
        self.desktop = desktop
        self.stdout_path, self.stderr_path = output_files(desktop.output)
        self.process = subprocess.Popen([str(EXECUTABLE)], env=env or desktop.env,
                                        stdout=open(self.stdout_path, "w"), stderr=open(self.stderr_path, "w"),
                                        **desktop.as_session_user())
        self.tray = wait_for(self._tray, 30, what="the tray item")

    def _tray(self):
        self.alive()
        try:
            tray = Tray(SimpleNamespace(bus=self.desktop.bus.bus))
            return tray if tray.labels() else None
        except Exception:
            return None

    def alive(self):
        code = self.process.poll()
        assert code is None, f"Lorvane ended with {code}: {self.stderr()[-2000:]}"
        return True

    def caption(self):
        return self.tray.labels()[0]

    def output(self):
        return self.stdout_path.read_text(errors="replace") + self.stderr()

    def stderr(self):
        return self.stderr_path.read_text(errors="replace")

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()


def bound(desktop):
    return any(session["bound"] and HOT_KEY in session["shortcuts"] for session in desktop.bus.sessions().values())


def press(desktop):
    """One press of the hot key as the desktop reports it: Activated, then Deactivated."""
    assert desktop.bus.press(HOT_KEY) == 1, "one session of ours has the shortcut bound"


def bar_is_up(frame):
    return close_to(frame.pixel(960, TOP + 50), BAR) and close_to(frame.pixel(BAR_RIGHT - 5, BAR_BOTTOM - 5), BAR)


def summon(desktop, lorvane):
    press(desktop)
    wait_for(lambda: lorvane.caption() == "Hide", what="the caption Hide")
    return wait_for(lambda: (lambda f: f if bar_is_up(f) else None)(desktop.screenshot()), what="the bar painted")


def dismiss_first(desktop, lorvane):
    """Right after start the window is hidden but not minimised, so the first press takes the
    dismiss path: it stays away and the caption becomes Show."""
    wait_for(lambda: bound(desktop), 30, what="the hot key bound at the portal")
    press(desktop)
    wait_for(lambda: lorvane.caption() == "Show", what="the caption Show")


@pytest.fixture
def wayland():
    d = WaylandDesktop().start()
    yield d
    d.stop()


@pytest.fixture
def lorvane(wayland):
    app = WaylandLorvane(wayland)
    yield app
    app.stop()


def test_portal_press_summons_the_bar_and_keys_reach_it(wayland, lorvane, shots):
    # Ctrl+` asked for as the portal's trigger, in one session of ours.
    wait_for(lambda: bound(wayland), 30, what="the hot key bound at the portal")
    binds = [call for call in wayland.bus.calls() if call[0] == "BindShortcuts"]
    assert len(binds) == 1 and binds[0][2] == [[HOT_KEY, {"description": "Show or hide the Lorvane bar",
                                                           "preferred_trigger": "CTRL+grave"}]]
    dismiss_first(wayland, lorvane)

    # A press with the desktop repeating Activated while the keys are held is one summon: a
    # second toggle would send it away again.
    assert wayland.bus.press(HOT_KEY, 3) == 1
    wait_for(lambda: lorvane.caption() == "Hide", what="the caption Hide")
    frame = wait_for(lambda: (lambda f: f if bar_is_up(f) else None)(wayland.screenshot(shots / "summoned.png")),
                     what="the bar painted")
    # Centred, translucent over the background, and clear around the bar.
    row = [frame.pixel(x, TOP + 50) for x in range(BAR_LEFT - 14, BAR_RIGHT + 15)]
    inside = [i + BAR_LEFT - 14 for i, p in enumerate(row) if close_to(p, BAR)]
    assert (inside[0], inside[-1]) == (BAR_LEFT, BAR_RIGHT)
    column = [frame.pixel(1200, y) for y in range(TOP - 20, TOP + 120)]
    inside = [i + TOP - 20 for i, p in enumerate(column) if close_to(p, BAR)]
    assert (inside[0], inside[-1]) == (BAR_TOP, BAR_BOTTOM)
    assert not close_to(frame.pixel(960, TOP + 50), OPAQUE_BAR), "the background shows through the bar"
    for x, y in [(100, TOP + 50), (960, TOP - 30), (960, TOP + 130), (5, 5)]:
        assert frame.pixel(x, y) == BACKGROUND, (x, y)
    time.sleep(0.5)
    assert lorvane.caption() == "Hide", "the repeats did not toggle the bar again"

    # Typed keys land in the bar; Tab locks YouTube, Enter searches it.
    wayland.type("yout")
    wait_for(lambda: max(p[0] - max(p[1], p[2]) for p in
                         (wayland.screenshot().pixel(x, TOP + 50) for x in range(1300, 1530, 4))) > 100,
             what="the hint in YouTube's colour")
    wayland.keys("Tab")
    wayland.type("lo fi")
    wayland.screenshot(shots / "locked-and-typed.png")
    wayland.keys("Return")
    wait_for(wayland.opened_addresses, what="the browser to be asked")
    assert wayland.opened_addresses() == ["https://www.youtube.com/results?search_query=lo+fi"]
    # Enter minimises: an overlay surface has nowhere to go but off the screen.
    wait_for(lambda: wayland.screenshot().pixel(960, TOP + 50) == BACKGROUND, what="the bar gone after Enter")

    # The next press brings it back, and the one after sends it away.
    summon(wayland, lorvane)
    press(wayland)
    wait_for(lambda: lorvane.caption() == "Show", what="the caption Show")
    wait_for(lambda: wayland.screenshot().pixel(960, TOP + 50) == BACKGROUND, what="the bar gone")
    wayland.screenshot(shots / "dismissed.png")
    lorvane.alive()


@pytest.mark.parametrize("refusal, message", [
    ("no-interface", "no desktop portal offers global shortcuts"),
    ("declined", "the user declined"),
])
def test_without_the_hot_key_it_keeps_running_with_its_tray(refusal, message, shots):
    wayland = WaylandDesktop(offer_shortcuts=refusal != "no-interface").start()
    try:
        if refusal == "declined":
            wayland.bus.control.SetBindResponse(1)
        lorvane = WaylandLorvane(wayland)
        try:
            # The page's promise is refused with the reason (the page leaves it unhandled, so
            # the console shows it), and nothing is bound.
            refusal_text = f"Unhandled Promise Rejection: could not register {HOT_KEY}: {message}"
            wait_for(lambda: refusal_text in lorvane.output(), 30, what=f"the refusal {message!r}")
            assert not any(session["bound"] for session in wayland.bus.sessions().values())
            # The tray still brings the bar up and sends it away (at start the bar is hidden and
            # the toggle reads Hide, as on X11).
            lorvane.tray.choose("Hide")
            wait_for(lambda: bar_is_up(wayland.screenshot(shots / "from-tray.png")), what="the bar from the tray")
            lorvane.tray.choose("Hide")
            wait_for(lambda: lorvane.caption() == "Show", what="the caption Show")
            wait_for(lambda: wayland.screenshot().pixel(960, TOP + 50) == BACKGROUND, what="the bar gone")
            lorvane.alive()
        finally:
            lorvane.stop()
    finally:
        wayland.stop()


def test_with_both_displays_set_it_runs_on_wayland(wayland, shots):
    # An X server beside the compositor, as XWayland is in a Wayland session: DISPLAY and
    # WAYLAND_DISPLAY both set, GDK_BACKEND not.
    xvfb, number = start_x_server(["-screen", "0", "1280x720x24", "-nolisten", "tcp"])
    try:
        env = dict(wayland.env, DISPLAY=f":{number}")
        env.pop("GDK_BACKEND", None)
        lorvane = WaylandLorvane(wayland, env=env)
        try:
            dismiss_first(wayland, lorvane)
            frame = summon(wayland, lorvane)
            wayland.screenshot(shots / "summoned.png")
            assert frame.pixel(100, TOP + 50) == BACKGROUND
            wayland.type("github")
            wayland.keys("Return")
            wait_for(wayland.opened_addresses, what="the browser to be asked")
            assert wayland.opened_addresses() == ["https://github.com"]
            lorvane.alive()
        finally:
            lorvane.stop()
    finally:
        xvfb.terminate()
        xvfb.wait(timeout=10)


def test_a_well_used_bar_gets_a_fresh_web_view_here_too(wayland, lorvane, shots):
    # As on X11 (test_long_use.py): hidden after a few thousand keys, the overlay's view is
    # renewed. The portal's binding stays as it was (no new session, no second bind), and a
    # press made while the page loads again summons the renewed bar.
    from test_long_use import USES_BEFORE_RENEWAL
    from test_recovery import web_processes

    dismiss_first(wayland, lorvane)
    summon(wayland, lorvane)
    for _ in range(USES_BEFORE_RENEWAL // 500):
        subprocess.run(["wtype", "-s", str(wayland.KEYBOARD_SETTLE_MS), "-d", "1",
                        *(["-k", "a", "-k", "BackSpace"] * 250)], env=wayland.env, check=True, timeout=120)
    old = set(wait_for(lambda: web_processes(lorvane.process.pid), what="the web process"))
    press(wayland)
    wait_for(lambda: lorvane.caption() == "Show", what="the caption Show")

    wait_for(lambda: set(web_processes(lorvane.process.pid)) - old, timeout=30, interval=0.001,
             what="a fresh web process")
    press(wayland)
    wait_for(lambda: lorvane.caption() == "Hide", what="the caption Hide")
    wait_for(lambda: bar_is_up(wayland.screenshot(shots / "renewed.png")), what="the renewed bar painted")
    assert len([call for call in wayland.bus.calls() if call[0] == "BindShortcuts"]) == 1
    assert bound(wayland)
    wayland.type("github")
    wayland.keys("Return")
    wait_for(wayland.opened_addresses, what="the browser to be asked")
    assert wayland.opened_addresses() == ["https://github.com"]
    wait_for(lambda: not set(web_processes(lorvane.process.pid)) & old, what="the old web process to end")
    lorvane.alive()
