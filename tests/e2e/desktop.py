"""A real desktop for end-to-end tests: Xvfb, the openbox window manager, a D-Bus session bus
with a notification-area watcher, a private home folder and a stand-in default browser. And
the means to drive Lorvane inside it the way a user does: key presses, the tray menu, the X
server's own view of the window, screenshots."""

import os
import signal
import subprocess
import tempfile
import time
from pathlib import Path

import dbus
from Xlib import X, Xatom, display as xdisplay

from processes import remove_folders, stop_processes, wait_for  # noqa: F401 (wait_for is used by the tests too)
from x_server import start_x_server

HERE = Path(__file__).resolve().parent
ROOT = HERE.parent.parent
BUILD = Path(os.environ.get("LORVANE_BUILD_DIR", ROOT / "build"))
# The program under test: the one just built, or an installed one (the package test sets it).
EXECUTABLE = Path(os.environ.get("LORVANE_EXECUTABLE", BUILD / "lorvane"))
# The bar's program, which the front starts: libexec/lorvane/lorvane beside the build's front,
# or under the prefix of the installed one.
BAR_PROGRAM_TAIL = "/libexec/lorvane/lorvane"
PYTHON = "/usr/bin/python3"
BACKDROP = (128, 128, 128)  # what the compositing manager draws behind all windows
# The desktop's own background: what shows behind the windows when no compositing manager
# draws (the compositing manager's backdrop covers it).
DESKTOP_BACKGROUND = (40, 110, 170)


def blend(colour, alpha, under=BACKDROP):
    """`colour` drawn at `alpha` over `under`, as the compositing manager shows it."""
    return tuple(round(c * alpha + u * (1 - alpha)) for c, u in zip(colour, under))


BAR = blend((0x0B, 0x12, 0x15), 242 / 255)  # the bar's background, #0B1215 at 95 %


def close_to(actual, expected, tolerance=3):
    return all(abs(a - e) <= tolerance for a, e in zip(actual, expected))


def output_files(folder, name="lorvane"):
    """Fresh paths for one program's standard output and error in `folder`."""
    fd, stdout = tempfile.mkstemp(prefix=f"{name}-", suffix=".stdout", dir=folder)
    os.close(fd)
    stdout = Path(stdout)
    return stdout, stdout.with_suffix(".stderr")


def install_browser(home):
    """Makes the stand-in browser the default for web addresses in the home folder `home`."""
    apps = home / ".local/share/applications"
    apps.mkdir(parents=True)
    (apps / "stand-in-browser.desktop").write_text(
        "[Desktop Entry]\nType=Application\nName=Stand-in browser\n"
        f"Exec={PYTHON} {HERE / 'stand_in_browser.py'} %u\n"
        "MimeType=x-scheme-handler/http;x-scheme-handler/https;x-scheme-handler/mailto;\nNoDisplay=true\n"
    )
    config = home / ".config"
    config.mkdir(parents=True)
    (config / "mimeapps.list").write_text(
        "[Default Applications]\n"
        "x-scheme-handler/http=stand-in-browser.desktop\n"
        "x-scheme-handler/https=stand-in-browser.desktop\n"
        "x-scheme-handler/mailto=stand-in-browser.desktop\n"
    )


def session_environment(home, runtime=None, **more):
    """The environment of a fresh user session whose folders all lie in `home` (and `runtime`,
    the session's runtime folder, where given), with the `more` variables on top."""
    env = {
        "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
        "HOME": str(home),
        "XDG_CONFIG_HOME": str(home / ".config"),
        "XDG_DATA_HOME": str(home / ".local/share"),
        "XDG_CACHE_HOME": str(home / ".cache"),
        "XDG_STATE_HOME": str(home / ".local/state"),
        "XDG_DATA_DIRS": "/usr/local/share:/usr/share",
        "LANG": "C.UTF-8",
        "NO_AT_BRIDGE": "1",
    }
    if runtime is not None:
        env["XDG_RUNTIME_DIR"] = str(runtime)
    env.update(more)
    return env


class Desktop:
    def __init__(self, width=1920, height=1080, compositor=True):
        """`compositor`: start a compositing manager with the desktop (one can be started and
        stopped later too)."""
        self.width, self.height = width, height
        self.compositor_at_start = compositor
        self.compositor = None
        self.home = Path(tempfile.mkdtemp(prefix="lorvane-home-"))
        # The output of the programs started here: outside the home folder, whose files the
        # tests compare, and removed with the desktop.
        self.output = Path(tempfile.mkdtemp(prefix="lorvane-output-"))
        self.runtime = Path(tempfile.mkdtemp(prefix="lorvane-run-"))
        os.chmod(self.runtime, 0o700)
        self.processes = []
        self.env = session_environment(self.home, self.runtime)
        self._install_browser()
        self.snapshot_before = None

    # -- set-up --------------------------------------------------------------------------
    def _install_browser(self):
        install_browser(self.home)

    def start(self):
        server, number = start_x_server(["-screen", "0", f"{self.width}x{self.height}x24", "-nolisten", "tcp"])
        self.processes.append(server)
        self.env["DISPLAY"] = f":{number}"
        bus = subprocess.Popen(
            ["dbus-daemon", "--session", "--nofork", "--print-address=1"],
            env=self.env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.processes.append(bus)
        self.env["DBUS_SESSION_BUS_ADDRESS"] = bus.stdout.readline().strip()
        self._spawn(["openbox"])
        self.display = xdisplay.Display(self.env["DISPLAY"])
        wait_for(self._wm_ready, what="the window manager")
        self._paint_background()
        # A compositing manager, so that transparent windows are drawn as such, over its
        # plain grey backdrop.
        if self.compositor_at_start:
            self.start_compositor()
        watcher = subprocess.Popen([PYTHON, str(HERE / "sni_watcher.py")], env=self.env,
                                   stdout=subprocess.PIPE, text=True)
        self.processes.append(watcher)
        assert watcher.stdout.readline().strip() == "ready"
        self.bus = dbus.bus.BusConnection(self.env["DBUS_SESSION_BUS_ADDRESS"])
        self.snapshot_before = self.files_in_home()
        return self

    def _spawn(self, argv):
        process = subprocess.Popen(argv, env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.processes.append(process)
        return process

    def _paint_background(self):
        root = self.display.screen().root
        r, g, b = DESKTOP_BACKGROUND
        root.change_attributes(background_pixel=(r << 16) | (g << 8) | b)
        root.clear_area()
        self.display.sync()

    # -- the compositing manager -----------------------------------------------------------
    def composited(self):
        """Whether a compositing manager holds the screen, as programs learn it."""
        owner = self.display.get_selection_owner(self.display.intern_atom("_NET_WM_CM_S0"))
        return owner not in (X.NONE, 0)

    def start_compositor(self):
        self.compositor = self._spawn(["xcompmgr", "-n"])
        wait_for(self.composited, what="the compositing manager")

    def stop_compositor(self):
        self.compositor.terminate()
        self.compositor.wait(timeout=10)
        self.processes.remove(self.compositor)
        self.compositor = None
        wait_for(lambda: not self.composited(), what="the compositing manager to leave")

    def _wm_ready(self):
        atom = self.display.intern_atom("_NET_SUPPORTING_WM_CHECK")
        return self.display.screen().root.get_full_property(atom, X.AnyPropertyType) is not None

    def stop(self):
        stop_processes(self.processes)
        remove_folders(self.home, self.output, self.runtime)

    # -- the files a program wrote -------------------------------------------------------
    def files_in_home(self):
        return {str(p.relative_to(self.home)) for p in self.home.rglob("*") if p.is_file()}

    def opened_addresses(self):
        log = self.home / "opened-addresses.txt"
        return log.read_text(encoding="utf-8").splitlines() if log.exists() else []

    def browser_environment(self):
        """The environment the stand-in browser last started with, as a dict."""
        lines = (self.home / "browser-environment.txt").read_text(encoding="utf-8").splitlines()
        return dict(line.split("=", 1) for line in lines)

    # -- input -----------------------------------------------------------------------------
    def keys(self, *keys, delay_ms=12):
        subprocess.run(["xdotool", "key", "--delay", str(delay_ms), *keys], env=self.env, check=True)

    def hold(self, keys, seconds):
        """Presses `keys` and keeps them down, so that the server repeats them."""
        subprocess.run(["xdotool", "keydown", keys], env=self.env, check=True)
        time.sleep(seconds)
        subprocess.run(["xdotool", "keyup", keys], env=self.env, check=True)

    def type(self, text, delay_ms=12):
        subprocess.run(["xdotool", "type", "--delay", str(delay_ms), text], env=self.env, check=True)

    def other_application(self):
        """A plain window of another program, focused, with the pointer over it: where the
        user was before summoning the bar. Returns the keys it receives, as they come."""
        d = xdisplay.Display(self.env["DISPLAY"])
        screen = d.screen()
        window = screen.root.create_window(40, 700, 400, 200, 0, screen.root_depth,
                                           event_mask=X.KeyPressMask | X.FocusChangeMask,
                                           background_pixel=screen.white_pixel)
        window.set_wm_name("other")
        window.map()
        d.sync()
        wait_for(lambda: window.get_attributes().map_state == X.IsViewable, what="the other window")
        subprocess.run(["xdotool", "mousemove", "240", "800"], env=self.env, check=True)
        window.set_input_focus(X.RevertToParent, X.CurrentTime)
        d.sync()
        received = []

        def keys():
            while d.pending_events():
                event = d.next_event()
                if event.type == X.KeyPress:
                    received.append(event.detail)
            return received

        return keys

    # -- screenshots -----------------------------------------------------------------------
    def screenshot(self, path):
        path = Path(path)
        path.parent.mkdir(parents=True, exist_ok=True)
        subprocess.run(["import", "-window", "root", str(path)], env=self.env, check=True)
        return path

    def pixel(self, x, y):
        """(r, g, b) of the screen at (x, y), as the X server holds it."""
        root = self.display.screen().root
        image = root.get_image(x, y, 1, 1, X.ZPixmap, 0xFFFFFFFF)
        b, g, r = image.data[0], image.data[1], image.data[2]
        return r, g, b


class LorvaneWindow:
    """The X server's view of the window titled "main"."""

    def __init__(self, desktop, window):
        self.desktop = desktop
        self.window = window
        d = desktop.display
        self._atoms = {name: d.intern_atom(name) for name in (
            "_NET_WM_STATE", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER", "_NET_WM_STATE_ABOVE",
            "_NET_WM_STATE_HIDDEN", "_NET_ACTIVE_WINDOW", "WM_STATE", "_MOTIF_WM_HINTS", "_NET_FRAME_EXTENTS")}

    def _property(self, name, kind=X.AnyPropertyType):
        prop = self.window.get_full_property(self._atoms[name], kind)
        return prop.value if prop is not None else None

    def viewable(self):
        return self.window.get_attributes().map_state == X.IsViewable

    def wm_state(self):
        """1 normal, 3 iconic, None withdrawn (hidden)."""
        value = self._property("WM_STATE")
        return int(value[0]) if value is not None and len(value) else None

    def net_state(self):
        value = self._property("_NET_WM_STATE") or []
        names = set()
        for atom in value:
            names.add(self.desktop.display.get_atom_name(atom))
        return names

    def decorated(self):
        hints = self._property("_MOTIF_WM_HINTS")
        # flags bit 1: decorations field present; decorations 0 means none.
        return not (hints is not None and len(hints) >= 3 and (hints[0] & 2) and hints[2] == 0)

    def geometry(self):
        """Client area in root coordinates: (x, y, width, height)."""
        g = self.window.get_geometry()
        origin = self.window.translate_coords(self.desktop.display.screen().root, 0, 0)
        return -origin.x, -origin.y, g.width, g.height

    def is_active(self):
        root = self.desktop.display.screen().root
        value = root.get_full_property(self._atoms["_NET_ACTIVE_WINDOW"], X.AnyPropertyType)
        if value is None or not len(value.value):
            return False
        return int(value.value[0]) == self.window.id


def parent_of(pid):
    try:
        return int(Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()[1])
    except (OSError, IndexError, ValueError):
        return None


def bar_process(pid):
    """The process that runs the bar: the child of `pid` (the front, which guards it and starts
    it again after a crash) that runs the bar's program, else `pid` itself."""
    for entry in Path("/proc").iterdir():
        if entry.name.isdigit() and parent_of(int(entry.name)) == pid:
            try:
                if os.readlink(entry / "exe").endswith(BAR_PROGRAM_TAIL):
                    return int(entry.name)
            except OSError:
                continue
    return pid


def programs_on_bus(address):
    """The processes of the program under test that run on the session bus `address`."""
    found = []
    for entry in Path("/proc").iterdir():
        if not entry.name.isdigit():
            continue
        try:
            if os.readlink(entry / "exe") != str(EXECUTABLE):
                continue
            environ = (entry / "environ").read_bytes().split(b"\0")
        except OSError:
            continue
        if f"DBUS_SESSION_BUS_ADDRESS={address}".encode() in environ:
            found.append(int(entry.name))
    return found


def instances_on_bus(address):
    """The Lorvane instances of the session on bus `address`, by the process the session
    started (a desktop starts the commands of its key bindings outside its own process tree;
    the bar of each runs in a child of that process)."""
    found = programs_on_bus(address)
    return [pid for pid in found if parent_of(pid) not in found]


def find_main_window(desktop, pid=None):
    """The window 'main'; with `pid`, only that process's (a stopped Lorvane's window may linger
    for a moment on a loaded machine, and must not be taken for the new one's)."""
    d = desktop.display
    wm_name = d.intern_atom("_NET_WM_NAME")
    utf8 = d.intern_atom("UTF8_STRING")
    wm_pid = d.intern_atom("_NET_WM_PID")

    def owned(window):
        if pid is None:
            return True
        value = window.get_full_property(wm_pid, Xatom.CARDINAL)
        return value is not None and len(value.value) and pid in (int(value.value[0]), parent_of(int(value.value[0])))

    def search(window):
        try:
            prop = window.get_full_property(wm_name, utf8)
            title = prop.value.decode() if prop is not None else window.get_wm_name()
            wm_class = window.get_wm_class()
            if title == "main" and wm_class and "lorvane" in wm_class[0].lower() and owned(window):
                return window
        except Exception:
            return None
        try:
            children = window.query_tree().children
        except Exception:
            return None
        for child in children:
            found = search(child)
            if found is not None:
                return found
        return None

    found = search(d.screen().root)
    return LorvaneWindow(desktop, found) if found is not None else None


class Tray:
    """The app's status notifier item and its exported menu, as a tray host sees them."""

    def __init__(self, desktop):
        self.desktop = desktop
        watcher = desktop.bus.get_object("org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher")
        items = watcher.Get("org.kde.StatusNotifierWatcher", "RegisteredStatusNotifierItems",
                            dbus_interface=dbus.PROPERTIES_IFACE)
        if not items:
            raise LookupError("no tray item registered")
        # "service/path", or "service@/path" as GNOME's AppIndicator extension lists them.
        service, path = str(items[-1]).replace("@/", "/", 1).split("/", 1)
        self.item = desktop.bus.get_object(service, "/" + path)
        menu_path = self.item.Get("org.kde.StatusNotifierItem", "Menu", dbus_interface=dbus.PROPERTIES_IFACE)
        self.menu = desktop.bus.get_object(service, menu_path)

    def item_property(self, name):
        return self.item.Get("org.kde.StatusNotifierItem", name, dbus_interface=dbus.PROPERTIES_IFACE)

    def entries(self):
        """[(id, label, properties)] of the menu's top level, in order."""
        _, layout = self.menu.GetLayout(0, -1, dbus.Array([], signature="s"), dbus_interface="com.canonical.dbusmenu")
        entries = []
        for child in layout[2]:
            item_id, props = int(child[0]), dict(child[1])
            entries.append((item_id, str(props.get("label", "")), props))
        return entries

    def labels(self):
        return [label for _, label, props in self.entries() if props.get("visible", True)]

    def choose(self, label):
        for item_id, item_label, _ in self.entries():
            if item_label == label:
                # Not waited for: Quit ends the process before it could answer.
                self.menu.Event(item_id, "clicked", dbus.String("", variant_level=1), dbus.UInt32(0),
                                dbus_interface="com.canonical.dbusmenu", ignore_reply=True)
                self.desktop.bus.flush()
                return
        raise LookupError(f"no menu item {label!r} in {self.labels()}")


class Lorvane:
    """The real executable, started inside a Desktop."""

    def __init__(self, desktop, args=(), executable=None, prepare=None):
        """`prepare`: shell commands run as root in a private mount namespace just before the
        executable starts there (to make a folder read-only, say)."""
        self.desktop = desktop
        self.stdout_path, self.stderr_path = output_files(desktop.output)
        argv = [str(executable or EXECUTABLE), *args]
        if prepare is not None:
            argv = ["unshare", "--mount", "--propagation", "private", "sh", "-ec", prepare + '\nexec "$@"', "sh", *argv]
        self.process = subprocess.Popen(
            argv, env=desktop.env,
            stdout=open(self.stdout_path, "w"), stderr=open(self.stderr_path, "w"))

    def wait_ready(self, timeout=20):
        self.window = wait_for(lambda: find_main_window(self.desktop, self.process.pid), timeout, what="the window 'main'")
        self.tray = wait_for(self._tray, timeout, what="the tray item")
        return self

    def _tray(self):
        try:
            tray = Tray(self.desktop)
            return tray if tray.labels() else None
        except (LookupError, dbus.DBusException):
            return None

    def bar_pid(self):
        """The process that runs the bar, which owns the window (self.process is its parent)."""
        return bar_process(self.process.pid)

    def first_hot_key_press(self, press):
        """Right after start the window is hidden but not minimised, so the first press of the
        hot key takes the dismiss path: the caption becomes Show. `press` is pressed until the
        page has registered the key and that has happened."""
        wait_for(lambda: (press(), time.sleep(0.3), self.tray.labels()[0] == "Show")[2], timeout=20,
                 what="the first hot-key press to dismiss")

    def stdout(self):
        return self.stdout_path.read_text(errors="replace")

    def stderr(self):
        return self.stderr_path.read_text(errors="replace")

    def exit_code(self, timeout=10):
        try:
            return self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            return None

    def stop(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
