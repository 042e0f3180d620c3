"""A real Wayland desktop for end-to-end tests: the sway compositor on its headless backend
with the pixman renderer and no input devices, a D-Bus session bus with the notification-area
watcher and the stand-in desktop portal, a private home folder, grim for screenshots and
wtype for typing.

sway refuses to run as root, so when the tests run as root it runs as an ordinary user made
for the purpose, in a runtime folder of that user's; our clients, run as root, reach its
socket by its full path."""

import os
import pwd
import re
import subprocess
import tempfile
from pathlib import Path

import processes
from desktop import install_browser, session_environment
from portal_bus import PortalBus

HERE = Path(__file__).resolve().parent
PYTHON = "/usr/bin/python3"
COMPOSITOR_USER = "lorvane-wayland"
BACKGROUND = (0x2A, 0x6F, 0x97)  # the output's solid background


class Frame:
    """A screenshot as grim took it (binary PPM): pixels as (r, g, b)."""

    def __init__(self, data):
        header = re.match(rb"P6\s+(\d+)\s+(\d+)\s+255\s", data)
        assert header, data[:20]
        self.width, self.height = int(header[1]), int(header[2])
        self.pixels = data[header.end():]
        assert len(self.pixels) == self.width * self.height * 3

    def pixel(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.pixels[i:i + 3])


def wait_for(condition, timeout=20.0, interval=0.05, what="condition"):
    # The compositor's round trips take longer than the X server's.
    return processes.wait_for(condition, timeout, interval, what)


def compositor_account():
    """The user sway runs as: ourselves, or when we are root an ordinary user, made if missing."""
    if os.geteuid() != 0:
        entry = pwd.getpwuid(os.geteuid())
        return entry.pw_uid, entry.pw_gid
    try:
        entry = pwd.getpwnam(COMPOSITOR_USER)
    except KeyError:
        subprocess.run(["useradd", "--system", "--no-create-home", "--home-dir", "/nonexistent",
                        "--shell", "/usr/sbin/nologin", COMPOSITOR_USER], check=True)
        entry = pwd.getpwnam(COMPOSITOR_USER)
    return entry.pw_uid, entry.pw_gid


class WaylandDesktop:
    def __init__(self, width=1920, height=1080, offer_shortcuts=True, bindings=(), session_user=False,
                 tray_host=True):
        """`offer_shortcuts`: whether the stand-in portal offers global shortcuts at all.
        `bindings`: lines for sway's configuration (key bindings), whose commands run with the
        session's environment, as in a user's session.
        `session_user`: the whole session (bus, compositor, and the programs a test starts with
        `as_session_user`) runs as the compositor's user, as a real one runs as one user; only
        the tests themselves reach in from outside."""
        self.width, self.height = width, height
        self.offer_shortcuts = offer_shortcuts
        self.bindings = list(bindings)
        self.session_user = session_user
        self.tray_host = tray_host  # whether a notification-area host (the watcher) runs
        self.home = Path(tempfile.mkdtemp(prefix="lorvane-home-"))
        # The output of the programs started here, removed with the desktop.
        self.output = Path(tempfile.mkdtemp(prefix="lorvane-output-"))
        self.processes = []
        self.bus = None
        uid, gid = compositor_account()
        self.compositor_ids = (uid, gid)
        # The compositor's runtime folder: its own, 0700, as sway demands.
        self.runtime = Path(tempfile.mkdtemp(prefix="lorvane-wayland-run-"))
        os.chown(self.runtime, uid, gid)
        os.chmod(self.runtime, 0o700)
        self.env = session_environment(self.home)
        install_browser(self.home)
        if session_user:
            for folder in [self.home, *self.home.rglob("*")]:
                os.chown(folder, uid, gid)

    def as_session_user(self):
        """subprocess arguments that run a program as the session's user."""
        if not self.session_user or os.geteuid() != 0:
            return {}
        uid, gid = self.compositor_ids
        return {"user": uid, "group": gid, "extra_groups": []}

    def start(self):
        self._start_bus()
        self._start_compositor()
        return self

    def _start_bus(self):
        owner = self.compositor_ids if self.session_user and os.geteuid() == 0 else None
        self.bus = PortalBus(offer_shortcuts=self.offer_shortcuts, env=self.env, owner=owner)
        self.env["DBUS_SESSION_BUS_ADDRESS"] = self.bus.address
        if not self.tray_host:
            return
        watcher = subprocess.Popen([PYTHON, str(HERE / "sni_watcher.py")], env=self.env,
                                   stdout=subprocess.PIPE, text=True)
        self.processes.append(watcher)
        assert watcher.stdout.readline().strip() == "ready"

    def _start_compositor(self):
        config = self.runtime / "sway.conf"
        colour = "#%02x%02x%02x" % BACKGROUND
        config.write_text(
            f"output HEADLESS-1 mode {self.width}x{self.height} position 0 0 bg {colour} solid_color\n"
            "xwayland disable\n"
            "default_border none\n"
            "default_floating_border none\n"
            "focus_follows_mouse no\n"
            "for_window [app_id=\"lorvane-floating\"] floating enable\n"
            + "".join(line + "\n" for line in self.bindings))
        os.chown(config, *self.compositor_ids)
        uid, gid = self.compositor_ids
        compositor_env = {
            "PATH": self.env["PATH"],
            "HOME": "/nonexistent" if os.geteuid() == 0 else self.env["HOME"],
            "XDG_RUNTIME_DIR": str(self.runtime),
            "WLR_BACKENDS": "headless",
            "WLR_RENDERER": "pixman",
            "WLR_LIBINPUT_NO_DEVICES": "1",
            "WLR_HEADLESS_OUTPUTS": "1",
            "LANG": "C.UTF-8",
        }
        if self.bindings or self.session_user:
            # What a session hands its compositor, and so the commands it runs for key bindings.
            compositor_env.update({name: value for name, value in self.env.items()
                                   if name not in ("PATH", "LANG")})
            if os.geteuid() == 0 and not self.session_user:
                compositor_env["HOME"] = "/nonexistent"
        self.log = open(self.home / "sway.log", "w")
        sway = subprocess.Popen(["sway", "--config", str(config)], env=compositor_env,
                                stdout=self.log, stderr=subprocess.STDOUT,
                                user=uid if os.geteuid() == 0 else None,
                                group=gid if os.geteuid() == 0 else None,
                                extra_groups=[] if os.geteuid() == 0 else None)
        self.processes.append(sway)
        socket = wait_for(lambda: next(iter(self.runtime.glob("wayland-[0-9]")), None) if sway.poll() is None
                          else self._died(), what="sway's socket")
        # The socket's name in sway's runtime folder, as a session sets it: the web view's
        # sandbox lets its web process reach only $XDG_RUNTIME_DIR/$WAYLAND_DISPLAY.
        self.env["WAYLAND_DISPLAY"] = socket.name
        self.env["XDG_RUNTIME_DIR"] = str(self.runtime)
        self.env["SWAYSOCK"] = str(next(iter(self.runtime.glob("sway-ipc.*.sock")), ""))
        self.env.pop("DISPLAY", None)
        # Until swaybg has painted the background, a screenshot would show black.
        wait_for(lambda: self.screenshot().pixel(5, 5) == BACKGROUND, what="the background")

    def _died(self):
        raise RuntimeError("sway ended: " + (self.home / "sway.log").read_text()[-2000:])

    def stop(self):
        if self.bus:
            self.bus.stop()
        processes.stop_processes(self.processes, grace=5)
        processes.remove_folders(self.home, self.output, self.runtime)

    def opened_addresses(self):
        log = self.home / "opened-addresses.txt"
        return log.read_text(encoding="utf-8").splitlines() if log.exists() else []

    # -- what a user does and sees -------------------------------------------------------
    # Each wtype run plugs in a keyboard of its own and unplugs it when done; clients learn of
    # it only after a round trip, and keys sent before then are lost. So each run waits a
    # moment with its keyboard plugged in before the first key.
    KEYBOARD_SETTLE_MS = 300

    def type(self, text, delay_ms=12):
        subprocess.run(["wtype", "-s", str(self.KEYBOARD_SETTLE_MS), "-d", str(delay_ms), text],
                       env=self.env, check=True, timeout=60)

    def keys(self, *keys):
        """Named keys (xkb names), e.g. keys("Tab"), keys("Return")."""
        argv = ["wtype", "-s", str(self.KEYBOARD_SETTLE_MS)]
        for key in keys:
            argv += ["-k", key]
        subprocess.run(argv, env=self.env, check=True, timeout=60)

    def keys_with_modifier(self, modifier, key):
        """One key pressed with a modifier held, e.g. ("ctrl", "grave")."""
        subprocess.run(["wtype", "-s", str(self.KEYBOARD_SETTLE_MS), "-M", modifier, "-k", key, "-m", modifier],
                       env=self.env, check=True, timeout=60)

    def screenshot(self, path=None):
        """What the output shows now; saved as a PNG at `path` too, for a person to look at."""
        shot = subprocess.run(["grim", "-t", "ppm", "-"], env=self.env, check=True, capture_output=True, timeout=60)
        if path is not None:
            Path(path).parent.mkdir(parents=True, exist_ok=True)
            subprocess.run(["convert", "ppm:-", str(path)], input=shot.stdout, check=True, timeout=60)
        return Frame(shot.stdout)

    def swaymsg(self, *argv):
        return subprocess.run(["swaymsg", *argv], env=self.env, capture_output=True, text=True, timeout=30)
