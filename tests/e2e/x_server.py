"""A virtual X server on a display number of its own.

The server picks the number itself (`-displayfd`): it takes the first one whose lock file
(/tmp/.X<n>-lock) it can create, which the X server creates atomically, and tells us which it
took once it accepts connections. Two desktops started at the same moment, by two test runs or a
test run and a benchmark, can therefore never share a display; looking for a free number
ourselves and then starting the server on it left a window in which both could pick the same."""

import os
import selectors
import subprocess


def start_x_server(args, timeout=30.0):
    """Starts Xvfb with `args` (screen, listening options); returns (process, display number)."""
    read_end, write_end = os.pipe()
    try:
        process = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), *args], pass_fds=(write_end,),
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    finally:
        os.close(write_end)
    try:
        answer = b""
        with selectors.DefaultSelector() as selector:
            selector.register(read_end, selectors.EVENT_READ)
            while not answer.endswith(b"\n"):
                if not selector.select(timeout):
                    raise TimeoutError("timed out waiting for the X server to take a display")
                chunk = os.read(read_end, 32)
                if not chunk:
                    raise RuntimeError(f"the X server ended before taking a display (exit {process.wait()})")
                answer += chunk
    except BaseException:
        process.kill()
        process.wait()
        raise
    finally:
        os.close(read_end)
    return process, int(answer)
