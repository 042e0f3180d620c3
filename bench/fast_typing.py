"""Keys typed 4 ms apart the moment the bar is on screen and focused, in Lorvane's bar and in a
plain GTK text field summoned the same way (bench/plain_text_field.py): each round presses
Ctrl+`, waits until the window is viewable and active, types 20 distinct letters `--gap` ms
apart with XTest, then Enter. Prints, for each, the characters lost of those typed and the
rounds that lost any, with which letters went.

  python3 bench/fast_typing.py [--rounds N] [--gap MS]
"""

import argparse
import subprocess
import sys
import time
from pathlib import Path

from bench import WORD, Bar, key_press, wait_for
from desktop import Desktop, LorvaneWindow

HERE = Path(__file__).resolve().parent
# Between rounds, as a person would pause: the window manager is done with the last dismissal.
PAUSE = 0.3


def type_word(display, gap_ms):
    for letter in WORD:
        key_press(display, letter)
        time.sleep(gap_ms / 1000)
    key_press(display, "Return")


def lost(received):
    """The letters of WORD missing from `received` (a lost letter or one out of order)."""
    return "".join(letter for letter in WORD if letter not in received) if received != WORD else ""


def report(name, results):
    typed = len(WORD) * len(results)
    missing = sum(len(WORD) - sum(1 for letter in WORD if letter in received) for received in results)
    wrong = [received for received in results if received != WORD]
    firsts = sum(1 for received in wrong if not received.startswith(WORD[0]))
    print(f"{name}: {missing} of {typed} characters lost; {len(wrong)} of {len(results)} rounds wrong "
          f"({firsts} without the first letter)" + "".join(f"\n  got {r!r}" for r in wrong[:10]), flush=True)


def lorvane_rounds(desktop, rounds, gap_ms):
    bar = Bar(desktop)
    results = []
    try:
        for _ in range(rounds):
            wait_for(lambda: bar.window.wm_state() in (3, None), timeout=5, what="the bar out of sight")
            opened = len(desktop.opened_addresses())
            time.sleep(PAUSE)
            bar.hot_key()
            wait_for(lambda: bar.window.viewable() and bar.window.is_active(), timeout=5, interval=0.0005,
                     what="the bar")
            type_word(bar.display, gap_ms)
            wait_for(lambda: len(desktop.opened_addresses()) > opened, timeout=5, what="the browser")
            results.append(desktop.opened_addresses()[opened].split("q=", 1)[-1])
            wait_for(lambda: bar.window.wm_state() == 3, timeout=5, what="the minimised bar")
    finally:
        bar.stop()
    return results


def plain_rounds(desktop, rounds, gap_ms):
    process = subprocess.Popen([sys.executable, str(HERE / "plain_text_field.py")], env=desktop.env,
                               stdout=subprocess.PIPE, text=True)
    results = []
    try:
        assert process.stdout.readline().strip() == "ready"
        display = desktop.display
        window = None
        for _ in range(rounds):
            time.sleep(PAUSE)
            key_press(display, "grave", ["Control_L"])
            if window is None:
                found = wait_for(lambda: subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^plain field$"],
                                                        env=desktop.env, capture_output=True, text=True).stdout.split(),
                                 timeout=10, what="the plain window")
                window = LorvaneWindow(desktop, display.create_resource_object("window", int(found[0])))
            wait_for(lambda: window.viewable() and window.is_active(), timeout=5, interval=0.0005,
                     what="the plain window")
            type_word(display, gap_ms)
            results.append(process.stdout.readline().strip().removeprefix("typed: "))
            wait_for(lambda: not window.viewable(), timeout=5, what="the plain window hidden")
    finally:
        process.terminate()
        process.wait()
    return results


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--rounds", type=int, default=100)
    parser.add_argument("--gap", type=float, default=4)
    args = parser.parse_args()
    for name, rounds in (("plain GTK text field", plain_rounds), ("Lorvane", lorvane_rounds)):
        desktop = Desktop().start()
        try:
            report(name, rounds(desktop, args.rounds, args.gap))
        finally:
            desktop.stop()


if __name__ == "__main__":
    sys.exit(main())
