"""The tray icon in Wine's own notification area, driven with the mouse: a left click is
reported, a right click opens one menu reading "Hide", "Quit"; choosing the first item flips
its caption, choosing Quit ends the program with 0.

    python3 tray_test.py <tray_probe.exe>

Runs in the Wine prefix named by WINEPREFIX on the end-to-end tests' virtual desktop, which
has no XEMBED tray: Wine then shows its icons in a window of its own."""

import os
import queue
import subprocess
import sys
import threading
import time
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "e2e"))
from desktop import Desktop, wait_for  # noqa: E402

PROBE = None
SLOW = 120  # Wine starts slowly on a busy machine


def xdotool(env, *args):
    return subprocess.run(["xdotool", *args], env=env, capture_output=True, text=True)


class TrayTest(unittest.TestCase):
    def setUp(self):
        self.desktop = Desktop().start()
        self.addCleanup(self.desktop.stop)
        self.env = dict(self.desktop.env)
        for name in ("WINEPREFIX", "WINEDEBUG", "WINEDLLOVERRIDES"):
            self.env[name] = os.environ[name]
        self.probe = subprocess.Popen(["wine", PROBE], env=self.env, stdout=subprocess.PIPE, text=True)
        self.addCleanup(self.stop_probe)
        self.lines = queue.Queue()
        threading.Thread(target=self.read_lines, daemon=True).start()

    def read_lines(self):
        for line in self.probe.stdout:
            self.lines.put(line.strip())

    def stop_probe(self):
        if self.probe.poll() is None:
            self.probe.terminate()
            self.probe.wait(timeout=10)
        subprocess.run(["wineserver", "-k"], env=self.env, check=False)

    def next_lines(self, count, timeout=30):
        got = []
        deadline = time.monotonic() + timeout
        while len(got) < count:
            try:
                got.append(self.lines.get(timeout=max(0.1, deadline - time.monotonic())))
            except queue.Empty:
                break
        return got

    def quiet(self, seconds=3):
        return self.next_lines(1, timeout=seconds) == []

    def visible_windows(self):
        return set(xdotool(self.env, "search", "--onlyvisible", "--name", "").stdout.split())

    def geometry(self, window):
        """Where the window is on the screen, as the X server has it (not the frame's)."""
        info = subprocess.run(["xwininfo", "-id", window], env=self.env, capture_output=True, text=True).stdout
        fields = {"Absolute upper-left X": "X", "Absolute upper-left Y": "Y", "Width": "WIDTH", "Height": "HEIGHT"}
        values = {}
        for line in info.splitlines():
            key, _, value = line.strip().partition(":")
            if key in fields:
                values[fields[key]] = int(value)
        return values

    def click(self, x, y, button):
        xdotool(self.env, "mousemove", "--sync", str(x), str(y))
        time.sleep(0.3)
        xdotool(self.env, "click", str(button))

    def open_menu(self, icon):
        before = self.visible_windows()
        self.click(*icon, 3)
        menu = wait_for(lambda: list(self.visible_windows() - before), timeout=30, interval=0.2,
                        what="the tray menu")
        self.assertEqual(len(menu), 1, "one right click must open one menu")
        return self.geometry(menu[0])

    def choose(self, menu, index, count=2):
        row = menu["HEIGHT"] / count
        self.click(menu["X"] + menu["WIDTH"] // 2, int(menu["Y"] + row * index + row / 2), 1)

    def test_clicks_and_the_menu(self):
        self.assertEqual(self.next_lines(1, SLOW), ["ready"])
        tray = wait_for(lambda: xdotool(self.env, "search", "--onlyvisible", "--name", "Wine System Tray").stdout.split(),
                        timeout=SLOW, interval=0.5, what="Wine's tray window")[0]
        area = self.geometry(tray)
        icon = (area["X"] + 8, area["Y"] + area["HEIGHT"] // 2)  # the first icon sits at the left

        self.click(*icon, 1)
        self.assertEqual(self.next_lines(1), ["left click"])

        menu = self.open_menu(icon)
        self.assertEqual(self.next_lines(2), ["right click", "menu Hide|Quit"])
        self.assertTrue(self.quiet(), "a second menu opened")
        self.choose(menu, 0)
        self.assertEqual(self.next_lines(1), ["item toggle"])

        menu = self.open_menu(icon)
        self.assertEqual(self.next_lines(2), ["right click", "menu Show|Quit"])
        self.choose(menu, 0)
        self.assertEqual(self.next_lines(1), ["item toggle"])

        menu = self.open_menu(icon)
        self.assertEqual(self.next_lines(2), ["right click", "menu Hide|Quit"])
        self.choose(menu, 1)
        self.assertEqual(self.next_lines(1), ["item quit"])
        self.assertEqual(self.probe.wait(timeout=SLOW), 0)


if __name__ == "__main__":
    PROBE = sys.argv[1]
    unittest.main(argv=sys.argv[:1], verbosity=2)
