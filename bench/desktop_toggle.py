"""A summon where the desktop runs a command for the key (sway's `bindsym`; no portal there
offers global shortcuts): press -> bar painted for Lorvane, bound to `lorvane --toggle`, beside a
plain GTK window of the same size toggled through the same binding by `gdbus`
(bench/plain_toggle_window.py); p50 and p95 of 20 summons each. And the fast typist: the key,
then 200 letters typed from the moment the press is sent, and Enter: how many letters did not
arrive.

    /usr/bin/python3 bench/desktop_toggle.py [--rounds 20]

The press and the letters come from wtype's virtual keyboards, which clients learn of only
after a round trip: each run waits with its keyboard plugged in before its first key, and the
clock starts when that wait ends. "Painted" is the window's middle pixel in grim's capture.
Run it as root (sway runs as its own user, as in the end-to-end tests)."""

import argparse
import re
import subprocess
import sys
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
sys.path.insert(0, str(ROOT / "tests/e2e"))

from desktop import EXECUTABLE, close_to  # noqa: E402
from test_wayland_launcher import BAR, TOP, WaylandLorvane  # noqa: E402
from wayland_desktop import BACKGROUND, WaylandDesktop, wait_for  # noqa: E402

PLAIN = ROOT / "bench/plain_toggle_window.py"
PLAIN_APP_ID = "dev.lorvane.PlainToggle"
PLAIN_COLOUR = (200, 40, 160)
PLAIN_TOGGLE = (f"gdbus call --session --dest {PLAIN_APP_ID} --object-path /dev/lorvane/PlainToggle "
                "--method org.gtk.Actions.Activate toggle [] {}")
SETTLE_MS = 300
LETTERS = "abcdefghijklmnopqrst" * 10  # 200 letters: which ones are lost shows
TYPING_GAP_MS = 15


def percentile(values, p):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, round(p / 100 * (len(ordered) - 1)))]


def centre(desktop):
    shot = subprocess.run(["grim", "-g", f"960,{TOP + 50} 1x1", "-t", "ppm", "-"], env=desktop.env, check=True,
                          capture_output=True).stdout
    return tuple(shot[-3:])


def press(desktop):
    """Ctrl+` through sway's binding; returns when the key is sent (the keyboard's settle time
    after the start of wtype)."""
    typist = subprocess.Popen(["wtype", "-s", str(SETTLE_MS), "-M", "ctrl", "-k", "grave", "-m", "ctrl"],
                              env=desktop.env)
    time.sleep(SETTLE_MS / 1000)
    return typist, time.monotonic()


class Subject:
    """What the key summons: its colour on the screen, and the text its last Enter carried."""

    def __init__(self, desktop, colour):
        self.desktop, self.colour = desktop, colour

    def up(self):
        return close_to(centre(self.desktop), self.colour)

    def summon(self):
        typist, pressed = press(self.desktop)
        wait_for(self.up, timeout=30, interval=0.0005, what="the window painted")
        painted = time.monotonic()
        typist.wait(timeout=10)
        return (painted - pressed) * 1000

    def dismiss(self):
        typist, _ = press(self.desktop)
        typist.wait(timeout=10)
        wait_for(lambda: centre(self.desktop) == BACKGROUND, timeout=30, what="the window gone")


class LorvaneSubject(Subject):
    def __init__(self, desktop):
        super().__init__(desktop, BAR)
        self.app = WaylandLorvane(desktop)
        # The first press after start only dismisses (the window starts hidden).
        wait_for(lambda: self.app.caption() == "Show" or (press(desktop)[0].wait() and False) or
                 (time.sleep(0.5) or self.app.caption() == "Show"), timeout=60, what="the first press")

    def entered(self):
        opened = self.desktop.opened_addresses()
        return re.sub(r".*[?&]q=", "", opened[-1]) if opened else None

    def stop(self):
        self.app.stop()


class PlainSubject(Subject):
    def __init__(self, desktop):
        super().__init__(desktop, PLAIN_COLOUR)
        self.output = desktop.output / "plain.txt"
        self.process = subprocess.Popen(["/usr/bin/python3", str(PLAIN)], env=desktop.env,
                                        stdout=open(self.output, "w"), stderr=subprocess.STDOUT,
                                        **desktop.as_session_user())
        wait_for(lambda: "ready" in self.output.read_text().splitlines(), timeout=30, what="the plain window")

    def entered(self):
        lines = [line for line in self.output.read_text().splitlines() if line.startswith("entered ")]
        return lines[-1][len("entered "):] if lines else None

    def stop(self):
        self.process.terminate()
        self.process.wait(timeout=10)


def summons(subject, rounds):
    times = []
    for _ in range(rounds):
        times.append(subject.summon())
        time.sleep(0.1)
        subject.dismiss()
        time.sleep(0.2)
    return times


def fast_typist(subject):
    """The key, and from the moment it is sent 200 letters and Enter; the letters lost."""
    before = subject.entered()
    typist = subprocess.Popen(["wtype", "-s", str(SETTLE_MS), "-d", str(TYPING_GAP_MS), LETTERS, "-k", "Return"],
                              env=subject.desktop.env)
    # Both keyboards end their settle time together: the press goes first, the letters follow.
    time.sleep(0.005)
    press(subject.desktop)[0].wait(timeout=10)
    typist.wait(timeout=60)
    try:
        wait_for(lambda: subject.entered() not in (None, before), timeout=5, what="Enter")
        arrived = subject.entered()
    except TimeoutError:
        arrived = ""
    if subject.up():
        subject.dismiss()
    return len(LETTERS) - len(arrived)


def measure(make, binding, rounds):
    desktop = WaylandDesktop(offer_shortcuts=False, session_user=True,
                             bindings=[binding, f'for_window [app_id="{PLAIN_APP_ID}"] floating enable']).start()
    try:
        subject = make(desktop)
        try:
            subject.summon()
            subject.dismiss()
            return summons(subject, rounds), fast_typist(subject)
        finally:
            subject.stop()
    finally:
        desktop.stop()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--rounds", type=int, default=20)
    args = parser.parse_args()
    results = {
        "Lorvane": measure(LorvaneSubject, f"bindsym Ctrl+grave exec {EXECUTABLE} --toggle", args.rounds),
        "plain GTK window": measure(PlainSubject, f"bindsym Ctrl+grave exec {PLAIN_TOGGLE}", args.rounds),
    }
    print(f"sway, press -> painted through the key binding, {args.rounds} summons each:")
    for name, (times, lost) in results.items():
        print(f"  {name:18} p50 {percentile(times, 50):6.1f} ms, p95 {percentile(times, 95):6.1f} ms; "
              f"fast typist: {lost} of {len(LETTERS)} letters lost")
    (lorvane, _), (plain, _) = results["Lorvane"], results["plain GTK window"]
    print(f"  ratio              p50 x{percentile(lorvane, 50) / percentile(plain, 50):.2f}, "
          f"p95 x{percentile(lorvane, 95) / percentile(plain, 95):.2f}")


if __name__ == "__main__":
    main()
