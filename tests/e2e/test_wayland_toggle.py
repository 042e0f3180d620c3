"""sway as its users set it up: no portal there offers global shortcuts, so the bar is bound
in sway's own configuration, `bindsym Ctrl+grave exec lorvane --toggle`. The key goes through
that binding (a virtual keyboard's press, which sway matches against its bindings), and the
whole session runs as one user, as a real one does."""

import os
import signal
import subprocess
import time
from types import SimpleNamespace

import dbus
import pytest

from desktop import EXECUTABLE, Tray, instances_on_bus, output_files, programs_on_bus
from test_wayland_launcher import TOP, WaylandLorvane, bar_is_up
from wayland_desktop import BACKGROUND, WaylandDesktop, wait_for

BINDING = f"bindsym Ctrl+grave exec {EXECUTABLE} --toggle"
IDENTIFIER = "com.lorvane.dev"
NO_HOT_KEY = "Bind the command 'lorvane --toggle' to a key"


@pytest.fixture
def sway():
    d = WaylandDesktop(offer_shortcuts=False, bindings=[BINDING], session_user=True).start()
    yield d
    for pid in instances(d):
        os.kill(pid, signal.SIGTERM)
    wait_for(lambda: not processes_of(d), what="the instances to end")
    d.stop()


def instances(desktop):
    return instances_on_bus(desktop.bus.address)


def processes_of(desktop):
    return programs_on_bus(desktop.bus.address)


def key(desktop):
    """Ctrl+` on the session's keyboard: sway runs the bound command."""
    desktop.keys_with_modifier("ctrl", "grave")


def bar_shown(desktop, shot=None):
    return bar_is_up(desktop.screenshot(shot))


def bar_gone(desktop):
    return desktop.screenshot().pixel(960, TOP + 50) == BACKGROUND


def search(desktop):
    desktop.type("yout")
    desktop.keys("Tab")
    desktop.type("lo fi")
    desktop.keys("Return")
    wait_for(desktop.opened_addresses, what="the stand-in browser")
    assert desktop.opened_addresses() == ["https://www.youtube.com/results?search_query=lo+fi"]
    wait_for(lambda: bar_gone(desktop), what="the bar gone after Enter")


def test_bound_key_toggles_the_running_instance(sway, shots):
    app = WaylandLorvane(sway)
    try:
        # No hot key from the desktop: said once, naming the command.
        wait_for(lambda: NO_HOT_KEY in app.stderr(), 30, what="the note about the command")
        # The first press after start takes the dismiss path, as the hot key's does.
        key(sway)
        wait_for(lambda: app.caption() == "Show", what="the first press to dismiss")
        key(sway)
        wait_for(lambda: bar_shown(sway, shots / "summoned.png"), what="the bar up")
        assert app.caption() == "Hide"
        search(sway)  # the keys reach the bar: it has the keyboard
        key(sway)
        wait_for(lambda: bar_shown(sway), what="the bar back after Enter")
        key(sway)
        wait_for(lambda: bar_gone(sway) and app.caption() == "Show", what="the bar sent away")
        # Each command handed its toggle over and ended: one instance all along.
        assert instances(sway) == [app.process.pid]
        assert app.stderr().count(NO_HOT_KEY) == 1
        app.alive()

        if os.geteuid() != 0:
            pytest.skip("a caller of another user needs root to be made: the check of the caller is not tried")
        # The tests reach the bus as root, not as the session's user: refused, and nothing moves.
        bar = sway.bus.bus.get_object(IDENTIFIER, "/" + IDENTIFIER.replace(".", "/"))
        with pytest.raises(dbus.DBusException) as refused:
            bar.Toggle(dbus.Dictionary({}, signature="sv"), dbus_interface=IDENTIFIER + ".Summon")
        assert refused.value.get_dbus_name() == "org.freedesktop.DBus.Error.AccessDenied"
        time.sleep(0.5)
        assert app.caption() == "Show" and bar_gone(sway)
    finally:
        app.stop()


def test_bound_key_starts_an_instance_with_the_bar_up(sway, shots):
    key(sway)
    wait_for(lambda: bar_shown(sway, shots / "started.png"), 60, what="the bar of the instance the key started")
    assert len(instances(sway)) == 1
    search(sway)
    # After Enter, one click on the tray's toggle brings the overlay back, as the key does.
    tray = Tray(SimpleNamespace(bus=sway.bus.bus))
    tray.choose(tray.labels()[0])
    wait_for(lambda: bar_shown(sway), what="the bar back from the tray")
    assert tray.labels()[0] == "Hide"
    key(sway)
    wait_for(lambda: bar_gone(sway) and tray.labels()[0] == "Show", what="the bar sent away")
    key(sway)
    wait_for(lambda: bar_shown(sway), what="the bar back")
    key(sway)
    wait_for(lambda: bar_gone(sway), what="the bar sent away")
    time.sleep(0.5)
    assert len(instances(sway)) == 1


def test_without_a_tray_host_it_starts_quietly():
    # No notification-area host on the bus (stock GNOME, a bare sway): the tray icon waits for
    # one, and the toggle is the way to the bar.
    desktop = WaylandDesktop(offer_shortcuts=False, bindings=[BINDING], session_user=True, tray_host=False).start()
    stdout, stderr = output_files(desktop.output)
    app = subprocess.Popen([str(EXECUTABLE)], env=desktop.env, stdout=open(stdout, "w"), stderr=open(stderr, "w"),
                           **desktop.as_session_user())
    try:
        wait_for(lambda: NO_HOT_KEY in stderr.read_text(), 30, what="the note about the command")
        key(desktop)
        key(desktop)
        wait_for(lambda: bar_shown(desktop), what="the bar up")
        assert app.poll() is None
        assert "CRITICAL" not in stderr.read_text() and "CRITICAL" not in stdout.read_text()
    finally:
        app.terminate()
        app.wait(timeout=10)
        desktop.stop()
