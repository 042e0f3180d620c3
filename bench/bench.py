"""Lorvane's figures, measured on a virtual desktop (Xvfb + openbox + a compositing manager).

  cold start -> ready   process start until the tray icon is registered and the page has
                        finished loading (median of 5)
  idle memory           PSS of the program and its web-view processes, 3 s after ready
                        (median of 5)
  executable size       the stripped executable, and the stripped lorvane.exe
  summon latency        real key press -> window mapped, focused and the bar painted
                        (p50, p95 over 50 summons)
  lost keys             hot key, then at once 10 characters typed 15 ms apart and Enter,
                        100 rounds: how many rounds lost a character
  key -> repaint        a key typed into the site field -> its glyph on screen (p50, p95)
"""

import argparse
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "tests" / "e2e"))
from Xlib import X, XK  # noqa: E402
from Xlib.ext import xtest  # noqa: E402

from desktop import BAR, BUILD, Desktop, Lorvane, close_to, wait_for  # noqa: E402


def percentile(values, p):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(round(p / 100 * (len(ordered) - 1))))]


def pss_kib(pid):
    try:
        for line in Path(f"/proc/{pid}/smaps_rollup").read_text().splitlines():
            if line.startswith("Pss:"):
                return int(line.split()[1])
    except OSError:
        pass
    return 0


def descendants(pid):
    children = {}
    for stat in Path("/proc").glob("[0-9]*/stat"):
        try:
            fields = stat.read_text().rsplit(")", 1)[1].split()
            children.setdefault(int(fields[1]), []).append(int(stat.parent.name))
        except (OSError, IndexError, ValueError):
            continue
    found, stack = [], [pid]
    while stack:
        current = stack.pop()
        found.append(current)
        stack.extend(children.get(current, []))
    return found


def start_once():
    desktop = Desktop().start()
    desktop.env["G_MESSAGES_DEBUG"] = "lorvane"
    try:
        started = time.monotonic()
        app = Lorvane(desktop)
        app.tray = None
        wait_for(lambda: "page load finished" in app.stdout() and app._tray(), timeout=30, interval=0.002,
                 what="ready")
        ready = time.monotonic() - started
        time.sleep(3)
        memory = sum(pss_kib(pid) for pid in descendants(app.process.pid))
        app.stop()
        return ready, memory
    finally:
        desktop.stop()


def executable_size():
    with tempfile.TemporaryDirectory() as folder:
        copy = Path(folder) / "lorvane"
        shutil.copy(BUILD / "lorvane", copy)
        subprocess.run(["strip", str(copy)], check=True)
        return copy.stat().st_size


def windows_executable_size():
    with tempfile.TemporaryDirectory() as folder:
        copy = Path(folder) / "lorvane.exe"
        shutil.copy(Path(__file__).resolve().parents[1] / "build-win" / "lorvane.exe", copy)
        subprocess.run(["x86_64-w64-mingw32-strip", str(copy)], check=True)
        return copy.stat().st_size


class Bar:
    """A running Lorvane whose bar is driven with XTest key presses."""

    def __init__(self):
        self.desktop = Desktop().start()
        self.app = Lorvane(self.desktop).wait_ready()
        self.display = self.desktop.display
        self.window = self.app.window
        # The first press after start dismisses (the window starts hidden, not minimised).
        self.app.first_hot_key_press(self.hot_key)

    def key(self, keysym_name, modifiers=()):
        codes = [self.display.keysym_to_keycode(XK.string_to_keysym(m)) for m in modifiers]
        code = self.display.keysym_to_keycode(XK.string_to_keysym(keysym_name))
        for c in codes:
            xtest.fake_input(self.display, X.KeyPress, c)
        xtest.fake_input(self.display, X.KeyPress, code)
        xtest.fake_input(self.display, X.KeyRelease, code)
        for c in reversed(codes):
            xtest.fake_input(self.display, X.KeyRelease, c)
        self.display.sync()

    def hot_key(self):
        self.key("grave", ["Control_L"])

    def summoned(self):
        x, y, _, _ = self.window.geometry()
        return (self.window.viewable() and self.window.wm_state() == 1 and self.window.is_active()
                and close_to(self.desktop.pixel(x + 960, y + 50), BAR))

    def dismissed(self):
        return not self.window.viewable()

    def stop(self):
        self.app.stop()
        self.desktop.stop()


def summon_latency(bar, rounds=50):
    times = []
    for _ in range(rounds):
        started = time.monotonic()
        bar.hot_key()
        wait_for(bar.summoned, timeout=5, interval=0.0005, what="the summoned bar")
        times.append((time.monotonic() - started) * 1000)
        bar.hot_key()
        wait_for(bar.dismissed, timeout=5, what="the dismissed bar")
        time.sleep(0.05)
    return times


def lost_keys(bar, rounds=100):
    """Each round: the hot key, then at once 10 characters 15 ms apart and Enter, as a user
    who does not wait for the bar. Enter leaves the window minimised, so every round's hot
    key brings it up again."""
    lost = []
    letters = "qzjxkvbwpf"  # no catalogue name begins with these, so Enter searches Google for them
    for i in range(rounds):
        bar.hot_key()
        for letter in letters:
            time.sleep(0.015)
            bar.key(letter)
        time.sleep(0.015)
        bar.key("Return")
        wait_for(lambda: len(bar.desktop.opened_addresses()) > i, timeout=5, what="the browser")
        if not bar.desktop.opened_addresses()[i].endswith("q=" + letters):
            lost.append(bar.desktop.opened_addresses()[i])
        wait_for(lambda: bar.window.wm_state() == 3, timeout=5, what="the minimised bar")
    return lost


def key_to_repaint(bar, samples=40):
    bar.hot_key()
    wait_for(bar.summoned, timeout=5, interval=0.001, what="the summoned bar")
    x, y, _, _ = bar.window.geometry()
    root = bar.display.screen().root
    # The site field's first characters start just right of the leading glyph.
    area = (x + 384 + 70, y + 30, 300, 40)
    grab = lambda: root.get_image(*area, X.ZPixmap, 0xFFFFFFFF).data  # noqa: E731
    times = []
    for i in range(samples):
        before = grab()
        started = time.monotonic()
        bar.key("m")
        wait_for(lambda: grab() != before, timeout=2, interval=0.0005, what="the repaint")
        times.append((time.monotonic() - started) * 1000)
        if i % 10 == 9:
            for _ in range(10):
                bar.key("BackSpace")
            time.sleep(0.1)
        time.sleep(0.03)
    return times


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--quick", action="store_true", help="fewer rounds")
    parser.add_argument("--only-keys", action="store_true", help="only the lost-keys rounds")
    args = parser.parse_args()
    if args.only_keys:
        bar = Bar()
        try:
            lost = lost_keys(bar, 100)
            print(f"lost keys: {len(lost)} of 100 rounds lost a character" + "".join(f"\n  {a}" for a in lost))
        finally:
            bar.stop()
        return
    runs = [start_once() for _ in range(5)]
    print(f"cold start -> ready: median {statistics.median(r[0] for r in runs) * 1000:.0f} ms "
          f"({', '.join(f'{r[0] * 1000:.0f}' for r in runs)})")
    print(f"idle memory (PSS, program + web processes): median {statistics.median(r[1] for r in runs) / 1024:.1f} MiB")
    print(f"stripped executable: {executable_size() / 1024:.0f} KiB")
    print(f"stripped lorvane.exe (Windows, page inside): {windows_executable_size() / 1024:.0f} KiB")
    bar = Bar()
    try:
        latency = summon_latency(bar, 10 if args.quick else 50)
        print(f"summon latency: p50 {percentile(latency, 50):.1f} ms, p95 {percentile(latency, 95):.1f} ms "
              f"over {len(latency)} summons")
        rounds = 10 if args.quick else 100
        lost = lost_keys(bar, rounds)
        print(f"lost keys: {len(lost)} of {rounds} rounds lost a character" + "".join(f"\n  {a}" for a in lost))
        repaint = key_to_repaint(bar)
        print(f"key -> repaint: p50 {percentile(repaint, 50):.1f} ms, p95 {percentile(repaint, 95):.1f} ms")
    finally:
        bar.stop()


if __name__ == "__main__":
    main()
