"""Long use: thousands of summon/type/dismiss cycles and a flood of hot-key presses (each one
a message the host pushes to the page), on a virtual desktop.

Prints the PSS and the anonymous memory of the program and of its web processes after a
warm-up and at the end (the aim is growth of at most 5 MB after warm-up, judged on anonymous
memory, which other programs cannot move), and checks at every checkpoint that the process is
alive and that the tray caption agrees with the window ("Hide" while the bar is shown, "Show"
while it is not). Exits non-zero when a checkpoint fails.

  python3 bench/soak.py [--cycles N] [--flood N]
"""

import argparse
import sys
import time
from pathlib import Path

from Xlib import X

from bench import Bar, descendants, pss_kib, wait_for
from desktop import Desktop


def anonymous_kib(pid):
    """The process's anonymous memory: what it allocated itself. Unlike PSS, it does not move
    when other programs start or stop sharing the web engine's libraries with us."""
    try:
        for line in Path(f"/proc/{pid}/smaps_rollup").read_text().splitlines():
            if line.startswith("Anonymous:"):
                return int(line.split()[1])
    except OSError:
        pass
    return 0


def process_name(pid):
    try:
        return Path(f"/proc/{pid}/comm").read_text().strip()
    except OSError:
        return "?"


def weigh(bar):
    """{"host"|"web"|<web process name>: (PSS KiB, anonymous KiB)}; "web" sums the web view's
    processes, and each of them is also listed by name, so that growth can be placed."""
    host = bar.app.bar_pid()
    others = [pid for pid in descendants(host) if pid != host]
    weights = {"host": (pss_kib(host), anonymous_kib(host)),
               "web": (sum(pss_kib(pid) for pid in others), sum(anonymous_kib(pid) for pid in others))}
    for pid in others:
        name = process_name(pid)
        pss, anon = weights.get(name, (0, 0))
        weights[name] = (pss + pss_kib(pid), anon + anonymous_kib(pid))
    return weights


def describe(weights):
    return ", ".join(f"{name} PSS {pss / 1024:.1f} MiB, anonymous {anon / 1024:.1f} MiB"
                     for name, (pss, anon) in weights.items())


def checkpoint(bar, label):
    if bar.app.process.poll() is not None:
        raise SystemExit(f"{label}: the process ended with {bar.app.process.returncode}")
    # The caption follows the window; give the loop a moment to settle after the last press.
    def agree():
        caption = bar.app.tray.labels()[0]
        return (caption == "Hide") == bar.window.viewable()
    try:
        wait_for(agree, timeout=10, what="the caption to agree with the window")
    except TimeoutError:
        raise SystemExit(f"{label}: tray caption {bar.app.tray.labels()[0]!r}, window viewable "
                         f"{bar.window.viewable()}")


missed = []  # cycles whose hot-key press did not bring the bar up


def focus_handed_on(bar):
    """True once the window manager has given the keyboard focus a new home after the bar went.

    Withdrawing the focused bar sends the X focus to None for a millisecond or two (the revert
    goes through the dying frame) before the window manager picks its fallback. Key presses in
    that gap are thrown away by the server, hot key included, for every client alike; no person
    can press a key again that soon, but a script that presses the moment the bar is unmapped
    lands in it about once in 20 cycles."""
    focus = bar.display.get_input_focus()
    window = focus.focus if isinstance(focus.focus, int) else focus.focus.id
    return window != X.NONE and focus.revert_to != X.RevertToNone


def cycle(bar, number):
    up = lambda: bar.window.viewable() and bar.window.is_active()  # noqa: E731
    bar.hot_key()
    try:
        wait_for(up, timeout=5, what="the summoned bar")
    except TimeoutError:
        # Counted and reported, then pressed once more so that the run goes on.
        missed.append(f"{number}: viewable {bar.window.viewable()}, WM state {bar.window.wm_state()}, "
                      f"caption {bar.app.tray.labels()[0]!r}")
        bar.hot_key()
        wait_for(up, timeout=10, what="the summoned bar after a second press")
    for letter in "yout":
        bar.key(letter)
    for _ in range(4):
        bar.key("BackSpace")
    bar.hot_key()
    wait_for(bar.dismissed, timeout=10, what="the dismissed bar")
    wait_for(lambda: focus_handed_on(bar), timeout=10, interval=0.0005, what="the focus to find a new home")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cycles", type=int, default=2000)
    parser.add_argument("--flood", type=int, default=2000, help="hot-key presses in the flood")
    parser.add_argument("--warm-up", type=int, default=100)
    args = parser.parse_args()

    desktop = Desktop().start()
    bar = Bar(desktop)
    try:
        # The first press after start may still be settling: start from an agreed, hidden bar.
        time.sleep(2)
        checkpoint(bar, "after start")
        for i in range(args.warm_up):
            cycle(bar, f"warm-up {i + 1}")
        time.sleep(2)
        checkpoint(bar, "after warm-up")
        before = weigh(bar)
        print(f"after {args.warm_up} warm-up cycles: {describe(before)}", flush=True)

        started = time.monotonic()
        for i in range(1, args.cycles + 1):
            cycle(bar, str(i))
            if i % 250 == 0:
                checkpoint(bar, f"cycle {i}")
                print(f"  cycle {i}: {describe(weigh(bar))}", flush=True)
        print(f"{args.cycles} summon/type/dismiss cycles in {time.monotonic() - started:.0f} s", flush=True)

        started = time.monotonic()
        for _ in range(args.flood):
            bar.hot_key()
        time.sleep(3)
        checkpoint(bar, "after the flood")
        print(f"flood of {args.flood} hot-key presses in {time.monotonic() - started:.0f} s", flush=True)

        time.sleep(2)
        after = weigh(bar)
        print(f"at the end: {describe(after)}")
        # Judged on anonymous memory: PSS also moves with whatever else maps the same libraries.
        growth = {name: (after[name][1] - before[name][1]) / 1024 for name in after}
        pss_growth = {name: (after[name][0] - before[name][0]) / 1024 for name in after}
        print("growth after warm-up: " + ", ".join(
            f"{name} anonymous {growth[name]:+.1f} MiB (PSS {pss_growth[name]:+.1f})" for name in growth))
        verdict = "within" if growth["host"] <= 5 and growth["web"] <= 5 else "OVER"
        print(f"anonymous growth: {verdict} the 5 MB aim; process alive; caption and window agreed "
              f"at every checkpoint")
        print(f"hot-key presses that did not bring the bar up: {len(missed)}" + "".join(f"\n  {m}" for m in missed))
    finally:
        bar.stop()
        desktop.stop()


if __name__ == "__main__":
    sys.exit(main())
