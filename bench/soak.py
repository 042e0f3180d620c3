"""Long use: thousands of summon/type/dismiss cycles and a flood of hot-key presses (each one
a message the host pushes to the page), on a virtual desktop.

Prints the PSS and the anonymous memory of the program and of its web processes after a
warm-up, at every checkpoint and at the end, then a table of the anonymous memory (what a
process allocated itself, which other programs cannot move) and its growth per 1,000 cycles
after the warm-up: over the whole run and over its second half, which tells a plateau from
steady growth. The aim is at most 1 MiB per 1,000 cycles, for the program and for its web
processes. Checks at every checkpoint that the process is alive and that the tray caption agrees
with the window ("Hide" while the bar is shown, "Show" while it is not). Exits non-zero when a
checkpoint fails.

To tell which part of a cycle keeps memory, --cycle picks what a cycle does: "full" (summon,
type, dismiss), "show" (summon and dismiss, nothing typed) or "type" (the bar stays up and a
cycle is the typing alone). --env passes a variable to the program (an allocator setting, say).
--heaptrack FOLDER runs the engine's allocator on the system's malloc and attaches heaptrack to
the bar's process after the warm-up, so that its file in FOLDER holds every allocation made after
that; `heaptrack_print --print-leaks 1` lists what was still held at the end (compare two runs
of different lengths to see what grows). After the cycles the bar is left alone for --idle
seconds and weighed again: what the engine lets go of by itself goes then.

A well-used bar gets a fresh web view once it has been hidden for two seconds, which gives back
what the engine kept of every key. So every checkpoint weighs twice: right after its last cycle
(the most the bar holds between two renewals, shown as "just after") and after the bar has been
left hidden for --pause seconds; the growth per 1,000 cycles is judged on the second.

  python3 bench/soak.py [--cycles N] [--flood N] [--warm-up N] [--every N]
                        [--cycle full|show|type] [--env NAME=VALUE]... [--idle S] [--pause S]
                        [--heaptrack FOLDER]
"""

import argparse
import subprocess
import sys
import time
from pathlib import Path

from Xlib import X

from bench import Bar, descendants, pss_kib, wait_for
from desktop import Desktop


def anonymous_kib(pid):
    """The process's anonymous memory: what it allocated itself. Unlike PSS, it does not move
    when other programs start or stop sharing the web engine's libraries with us."""
    try:
        for line in Path(f"/proc/{pid}/smaps_rollup").read_text().splitlines():
            if line.startswith("Anonymous:"):
                return int(line.split()[1])
    except OSError:
        pass
    return 0


def process_name(pid):
    try:
        return Path(f"/proc/{pid}/comm").read_text().strip()
    except OSError:
        return "?"


def weigh(bar):
    """{"host"|"web"|<web process name>: (PSS KiB, anonymous KiB)}; "web" sums the web view's
    processes, and each of them is also listed by name, so that growth can be placed."""
    host = bar.app.bar_pid()
    others = [pid for pid in descendants(host) if pid != host]
    weights = {"host": (pss_kib(host), anonymous_kib(host)),
               "web": (sum(pss_kib(pid) for pid in others), sum(anonymous_kib(pid) for pid in others))}
    for pid in others:
        name = process_name(pid)
        pss, anon = weights.get(name, (0, 0))
        weights[name] = (pss + pss_kib(pid), anon + anonymous_kib(pid))
    return weights


def describe(weights):
    return ", ".join(f"{name} PSS {pss / 1024:.1f} MiB, anonymous {anon / 1024:.1f} MiB"
                     for name, (pss, anon) in weights.items())


def checkpoint(bar, label):
    if bar.app.process.poll() is not None:
        raise SystemExit(f"{label}: the process ended with {bar.app.process.returncode}")
    # The caption follows the window; give the loop a moment to settle after the last press.
    def agree():
        caption = bar.app.tray.labels()[0]
        return (caption == "Hide") == bar.window.viewable()
    try:
        wait_for(agree, timeout=10, what="the caption to agree with the window")
    except TimeoutError:
        raise SystemExit(f"{label}: tray caption {bar.app.tray.labels()[0]!r}, window viewable "
                         f"{bar.window.viewable()}")


missed = []  # cycles whose hot-key press did not bring the bar up


def focus_handed_on(bar):
    """True once the window manager has given the keyboard focus a new home after the bar went.

    Withdrawing the focused bar sends the X focus to None for a millisecond or two (the revert
    goes through the dying frame) before the window manager picks its fallback. Key presses in
    that gap are thrown away by the server, hot key included, for every client alike; no person
    can press a key again that soon, but a script that presses the moment the bar is unmapped
    lands in it about once in 20 cycles."""
    focus = bar.display.get_input_focus()
    window = focus.focus if isinstance(focus.focus, int) else focus.focus.id
    return window != X.NONE and focus.revert_to != X.RevertToNone


def summon(bar, number):
    up = lambda: bar.window.viewable() and bar.window.is_active()  # noqa: E731
    bar.hot_key()
    try:
        wait_for(up, timeout=5, what="the summoned bar")
    except TimeoutError:
        # Counted and reported, then pressed once more so that the run goes on.
        missed.append(f"{number}: viewable {bar.window.viewable()}, WM state {bar.window.wm_state()}, "
                      f"caption {bar.app.tray.labels()[0]!r}")
        bar.hot_key()
        wait_for(up, timeout=10, what="the summoned bar after a second press")


def type_word(bar):
    for letter in "yout":
        bar.key(letter)
    for _ in range(4):
        bar.key("BackSpace")


def dismiss(bar):
    bar.hot_key()
    wait_for(bar.dismissed, timeout=10, what="the dismissed bar")
    wait_for(lambda: focus_handed_on(bar), timeout=10, interval=0.0005, what="the focus to find a new home")


def full_cycle(bar, number):
    summon(bar, number)
    type_word(bar)
    dismiss(bar)


def show_cycle(bar, number):
    summon(bar, number)
    dismiss(bar)


def type_cycle(bar, number):
    type_word(bar)
    # As fast as the full cycle types, without piling up keys faster than the page takes them.
    bar.display.sync()
    time.sleep(0.02)


CYCLES = {"full": full_cycle, "show": show_cycle, "type": type_cycle}


def growth_table(history, warm_up, just_after):
    """The anonymous memory of the program and of its web processes at each checkpoint, and its
    growth per 1,000 cycles after the warm-up: over the whole run and over its second half."""
    names = ["host", "web"] + sorted(name for name in history[0][1] if name not in ("host", "web"))
    lines = ["anonymous memory (MiB) at cycle: " + ", ".join(f"{warm_up + done}" for done, _ in history)]
    for name in names:
        figures = [weights.get(name, (0, 0))[1] / 1024 for _, weights in history]
        lines.append(f"  {name}: " + ", ".join(f"{figure:.1f}" for figure in figures))
    lines.append("  host just after the cycles: " + ", ".join(
        f"{weights['host'][1] / 1024:.1f}" for weights in just_after))
    first_done, first = history[0]
    last_done, last = history[-1]
    middle_done, middle = min(history, key=lambda entry: abs(entry[0] - last_done / 2))
    per_thousand = {}
    for name in names:
        def rate(a_done, a, b_done, b):
            return ((b.get(name, (0, 0))[1] - a.get(name, (0, 0))[1]) / 1024 * 1000 / (b_done - a_done)
                    if b_done > a_done else 0.0)
        per_thousand[name] = (rate(first_done, first, last_done, last), rate(middle_done, middle, last_done, last))
    lines.append("anonymous growth per 1,000 cycles after the warm-up (whole run / second half): " + ", ".join(
        f"{name} {whole:+.2f} / {late:+.2f} MiB" for name, (whole, late) in per_thousand.items()))
    return "\n".join(lines), per_thousand


def attach_heaptrack(pid, folder):
    """heaptrack in the running bar from now on, writing into `folder` (attached, it writes into
    its working folder whatever -o says); returns its process. The bar must have been started
    with Malloc=1, or the engine's own allocator hides most of its memory from heaptrack."""
    Path(folder).mkdir(parents=True, exist_ok=True)
    tracker = subprocess.Popen(["heaptrack", "-p", str(pid)], cwd=folder, stdout=subprocess.PIPE,
                               stderr=subprocess.STDOUT, text=True)
    for line in tracker.stdout:
        if "injection finished" in line:
            break
    return tracker


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cycles", type=int, default=2000)
    parser.add_argument("--flood", type=int, default=2000, help="hot-key presses in the flood")
    parser.add_argument("--warm-up", type=int, default=100)
    parser.add_argument("--every", type=int, default=250, help="cycles between checkpoints")
    parser.add_argument("--cycle", choices=sorted(CYCLES), default="full", help="what one cycle does")
    parser.add_argument("--env", action="append", default=[], metavar="NAME=VALUE",
                        help="a variable for the program's environment")
    parser.add_argument("--idle", type=int, default=15, help="seconds left alone after the cycles, then weighed")
    parser.add_argument("--pause", type=float, default=4, help="seconds hidden at each checkpoint before weighing")
    parser.add_argument("--heaptrack", metavar="FOLDER", help="record the bar's allocations after the warm-up")
    args = parser.parse_args()
    cycle = CYCLES[args.cycle]

    desktop = Desktop().start()
    for setting in args.env + (["Malloc=1"] if args.heaptrack else []):
        name, _, value = setting.partition("=")
        desktop.env[name] = value
    bar = Bar(desktop)
    tracker = None
    try:
        # The first press after start may still be settling: start from an agreed, hidden bar.
        time.sleep(2)
        checkpoint(bar, "after start")
        if args.cycle == "type":
            summon(bar, "the typing")
        for i in range(args.warm_up):
            cycle(bar, f"warm-up {i + 1}")
        time.sleep(2)
        if args.cycle != "type":
            checkpoint(bar, "after warm-up")
        if args.heaptrack:
            tracker = attach_heaptrack(bar.app.bar_pid(), args.heaptrack)
        before = weigh(bar)
        history = [(0, before)]
        just_after = [before]
        print(f"after {args.warm_up} warm-up cycles: {describe(before)}", flush=True)

        started = time.monotonic()
        for i in range(1, args.cycles + 1):
            cycle(bar, str(i))
            if i % args.every == 0 or i == args.cycles:
                just_after.append(weigh(bar))
                time.sleep(args.pause)
                if args.cycle != "type":
                    checkpoint(bar, f"cycle {i}")
                history.append((i, weigh(bar)))
                print(f"  cycle {args.warm_up + i}: just after: host anonymous {just_after[-1]['host'][1] / 1024:.1f} "
                      f"MiB; after {args.pause:g} s: {describe(history[-1][1])}", flush=True)
        print(f"{args.cycles} {args.cycle} cycles in {time.monotonic() - started:.0f} s", flush=True)
        if args.cycle == "type":
            dismiss(bar)
        # What the engine lets go of by itself once it is left alone for a while.
        time.sleep(args.idle)
        print(f"after {args.idle} s idle: {describe(weigh(bar))}", flush=True)

        started = time.monotonic()
        for _ in range(args.flood):
            bar.hot_key()
        time.sleep(3)
        checkpoint(bar, "after the flood")
        print(f"flood of {args.flood} hot-key presses in {time.monotonic() - started:.0f} s", flush=True)

        time.sleep(2)
        after = weigh(bar)
        print(f"at the end: {describe(after)}")
        # Judged on anonymous memory: PSS also moves with whatever else maps the same libraries.
        growth = {name: (after[name][1] - before.get(name, (0, 0))[1]) / 1024 for name in after}
        pss_growth = {name: (after[name][0] - before.get(name, (0, 0))[0]) / 1024 for name in after}
        print("growth after warm-up, flood included: " + ", ".join(
            f"{name} anonymous {growth[name]:+.1f} MiB (PSS {pss_growth[name]:+.1f})" for name in growth))
        table, per_thousand = growth_table(history, args.warm_up, just_after)
        print(table)
        verdict = "within" if all(per_thousand[name][0] <= 1 for name in ("host", "web")) else "OVER"
        print(f"anonymous growth of the cycles: {verdict} the aim of 1 MiB per 1,000 cycles; process alive; "
              f"caption and window agreed at every checkpoint")
        print(f"hot-key presses that did not bring the bar up: {len(missed)}" + "".join(f"\n  {m}" for m in missed))
    finally:
        bar.stop()
        desktop.stop()
        if tracker is not None:
            tracker.communicate(timeout=300)
            print(f"heaptrack: {', '.join(str(path) for path in Path(args.heaptrack).glob('heaptrack.*'))}")


if __name__ == "__main__":
    sys.exit(main())
