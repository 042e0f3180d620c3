"""What the renewal of a well-used bar's web view (shell/gtk/web_view/view_renewal.hpp) costs the user,
on the virtual desktop of bench.py. Each round uses the bar for the 2,000 keys after which the
view is renewed (a letter and its Backspace, in turn), dismisses it, and then either

  - presses the hot key the moment the fresh web process appears, long before its page is
    loaded: press -> bar mapped, focused and painted ("pressed during the renewal"), or
  - waits until the renewal is over and the bar has been hidden 5 s, then summons it: the
    first summon of a fresh view ("first summon after"),

and then summons the bar once more after 5 s away, as an ordinary summon to compare with. Also
prints the program's anonymous memory before each renewal and after it.

  python3 bench/renewal.py [--rounds 6]
"""

import argparse
import statistics
import sys
import time

from bench import Bar, descendants, wait_for
from desktop import Desktop
from soak import anonymous_kib, process_name

USES_BEFORE_RENEWAL = 2000


def web_processes(bar):
    return {pid for pid in descendants(bar.app.process.pid) if process_name(pid) == "WebKitWebProces"}


def timed_summon(bar):
    started = time.monotonic()
    bar.summon()
    return (time.monotonic() - started) * 1000


def use_and_dismiss(bar):
    bar.summon()
    for _ in range(USES_BEFORE_RENEWAL // 2):
        bar.key("a")
        bar.key("BackSpace")
    time.sleep(1)
    bar.dismiss()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--rounds", type=int, default=6)
    args = parser.parse_args()
    desktop = Desktop().start()
    bar = Bar(desktop)
    figures = {"pressed during the renewal": [], "first summon after": [], "ordinary summon": []}
    try:
        time.sleep(2)
        for round_number in range(args.rounds):
            old = web_processes(bar)
            use_and_dismiss(bar)
            before = anonymous_kib(bar.app.bar_pid())
            wait_for(lambda: web_processes(bar) - old, timeout=30, interval=0.001, what="a fresh web process")
            if round_number % 2 == 0:
                figures["pressed during the renewal"].append(timed_summon(bar))
                time.sleep(0.2)
                bar.dismiss()
            else:
                time.sleep(5)
                figures["first summon after"].append(timed_summon(bar))
                time.sleep(0.2)
                bar.dismiss()
            wait_for(lambda: not web_processes(bar) & old, timeout=30, what="the old web process to end")
            time.sleep(5)
            after = anonymous_kib(bar.app.bar_pid())
            figures["ordinary summon"].append(timed_summon(bar))
            time.sleep(0.2)
            bar.dismiss()
            time.sleep(1)
            print(f"round {round_number + 1}: anonymous memory {before / 1024:.1f} MiB before the renewal, "
                  f"{after / 1024:.1f} MiB after", flush=True)
        for name, values in figures.items():
            if values:
                print(f"{name}: median {statistics.median(values):.0f} ms, max {max(values):.0f} ms "
                      f"({len(values)} summons)")
    finally:
        bar.stop()
        desktop.stop()
    return 0


if __name__ == "__main__":
    sys.exit(main())
