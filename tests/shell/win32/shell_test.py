"""The Win32 window shell as the application wires it (the host's tray menu, handlers and
commands), with the stand-in view where the web view would be, on the end-to-end tests'
virtual desktop under Wine: the tray menu with the mouse, the window shown centred and
hidden again, Ctrl+`, transparency over the desktop, and the ways the process ends.
And lorvane.exe itself, which cannot build its web view here.

    python3 shell_test.py <shell_probe.exe> <lorvane.exe>

Runs in the Wine prefix named by WINEPREFIX."""

import os
import queue
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "e2e"))
from desktop import Desktop, blend, close_to, wait_for  # noqa: E402

PROBE = None
LORVANE = None
SLOW = 120  # Wine starts slowly on a busy machine
CENTRED = {"X": 0, "Y": 490, "WIDTH": 1920, "HEIGHT": 100}
STAND_IN = blend((0x20, 0x60, 0xC0), 0x80 / 255)  # the stand-in view's colour over the backdrop
SHOTS = Path(os.environ.get("LORVANE_SHOTS", tempfile.gettempdir())) / "lorvane-win32-shots"


def wine_env(desktop):
    env = dict(desktop.env)
    for name in ("WINEPREFIX", "WINEDEBUG", "WINEDLLOVERRIDES"):
        env[name] = os.environ[name]
    return env


class ShellTest(unittest.TestCase):
    def setUp(self):
        self.desktop = Desktop().start()
        self.addCleanup(self.desktop.stop)
        self.env = wine_env(self.desktop)
        self.addCleanup(subprocess.run, ["wineserver", "-k"], env=self.env, check=False)
        self.probe = subprocess.Popen(["wine", PROBE], env=self.env, stdout=subprocess.PIPE,
                                      stderr=subprocess.PIPE, text=True)
        self.addCleanup(self.stop_probe)
        self.lines = queue.Queue()
        threading.Thread(target=self.read_lines, daemon=True).start()
        self.expect("ready", SLOW)
        self.tray = wait_for(lambda: self.search("--name", "Wine System Tray"), timeout=SLOW, interval=0.5,
                             what="Wine's tray window")[0]
        area = self.geometry(self.tray)
        self.icon = (area["X"] + 8, area["Y"] + area["HEIGHT"] // 2)  # the first icon sits at the left

    def read_lines(self):
        for line in self.probe.stdout:
            self.lines.put(line.strip())

    def stop_probe(self):
        if self.probe.poll() is None:
            self.probe.terminate()
            self.probe.wait(timeout=10)

    def expect(self, wanted, timeout=30):
        """Waits for the line `wanted`; a refused bridge request on the way fails the test."""
        deadline = time.monotonic() + timeout
        while True:
            try:
                line = self.lines.get(timeout=max(0.1, deadline - time.monotonic()))
            except queue.Empty:
                self.fail(f"no line {wanted!r} within {timeout} s")
            self.assertFalse(line.startswith("error"), line)
            if line == wanted:
                return
            if time.monotonic() > deadline:
                self.fail(f"no line {wanted!r} within {timeout} s")

    def xdotool(self, *args):
        return subprocess.run(["xdotool", *args], env=self.env, capture_output=True, text=True)

    def search(self, *args):
        return self.xdotool("search", "--onlyvisible", *args).stdout.split()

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

    def main_window(self):
        """The window `main` while it is shown, else None."""
        found = self.search("--name", "^main$")
        return found[0] if found else None

    def wait_shown_centred(self):
        window = wait_for(self.main_window, timeout=30, interval=0.2, what="the window to show")
        wait_for(lambda: self.geometry(window) == CENTRED, timeout=10, interval=0.2, what="the window centred")
        return window

    def wait_hidden(self):
        wait_for(lambda: self.main_window() is None, timeout=30, interval=0.2, what="the window to hide")

    def click(self, x, y, button):
        self.xdotool("mousemove", "--sync", str(x), str(y))
        time.sleep(0.3)
        self.xdotool("click", str(button))

    def choose(self, captions, index):
        """Opens the tray menu, checks its captions, and clicks the item at `index`."""
        before = set(self.search("--name", ""))
        self.click(*self.icon, 3)
        self.expect("menu " + captions)
        menu = wait_for(lambda: list(set(self.search("--name", "")) - before), timeout=30, interval=0.2,
                        what="the tray menu")
        self.assertEqual(len(menu), 1, "one right click must open one menu")
        area = self.geometry(menu[0])
        row = area["HEIGHT"] / 2
        self.click(area["X"] + area["WIDTH"] // 2, int(area["Y"] + row * index + row / 2), 1)

    def test_tray_menu_toggles_the_centred_window_and_quit_exits_0(self):
        self.assertIsNone(self.main_window(), "the window starts hidden")
        self.choose("Hide|Quit", 0)  # hidden, yet the caption reads Hide: choosing it shows the window
        self.wait_shown_centred()
        self.choose("Hide|Quit", 0)
        self.wait_hidden()
        self.choose("Show|Quit", 0)
        self.wait_shown_centred()
        self.choose("Hide|Quit", 1)
        self.assertEqual(self.probe.wait(timeout=30), 0)

    def test_half_transparent_pixels_blend_with_the_desktop(self):
        self.choose("Hide|Quit", 0)
        self.wait_shown_centred()
        SHOTS.mkdir(parents=True, exist_ok=True)
        self.desktop.screenshot(SHOTS / "stand-in-shown.png")
        inside = wait_for(lambda: (lambda p: p if close_to(p, STAND_IN) else None)(self.desktop.pixel(960, 540)),
                          timeout=10, interval=0.2, what=f"the blended colour {STAND_IN}")
        self.assertTrue(close_to(inside, STAND_IN), inside)
        self.assertNotEqual(self.desktop.pixel(960, 400), inside, "the desktop above the bar is not covered")

    def test_ctrl_backquote_shows_and_hides_the_window(self):
        # Wine delivers hot keys only while one of its windows has the X focus.
        self.xdotool("windowactivate", "--sync", self.tray)
        time.sleep(1)
        self.desktop.keys("ctrl+grave")
        self.expect("hot key")
        window = self.wait_shown_centred()
        self.xdotool("windowactivate", "--sync", window)
        time.sleep(1)
        self.desktop.keys("ctrl+grave")
        self.expect("hot key")
        self.wait_hidden()
        # The backquote alone, or with another modifier, is not the hot key.
        self.xdotool("windowactivate", "--sync", self.tray)
        time.sleep(1)
        self.desktop.keys("grave", "ctrl+shift+grave")
        time.sleep(3)
        self.assertIsNone(self.main_window())

    def test_closing_the_window_exits_0(self):
        self.choose("Hide|Quit", 0)
        window = self.wait_shown_centred()
        self.xdotool("windowactivate", "--sync", window)
        time.sleep(1)
        self.desktop.keys("alt+F4")
        self.assertEqual(self.probe.wait(timeout=30), 0)


class WithoutWebViewTest(unittest.TestCase):
    """lorvane.exe cannot build its window's web view here: it says so and ends with 101."""

    def run_lorvane(self, executable):
        desktop = Desktop().start()
        self.addCleanup(desktop.stop)
        env = wine_env(desktop)
        self.addCleanup(subprocess.run, ["wineserver", "-k"], env=env, check=False)
        return subprocess.run(["wine", str(executable)], env=env, capture_output=True, text=True, timeout=SLOW)

    def test_without_the_loader_beside_it(self):
        folder = Path(tempfile.mkdtemp(prefix="lorvane-alone-"))
        self.addCleanup(shutil.rmtree, folder, ignore_errors=True)
        shutil.copy(LORVANE, folder / "lorvane.exe")
        result = self.run_lorvane(folder / "lorvane.exe")
        self.assertEqual(result.returncode, 101, result.stderr)
        self.assertIn("error while running the application:", result.stderr)
        self.assertIn("WebView2Loader.dll", result.stderr)

    def test_without_the_runtime(self):
        result = self.run_lorvane(LORVANE)
        self.assertEqual(result.returncode, 101, result.stderr)
        self.assertIn("error while running the application:", result.stderr)
        self.assertIn("WebView2 runtime", result.stderr)


if __name__ == "__main__":
    PROBE, LORVANE = sys.argv[1], sys.argv[2]
    unittest.main(argv=sys.argv[:1] + sys.argv[3:], verbosity=2)
