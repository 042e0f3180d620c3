"""What Lorvane keeps in the runtime folder only while it runs (the tray icon's folder, the
records of its web process's sandbox) must not outlive it, however it ends: the display going
away, or SIGKILL to the guard that watches over the bar's process or to both at once, after
which the next start removes what is left. (The bar's process killed alone is started again,
and its leftovers go at once: test_guard.py.)"""

import os
import signal

import pytest

from desktop import Lorvane, wait_for
from test_recovery import web_processes


def leftovers(desktop, pid):
    """What of process `pid` is in the runtime folder."""
    return sorted(str(p.relative_to(desktop.runtime)) for p in desktop.runtime.rglob("*") if f"-{pid}" in p.name)


def started(desktop):
    app = Lorvane(desktop).wait_ready()
    bar = app.bar_pid()
    wait_for(lambda: web_processes(bar), what="the web process")
    wait_for(lambda: any(".flatpak/webkit-" in f for f in leftovers(desktop, bar)), what="the sandbox's records")
    assert any("com.lorvane.dev-" in f for f in leftovers(desktop, bar))
    return app, bar


def test_when_the_display_goes_it_says_so_and_leaves_nothing(desktop):
    app, bar = started(desktop)
    server = desktop.processes[0]
    server.kill()
    server.wait()
    assert app.exit_code() == 1
    assert "lost the connection to the display" in app.stderr()
    assert leftovers(desktop, bar) == []


@pytest.mark.parametrize("killed", ["parent", "both"])
def test_sigkill_leaves_nothing_once_the_next_start_is_up(desktop, killed):
    app, bar = started(desktop)
    if killed == "both":
        # Stopped first, the bar's process cannot answer its parent's end: both go at once.
        os.kill(bar, signal.SIGSTOP)
    if killed in ("parent", "both"):
        app.process.send_signal(signal.SIGKILL)
    if killed == "both":
        os.kill(bar, signal.SIGKILL)
    app.exit_code()
    wait_for(lambda: not os.path.exists(f"/proc/{bar}"), what="the bar's process to end")
    # Folders of a process that still runs are not touched, even when named like ours.
    alive = desktop.runtime / f"com.lorvane.dev-{os.getpid()}"
    alive.mkdir()
    (alive / "tray-icon.png").write_bytes(b"x")
    again = Lorvane(desktop).wait_ready()
    try:
        assert leftovers(desktop, bar) == []
        assert (alive / "tray-icon.png").exists()
    finally:
        again.stop()
