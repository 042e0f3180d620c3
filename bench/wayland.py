"""Lorvane's figures on a Wayland desktop (headless sway, the stand-in portal), beside the same
figures on the X11 test desktop: summon latency (hot-key press to bar painted) and lost keys
(the hot key, then at once 20 letters 40 ms apart and Enter).

    /usr/bin/python3 bench/wayland.py [--rounds 30] [--only summon|keys] [--no-x11]

On Wayland the press is the portal's Activated signal and the letters come from wtype's
virtual keyboard; on X11 both are XTest key presses. Run it as root (sway then runs as its
own user, as in the end-to-end tests)."""

import argparse
import subprocess
import sys
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
sys.path.insert(0, str(ROOT / "tests/e2e"))
sys.path.insert(0, str(ROOT / "bench"))

from desktop import close_to  # noqa: E402
from processes import wait_for  # noqa: E402
from test_wayland_launcher import BAR, TOP, WaylandLorvane, bound, press  # noqa: E402
from wayland_desktop import BACKGROUND, WaylandDesktop  # noqa: E402

WORD = "abcdefghijklmnopqrst"  # 20 distinct letters: a lost or swapped one shows
# wtype plugs in a keyboard of its own; clients learn of it after a round trip. It waits this
# long before its first key, and the press is sent a little before that ends, so that the
# letters follow the press at once, as a user's would.
SETTLE_MS = 300
PRESS_BEFORE_FIRST_KEY_MS = 40


def percentile(values, p):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, round(p / 100 * (len(ordered) - 1)))]


def summary(values):
    return f"p50 {percentile(values, 50):.1f} ms, p95 {percentile(values, 95):.1f} ms, max {max(values):.1f} ms"


class WaylandBar:
    def __init__(self, desktop):
        self.desktop = desktop
        self.app = WaylandLorvane(desktop)
        wait_for(lambda: bound(desktop), 30, what="the hot key bound")
        # The first press after start dismisses (the window starts hidden, not minimised).
        press(desktop)
        wait_for(lambda: self.app.caption() == "Show", 30, what="the first press")
        # The first summon paints the page for the first time; the rounds measure the ones after.
        self.summon()
        self.dismiss()

    def centre(self):
        """The bar's middle pixel, captured alone (a whole-screen capture takes far longer)."""
        shot = subprocess.run(["grim", "-g", f"960,{TOP + 50} 1x1", "-t", "ppm", "-"], env=self.desktop.env,
                              check=True, capture_output=True).stdout
        return tuple(shot[-3:])

    def summoned(self):
        return close_to(self.centre(), BAR)

    def summon(self):
        press(self.desktop)
        wait_for(self.summoned, timeout=30, interval=0.0005, what="the summoned bar")

    def dismiss(self):
        press(self.desktop)
        wait_for(lambda: self.centre() == BACKGROUND, timeout=30, what="the dismissed bar")

    def stop(self):
        self.app.stop()


def wayland_summon(bar, rounds):
    times = []
    for _ in range(rounds):
        started = time.monotonic()
        bar.summon()
        times.append((time.monotonic() - started) * 1000)
        time.sleep(0.1)
        bar.dismiss()
        time.sleep(0.1)
    return times


def wayland_lost_keys(bar, gap_ms, rounds):
    """From hidden: the hot key, then at once the letters and Enter. Returns the addresses of
    the rounds that lost or reordered a letter (a round that opened nothing counts too)."""
    wrong = []
    for _ in range(rounds):
        bar.summon()
        bar.dismiss()
        opened = len(bar.desktop.opened_addresses())
        typist = subprocess.Popen(["wtype", "-s", str(SETTLE_MS), "-d", str(gap_ms), WORD, "-k", "Return"],
                                  env=bar.desktop.env)
        time.sleep((SETTLE_MS - PRESS_BEFORE_FIRST_KEY_MS) / 1000)
        press(bar.desktop)
        typist.wait(timeout=30)
        try:
            wait_for(lambda: len(bar.desktop.opened_addresses()) > opened, timeout=3, what="the browser")
            address = bar.desktop.opened_addresses()[opened]
        except TimeoutError:
            address = "(nothing opened)"
        if not address.endswith("q=" + WORD):
            wrong.append(address)
        # Enter minimises the bar; a round whose Enter was lost leaves it up with its letters,
        # which the next round must not find.
        if bar.summoned():
            subprocess.run(["wtype", "-s", str(SETTLE_MS)] + ["-k", "BackSpace"] * 30, env=bar.desktop.env,
                           check=True, timeout=30)
            bar.dismiss()
    return wrong


def x11_figures(only, rounds):
    import bench  # the X11 benchmark's bar, driven with XTest
    from desktop import Desktop

    desktop = Desktop().start()
    try:
        bar = bench.Bar(desktop)
        try:
            if only in (None, "summon"):
                times = bench.summon_latency({"Lorvane": bar}, rounds)["Lorvane"]
                print(f"X11 summon (hot key -> bar painted and focused), {rounds} rounds: {summary(times)}")
            if only in (None, "keys"):
                wrong = bench.lost_keys(bar, "hidden", 40, rounds)
                print(f"X11 lost keys from hidden, 40 ms apart: {len(wrong)} of {rounds} rounds lost or reordered"
                      f" a letter {wrong[:3]}")
        finally:
            bar.stop()
    finally:
        desktop.stop()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--rounds", type=int, default=30)
    parser.add_argument("--only", choices=["summon", "keys"])
    parser.add_argument("--no-x11", action="store_true", help="skip the X11 figures")
    args = parser.parse_args()

    desktop = WaylandDesktop().start()
    try:
        bar = WaylandBar(desktop)
        try:
            if args.only in (None, "summon"):
                times = wayland_summon(bar, args.rounds)
                print(f"Wayland summon (portal press -> bar painted), {args.rounds} rounds: {summary(times)}")
                # Each look at the screen is a grim run: the figure above is late by up to one.
                looks = []
                for _ in range(20):
                    started = time.monotonic()
                    bar.centre()
                    looks.append((time.monotonic() - started) * 1000)
                print(f"  one look at the screen (grim, 1 pixel): {summary(looks)}")
            if args.only in (None, "keys"):
                wrong = wayland_lost_keys(bar, 40, args.rounds)
                print(f"Wayland lost keys from hidden, 40 ms apart: {len(wrong)} of {args.rounds} rounds lost or"
                      f" reordered a letter {wrong[:3]}")
        finally:
            bar.stop()
    finally:
        desktop.stop()
    if not args.no_x11:
        x11_figures(args.only, args.rounds)


if __name__ == "__main__":
    main()
