"""What the front costs: `lorvane --toggle` handed to a running instance (the command's wall
time and CPU time, p50 and p95 of 20, each toggle waited for on the screen before the next),
and the guard's memory while the bar runs under it (PSS, and its anonymous memory).

    /usr/bin/python3 bench/front.py [--rounds 20]

LORVANE_EXECUTABLE picks another build's program, to compare."""

import argparse
import os
import subprocess
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "tests" / "e2e"))
from desktop import EXECUTABLE, Desktop, Lorvane, wait_for  # noqa: E402


def percentile(values, p):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, round(p / 100 * (len(ordered) - 1)))]


def rollup(pid, key):
    for line in Path(f"/proc/{pid}/smaps_rollup").read_text().splitlines():
        if line.startswith(key):
            return int(line.split()[1])
    return 0


def toggle(env):
    """Runs `lorvane --toggle`; (wall ms, CPU ms of the command and what it started)."""
    started = time.monotonic()
    process = subprocess.Popen([str(EXECUTABLE), "--toggle"], env=env, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(process.pid, 0)
    wall = (time.monotonic() - started) * 1000
    process.returncode = os.waitstatus_to_exitcode(status)
    assert process.returncode == 0, process.returncode
    return wall, (usage.ru_utime + usage.ru_stime) * 1000


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--rounds", type=int, default=20)
    args = parser.parse_args()
    desktop = Desktop().start()
    try:
        app = Lorvane(desktop).wait_ready()
        # The first press after start only dismisses (the window starts hidden).
        app.first_hot_key_press(lambda: toggle(desktop.env))
        walls, cpus = [], []
        for _ in range(args.rounds):
            shown = app.window.viewable()
            wall, cpu = toggle(desktop.env)
            walls.append(wall)
            cpus.append(cpu)
            wait_for(lambda: app.window.viewable() != shown, timeout=5, interval=0.002, what="the toggle's effect")
            time.sleep(0.1)
        time.sleep(2)
        guard = app.process.pid
        print(f"lorvane --toggle handed over, {args.rounds} times: wall p50 {percentile(walls, 50):.1f} ms, "
              f"p95 {percentile(walls, 95):.1f} ms; CPU p50 {percentile(cpus, 50):.1f} ms, "
              f"p95 {percentile(cpus, 95):.1f} ms")
        print(f"the guard ({Path(f'/proc/{guard}/comm').read_text().strip()}, process {guard}) while the bar runs: "
              f"PSS {rollup(guard, 'Pss:') / 1024:.2f} MiB, anonymous {rollup(guard, 'Anonymous:') / 1024:.2f} MiB, "
              f"RSS {rollup(guard, 'Rss:') / 1024:.2f} MiB")
        app.stop()
    finally:
        desktop.stop()


if __name__ == "__main__":
    main()
