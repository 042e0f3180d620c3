"""Memory kept per typed key: anonymous memory of the UI process and of its web processes
before and after typing bursts ("qzxj" and four BackSpaces, repeated) into a focused text
field, in Lorvane's bar, in a bare web view with one text field and in a GTK text field
(bench/plain_input_window.py, the toolkit alone), on the same virtual desktop. Anonymous memory
is what a process allocated itself; other programs sharing the engine's libraries do not move it.

  python3 bench/typing_growth.py [--bursts 300] [--rounds 3]
"""

import argparse
import subprocess
import sys
import time
from pathlib import Path

from bench import Bar, descendants, key_press
from desktop import Desktop, wait_for

HERE = Path(__file__).resolve().parent


def anonymous_by_process(pid):
    """{process name: anonymous KiB} over the process tree of pid."""
    found = {}
    for process in descendants(pid):
        try:
            name = Path(f"/proc/{process}/comm").read_text().strip()
            for line in Path(f"/proc/{process}/smaps_rollup").read_text().splitlines():
                if line.startswith("Anonymous:"):
                    found[name] = found.get(name, 0) + int(line.split()[1])
        except OSError:
            continue
    return {name: kib for name, kib in found.items() if kib}


def type_bursts(display, count):
    for _ in range(count):
        for letter in "qzxj":
            key_press(display, letter)
        for _ in range(4):
            key_press(display, "BackSpace")
        time.sleep(0.02)


def measure(label, pid, display, bursts, rounds):
    type_bursts(display, 50)  # warm-up
    time.sleep(2)
    before = anonymous_by_process(pid)
    for done in range(1, rounds + 1):
        type_bursts(display, bursts)
        time.sleep(2)
        after = anonymous_by_process(pid)
        keys = done * bursts * 8
        growth = ", ".join(f"{name} {(kib - before.get(name, 0)) / 1024:+.2f} MiB" for name, kib in after.items())
        print(f"{label}, after {keys} keys: {growth}", flush=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bursts", type=int, default=300, help="bursts of 8 keys per round")
    parser.add_argument("--rounds", type=int, default=3)
    args = parser.parse_args()

    desktop = Desktop().start()
    try:
        bar = Bar(desktop)
        try:
            bar.hot_key()
            wait_for(lambda: bar.window.viewable() and bar.window.is_active(), timeout=10, what="the summoned bar")
            measure("Lorvane", bar.app.process.pid, desktop.display, args.bursts, args.rounds)
        finally:
            bar.stop()
        for label, options in (("bare web view", []), ("GTK text field", ["--gtk"])):
            plain = subprocess.Popen([sys.executable, str(HERE / "plain_input_window.py"), *options],
                                     env=desktop.env, stdout=subprocess.PIPE, text=True)
            try:
                plain.stdout.readline()
                time.sleep(3)
                measure(label, plain.pid, desktop.display, args.bursts, args.rounds)
            finally:
                plain.terminate()
                plain.wait(timeout=10)
    finally:
        desktop.stop()


if __name__ == "__main__":
    sys.exit(main())
