"""Lorvane's figures, measured on a virtual desktop (Xvfb + openbox + a compositing manager).

  cold start -> ready   process start until the tray icon is registered and the page has
                        finished loading (median of 5), on a fresh profile and again on the
                        profile that start left behind (its compiled request filter kept)
  memory                PSS of each process (the program and its web-view processes) and the
                        footprint: the distinct physical pages of the whole process tree, read
                        from /proc/PID/pagemap, which other programs sharing libraries cannot
                        distort; idle (3 s after ready) and after use (summons and typing)
  executable size       the stripped programs (the bar's and the front), and the stripped
                        lorvane.exe
  summon latency        real key press -> window mapped, focused and painted (p50, p95), side
                        by side with kupfer, a resident launcher from Debian, on the same desktop;
                        the CPU time each one's processes spend per summon and dismiss; and
                        both summoned after 11 s away
  lost keys             hot key, then at once 20 letters 15 ms or 40 ms apart and Enter, from
                        hidden and from minimised: rounds that lost or reordered a letter
  key -> repaint        a key typed into the site field -> its glyph on screen (p50, p95)
  wine                  the Windows shell under Wine: start -> tray visible, Ctrl+` -> window
                        shown (bench/wine_bench.py)
"""

import argparse
from array import array
import os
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

sys.path.insert(0, str(Path(__file__).resolve().parent))
import wine_bench  # noqa: E402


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


def cpu_seconds(pids):
    """{name: user + system CPU seconds} of the given processes, summed by process name."""
    tick = os.sysconf("SC_CLK_TCK")
    totals = {}
    for pid in pids:
        try:
            raw = Path(f"/proc/{pid}/stat").read_text()
        except OSError:
            continue
        name = raw[raw.index("(") + 1:raw.rindex(")")]
        fields = raw.rsplit(")", 1)[1].split()
        totals[name] = totals.get(name, 0) + (int(fields[11]) + int(fields[12])) / tick
    return totals


PAGE = 4096
PRESENT = 1 << 63
PFN_MASK = (1 << 55) - 1


def physical_pages(pid):
    """The physical frames that the process's resident pages sit in (root only: others read
    zeros). Ranges with nothing resident are skipped, as is every all-zero stretch of the map."""
    frames = set()
    ranges = []
    try:
        current = None
        for line in Path(f"/proc/{pid}/smaps").read_text().splitlines():
            head = line.split()
            if "-" in head[0] and not head[0].endswith(":"):
                lo, hi = (int(x, 16) for x in head[0].split("-"))
                current = [lo, hi, 0]
                ranges.append(current)
            elif head[0] == "Rss:" and current is not None:
                current[2] = int(head[1])
        with open(f"/proc/{pid}/pagemap", "rb") as pagemap:
            zero = bytes(65536)
            for lo, hi, rss in ranges:
                if rss == 0:
                    continue
                offset, left = lo // PAGE * 8, (hi - lo) // PAGE * 8
                while left > 0:
                    pagemap.seek(offset)
                    chunk = pagemap.read(min(left, 65536))
                    if not chunk:
                        break
                    if chunk != zero[:len(chunk)]:
                        for value in array("Q", chunk):
                            if value & PRESENT:
                                frames.add(value & PFN_MASK)
                    offset += len(chunk)
                    left -= len(chunk)
    except OSError:
        pass
    return frames


def memory(pid):
    """({name: PSS KiB} of each process, footprint KiB of the tree)."""
    pss, frames = {}, set()
    for process in descendants(pid):
        try:
            name = Path(f"/proc/{process}/comm").read_text().strip()
        except OSError:
            continue
        pss[f"{name}[{process}]"] = pss_kib(process)
        frames |= physical_pages(process)
    return pss, len(frames) * PAGE // 1024


def describe_memory(label, measured):
    pss, footprint = measured
    parts = ", ".join(f"{name} {kib / 1024:.1f}" for name, kib in pss.items())
    return (f"{label}: PSS {sum(pss.values()) / 1024:.1f} MiB ({parts}); "
            f"footprint {footprint / 1024:.1f} MiB")


def start_ready(desktop):
    started = time.monotonic()
    app = Lorvane(desktop)
    app.tray = None
    wait_for(lambda: "page load finished" in app.stdout() and app._tray(), timeout=30, interval=0.002,
             what="ready")
    return app, time.monotonic() - started


def start_once():
    """The first start on a fresh profile, then a second start on the profile the first one
    left behind (what every start after the first meets); the idle memory of the second."""
    desktop = Desktop().start()
    desktop.env["G_MESSAGES_DEBUG"] = "lorvane"
    try:
        app, first = start_ready(desktop)
        app.stop()
        app, again = start_ready(desktop)
        time.sleep(3)
        idle = memory(app.process.pid)
        app.stop()
        return first, again, idle
    finally:
        desktop.stop()


def executable_size(path):
    with tempfile.TemporaryDirectory() as folder:
        copy = Path(folder) / "lorvane"
        shutil.copy(path, copy)
        subprocess.run(["strip", str(copy)], check=True)
        return copy.stat().st_size


def windows_executable_size():
    built = Path(__file__).resolve().parents[1] / "build-win" / "lorvane.exe"
    if not built.exists():
        return None
    with tempfile.TemporaryDirectory() as folder:
        copy = Path(folder) / "lorvane.exe"
        shutil.copy(built, copy)
        subprocess.run(["x86_64-w64-mingw32-strip", str(copy)], check=True)
        return copy.stat().st_size


def key_press(display, keysym_name, modifiers=()):
    codes = [display.keysym_to_keycode(XK.string_to_keysym(m)) for m in modifiers]
    code = display.keysym_to_keycode(XK.string_to_keysym(keysym_name))
    for c in codes:
        xtest.fake_input(display, X.KeyPress, c)
    xtest.fake_input(display, X.KeyPress, code)
    xtest.fake_input(display, X.KeyRelease, code)
    for c in reversed(codes):
        xtest.fake_input(display, X.KeyRelease, c)
    display.sync()


class Bar:
    """A running Lorvane whose bar is driven with XTest key presses."""

    def __init__(self, desktop):
        self.desktop = desktop
        self.app = Lorvane(self.desktop).wait_ready()
        self.display = self.desktop.display
        self.window = self.app.window
        # The first press after start dismisses (the window starts hidden, not minimised).
        self.app.first_hot_key_press(self.hot_key)

    def key(self, keysym_name, modifiers=()):
        key_press(self.display, keysym_name, modifiers)

    def hot_key(self):
        self.key("grave", ["Control_L"])

    def summoned(self):
        x, y, _, _ = self.window.geometry()
        return (self.window.viewable() and self.window.wm_state() == 1 and self.window.is_active()
                and close_to(self.desktop.pixel(x + 960, y + 50), BAR))

    def summon(self):
        self.hot_key()
        wait_for(self.summoned, timeout=5, interval=0.0005, what="the summoned bar")

    def dismissed(self):
        return not self.window.viewable()

    def dismiss(self):
        self.hot_key()
        wait_for(self.dismissed, timeout=5, what="the dismissed bar")

    def stop(self):
        self.app.stop()


class Peer:
    """kupfer, a resident launcher from Debian, summoned with its own hot key (Ctrl+Space)."""

    def __init__(self, desktop):
        self.desktop = desktop
        self.display = desktop.display
        self.process = subprocess.Popen(["kupfer", "--no-splash"], env=desktop.env, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)
        # Pressed until it has registered its key and shown its window once.
        self.window = wait_for(self._first_summon, timeout=60, interval=0.5, what="kupfer")
        self.dismiss()

    def _first_summon(self):
        key_press(self.display, "space", ["Control_L"])
        time.sleep(0.3)
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Kupfer$"], env=self.desktop.env,
                               capture_output=True, text=True).stdout.split()
        return self.display.create_resource_object("window", int(found[0])) if found else None

    def geometry(self):
        origin = self.window.translate_coords(self.display.screen().root, 0, 0)
        return -origin.x, -origin.y

    def summoned(self):
        if self.window.get_attributes().map_state != X.IsViewable:
            return False
        active = self.display.screen().root.get_full_property(self.display.intern_atom("_NET_ACTIVE_WINDOW"),
                                                              X.AnyPropertyType)
        if active is None or not len(active.value) or int(active.value[0]) != self.window.id:
            return False
        x, y = self.geometry()
        # Its light background, away from the icons.
        return min(self.desktop.pixel(x + 20, y + 190)) > 200

    def summon(self):
        key_press(self.display, "space", ["Control_L"])
        wait_for(self.summoned, timeout=5, interval=0.0005, what="kupfer summoned")

    def dismiss(self):
        key_press(self.display, "Escape")
        wait_for(lambda: self.window.get_attributes().map_state != X.IsViewable, timeout=5, what="kupfer dismissed")

    def stop(self):
        self.process.terminate()
        try:
            self.process.wait(timeout=5)
        except subprocess.TimeoutExpired:
            self.process.kill()


def summon_latency(launchers, rounds=30, cpu=None, away=0.1):
    """Each round summons every launcher once, in turn, so that they share the same load.
    With `cpu` ({name: root pid}), fills it with each launcher's CPU time per summon and
    dismiss, by process ({name: {process name: ms}}): work that competes with the window
    manager and the X server for the machine's cores just when the window is mapped. `away`
    is the pause after each dismissal, in seconds."""
    times = {name: [] for name in launchers}
    roots = dict(cpu or {})
    before = {name: cpu_seconds(descendants(pid)) for name, pid in roots.items()}
    for _ in range(rounds):
        for name, launcher in launchers.items():
            started = time.monotonic()
            launcher.summon()
            times[name].append((time.monotonic() - started) * 1000)
            time.sleep(0.1)
            launcher.dismiss()
            time.sleep(away)
    for name, pid in roots.items():
        after = cpu_seconds(descendants(pid))
        cpu[name] = {process: (seconds - before[name].get(process, 0)) * 1000 / rounds
                     for process, seconds in after.items()}
    return times


WORD = "abcdefghijklmnopqrst"  # 20 distinct letters: a lost or swapped one shows


def lost_keys(bar, start, gap_ms, rounds=30):
    """Each round: the hot key, then at once 20 letters `gap_ms` apart and Enter, as a user who
    does not wait for the bar; from a bar sent away by the hot key (hidden) or minimised by
    the previous Enter. Returns the addresses of the rounds that lost or reordered a letter."""
    wrong = []
    for _ in range(rounds):
        if start == "hidden":
            bar.summon()
            bar.dismiss()
        wait_for(lambda: bar.window.wm_state() in (3, None), timeout=5, what="the bar out of sight")
        opened = len(bar.desktop.opened_addresses())
        bar.hot_key()
        for letter in WORD:
            time.sleep(gap_ms / 1000)
            bar.key(letter)
        time.sleep(gap_ms / 1000)
        bar.key("Return")
        wait_for(lambda: len(bar.desktop.opened_addresses()) > opened, timeout=5, what="the browser")
        address = bar.desktop.opened_addresses()[opened]
        if not address.endswith("q=" + WORD):
            wrong.append(address)
        wait_for(lambda: bar.window.wm_state() == 3, timeout=5, what="the minimised bar")
    return wrong


def key_to_repaint(bar, samples=40):
    bar.summon()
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


def summary(values):
    return f"p50 {percentile(values, 50):.1f} ms, p95 {percentile(values, 95):.1f} ms"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--quick", action="store_true", help="fewer rounds")
    parser.add_argument("--only", choices=["start", "summon", "keys", "repaint", "wine"], help="one figure only")
    args = parser.parse_args()
    rounds = 5 if args.quick else 30

    if args.only in (None, "start"):
        runs = [start_once() for _ in range(3 if args.quick else 5)]
        for index, label in ((0, "fresh profile"), (1, "profile kept from the start before")):
            print(f"cold start -> ready, {label}: median {statistics.median(r[index] for r in runs) * 1000:.0f} ms "
                  f"({', '.join(f'{r[index] * 1000:.0f}' for r in runs)})")
        idle = sorted((r[2] for r in runs), key=lambda m: m[1])[len(runs) // 2]
        print(describe_memory("idle memory (median footprint of the runs)", idle))
        print(f"stripped executables: the bar's program {executable_size(BUILD / 'libexec/lorvane/lorvane') / 1024:.0f}"
              f" KiB, the front {executable_size(BUILD / 'lorvane') / 1024:.0f} KiB")
        if (windows_size := windows_executable_size()) is not None:
            print(f"stripped lorvane.exe (Windows, page inside): {windows_size / 1024:.0f} KiB")
        if args.only:
            return
    if args.only in (None, "wine"):
        wine_bench.figures(3 if args.quick else 5)
        if args.only:
            return

    desktop = Desktop().start()
    bar = Bar(desktop)
    try:
        if args.only in (None, "summon"):
            peer = Peer(desktop)
            try:
                for run in (1, 2):
                    cpu = {"lorvane": bar.app.bar_pid(), "kupfer": peer.process.pid}
                    times = summon_latency({"lorvane": bar, "kupfer": peer}, rounds, cpu)
                    ours, theirs = times["lorvane"], times["kupfer"]
                    print(f"summon run {run} ({rounds} each): Lorvane {summary(ours)}; kupfer {summary(theirs)}; "
                          f"p50 ratio {percentile(ours, 50) / percentile(theirs, 50):.2f}")
                    for name, by_process in cpu.items():
                        parts = ", ".join(f"{process} {ms:.1f}" for process, ms in
                                          sorted(by_process.items(), key=lambda item: -item[1]) if ms >= 0.05)
                        print(f"  CPU per summon and dismiss, {name}: {sum(by_process.values()):.1f} ms ({parts})")
                # As a user meets it: summoned after a while away, when caches have gone cold
                # and the web view has thrown away what it had painted.
                away_rounds = 3 if args.quick else 5
                times = summon_latency({"lorvane": bar, "kupfer": peer}, away_rounds, away=11)
                print(f"summon after 11 s away ({away_rounds} each): Lorvane {summary(times['lorvane'])}; "
                      f"kupfer {summary(times['kupfer'])}")
            finally:
                peer.stop()
        if args.only in (None, "keys"):
            for start in ("hidden", "minimised"):
                for gap in (15, 40):
                    wrong = lost_keys(bar, start, gap, rounds)
                    print(f"lost keys from {start}, {gap} ms apart: {len(wrong)} of {rounds} rounds lost or "
                          "reordered a letter" + "".join(f"\n  {a}" for a in wrong))
        if args.only in (None, "repaint"):
            print(f"key -> repaint: {summary(key_to_repaint(bar))}")
        if args.only is None:
            print(describe_memory("memory after use", memory(bar.app.process.pid)))
    finally:
        bar.stop()
        desktop.stop()


if __name__ == "__main__":
    main()
