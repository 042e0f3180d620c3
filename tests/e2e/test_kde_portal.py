"""KDE Plasma 5.27's real desktop portal (kwin_wayland on its virtual backend, the portal with
its KDE backend, KWin's global-shortcut service): the bar's hot key is bound there, under the
same name at every start, without the portal opening System Settings; a press of it on the
keyboard summons the bar with the keyboard's focus, a search reaches the browser, and the next
press sends the bar away."""

import subprocess

import pytest

from desktop import EXECUTABLE, Tray, blend, close_to, output_files
import kde_desktop
from processes import wait_for

COMPONENT = "lorvane_bar"  # the portal names the binding after our session token
HOT_KEY = "Ctrl+`"
CTRL_GRAVE = 0x04000000 | 0x60  # Qt's code for Ctrl+`
BAR = blend((0x0B, 0x12, 0x15), 242 / 255, under=(0, 0, 0))  # the bar at 95 % over KWin's black desktop

pytestmark = pytest.mark.skipif(bool(kde_desktop.missing()),
                                reason=f"KDE Plasma is not installed here: {', '.join(kde_desktop.missing())}")


@pytest.fixture
def kde():
    d = kde_desktop.KdeDesktop()
    try:
        yield d.start()
    finally:
        d.stop()


def start(kde):
    stdout, stderr = output_files(kde.output)
    process = subprocess.Popen([str(EXECUTABLE)], env=kde.env, stdout=open(stdout, "w"), stderr=open(stderr, "w"))
    return process, stderr


def caption(kde):
    try:
        return Tray(kde).labels()[0]
    except Exception:
        return None


def bar_shown(kde, shot=None):
    """Whether the screen shows the bar's body: the overlay is centred, 1920x100, with the
    1152x80 bar 10 px from its top; the desktop around it shows through unchanged."""
    frame = kde.screenshot(shot)
    bar = [frame.pixel(x, y) for x, y in ((960, 540), (1530, 574), (600, 540))]
    around = [frame.pixel(x, y) for x, y in ((300, 540), (960, 470), (960, 610))]
    return all(close_to(p, BAR) for p in bar) and not any(close_to(p, BAR) for p in around)


def first_press_dismisses(kde):
    """A press of Ctrl+` on the keyboard reaches the page: right after start the first press
    takes the dismiss path. The page has the key a moment after the portal has listed the
    session's shortcuts; a press before then does nothing, and is made again."""
    for _ in range(5):
        kde.keys("ctrl+grave")
        try:
            return wait_for(lambda: caption(kde) == "Show", timeout=3, what="the first press to dismiss")
        except TimeoutError:
            continue
    raise TimeoutError("no press reached the page")


def test_the_real_portal_binds_the_hot_key_at_every_start_without_opening_settings(kde):
    for run in range(2):
        process, stderr = start(kde)
        try:
            wait_for(lambda: kde.shortcut_keys(COMPONENT, HOT_KEY) == [CTRL_GRAVE], timeout=60,
                     what=f"Ctrl+` bound at run {run + 1}")
            wait_for(lambda: caption(kde) == "Hide", timeout=30, what="the tray")
            wait_for(lambda: kde.log("portal-kde.log").count("ListShortcuts called") == run + 1,
                     what="the session's shortcuts listed")
            first_press_dismisses(kde)
            assert "Bind the command" not in stderr.read_text(), "the hot key was had: nothing to say"
        finally:
            process.terminate()
            process.wait(timeout=10)
    # The shortcuts came with the session each time; System Settings was never asked for.
    portal = kde.log("portal-kde.log")
    assert portal.count("CreateSession called") == 2
    assert "BindShortcuts called" not in portal


def test_a_key_press_summons_the_bar_a_search_reaches_the_browser_the_next_dismisses(kde, shots):
    process, stderr = start(kde)
    try:
        wait_for(lambda: kde.shortcut_keys(COMPONENT, HOT_KEY) == [CTRL_GRAVE], timeout=60, what="Ctrl+` bound")
        wait_for(lambda: caption(kde) == "Hide", timeout=30, what="the tray")
        wait_for(lambda: "ListShortcuts called" in kde.log("portal-kde.log"), what="the session's shortcuts listed")
        first_press_dismisses(kde)
        kde.keys("ctrl+grave")
        wait_for(lambda: caption(kde) == "Hide", what="the press to summon")
        wait_for(lambda: bar_shown(kde, shots / "summoned.png"), what="the bar on the screen")

        # The keys land in the bar: it has the focus.
        kde.type("yout")
        wait_for(lambda: max(p[0] - max(p[1], p[2]) for p in
                             (kde.screenshot().pixel(x, 540) for x in range(1300, 1530, 4))) > 100,
                 what="the hint in YouTube's colour")
        kde.keys("Tab")
        kde.type("lo fi")
        kde.keys("Return")
        wait_for(kde.opened_addresses, what="the stand-in browser")
        assert kde.opened_addresses() == ["https://www.youtube.com/results?search_query=lo+fi"]
        wait_for(lambda: not bar_shown(kde), what="the bar gone after Enter")

        # The next press brings it back, the one after sends it away.
        kde.keys("ctrl+grave")
        wait_for(lambda: caption(kde) == "Hide" and bar_shown(kde), what="the bar back")
        kde.keys("ctrl+grave")
        wait_for(lambda: caption(kde) == "Show" and not bar_shown(kde), what="the bar sent away")
        kde.screenshot(shots / "dismissed.png")
        assert process.poll() is None
        # The web process's console lines reach its standard output in full once it ends: each
        # summon went through to the page's focus request, and nothing was refused.
        process.terminate()
        process.wait(timeout=10)
        output = stderr.read_text() + stderr.with_suffix(".stdout").read_text()
        assert output.count("Focus set to window") == 2, output
        assert "Unhandled Promise Rejection" not in output, output
    finally:
        if process.poll() is None:
            process.terminate()
            process.wait(timeout=10)
