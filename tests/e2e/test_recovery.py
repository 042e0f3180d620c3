"""Faults from outside and how the launcher comes through them: its web process killed, the
session bus gone. After each, the bar is summoned and searches as before."""

import os
import signal
import subprocess
import time

import pytest

from Xlib import X, XK, display as xdisplay
from Xlib.error import CatchError

from desktop import Lorvane, wait_for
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


def test_without_the_session_bus_the_bar_keeps_working(desktop, lorvane, bar):
    bus = next(p for p in desktop.processes if p.args[0] == "dbus-daemon")
    bus.kill()
    bus.wait()
    time.sleep(2)
    assert lorvane.process.poll() is None, "the process outlives the bus"
    assert "the session bus went away" in lorvane.stderr()
    search_youtube(desktop, bar)
