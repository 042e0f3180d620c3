"""A short tour of Lorvane on a virtual desktop, for machines without a display: summon the
bar, type a site name, lock it with Tab, type a search and press Enter, with a screenshot of
each step and the address the (stand-in) default browser was asked to open."""

import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "tests" / "e2e"))
from desktop import BACKDROP, Desktop, Lorvane, wait_for  # noqa: E402


def main(out):
    out = Path(out)
    out.mkdir(parents=True, exist_ok=True)
    for old in out.glob("*.png"):
        old.unlink()
    desktop = Desktop().start()
    app = None
    try:
        app = Lorvane(desktop).wait_ready()

        def shot(name, note):
            time.sleep(0.3)
            path = desktop.screenshot(out / f"{name}.png")
            print(f"  {path}  {note}")

        print("Lorvane is running; its tray menu reads:", ", ".join(app.tray.labels()))
        shot("01-started", "just started: only the tray icon, no window")
        # Right after start the window is hidden but not minimised: the first press sends it
        # away (the caption becomes Show), the second brings the bar up.
        app.first_hot_key_press(lambda: desktop.keys("ctrl+grave"))
        desktop.keys("ctrl+grave")
        wait_for(lambda: app.window.viewable() and app.window.geometry()[1] > 0, what="the bar to come up centred")
        x, y, _, _ = app.window.geometry()
        wait_for(lambda: desktop.pixel(x + 960, y + 50) != BACKDROP, what="the bar to be painted")
        shot("02-summoned", "Ctrl+` summons the empty bar")
        desktop.type("yout")
        shot("03-typed-yout", 'typed "yout": YouTube\'s hint in its colour')
        desktop.keys("Tab")
        shot("04-locked", "Tab locks YouTube")
        desktop.type("lo fi")
        shot("05-query", 'typed the search "lo fi"')
        desktop.keys("Return")
        wait_for(desktop.opened_addresses, what="the browser to be asked")
        shot("06-searched", "Enter opened the search and minimised the bar")
        print("The default browser was asked to open:", *desktop.opened_addresses())
        print(f"Screenshots are in {out}/")
    finally:
        if app is not None:
            app.stop()
        desktop.stop()


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "build/tour")
