"""The keyboard hold under Wine, with keys pressed on the X keyboard: after a summoning Ctrl+`
the keys typed at once reach the bar in order and exactly once, before later live keys, and
none of them reaches the window of the application the user came from (another process),
which still gets the releases of the keys that were down; at the one-second limit the kept
keys go to the bar if it has the keyboard, else nowhere; a dismissing press takes no hold.

    python3 keyboard_hold_test.py <keyboard_hold_probe.exe>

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
LETTERS = "abcdefgh"


def keys_of(lines):
    return [line for line in lines if " down " in line or " up " in line]


def letters_of(lines):
    """The key lines of `lines` other than Ctrl's and the backquote's."""
    return [line for line in keys_of(lines) if line.split()[-1] not in ("11", "C0")]


def key_lines(role, letters):
    lines = []
    for letter in letters:
        code = f"{ord(letter.upper()):02X}"
        lines += [f"{role} down {code}", f"{role} up {code}"]
    return lines


class Program:
    def __init__(self, test, env, *args):
        self.process = subprocess.Popen(["wine", PROBE, *args], env=env, stdout=subprocess.PIPE,
                                        stderr=subprocess.DEVNULL, text=True)
        test.addCleanup(self.stop)
        self.lines = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.process.stdout:
            self.lines.put((time.monotonic(), line.strip()))

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()

    def expect(self, wanted, timeout=30):
        """Waits for the line `wanted`; returns the lines before it. `arrived` is when it came."""
        before = []
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            try:
                self.arrived, line = self.lines.get(timeout=max(0.05, deadline - time.monotonic()))
            except queue.Empty:
                break
            if line == wanted:
                return before
            before.append(line)
        raise AssertionError(f"no line {wanted!r} within {timeout} s; got {before}")

    def drain(self, quiet=0.5):
        """Every line until none has come for `quiet` seconds."""
        lines = []
        while True:
            try:
                lines.append(self.lines.get(timeout=quiet)[1])
            except queue.Empty:
                return lines


class KeyboardHoldTest(unittest.TestCase):
    def start(self, show_after, focus):
        self.desktop = Desktop().start()
        self.addCleanup(self.desktop.stop)
        self.env = dict(self.desktop.env)
        for name in ("WINEPREFIX", "WINEDEBUG", "WINEDLLOVERRIDES"):
            self.env[name] = os.environ[name]
        self.addCleanup(subprocess.run, ["wineserver", "-k"], env=self.env, check=False)
        self.other = Program(self, self.env, "other")
        self.other.expect("ready", SLOW)
        self.bar = Program(self, self.env, "bar", show_after, focus)
        self.bar.expect("ready", SLOW)
        self.activate_other()

    def xdotool(self, *args):
        return subprocess.run(["xdotool", *args], env=self.env, capture_output=True, text=True, check=True)

    def activate(self, name):
        window = wait_for(lambda: self.xdotool("search", "--onlyvisible", "--name", name).stdout.split(),
                          timeout=SLOW, interval=0.5, what=f"the window {name!r}")[0]
        self.xdotool("windowactivate", "--sync", window)
        time.sleep(1)  # let Wine take in the focus change: it delivers hot keys only then

    def activate_other(self):
        self.activate("Lorvane hold probe other")
        self.other.drain()

    def summon_and_type(self, letters, delay_ms):
        """Ctrl+`, Ctrl let go, then `letters` typed `delay_ms` apart: one run of xdotool, so
        that the keys come as fast as a typist's however busy the machine is."""
        keys = ["key", "--delay", str(delay_ms), *letters] if letters else []
        self.xdotool("keydown", "ctrl", "key", "grave", "sleep", "0.1", "keyup", "ctrl", "sleep", "0.05", *keys)
        self.bar.expect("summon")
        self.summoned = self.bar.arrived

    def test_keys_typed_at_once_reach_the_bar_in_order_once_and_the_other_program_gets_only_releases(self):
        self.start("500", "report")
        self.summon_and_type(LETTERS[:5], 25)
        self.bar.expect("focus", timeout=10)
        # Live keys once the bar has the keyboard come after the kept ones. Wine asks for the X
        # focus, but the window manager may leave it where it was (the foreground rules are
        # for real Windows to show): the test gives it, as a click would.
        self.activate("Lorvane hold probe bar")
        self.xdotool("key", "--delay", "25", *LETTERS[5:])
        bar = self.bar.drain(quiet=2)
        other = self.other.drain()
        self.assertEqual(keys_of(bar), key_lines("bar", LETTERS), f"the other program got {other}")
        self.assertIn("other up 11", other, "Ctrl must not stay down in the other program")
        self.assertEqual(letters_of(other), [], other)

    def test_at_the_limit_the_kept_keys_go_to_the_bar_when_it_has_the_keyboard(self):
        self.start("150", "silent")  # shown, but the view never says it has the keyboard
        self.summon_and_type("ab", 30)
        before = self.bar.expect("bar down 41", timeout=5)
        self.assertGreater(self.bar.arrived - self.summoned, 0.8, "the keys must wait for the limit")
        self.assertEqual(keys_of(before), [])
        self.assertEqual(keys_of(self.bar.drain()), key_lines("bar", "ab")[1:])
        self.xdotool("key", "c")
        self.assertEqual(keys_of(self.bar.drain()), key_lines("bar", "c"))
        self.assertEqual(letters_of(self.other.drain()), [])

    def test_at_the_limit_with_the_bar_not_up_the_kept_keys_go_nowhere(self):
        self.start("never", "silent")
        self.summon_and_type("ab", 30)
        time.sleep(1.5)
        self.assertEqual(keys_of(self.bar.drain()), [])
        self.assertEqual(letters_of(self.other.drain()), [])
        # The hold is over: keys go where they always went.
        self.xdotool("key", "c")
        self.assertEqual(keys_of(self.other.drain()), key_lines("other", "c"))

    def test_a_dismissing_press_takes_no_hold(self):
        self.start("50", "report")
        self.summon_and_type("", 0)
        self.bar.expect("focus", timeout=10)
        self.activate_other()
        self.bar.drain()
        self.xdotool("key", "ctrl+grave", "sleep", "0.05", "key", "--delay", "30", "x", "y")
        self.bar.expect("dismiss")
        self.assertEqual(letters_of(self.other.drain(quiet=0.8)), key_lines("other", "xy"))

if __name__ == "__main__":
    PROBE = sys.argv[1]
    unittest.main(argv=sys.argv[:1] + sys.argv[2:], verbosity=2)
