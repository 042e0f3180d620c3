"""The bar's window as an overlay surface on the headless Wayland desktop: centred on the
output above an ordinary window that had the focus, transparent around its strip, and taking
every typed key while shown and none while hidden."""

import queue
import subprocess
import threading

import pytest

from desktop import BUILD
from wayland_desktop import BACKGROUND, HERE, PYTHON, WaylandDesktop, wait_for

PROBE = BUILD / "tests/shell/gtk/layer_probe"
STRIP = (240, 240, 60)  # drawn at 50 %
WINDOW = (0xC8, 0x32, 0x32)  # the ordinary window under it, 400x200 in the middle


def over(colour, under, alpha=0.5):
    return tuple(round(c * alpha + u * (1 - alpha)) for c, u in zip(colour, under))


def close_to(actual, expected, tolerance=2):
    return all(abs(a - e) <= tolerance for a, e in zip(actual, expected))


class Client:
    def __init__(self, argv, env):
        self.process = subprocess.Popen(argv, env=env, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.DEVNULL, text=True, bufsize=1)
        self.lines = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.process.stdout:
            self.lines.put(line.rstrip("\n"))

    def next_line(self):
        return self.lines.get(timeout=30)

    def until(self, last):
        while self.next_line() != last:
            pass

    def send(self, line):
        self.process.stdin.write(line + "\n")
        self.process.stdin.flush()

    def stop(self):
        self.process.terminate()
        self.process.wait(timeout=10)


@pytest.fixture
def wayland():
    d = WaylandDesktop().start()
    yield d
    d.stop()


def test_overlay_surface_is_centred_on_top_and_holds_the_keyboard_while_shown(wayland, shots):
    window = Client([PYTHON, str(HERE / "gtk_test_window.py")], wayland.env)
    bar = None
    try:
        window.until("shown")
        bar = Client([str(PROBE)], wayland.env)
        assert bar.next_line() == "overlay"
        assert bar.next_line() == "shown"
        cx, cy = wayland.width // 2, wayland.height // 2
        wait_for(lambda: close_to(wayland.screenshot().pixel(cx + 300, cy), over(STRIP, BACKGROUND)),
                 what="the strip painted")
        frame = wayland.screenshot(shots / "overlay.png")
        expected = {
            (cx + 300, cy): over(STRIP, BACKGROUND),      # the strip, centred, over the background
            (cx + 140, cy): over(STRIP, WINDOW),          # the strip above the window that had the focus
            (cx + 140, cy + 45): WINDOW,                  # the bar's window is clear around the strip
            (cx + 300, cy + 45): BACKGROUND,
            (cx + 300, cy - 45): BACKGROUND,
            (cx + 420, cy): BACKGROUND,                   # the strip is 800 wide
            (cx - 420, cy): BACKGROUND,
        }
        for (x, y), colour in expected.items():
            assert close_to(frame.pixel(x, y), colour), ((x, y), frame.pixel(x, y), colour)

        # Shown, it takes the keys, though the other window had the focus.
        wayland.type("bar")
        bar.until("entry: bar")
        # Hidden, it lets them go: the other window's first text is what comes now.
        bar.send("hide")
        assert bar.next_line() == "hidden"
        wayland.type("w")
        assert window.next_line() == "entry: w"
        # Shown again, it takes them again.
        bar.send("show")
        assert bar.next_line() == "shown"
        wayland.type("z")
        bar.until("entry: barz")
    finally:
        if bar:
            bar.stop()
        window.stop()
