"""The toggle command as a desktop's own shortcut runs it: `lorvane --toggle` acts on the
running instance as the hot key does and exits at once, starts an instance with the bar up
when none runs, and a command line the program does not know is refused."""

import os
import signal
import subprocess
import time

from Xlib import X, Xatom, display as xdisplay

from desktop import EXECUTABLE, Lorvane, find_main_window, wait_for

SEARCH = "https://www.youtube.com/results?search_query=lo+fi"


def toggle(desktop, env=None):
    """Runs the command as a desktop's shortcut would; returns it once it has ended."""
    started = time.monotonic()
    done = subprocess.run([str(EXECUTABLE), "--toggle"], env=env or desktop.env, capture_output=True, text=True,
                          timeout=30)
    done.seconds = time.monotonic() - started
    return done


def handed_over(desktop, env=None):
    done = toggle(desktop, env)
    assert done.returncode == 0, done.stderr
    # It hands its toggle over and ends: it builds no window of its own.
    assert done.seconds < 5, f"the command took {done.seconds:.1f} s"
    return done


def server_time(desktop):
    """The X server's time now, as a launcher stamps it into a startup notification id."""
    d = desktop.display
    window = d.screen().root.create_window(0, 0, 1, 1, 0, X.CopyFromParent, event_mask=X.PropertyChangeMask)
    window.change_property(Xatom.WM_NAME, Xatom.STRING, 8, b"now")
    d.sync()
    while True:
        event = d.next_event()
        if event.type == X.PropertyNotify and event.window == window:
            window.destroy()
            d.sync()
            return event.time


def activation_requests(desktop):
    """Watches the requests to activate a window that clients send the window manager; the
    returned function answers [(window id, input time)] of those sent since."""
    d = xdisplay.Display(desktop.env["DISPLAY"])
    d.screen().root.change_attributes(event_mask=X.SubstructureNotifyMask)
    d.sync()
    active = d.intern_atom("_NET_ACTIVE_WINDOW")
    seen = []

    def requests():
        while d.pending_events():
            event = d.next_event()
            if event.type == X.ClientMessage and event.client_type == active:
                seen.append((event.window.id, event.data[1][1]))
        return seen

    return requests


def up_and_focused(window):
    return window.viewable() and window.wm_state() == 1 and window.is_active()


def search_youtube(desktop):
    desktop.type("yout")
    desktop.keys("Tab")
    time.sleep(0.2)
    desktop.type("lo fi")
    desktop.keys("Return")
    wait_for(desktop.opened_addresses, what="the stand-in browser")
    assert desktop.opened_addresses() == [SEARCH]


def test_toggle_presses_the_hot_key_of_the_running_instance(desktop, lorvane):
    # Right after start the window is hidden but not minimised: the first press, from the key
    # or the command alike, takes the dismiss path.
    lorvane.first_hot_key_press(lambda: handed_over(desktop))
    window = lorvane.window
    assert not window.viewable()

    # The startup id the desktop gave the command carries the time of the user's key press:
    # the window is raised for that input.
    requests = activation_requests(desktop)
    now = server_time(desktop)
    handed_over(desktop, dict(desktop.env, DESKTOP_STARTUP_ID=f"test-launcher-1-host-lorvane-0_TIME{now}"))
    wait_for(lambda: up_and_focused(window), what="the bar up and focused")
    assert wait_for(requests, what="the activation request")[0] == (window.window.id, now)
    assert lorvane.tray.labels()[0] == "Hide"
    search_youtube(desktop)
    wait_for(lambda: window.wm_state() == 3, what="Enter to minimise the bar")

    # One toggle brings the bar back, the next sends it away; the key does the same in between.
    handed_over(desktop)
    wait_for(lambda: up_and_focused(window), what="the bar back after Enter")
    desktop.keys("ctrl+grave")
    wait_for(lambda: not window.viewable(), what="the key to send the bar away")
    handed_over(desktop)
    wait_for(lambda: up_and_focused(window), what="the bar back")
    handed_over(desktop)
    wait_for(lambda: not window.viewable() and lorvane.tray.labels()[0] == "Show", what="the bar sent away")
    assert lorvane.process.poll() is None
    # The hot key was had here: nothing to say about the command.
    assert "lorvane --toggle" not in lorvane.stderr()


def test_toggle_without_an_instance_starts_one_with_the_bar_up(desktop):
    first = Lorvane(desktop, args=["--toggle"]).wait_ready()
    try:
        wait_for(lambda: up_and_focused(first.window), what="the bar up and focused at the first toggle")
        assert first.tray.labels()[0] == "Hide"
        # A plain start runs as it always has, beside it; the toggle still goes to the first.
        second = Lorvane(desktop)
        try:
            wait_for(lambda: find_main_window(desktop, second.process.pid), timeout=20, what="the second window")
            handed_over(desktop)
            wait_for(lambda: not first.window.viewable(), what="the toggle to send the first bar away")
            assert second.process.poll() is None and first.process.poll() is None
        finally:
            second.stop()
        search_bar = first.window
        handed_over(desktop)
        wait_for(lambda: up_and_focused(search_bar), what="the bar back")
        search_youtube(desktop)
    finally:
        first.stop()


def test_toggle_gives_up_on_a_stopped_instance_at_once_and_says_how_to_end_it(desktop, lorvane):
    bar = lorvane.bar_pid()
    os.kill(bar, signal.SIGSTOP)
    try:
        done = toggle(desktop)
    finally:
        os.kill(bar, signal.SIGCONT)
    assert done.returncode == 3, done
    assert done.seconds < 2.5, f"the command took {done.seconds:.1f} s"
    assert f"the running Lorvane (process {bar}) does not answer" in done.stderr
    # The way out it names is the guard (the bar's process alone would be started again), and it
    # works on a stopped instance too.
    assert f"end it with 'kill {lorvane.process.pid}'" in done.stderr
    os.kill(bar, signal.SIGSTOP)
    os.kill(lorvane.process.pid, signal.SIGTERM)
    assert lorvane.exit_code(timeout=15) is not None
    wait_for(lambda: not os.path.exists(f"/proc/{bar}"), what="the stopped bar's process to end")


def test_command_line():
    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "LANG": "C.UTF-8", "HOME": "/nonexistent"}

    def run(*args, extra=None):
        return subprocess.run([str(EXECUTABLE), *args], env=dict(env, **(extra or {})), capture_output=True,
                              text=True, timeout=30)

    shown = run("--help")
    assert shown.returncode == 0 and shown.stdout.startswith("Usage: ") and "--toggle" in shown.stdout
    for args, message in [(["--tog"], "unknown option '--tog'"), (["--toggle", "x"], "unexpected argument 'x'")]:
        refused = run(*args)
        assert refused.returncode == 2, refused
        assert message in refused.stderr and "--help" in refused.stderr
        assert refused.stdout == ""
    # Without a session bus there is no instance to reach, and none is started.
    lonely = run("--toggle", extra={"DBUS_SESSION_BUS_ADDRESS": "unix:path=/nonexistent/bus"})
    assert lonely.returncode != 0 and "session bus" in lonely.stderr, lonely
