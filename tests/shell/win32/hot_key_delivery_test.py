"""Ctrl+` pressed on the X keyboard reaches a Wine program that registered it with
RegisterHotKey, once per press.

    python3 hot_key_delivery_test.py <hot_key_probe.exe>

Runs in the Wine prefix named by WINEPREFIX on the end-to-end tests' virtual desktop."""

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


class HotKeyDeliveryTest(unittest.TestCase):
    def setUp(self):
        self.desktop = Desktop().start()
        self.addCleanup(self.desktop.stop)
        env = dict(self.desktop.env)
        for name in ("WINEPREFIX", "WINEDEBUG", "WINEDLLOVERRIDES"):
            env[name] = os.environ[name]
        self.probe = subprocess.Popen(["wine", PROBE], env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                      text=True)
        self.addCleanup(self.stop_probe)
        self.lines = queue.Queue()
        threading.Thread(target=self.read_lines, daemon=True).start()
        self.env = env

    def read_lines(self):
        for line in self.probe.stdout:
            self.lines.put(line.strip())

    def stop_probe(self):
        self.probe.terminate()
        try:
            self.probe.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.probe.kill()
        subprocess.run(["wineserver", "-k"], env=self.env, check=False)

    def next_line(self, timeout):
        try:
            return self.lines.get(timeout=timeout)
        except queue.Empty:
            return None

    def probe_window(self):
        found = subprocess.run(["xdotool", "search", "--name", "Lorvane hot-key probe"], env=self.env,
                               capture_output=True, text=True)
        return found.stdout.split()[0] if found.returncode == 0 and found.stdout.split() else None

    def test_each_press_delivers_one_hot_key_message(self):
        self.assertEqual(self.next_line(SLOW), "ready", self.probe.stderr.read() if self.probe.poll() else "")
        window = wait_for(self.probe_window, timeout=SLOW, interval=0.5, what="the probe's window")
        subprocess.run(["xdotool", "windowactivate", "--sync", window], env=self.env, check=True)
        time.sleep(1)  # let Wine take in the focus change

        self.desktop.keys("ctrl+grave")
        self.assertEqual(self.next_line(30), "hot key 1")
        self.desktop.keys("ctrl+grave")
        self.assertEqual(self.next_line(30), "hot key 1")
        # Held down, the key repeats on the X server, and Wine sends WM_HOTKEY for each
        # repeat although the registration asks for none; it is still one press.
        self.desktop.hold("ctrl+grave", 1.5)
        self.assertEqual(self.next_line(30), "hot key 1")
        self.desktop.keys("ctrl+grave")
        self.assertEqual(self.next_line(30), "hot key 1")
        # Other keys, and the backquote without Ctrl, are not the hot key.
        self.desktop.keys("grave", "ctrl+1", "ctrl+shift+grave")
        self.assertIsNone(self.next_line(5))


if __name__ == "__main__":
    PROBE = sys.argv[1]
    unittest.main(argv=sys.argv[:1], verbosity=2)
