"""The real lorvane.exe end to end under Wine, through the stand-in web-view runtime: its page
(the built page and the bridge script, run by stand_in_page.mjs) is served by the program's
own request handler, talks to the program over the runtime's message channel, and gets the
keys pressed on the virtual desktop's keyboard.

    python3 lorvane_test.py <lorvane.exe> <stand-in WebView2Loader.dll> <page folder> [other.dll ...] [Test]

Further DLLs named are put beside the program too.

Runs in the Wine prefix named by WINEPREFIX, on the end-to-end tests' virtual desktop, whose
default browser is a stand-in that writes each address it gets to a file in its home."""

import mimetypes
import os
import subprocess
import sys
import tempfile
import time
import unittest
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parents[1] / "e2e"))
sys.path.insert(0, str(HERE / "stand_in_runtime"))
from desktop import Desktop, wait_for  # noqa: E402
from page_process import PageProcess, program_folder  # noqa: E402

LORVANE = LOADER = PAGE = None
BESIDE = []
SLOW = 120  # Wine starts slowly on a busy machine
ORIGIN = "https://lorvane.localhost"
OFF_THREAD = "off the loop thread"
CENTRED = {"X": 0, "Y": 490, "WIDTH": 1920, "HEIGHT": 100}
CONTENT_TYPES = {".html": "text/html", ".js": "text/javascript", ".css": "text/css", ".svg": "image/svg+xml",
                 ".png": "image/png", ".ico": "image/x-icon", ".txt": "text/plain", ".json": "application/json"}


class Run:
    """One lorvane.exe under Wine on its own desktop, with its page process."""

    def __init__(self, case, fault=None, with_page=True):
        self.case = case
        self.desktop = Desktop().start()
        case.addCleanup(self.desktop.stop)
        self.env = dict(self.desktop.env)
        for name in ("WINEPREFIX", "WINEDEBUG", "WINEDLLOVERRIDES"):
            self.env[name] = os.environ[name]
        # The libraries put beside the program stand in for Wine's own (DirectComposition).
        for path in BESIDE:
            self.env["WINEDLLOVERRIDES"] += f";{Path(path).stem}=n"
        case.addCleanup(subprocess.run, ["wineserver", "-k"], env=self.env, check=False)
        self.page = PageProcess() if with_page else None
        if self.page:
            case.addCleanup(self.page.stop)
            self.env.update(self.page.env())
        if fault:
            self.env["LORVANE_STAND_IN_FAULT"] = fault
        folder = Path(tempfile.mkdtemp(prefix="lorvane-runtime-"))
        self.program = program_folder(folder, LORVANE, LOADER, BESIDE)
        self.stderr_path = folder / "stderr.txt"
        with open(self.stderr_path, "w") as stderr:
            self.process = subprocess.Popen(["wine", str(self.program)], env=self.env, stdout=subprocess.DEVNULL,
                                            stderr=stderr)
        case.addCleanup(self.stop)

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()

    def stderr(self):
        return self.stderr_path.read_text(errors="replace")

    # -- the desktop -------------------------------------------------------------------------
    def xdotool(self, *args):
        return subprocess.run(["xdotool", *args], env=self.env, capture_output=True, text=True)

    def search(self, *args):
        return self.xdotool("search", "--onlyvisible", *args).stdout.split()

    def main_window(self):
        found = self.search("--name", "^main$")
        return found[0] if found else None

    def tray(self):
        return wait_for(lambda: self.search("--name", "Wine System Tray"), timeout=SLOW, interval=0.5,
                        what="Wine's tray window")[0]

    def geometry(self, window):
        info = subprocess.run(["xwininfo", "-id", window], env=self.env, capture_output=True, text=True).stdout
        fields = {"Absolute upper-left X": "X", "Absolute upper-left Y": "Y", "Width": "WIDTH", "Height": "HEIGHT"}
        values = {}
        for line in info.splitlines():
            key, _, value = line.strip().partition(":")
            if key in fields:
                values[fields[key]] = int(value)
        return values

    def net_state(self, window):
        return subprocess.run(["xprop", "-id", window, "_NET_WM_STATE"], env=self.env, capture_output=True,
                              text=True).stdout

    def focus_tray(self):
        # Wine delivers hot keys only while one of its windows has the X focus.
        self.xdotool("windowactivate", "--sync", self.tray())
        time.sleep(0.5)

    def focus_window(self, window):
        # Wine asks for the X focus, but the window manager leaves it where it was (the
        # foreground rules are for real Windows to show): the test gives it, as a click would.
        self.xdotool("windowactivate", "--sync", window)
        time.sleep(0.5)

    def press_hot_key(self):
        self.desktop.keys("ctrl+grave")

    def click(self, x, y, button):
        self.xdotool("mousemove", "--sync", str(x), str(y))
        time.sleep(0.3)
        self.xdotool("click", str(button))

    def choose_in_tray(self, index):
        """Opens the tray icon's menu and clicks its item at `index` (0: Hide/Show, 1: Quit)."""
        area = self.geometry(self.tray())
        before = set(self.search("--name", ""))
        self.click(area["X"] + 8, area["Y"] + area["HEIGHT"] // 2, 3)
        menu = wait_for(lambda: list(set(self.search("--name", "")) - before), timeout=30, interval=0.2,
                        what="the tray menu")
        box = self.geometry(menu[0])
        row = box["HEIGHT"] / 2
        self.click(box["X"] + box["WIDTH"] // 2, int(box["Y"] + row * index + row / 2), 1)

    # -- the page ----------------------------------------------------------------------------
    def wait_loaded(self, start=0, timeout=SLOW):
        return self.page.wait_for(lambda m: m["t"] == "loaded", timeout=timeout, start=start, what="the page loaded")

    def wait_hot_key_registered(self, start=0):
        answer = wait_for(lambda: self.page.hot_key_registration(start), timeout=SLOW, interval=0.2,
                          what="the hot key's registration")
        self.case.assertTrue(answer["ok"], answer)

    def wait_shown_centred(self):
        window = wait_for(self.main_window, timeout=30, interval=0.2, what="the window to show")
        wait_for(lambda: self.geometry(window) == CENTRED, timeout=10, interval=0.2, what="the window centred")
        return window

    def field(self):
        return self.page.evaluate("(() => { const e = document.activeElement;"
                                  " return e ? [e.localName, e.value ?? null] : null; })()")


class LorvaneTest(unittest.TestCase):
    def tearDown(self):
        # Every call reached a method the runtime has (the loop thread is checked below).
        run = getattr(self, "run_", None)
        if run is not None and run.page is not None:
            self.assertEqual([f for f in run.page.faults() if OFF_THREAD not in f], [])

    def test_start_serves_the_page_and_the_keyboard_drives_the_bar(self):
        run = self.run_ = Run(self)
        run.wait_loaded()
        run.tray()

        # Every asset of the built page, as the program serves it.
        for path in sorted(p for p in Path(PAGE).rglob("*") if p.is_file()):
            relative = path.relative_to(PAGE).as_posix()
            start = run.page.mark()
            run.page.send({"t": "fetch", "url": f"{ORIGIN}/{relative}"})
            answer = run.page.wait_for(lambda m: m["t"] == "fetched", start=start, timeout=30)
            with self.subTest(asset=relative):
                self.assertEqual(answer.get("status"), 200)
                self.assertIn(f"Content-Type: {CONTENT_TYPES.get(path.suffix, mimetypes.guess_type(path.name)[0])}",
                              answer["headers"])
                self.assertEqual(bytes.fromhex(answer["body"]), path.read_bytes())
        # What the page itself loaded came the same way, and it ran without an error.
        loaded = [m for m in run.page.messages if m["t"] == "resource"]
        self.assertTrue(any(m["url"].endswith(".js") for m in loaded), loaded)
        self.assertTrue(all(m["status"] == 200 for m in loaded), loaded)
        self.assertEqual(run.page.page_errors(), [])

        # The token: asked for first, then carried by every request.
        run.wait_hot_key_registered()
        exchanges = run.page.exchanges()
        self.assertEqual(exchanges[0][0], "hello")
        token = exchanges[0][1]
        self.assertRegex(token, r"^\S{16,}$")
        for request, _ in exchanges[1:]:
            self.assertTrue(request.startswith(token + "\n"), request)

        # Right after start the window is hidden but not minimised: the first press takes
        # the dismiss path, the second summons the bar, centred, on top, its field focused.
        run.focus_tray()
        run.press_hot_key()
        wait_for(lambda: any('"hide_window"' in r for r, _ in run.page.exchanges()), timeout=30, interval=0.2,
                 what="the first press to dismiss")
        self.assertIsNone(run.main_window())
        run.focus_tray()
        run.press_hot_key()
        window = run.wait_shown_centred()
        wait_for(lambda: "_NET_WM_STATE_ABOVE" in run.net_state(window), timeout=10, interval=0.2,
                 what="the window above others")
        wait_for(lambda: run.field() == ["input", ""], timeout=10, interval=0.2, what="the field focused")

        # A site, Tab, a search, Enter: the desktop's browser gets the address.
        run.focus_window(window)
        run.desktop.type("youtube")
        wait_for(lambda: run.field() == ["input", "youtube"], timeout=20, interval=0.2, what="the site typed")
        run.desktop.keys("Tab")
        # The site locked, the search has a field of its own.
        wait_for(lambda: run.field() == ["input", ""], timeout=20, interval=0.2, what="the search field")
        run.desktop.type("lo fi")
        wait_for(lambda: run.field() == ["input", "lo fi"], timeout=20, interval=0.2, what="the search typed")
        run.desktop.keys("Return")
        wait_for(lambda: run.desktop.opened_addresses(), timeout=SLOW, interval=0.5, what="the browser")
        self.assertEqual(run.desktop.opened_addresses(), ["https://www.youtube.com/results?search_query=lo+fi"])

        # Escape with a site typed clears the bar and sends the window away.
        run.focus_tray()
        run.press_hot_key()
        window = run.wait_shown_centred()
        run.focus_window(window)
        run.desktop.type("git")
        wait_for(lambda: run.field() == ["input", "git"], timeout=20, interval=0.2, what="the text typed")
        run.desktop.keys("Escape")
        wait_for(lambda: run.field() == ["input", ""], timeout=20, interval=0.2, what="the bar cleared")
        wait_for(lambda: run.main_window() is None, timeout=20, interval=0.2, what="the window sent away")

        # Summoned again, the tray's first item hides the window and shows it again.
        run.focus_tray()
        run.press_hot_key()
        run.wait_shown_centred()
        run.choose_in_tray(0)
        wait_for(lambda: run.main_window() is None, timeout=30, interval=0.2, what="the window hidden")
        run.choose_in_tray(0)
        run.wait_shown_centred()

    def test_the_page_goes_nowhere_else_and_hears_only_itself(self):
        run = self.run_ = Run(self)
        run.wait_loaded()
        run.wait_hot_key_registered()
        page = run.page

        def journal_line(prefix, url, start):
            return page.wait_for(lambda m: m["t"] == "journal" and m["line"].startswith(prefix)
                                 and m["line"].endswith(" " + url), start=start, timeout=30, what=f"{prefix} {url}")

        # Top-level navigations elsewhere, our host name followed by another domain included.
        for url in ["https://example.com/", "https://lorvane.localhost.example.com/index.html",
                    "https://lorvane.localhost@example.com/", "http://lorvane.localhost/index.html",
                    "file:///C:/windows/win.ini"]:
            with self.subTest(navigation=url):
                start = page.mark()
                page.send({"t": "navigate", "url": url})
                self.assertEqual(journal_line("navigation ", url, start)["line"], f"navigation refused {url}")

        # New windows, of our page or any other.
        for url in [f"{ORIGIN}/index.html", "https://example.com/"]:
            with self.subTest(new_window=url):
                start = page.mark()
                page.send({"t": "open", "url": url})
                self.assertEqual(journal_line("new window ", url, start)["line"], f"new window refused {url}")

        # Requests outside the wall are refused; the icon service's go on to the network.
        for url, status in [("https://example.com/x.js", 403),
                            ("https://lorvane.localhost.example.com/index.html", 403),
                            ("http://lorvane.localhost/index.html", 403),
                            ("https://api.iconify.design/mdi/home.svg", None)]:
            with self.subTest(request=url):
                start = page.mark()
                page.send({"t": "fetch", "url": url})
                answer = page.wait_for(lambda m: m["t"] == "fetched", start=start, timeout=30)
                self.assertEqual(answer.get("status"), status, answer)
                self.assertEqual(answer.get("network", False), status is None, answer)

        # A message from another origin gets no answer; the same one from our page does.
        start = page.mark()
        for tag, source in [("x1", "https://example.com/"), ("x2", "https://lorvane.localhost.example.com/"),
                            ("x3", f"{ORIGIN}/index.html")]:
            page.send({"t": "message-from", "source": source, "data": f"{tag}\nhello"})
        page.wait_for(lambda m: m["t"] == "posted" and m["data"].startswith("x3\n"), start=start, timeout=30)
        answered = [m["data"].partition("\n")[0] for m in page.messages[start:] if m["t"] == "posted"]
        self.assertNotIn("x1", answered)
        self.assertNotIn("x2", answered)

        # Our own page may be loaded again: the navigation check is not a blanket refusal.
        start = page.mark()
        page.send({"t": "navigate", "url": f"{ORIGIN}/index.html"})
        self.assertEqual(journal_line("navigation ", f"{ORIGIN}/index.html", start)["line"],
                         f"navigation allowed {ORIGIN}/index.html")
        run.wait_loaded(start)
        run.wait_hot_key_registered(start)

    def test_a_dead_web_process_leaves_a_working_bar(self):
        run = self.run_ = Run(self)
        run.wait_loaded()
        run.wait_hot_key_registered()
        for process in ("render", "browser"):
            with self.subTest(process=process):
                start = run.page.mark()
                run.page.send({"t": "fail", "process": process})
                run.page.wait_for(lambda m: m["t"] == "crashed", start=start, timeout=30, what="the page gone")
                # Paced, but the first retry comes at once.
                run.wait_loaded(start, timeout=45)
                run.wait_hot_key_registered(start)
                # The new page has the keyboard and the hot key: summon, type, send away.
                shown = None
                for _ in range(3):
                    run.focus_tray()
                    run.press_hot_key()
                    try:
                        shown = wait_for(run.main_window, timeout=10, interval=0.2, what="the window")
                        break
                    except TimeoutError:
                        continue
                self.assertIsNotNone(shown, "the hot key summons the bar again")
                wait_for(lambda: run.field() == ["input", ""], timeout=20, interval=0.2, what="the field focused")
                run.focus_window(shown)
                run.desktop.type("abc")
                wait_for(lambda: run.field() == ["input", "abc"], timeout=20, interval=0.2, what="the text typed")
                run.desktop.keys("Escape")
                wait_for(lambda: run.main_window() is None, timeout=20, interval=0.2, what="the window sent away")
        journal = run.page.journal()
        self.assertIn("call ICoreWebView2::Reload", journal)
        self.assertEqual(sum(line.startswith("call CreateCoreWebView2EnvironmentWithOptions") for line in journal), 2)

    def test_the_view_is_set_up_before_the_page_loads(self):
        run = self.run_ = Run(self)
        run.wait_loaded()
        journal = run.page.journal()
        navigate = journal.index(next(line for line in journal if line.startswith("call ICoreWebView2::Navigate ")))
        # The bridge script is in place before the first page can load.
        self.assertIn("script added and confirmed", journal[:navigate])
        # Visual hosting: a composition controller whose root is a composition visual.
        self.assertIn("call ICoreWebView2Environment3::CreateCoreWebView2CompositionController", journal[:navigate])
        self.assertIn("call ICoreWebView2CompositionController::put_RootVisualTarget visual", journal)

    def test_the_view_follows_the_window_and_is_touched_on_the_loop_thread_only(self):
        run = self.run_ = Run(self)
        run.wait_loaded()
        run.wait_hot_key_registered()

        def told_visible():
            """What the view was last told: "1" visible, "0" hidden, None nothing."""
            told = [line for line in run.page.journal()
                    if line.startswith("call ICoreWebView2Controller::put_IsVisible")]
            return told[-1][-1] if told else None

        # Loaded hidden: the view is told so.
        self.assertEqual(told_visible(), "0")
        # Dismiss (minimised while hidden), summon, minimise with Escape, summon, the tray's
        # Hide and Show.
        def escape():
            run.focus_window(run.main_window())
            run.desktop.keys("Escape")

        steps = [(run.press_hot_key, False), (run.press_hot_key, True), (escape, False),
                 (run.press_hot_key, True), (lambda: run.choose_in_tray(0), False),
                 (lambda: run.choose_in_tray(0), True)]
        for act, shown in steps:
            if act == run.press_hot_key:
                run.focus_tray()
            act()
            if shown:
                run.wait_shown_centred()
            wait_for(lambda: (run.main_window() is not None) == shown and told_visible() == str(int(shown)),
                     timeout=30, interval=0.2, what=f"the view told it is {'shown' if shown else 'hidden'}")
        # Opening an address answers the page from another thread: the view is still only
        # touched on the loop thread.
        # Sent away and summoned with the hot key, which gives the field the keyboard.
        for _ in range(2):
            run.focus_tray()
            run.press_hot_key()
        window = run.wait_shown_centred()
        wait_for(lambda: run.field() == ["input", ""], timeout=10, interval=0.2, what="the field focused")
        run.focus_window(window)
        run.desktop.type("youtube")
        wait_for(lambda: run.field() == ["input", "youtube"], timeout=20, interval=0.2, what="the site typed")
        run.desktop.keys("Return")
        wait_for(lambda: run.desktop.opened_addresses(), timeout=SLOW, interval=0.5, what="the browser")
        time.sleep(1)
        self.assertEqual([f for f in run.page.faults() if OFF_THREAD in f], [])
        # The page is never laid out at nothing.
        for line in run.page.journal():
            if line.startswith("call ICoreWebView2Controller::put_Bounds "):
                width, height = line.rsplit(",", 1)[1].split("x")
                self.assertFalse(width == "0" or height == "0", line)

    def test_without_a_working_runtime_the_program_says_so_and_exits_101(self):
        for fault, said in [("no-runtime", "WebView2 runtime is not installed"),
                            ("environment", "0x80070005"), ("controller", "0x80004005")]:
            with self.subTest(fault=fault):
                run = Run(self, fault=fault)
                self.assertEqual(run.process.wait(timeout=SLOW), 101, run.stderr())
                self.assertIn("error while running the application:", run.stderr())
                self.assertIn(said, run.stderr())
                self.assertEqual(run.page.faults(), [])


if __name__ == "__main__":
    LORVANE, LOADER, PAGE = sys.argv[1], sys.argv[2], sys.argv[3]
    BESIDE = [arg for arg in sys.argv[4:] if arg.lower().endswith(".dll")]
    unittest.main(argv=sys.argv[:1] + [arg for arg in sys.argv[4:] if arg not in BESIDE], verbosity=2)
