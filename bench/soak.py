"""Long use: thousands of summon/type/dismiss cycles and a flood of hot-key presses (each one
a message the host pushes to the page), on a virtual desktop.

Prints the PSS of the program and of its web processes after a warm-up and at the end (the aim
is growth of at most 5 MB after warm-up), and checks at every checkpoint that the process is
alive and that the tray caption agrees with the window ("Hide" while the bar is shown, "Show"
while it is not). Exits non-zero when a checkpoint fails.

  python3 bench/soak.py [--cycles N] [--flood N]
"""

import argparse
import sys
import time

from bench import Bar, descendants, pss_kib, wait_for
from desktop import Desktop


def weigh(bar):
    host = bar.app.process.pid
    others = [pid for pid in descendants(host) if pid != host]
    return pss_kib(host), sum(pss_kib(pid) for pid in others)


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
        host_before, web_before = weigh(bar)
        print(f"after {args.warm_up} warm-up cycles: host {host_before / 1024:.1f} MiB, "
              f"web processes {web_before / 1024:.1f} MiB", flush=True)

        started = time.monotonic()
        for i in range(1, args.cycles + 1):
            cycle(bar, str(i))
            if i % 250 == 0:
                checkpoint(bar, f"cycle {i}")
                host, web = weigh(bar)
                print(f"  cycle {i}: host {host / 1024:.1f} MiB, web processes {web / 1024:.1f} MiB", flush=True)
        print(f"{args.cycles} summon/type/dismiss cycles in {time.monotonic() - started:.0f} s", flush=True)

        started = time.monotonic()
        for _ in range(args.flood):
            bar.hot_key()
        time.sleep(3)
        checkpoint(bar, "after the flood")
        print(f"flood of {args.flood} hot-key presses in {time.monotonic() - started:.0f} s", flush=True)

        time.sleep(2)
        host_after, web_after = weigh(bar)
        host_growth = (host_after - host_before) / 1024
        web_growth = (web_after - web_before) / 1024
        print(f"at the end: host {host_after / 1024:.1f} MiB ({host_growth:+.1f}), "
              f"web processes {web_after / 1024:.1f} MiB ({web_growth:+.1f})")
        verdict = "within" if host_growth <= 5 and web_growth <= 5 else "OVER"
        print(f"growth after warm-up: {verdict} the 5 MB aim; process alive; caption and window agreed "
              f"at every checkpoint")
        print(f"hot-key presses that did not bring the bar up: {len(missed)}" + "".join(f"\n  {m}" for m in missed))
    finally:
        bar.stop()
        desktop.stop()


if __name__ == "__main__":
    sys.exit(main())
