"""Figures of the Windows program under Wine, on a virtual desktop: start -> tray icon
visible, and Ctrl+` -> window shown, with the real Win32 window shell, the host's wiring and
the stand-in view (build-win's shell_probe.exe); and the real lorvane.exe with the stand-in
web-view runtime of the tests beside it (its page run by Node in jsdom): start -> page loaded
and Ctrl+` -> window shown. Each start boots Wine's server too, as the first program of a
session does.

    /usr/bin/python3 bench/wine_bench.py [--rounds N]"""

import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(ROOT / "tests" / "e2e"))
from desktop import Desktop, wait_for  # noqa: E402

BUILD = ROOT / "build-win"
PROBE = BUILD / "tests" / "shell" / "win32" / "shell_probe.exe"
LORVANE = BUILD / "lorvane.exe"
LOADER = BUILD / "tests" / "shell" / "win32" / "stand_in_runtime" / "WebView2Loader.dll"
# Wine has no DirectComposition of its own: the tests' stand-in sits beside the program.
COMPOSITION = BUILD / "tests" / "shell" / "win32" / "stand_in_dcomp" / "dcomp.dll"
sys.path.insert(0, str(ROOT / "tests" / "shell" / "win32" / "stand_in_runtime"))
from page_process import PageProcess, program_folder  # noqa: E402


def visible(env, name):
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", name], env=env, capture_output=True,
                           text=True)
    return found.stdout.split()


def one_round(desktop, env):
    """Seconds from start to the tray icon, and from Ctrl+` to the window shown."""
    started = time.monotonic()
    probe = subprocess.Popen(["wine", str(PROBE)], env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                             text=True)
    try:
        tray = wait_for(lambda: visible(env, "Wine System Tray"), timeout=120, interval=0.01, what="the tray")[0]
        to_tray = time.monotonic() - started
        assert probe.stdout.readline().strip() == "ready"
        subprocess.run(["xdotool", "windowactivate", "--sync", tray], env=env, check=True)
        time.sleep(1)  # Wine delivers hot keys only once one of its windows has the X focus
        pressed = time.monotonic()
        desktop.keys("ctrl+grave")
        wait_for(lambda: visible(env, "^main$"), timeout=30, interval=0.005, what="the window")
        to_window = time.monotonic() - pressed
        return to_tray, to_window
    finally:
        probe.terminate()
        probe.wait(timeout=10)
        subprocess.run(["wineserver", "-k"], env=env, check=False)


def lorvane_round(desktop, env, program):
    """Seconds from start to the page loaded, and from the summoning Ctrl+` to the window
    shown (the first press after start dismisses, the second summons)."""
    page = PageProcess()
    env = dict(env, **page.env())
    started = time.monotonic()
    process = subprocess.Popen(["wine", str(program)], env=env, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    try:
        page.wait_for(lambda m: m["t"] == "loaded", timeout=120)
        to_page = time.monotonic() - started
        wait_for(page.hot_key_registration, timeout=60, interval=0.05, what="the hot key registered")
        tray = wait_for(lambda: visible(env, "Wine System Tray"), timeout=60, interval=0.05, what="the tray")[0]
        subprocess.run(["xdotool", "windowactivate", "--sync", tray], env=env, check=True)
        time.sleep(1)
        mark = page.mark()
        desktop.keys("ctrl+grave")
        page.wait_for(lambda m: m["t"] == "sent" and "hide_window" in str(m["data"]), start=mark, timeout=30)
        time.sleep(1)
        subprocess.run(["xdotool", "windowactivate", "--sync", tray], env=env, check=True)
        time.sleep(1)
        pressed = time.monotonic()
        desktop.keys("ctrl+grave")
        wait_for(lambda: visible(env, "^main$"), timeout=30, interval=0.005, what="the window")
        to_window = time.monotonic() - pressed
        return to_page, to_window
    finally:
        process.terminate()
        process.wait(timeout=10)
        subprocess.run(["wineserver", "-k"], env=env, check=False)
        page.stop()


def figures(rounds):
    if not PROBE.exists():
        print("wine figures: build-win/ has no shell_probe.exe (run scripts/setup.sh --windows)")
        return
    with tempfile.TemporaryDirectory(prefix="lorvane-bench-wine-") as folder:
        prefix = Path(folder) / "prefix"
        subprocess.run(["bash", str(ROOT / "tests" / "wine" / "make_prefix.sh"), str(prefix)], check=True,
                       capture_output=True)
        desktop = Desktop().start()
        try:
            env = dict(desktop.env, WINEPREFIX=str(prefix), WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=;dcomp=n")
            results = [one_round(desktop, env) for _ in range(rounds)]
            with_runtime = []
            if LORVANE.exists() and LOADER.exists() and COMPOSITION.exists():
                program = program_folder(Path(folder) / "program", LORVANE, LOADER, [COMPOSITION])
                with_runtime = [lorvane_round(desktop, env, program) for _ in range(rounds)]
        finally:
            desktop.stop()
    trays = [r[0] * 1000 for r in results]
    windows = [r[1] * 1000 for r in results]
    print(f"wine: start -> tray visible: median {statistics.median(trays):.0f} ms "
          f"({', '.join(f'{t:.0f}' for t in trays)})")
    print(f"wine: Ctrl+` -> window shown (stand-in view): median {statistics.median(windows):.0f} ms "
          f"({', '.join(f'{t:.0f}' for t in windows)})")
    if not with_runtime:
        print("wine figures: build-win/ has no lorvane.exe with the stand-in runtime")
        return
    pages = [r[0] * 1000 for r in with_runtime]
    shown = [r[1] * 1000 for r in with_runtime]
    print(f"wine: lorvane.exe start -> page loaded (stand-in runtime): median {statistics.median(pages):.0f} ms "
          f"({', '.join(f'{t:.0f}' for t in pages)})")
    print(f"wine: lorvane.exe Ctrl+` -> window shown (stand-in runtime): median {statistics.median(shown):.0f} ms "
          f"({', '.join(f'{t:.0f}' for t in shown)})")
    print(f"wine: lorvane.exe size: {LORVANE.stat().st_size / 1024:.0f} KiB")


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--rounds", type=int, default=5)
    figures(parser.parse_args().rounds)
    os._exit(0)
