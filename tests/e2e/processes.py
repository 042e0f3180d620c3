"""Waiting and stopping, shared by the virtual desktops the end-to-end tests start."""

import shutil
import subprocess
import time


def wait_for(condition, timeout=10.0, interval=0.02, what="condition"):
    """Polls `condition` until it gives something true, and returns that."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise TimeoutError(f"timed out waiting for {what}")
        time.sleep(interval)


def stop_processes(processes, grace=3):
    """Ends the processes, the last started first; one that ignores SIGTERM for `grace`
    seconds is killed."""
    for process in reversed(processes):
        if process.poll() is None:
            process.terminate()
            try:
                process.wait(timeout=grace)
            except subprocess.TimeoutExpired:
                process.kill()


def remove_folders(*folders, timeout=10.0):
    """Removes the session's folders. A program the session's bus started by itself (the
    document portal, which mounts a folder in the runtime folder) may hold one for a moment
    after the bus has gone: removed again until it is gone, and an error if it stays."""
    def removed():
        for folder in folders:
            shutil.rmtree(folder, ignore_errors=True)
        return not any(folder.exists() for folder in folders)

    wait_for(removed, timeout, interval=0.1, what=f"the removal of {', '.join(map(str, folders))}")
