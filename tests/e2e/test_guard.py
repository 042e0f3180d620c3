"""The front that the session starts, `lorvane`, and the bar's process it guards: both show as
`lorvane`; a bar's process killed the way the kernel's out-of-memory killer does it comes back,
and the guard says so; one that crashes at every start is given up after a few tries, with a
message, and nothing of it is left."""

import os
import signal
import subprocess
import time
from pathlib import Path

from desktop import BUILD, EXECUTABLE, Lorvane, parent_of, wait_for
from test_leftovers import leftovers, started

BAR_PROGRAM = BUILD / "libexec/lorvane/lorvane"


def process_name(pid):
    return subprocess.run(["ps", "-o", "comm=", "-p", str(pid)], capture_output=True, text=True).stdout.strip()


def test_a_killed_bar_is_started_again_and_both_processes_are_called_lorvane(desktop):
    app, bar = started(desktop)
    try:
        assert parent_of(bar) == app.process.pid
        assert os.readlink(f"/proc/{app.process.pid}/exe") == str(EXECUTABLE.resolve())
        assert [process_name(app.process.pid), process_name(bar)] == ["lorvane", "lorvane"]

        os.kill(bar, signal.SIGKILL)
        wait_for(lambda: "the bar's process was killed (Killed, SIGKILL); starting it again" in app.stderr(),
                 what="the guard to say why it starts the bar again")
        again = wait_for(lambda: app.bar_pid() not in (bar, app.process.pid) and app.bar_pid(),
                         what="the bar's process again")
        # What the killed process kept in the runtime folder went with it.
        assert leftovers(desktop, bar) == []
        app.wait_ready()
        assert app.process.poll() is None and process_name(again) == "lorvane"
        assert "gives up" not in app.stderr()
    finally:
        app.stop()
    # Asked to end, the guard ends the bar with it.
    assert app.exit_code() == -signal.SIGTERM
    wait_for(lambda: not os.path.exists(f"/proc/{again}"), what="the bar's process to end with the guard")


def test_a_bar_that_crashes_at_every_start_is_given_up_with_a_message(desktop, tmp_path):
    crashing = tmp_path / "crashing-bar"
    crashing.write_text("#!/bin/sh\nulimit -c 0\nkill -SEGV $$\n")
    crashing.chmod(0o755)
    # The bar's program, as the front finds it, swapped for one that crashes as it starts.
    app = Lorvane(desktop, prepare=f"mount --bind {crashing} {BAR_PROGRAM}")
    started = time.monotonic()
    assert app.exit_code(timeout=30) == 101
    lines = app.stderr().splitlines()
    restarts = [line for line in lines if line.startswith("the bar's process crashed (Segmentation fault, SIGSEGV)")]
    # Four restarts, paced, each saying why; then the fifth failure ends it.
    assert len(restarts) == 5, lines
    assert [r.split("; ")[1].split(" (")[0] for r in restarts[:4]] == [
        "starting it again at once", "starting it again in 250 ms", "starting it again in 500 ms",
        "starting it again in 1000 ms"]
    assert "Lorvane gives up" in restarts[4]
    assert time.monotonic() - started < 20
    assert [p.name for p in desktop.runtime.iterdir() if p.name.startswith("com.lorvane.dev-")] == []


def test_the_front_loads_neither_the_toolkit_nor_the_web_engine(desktop):
    app, bar = started(desktop)
    try:
        def libraries(pid):
            return {Path(line.split()[-1]).name for line in Path(f"/proc/{pid}/maps").read_text().splitlines()
                    if ".so" in line}
        front = libraries(app.process.pid)
        assert not {name for name in front if name.startswith(("libgtk", "libgdk", "libwebkit", "libjavascript"))}
        # The same question asked of the bar's process, so that the check is known to look.
        assert any(name.startswith("libwebkit2gtk") for name in libraries(bar))
    finally:
        app.stop()
