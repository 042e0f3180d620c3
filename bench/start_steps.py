"""Where a start goes, with the profile kept from the start before: the milestones of the
process tree from the front's start to ready (the page loaded and the tray icon registered),
each as the median of several starts, in ms after the front's exec.

The milestones are the system calls that mark them (an exec, a connection to the session bus
or the display), recorded by strace with a seccomp filter, so that only those calls stop the
processes: the figures carry a small cost of their own, and like every start figure they are
noisy while the machine is busy.

  python3 bench/start_steps.py [--rounds N]
"""

import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "tests" / "e2e"))
from desktop import EXECUTABLE, Desktop, Lorvane, output_files, wait_for  # noqa: E402

MILESTONES = [
    ("the bar's program exec'd", lambda role, call, arg: role == "bar" and call == "execve"),
    ("bar: session bus connected", lambda role, call, arg: role == "bar" and call == "connect" and "dbus" in arg),
    ("bar: display connected", lambda role, call, arg: role == "bar" and call == "connect" and "X11-unix" in arg),
    ("network process exec'd", lambda role, call, arg: role == "network" and call == "execve"),
    ("sandbox for the bus proxy started", lambda role, call, arg: role == "proxy-sandbox" and call == "execve"),
    ("bus proxy exec'd", lambda role, call, arg: role == "proxy" and call == "execve"),
    ("web process's sandbox started", lambda role, call, arg: role == "web-sandbox" and call == "execve"),
    ("web process exec'd", lambda role, call, arg: role == "web" and call == "execve"),
    ("web process: display connected",
     lambda role, call, arg: role == "web" and call == "connect" and "X11-unix" in arg and "= 0" in arg),
]


def role_of(path, argv):
    if path.endswith("/libexec/lorvane/lorvane"):
        return "bar"
    if path.endswith("WebKitNetworkProcess"):
        return "network"
    if path.endswith("WebKitWebProcess"):
        return "web"
    if path.endswith("xdg-dbus-proxy"):
        return "proxy"
    if path.endswith("bwrap"):
        return "proxy-sandbox" if "xdg-dbus-proxy" in argv else "web-sandbox"
    return None


def milestones(trace):
    """{milestone: seconds after the first exec} from an strace -f -ttt log."""
    roles, found, first = {}, {}, None
    for line in trace.read_text().splitlines():
        parts = line.split(None, 2)
        if len(parts) < 3 or not parts[0].isdigit():
            continue
        pid, stamp, rest = int(parts[0]), float(parts[1]), parts[2]
        call = rest.split("(", 1)[0]
        if call == "execve" and "= 0" in rest:
            first = first if first is not None else stamp
            path = rest.split('"', 2)[1]
            roles[pid] = role_of(path, rest) or roles.get(pid)
        role = roles.get(pid)
        for name, matches in MILESTONES:
            if name not in found and matches(role, call, rest):
                found[name] = stamp - first
    return found


def start_once(desktop, folder):
    trace = folder / "strace.txt"
    stdout, stderr = output_files(folder, "traced")
    argv = ["strace", "-f", "-ttt", "-qq", "--seccomp-bpf", "-e", "trace=execve,connect", "-e", "signal=none",
            "-o", str(trace), str(EXECUTABLE)]
    started = time.monotonic()
    process = subprocess.Popen(argv, env=desktop.env, stdout=open(stdout, "w"), stderr=open(stderr, "w"))
    app = Lorvane.__new__(Lorvane)
    app.desktop, app.stdout_path, app.stderr_path, app.process = desktop, stdout, stderr, process
    wait_for(lambda: "page load finished" in app.stdout() and app._tray(), timeout=60, interval=0.002, what="ready")
    ready = time.monotonic() - started
    # Ended through the front, which the trace ends with.
    front = int(subprocess.run(["pgrep", "-P", str(process.pid)], capture_output=True, text=True).stdout.split()[0])
    os.kill(front, 15)
    process.wait(timeout=20)
    found = milestones(trace)
    found["ready (page loaded, tray registered)"] = ready
    return found


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--rounds", type=int, default=5)
    args = parser.parse_args()
    desktop = Desktop().start()
    desktop.env["G_MESSAGES_DEBUG"] = "lorvane"
    try:
        # The profile the later starts keep.
        first = Lorvane(desktop)
        wait_for(lambda: "page load finished" in first.stdout() and first._tray(), timeout=60, what="ready")
        first.stop()
        runs = []
        with tempfile.TemporaryDirectory() as folder:
            for _ in range(args.rounds):
                runs.append(start_once(desktop, Path(folder)))
    finally:
        desktop.stop()
    names = [name for name, _ in MILESTONES] + ["ready (page loaded, tray registered)"]
    print(f"start with a kept profile, {args.rounds} starts, ms after the front's exec (median, and each start):")
    for name in names:
        values = [run[name] * 1000 for run in runs if name in run]
        if values:
            print(f"  {name:40} {statistics.median(values):6.0f}   ({', '.join(f'{v:.0f}' for v in values)})")


if __name__ == "__main__":
    main()
