"""Faults from outside and how the launcher comes through them: its web process killed, the
session bus gone. After each, the bar is summoned and searches as before."""

import os
import signal
import subprocess
import time

import pytest

from Xlib import X, XK, display as xdisplay
from Xlib.error import CatchError

from desktop import Lorvane, find_main_window, wait_for
from test_launcher import Bar

YOUTUBE_LO_FI = "https://www.youtube.com/results?search_query=lo+fi"


def web_processes(pid):
    """The web processes themselves (not the sandbox's launchers) started by `pid`."""
    found = subprocess.run(["pgrep", "-x", "WebKitWebProces"], capture_output=True, text=True).stdout.split()
    return [int(p) for p in found if is_descendant(int(p), pid)]


def is_descendant(pid, ancestor):
    while pid > 1:
        if pid == ancestor:
            return True
        try:
            pid = int(open(f"/proc/{pid}/stat").read().rsplit(")", 1)[1].split()[1])
        except (OSError, IndexError, ValueError):
            return False
    return False


def hot_key_taken(desktop):
    """Whether some client holds Ctrl+` (asked by trying to take it)."""
    d = xdisplay.Display(desktop.env["DISPLAY"])
    try:
        code = d.keysym_to_keycode(XK.string_to_keysym("grave"))
        trap = CatchError()
        d.screen().root.grab_key(code, X.ControlMask, False, X.GrabModeAsync, X.GrabModeAsync, onerror=trap)
        d.sync()
        if trap.get_error() is None:
            d.screen().root.ungrab_key(code, X.ControlMask)
            d.sync()
            return False
        return True
    finally:
        d.close()


def search_youtube(desktop, bar):
    bar.summon()
    bar.typed("yout")
    lock_youtube_and_search(desktop, bar)


def lock_youtube_and_search(desktop, bar):
    """With "yout" in the bar: Tab locks YouTube, and "lo fi" with Enter searches it."""
    bar.press("Tab")
    bar.typed("lo fi")
    bar.shot("locked-youtube-lo-fi")
    bar.press("Return")
    wait_for(desktop.opened_addresses, what="the browser to be asked")
    assert desktop.opened_addresses() == [YOUTUBE_LO_FI]


@pytest.fixture
def lorvane(desktop):
    desktop.env["G_MESSAGES_DEBUG"] = "lorvane"  # "page load finished" on each load
    app = Lorvane(desktop).wait_ready()
    yield app
    app.stop()


@pytest.fixture
def bar(desktop, lorvane, shots):
    b = Bar(desktop, lorvane, shots)
    lorvane.first_hot_key_press(lambda: desktop.keys("ctrl+grave"))
    return b


def test_a_killed_web_process_is_replaced_and_the_bar_searches(desktop, lorvane, bar):
    victims = wait_for(lambda: web_processes(lorvane.process.pid), what="the web process")
    for pid in victims:
        os.kill(pid, signal.SIGKILL)
    wait_for(lambda: "loading the page again" in lorvane.stderr(), what="the recovery to be announced")
    assert "the web view's process" in lorvane.stderr()
    wait_for(lambda: set(web_processes(lorvane.process.pid)) - set(victims), what="a new web process")
    # The new page registers its hot key again (the old page's grab goes when it loads); the
    # window's state is the host's and stays.
    wait_for(lambda: lorvane.stdout().count("page load finished") + lorvane.stderr().count("page load finished") >= 2,
             timeout=20, what="the page loaded again")
    wait_for(lambda: hot_key_taken(desktop), timeout=20, what="the hot key registered again")
    search_youtube(desktop, bar)
    assert lorvane.process.poll() is None


def test_a_replacement_killed_as_it_starts_costs_neither_the_tray_nor_the_hot_key(desktop, lorvane, bar, shots):
    # The engine ends the bar's process when a web process dies before it has reported in; the
    # bar's process is then started again.
    first_bar = lorvane.bar_pid()
    for _ in range(5):
        victims = wait_for(lambda: web_processes(lorvane.process.pid), what="the web process")
        for pid in victims:
            os.kill(pid, signal.SIGKILL)
        replacements = wait_for(lambda: set(web_processes(lorvane.process.pid)) - set(victims), interval=0.001,
                                what="a replacement web process")
        for pid in replacements:
            os.kill(pid, signal.SIGKILL)
        try:
            wait_for(lambda: "the bar's process crashed" in lorvane.stderr(), timeout=3, what="the crash")
            break
        except TimeoutError:
            continue  # the replacement had reported in already: try again
    assert "readPIDFromPeer" in lorvane.stderr() and "the bar's process crashed" in lorvane.stderr()
    assert lorvane.process.poll() is None
    wait_for(lambda: lorvane.bar_pid() not in (first_bar, lorvane.process.pid), what="the bar's process again")
    # What the crashed process kept in the runtime folder (its tray icon, its sandbox's records)
    # went with it.
    assert [p.name for p in desktop.runtime.rglob("*") if f"-{first_bar}" in p.name] == []
    lorvane.wait_ready()
    wait_for(lambda: hot_key_taken(desktop), timeout=20, what="the hot key registered again")
    again = Bar(desktop, lorvane, shots)
    lorvane.first_hot_key_press(lambda: desktop.keys("ctrl+grave"))
    search_youtube(desktop, again)
    assert lorvane.process.poll() is None


def test_without_the_session_bus_the_bar_keeps_working(desktop, lorvane, bar):
    bus = next(p for p in desktop.processes if p.args[0] == "dbus-daemon")
    bus.kill()
    bus.wait()
    time.sleep(2)
    assert lorvane.process.poll() is None, "the process outlives the bus"
    assert "the session bus went away" in lorvane.stderr()
    search_youtube(desktop, bar)


def summon_without_tray(desktop, app):
    """The first press after start only dismisses (the window starts hidden): pressed until the
    page has registered the key and a press brings the bar up."""
    def pressed_up():
        desktop.keys("ctrl+grave")
        time.sleep(0.3)
        return app.window.viewable() and app.window.is_active()
    wait_for(pressed_up, timeout=30, interval=0, what="the hot key to bring the bar up")


@pytest.mark.parametrize("address, tray", [
    ("unix:path=/nonexistent/bus", False),
    # A stale address: the user's runtime folder was removed under the session.
    ("unix:path={runtime}/gone/bus", False),
    # Of a list, the entry that answers is used (the engine itself reads only one).
    ("unix:path=/nonexistent/bus;{working}", True),
])
def test_a_session_bus_address_that_cannot_work_leaves_the_bar_working(desktop, shots, address, tray):
    desktop.env["G_MESSAGES_DEBUG"] = "lorvane"
    working = desktop.env["DBUS_SESSION_BUS_ADDRESS"]
    desktop.env["DBUS_SESSION_BUS_ADDRESS"] = address.format(runtime=desktop.runtime, working=working)
    app = Lorvane(desktop)
    try:
        app.window = wait_for(lambda: find_main_window(desktop, app.process.pid), timeout=20, what="the window")
        wait_for(lambda: "page load finished" in app.stdout() + app.stderr(), timeout=20, what="the page")
        if tray:
            app.tray = wait_for(app._tray, what="the tray item")
        else:
            assert "running without the session bus" in app.stderr()
        summon_without_tray(desktop, app)
        for step in (lambda: desktop.type("yout"), lambda: desktop.keys("Tab"), lambda: desktop.type("lo fi"),
                     lambda: desktop.keys("Return")):
            step()
            time.sleep(0.2)
        wait_for(desktop.opened_addresses, what="the browser to be asked")
        assert desktop.opened_addresses() == [YOUTUBE_LO_FI]
        assert app.process.poll() is None
    finally:
        app.stop()
