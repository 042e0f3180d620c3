"""Virtual desktops started at the same moment each get an X server of their own."""

from concurrent.futures import ThreadPoolExecutor

from Xlib import display as xdisplay

from processes import stop_processes
from x_server import start_x_server


def test_servers_started_together_take_different_displays():
    with ThreadPoolExecutor(max_workers=4) as pool:
        started = list(pool.map(lambda _: start_x_server(["-screen", "0", "320x200x24", "-nolisten", "tcp"]),
                                range(4)))
    try:
        numbers = [number for _, number in started]
        assert len(set(numbers)) == 4, numbers
        for process, number in started:
            assert process.poll() is None, f"the server for :{number} ended"
            # Each display answers as the server started for it: its screen is the size asked.
            connection = xdisplay.Display(f":{number}")
            screen = connection.screen()
            assert (screen.width_in_pixels, screen.height_in_pixels) == (320, 200)
            connection.close()
    finally:
        stop_processes([process for process, _ in started])
