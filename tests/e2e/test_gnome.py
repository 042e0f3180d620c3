"""GNOME as its users set it up: its portal offers no global shortcuts, so the bar is bound as
a custom shortcut in GNOME's keyboard settings, running `lorvane --toggle`; the press goes
through the settings daemon, which runs the command, as it does on a real desktop. The shell
offers no overlay surfaces: the bar is an ordinary window there, which GNOME centres as a
dialog, never maximises and, once the bar is sent away, no longer lists."""

import os
import re
import signal
import subprocess
import time

import pytest

from desktop import EXECUTABLE, Tray, instances_on_bus, output_files, programs_on_bus
import gnome_desktop
from processes import wait_for

NO_HOT_KEY = "Bind the command 'lorvane --toggle' to a key"
FOCUS_NOTE = "Focus set to window"  # what the page logs once its summon has asked for the focus
REJECTION = "Unhandled Promise Rejection"

pytestmark = pytest.mark.skipif(bool(gnome_desktop.missing()),
                                reason=f"GNOME is not installed here: {', '.join(gnome_desktop.missing())}")


@pytest.fixture
def gnome():
    d = gnome_desktop.GnomeDesktop(shortcut_command=f"{EXECUTABLE} --toggle")
    try:
        yield d.start()
    finally:
        d.stop()


def tray_of(gnome):
    try:
        return Tray(gnome)
    except LookupError:
        return None


def bar(gnome):
    """The bar's window while it is on the screen, else None."""
    windows = gnome.windows()
    assert len(windows) <= 1, windows
    return windows[0] if windows else None


def bar_up_with_focus(gnome, shot=None):
    window = wait_for(lambda: (w := bar(gnome)) and w["focused"] and w, what="the bar up with the focus")
    # Centred in the room the top bar leaves, at its own size: not maximised.
    area = gnome.work_area()
    assert (window["width"], window["height"]) == (1920, 100)
    assert window["x"] == area["x"] + (area["width"] - 1920) // 2
    assert window["y"] == area["y"] + (area["height"] - 100) // 2
    assert window["maximized"] == 0 and not window["minimized"]
    if shot is not None:
        # Focused is not yet painted: the picture is kept once the bar shows in it.
        wait_for(lambda: bar_painted(gnome, shot, window), what="the bar painted on the screen")
    return window


def bar_painted(gnome, shot, window):
    """Takes a screenshot into `shot`; whether it shows the bar's dark body (an empty part of it,
    right of the field's text) where GNOME's blue would show through an unpainted window."""
    gnome.screenshot(shot)
    x, y = window["x"] + window["width"] // 2 + 100, window["y"] + 20
    text = subprocess.run(["convert", str(shot), "-crop", f"1x1+{x}+{y}", "-depth", "8", "txt:-"],
                          capture_output=True, text=True, check=True).stdout
    r, g, b = map(int, re.search(r"\((\d+),(\d+),(\d+)", text).groups())
    return max(r, g, b) < 40


def search(gnome):
    gnome.type("yout")
    gnome.keys("Tab")
    gnome.type("lo fi")
    gnome.keys("Return")
    wait_for(gnome.opened_addresses, what="the stand-in browser")
    assert gnome.opened_addresses() == ["https://www.youtube.com/results?search_query=lo+fi"]
    # Sent away, the bar leaves GNOME's windows: it is not left in the overview.
    wait_for(lambda: bar(gnome) is None, what="the bar gone after Enter")


def test_custom_shortcut_toggles_the_bar_and_the_tray_brings_it_back(gnome, shots):
    stdout, stderr = output_files(gnome.output)
    app = subprocess.Popen([str(EXECUTABLE)], env=gnome.env, stdout=open(stdout, "w"), stderr=open(stderr, "w"))
    try:
        wait_for(lambda: NO_HOT_KEY in stderr.read_text(), 30, what="the note about the command")
        tray = wait_for(lambda: tray_of(gnome), what="the tray item")
        # Right after start the first press takes the dismiss path, as the hot key's does.
        gnome.keys("ctrl+grave")
        wait_for(lambda: tray.labels()[0] == "Show", what="the first press to dismiss")
        gnome.keys("ctrl+grave")
        bar_up_with_focus(gnome, shots / "summoned.png")
        assert tray.labels()[0] == "Hide"
        search(gnome)  # the keys reach the field: it has the focus

        # After Enter one click on the tray's item brings the bar back.
        tray.choose("Hide")
        bar_up_with_focus(gnome)
        assert tray.labels()[0] == "Hide"
        gnome.keys("Return")  # an empty field: the home page, and the bar goes
        wait_for(lambda: len(gnome.opened_addresses()) == 2, what="the second address")
        wait_for(lambda: bar(gnome) is None, what="the bar gone after the second Enter")

        # And one press of the shortcut does too; the next sends it away.
        gnome.keys("ctrl+grave")
        bar_up_with_focus(gnome)
        gnome.keys("ctrl+grave")
        wait_for(lambda: bar(gnome) is None and tray.labels()[0] == "Show", what="the bar sent away")
        assert app.poll() is None, "the running instance ended"
        # The web process's console lines reach its standard output in full once it ends.
        app.terminate()
        app.wait(timeout=10)
        output = stderr.read_text() + stdout.read_text()
        assert "CRITICAL" not in output
        assert output.count(NO_HOT_KEY) == 1
        # Each summon by the shortcut went through to the page's focus request: GNOME keeps the
        # stacking to itself, and the wish to stay above is not refused half-way through. The
        # page leaves its refusals to the console on purpose; the ones here are the hot key's
        # and the alert's for the empty field, which it may not show.
        assert output.count(FOCUS_NOTE) == 2, output
        refusals = [line for line in output.splitlines() if REJECTION in line]
        expected = [f"{REJECTION}: could not register Ctrl+`", f"{REJECTION}: dialog is not enabled"]
        assert len(refusals) == len(expected) and all(e in r for r, e in zip(refusals, expected)), refusals
    finally:
        if app.poll() is None:
            app.terminate()
            app.wait(timeout=10)


def test_custom_shortcut_starts_one_instance_with_the_bar_up(gnome, shots):
    address = gnome.env["DBUS_SESSION_BUS_ADDRESS"]
    try:
        # Nothing runs: the press starts Lorvane, with the bar up.
        gnome.keys("ctrl+grave")
        wait_for(lambda: bar(gnome) and bar(gnome)["focused"], 60, what="the bar of the instance the key started")
        bar_up_with_focus(gnome, shots / "started.png")
        assert len(instances_on_bus(address)) == 1
        search(gnome)
        gnome.keys("ctrl+grave")
        bar_up_with_focus(gnome)
        gnome.keys("ctrl+grave")
        wait_for(lambda: bar(gnome) is None, what="the bar sent away")
        # Each later press handed its toggle over and ended: one instance all along.
        wait_for(lambda: len(instances_on_bus(address)) == 1, what="the commands of the later presses to end")
        time.sleep(0.5)
        assert len(instances_on_bus(address)) == 1
    finally:
        for pid in instances_on_bus(address):
            os.kill(pid, signal.SIGTERM)
        wait_for(lambda: not programs_on_bus(address), what="the instance to end")
