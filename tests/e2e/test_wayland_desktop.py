"""The headless Wayland desktop itself: a window maps and shows where sway puts it, grim sees
it, and keys typed with wtype land in the focused text field."""

import queue
import subprocess
import threading

import pytest

from wayland_desktop import BACKGROUND, PYTHON, HERE, WaylandDesktop, wait_for

WINDOW = (0xC8, 0x32, 0x32)
WIDTH, HEIGHT = 400, 200


@pytest.fixture
def wayland():
    d = WaylandDesktop().start()
    yield d
    d.stop()


def test_a_gtk_window_shows_and_takes_typed_keys(wayland, shots):
    lines = queue.Queue()
    window = subprocess.Popen([PYTHON, str(HERE / "gtk_test_window.py")], env=wayland.env,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)

    def read():
        for line in window.stdout:
            lines.put(line.rstrip("\n"))

    threading.Thread(target=read, daemon=True).start()
    try:
        # GTK chose its Wayland backend: no X server exists here.
        assert lines.get(timeout=30) == "backend: GdkWaylandDisplay"
        assert lines.get(timeout=30) == "shown"
        cx, cy = wayland.width // 2, wayland.height // 2
        # Floating and centred: its colour at the centre, the background just outside it.
        wait_for(lambda: wayland.screenshot().pixel(cx, cy - HEIGHT // 4) == WINDOW, what="the window painted")
        frame = wayland.screenshot(shots / "window.png")
        assert frame.pixel(cx - WIDTH // 2 + 10, cy - HEIGHT // 2 + 10) == WINDOW
        for x, y in ((cx - WIDTH // 2 - 10, cy), (cx + WIDTH // 2 + 10, cy), (cx, cy - HEIGHT // 2 - 10),
                     (5, 5), (wayland.width - 5, wayland.height - 5)):
            assert frame.pixel(x, y) == BACKGROUND, (x, y)

        wayland.type("hello wayland")
        typed = []
        while not typed or typed[-1] != "entry: hello wayland":
            typed.append(lines.get(timeout=30))
        # Every key arrived, in order: the field grew one letter at a time.
        assert typed == [f"entry: {'hello wayland'[:n]}" for n in range(1, 14)]
    finally:
        window.terminate()
        window.wait(timeout=10)
