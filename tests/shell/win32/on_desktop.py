"""Runs a Windows test program under Wine on the end-to-end tests' desktop (an X server with a
window manager), for tests that need real windows, and ends with the program's exit code.

    python3 on_desktop.py <program.exe> [arguments ...]

Runs in the Wine prefix named by WINEPREFIX."""

import os
import subprocess
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "e2e"))
from desktop import Desktop  # noqa: E402

SLOW = 300  # Wine starts slowly on a busy machine


def main():
    desktop = Desktop().start()
    env = dict(desktop.env)
    for name in ("WINEPREFIX", "WINEDEBUG", "WINEDLLOVERRIDES"):
        env[name] = os.environ[name]
    try:
        return subprocess.run(["wine", *sys.argv[1:]], env=env, timeout=SLOW).returncode
    finally:
        subprocess.run(["wineserver", "-k"], env=env, check=False)
        desktop.stop()


if __name__ == "__main__":
    sys.exit(main())
