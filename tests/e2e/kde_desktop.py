"""KDE Plasma's own pieces as a session runs them, headless: kwin_wayland on its virtual
backend (with its global-shortcut service), the real desktop portal with its KDE backend, a
D-Bus session bus with the notification-area watcher, a private home folder and the stand-in
browser. Keys go in through KWin's fake-input protocol, which KWin runs through its own input
handling as it does a keyboard's, global shortcuts included: a small client of ours
(kwin_fake_keys.c, built here), which KWin lets use the protocol because a desktop file in the
home folder names the protocol for the client's executable. Screenshots come from KWin's own
screenshot service over D-Bus.

Debian's kwin_wayland carries a file capability (CAP_SYS_RESOURCE) that a machine's bounding
set may lack, and then it cannot be run at all; a plain copy, which carries none, runs. The
copy keeps the name, which KWin's own Qt platform plugin checks for."""

import os
import shutil
import subprocess
import tempfile
from pathlib import Path

import dbus

from desktop import install_browser, session_environment
from processes import remove_folders, stop_processes, wait_for

HERE = Path(__file__).resolve().parent
PYTHON = "/usr/bin/python3"
KWIN = Path("/usr/bin/kwin_wayland")
PORTAL = Path("/usr/libexec/xdg-desktop-portal")
PORTAL_KDE = Path("/usr/lib/x86_64-linux-gnu/libexec/xdg-desktop-portal-kde")
FAKE_INPUT_PROTOCOL = Path("/usr/share/plasma-wayland-protocols/fake-input.xml")
SCANNER = Path("/usr/bin/wayland-scanner")
SERVICE_CACHE = Path("/usr/bin/kbuildsycoca5")
SOCKET = "wayland-lorvane"
# Linux input key codes, by the names the tests use (letters and space by themselves).
KEY_CODES = {"Escape": 1, "Tab": 15, "Return": 28, "ctrl": 29, "grave": 41, " ": 57,
             **{c: 16 + i for i, c in enumerate("qwertyuiop")}, **{c: 30 + i for i, c in enumerate("asdfghjkl")},
             **{c: 44 + i for i, c in enumerate("zxcvbnm")}}
BUS_CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir={folder}</listen>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
"""


class Screenshot:
    """A picture from KWin's screenshot service: raw rows in one of QImage's 32-bit formats."""

    BGRA = {4, 5, 6}  # QImage's RGB32, ARGB32 and its premultiplied form: B, G, R, A in memory
    RGBA = {16, 17, 18}  # RGBX8888, RGBA8888 and its premultiplied form

    def __init__(self, info, data, path=None):
        self.width, self.height, self.stride = int(info["width"]), int(info["height"]), int(info["stride"])
        self.format = int(info["format"])
        assert self.format in self.BGRA | self.RGBA, f"an image format not read here: {self.format}"
        assert len(data) >= self.stride * self.height, (len(data), self.stride, self.height)
        self.data = data
        if path is not None:
            Path(path).parent.mkdir(parents=True, exist_ok=True)
            rows = b"".join(data[y * self.stride:y * self.stride + self.width * 4] for y in range(self.height))
            kind = "bgra" if self.format in self.BGRA else "rgba"
            subprocess.run(["convert", "-size", f"{self.width}x{self.height}", "-depth", "8", f"{kind}:-",
                            "-alpha", "off", str(path)], input=rows, check=True, timeout=60)

    def pixel(self, x, y):
        i = y * self.stride + x * 4
        b0, b1, b2 = self.data[i:i + 3]
        return (b2, b1, b0) if self.format in self.BGRA else (b0, b1, b2)


def missing():
    """What of the desktop is not installed here, if anything."""
    absent = [str(p) for p in (KWIN, PORTAL, PORTAL_KDE, FAKE_INPUT_PROTOCOL, SCANNER, SERVICE_CACHE) if not p.exists()]
    if not Path("/usr/lib/x86_64-linux-gnu/qt5/plugins/platforms/libqwayland-generic.so").exists():
        absent.append("Qt's Wayland platform (qtwayland5)")
    return absent


class KdeDesktop:
    def __init__(self, width=1920, height=1080):
        self.width, self.height = width, height
        self.home = Path(tempfile.mkdtemp(prefix="lorvane-home-"))
        self.output = Path(tempfile.mkdtemp(prefix="lorvane-output-"))
        self.runtime = Path(tempfile.mkdtemp(prefix="lorvane-kde-run-"))
        os.chmod(self.runtime, 0o700)
        self.processes = []
        self.env = session_environment(self.home, self.runtime, XDG_CURRENT_DESKTOP="KDE", KDE_SESSION_VERSION="5")
        install_browser(self.home)

    def _spawn(self, argv, log, extra_env=None):
        process = subprocess.Popen(argv, env=dict(self.env, **(extra_env or {})),
                                   stdout=open(self.output / log, "w"), stderr=subprocess.STDOUT)
        self.processes.append(process)
        return process

    def log(self, name):
        return (self.output / name).read_text(errors="replace")

    def start(self):
        folder = self.runtime / "bus"
        folder.mkdir()
        (folder / "bus.conf").write_text(BUS_CONFIG.format(folder=folder))
        daemon = subprocess.Popen(["dbus-daemon", f"--config-file={folder / 'bus.conf'}", "--nofork",
                                   "--print-address=1"], env=self.env, stdout=subprocess.PIPE,
                                  stderr=subprocess.DEVNULL, text=True)
        self.processes.append(daemon)
        self.env["DBUS_SESSION_BUS_ADDRESS"] = daemon.stdout.readline().strip()
        self.bus = dbus.bus.BusConnection(self.env["DBUS_SESSION_BUS_ADDRESS"])
        watcher = subprocess.Popen([PYTHON, str(HERE / "sni_watcher.py")], env=self.env,
                                   stdout=subprocess.PIPE, text=True)
        self.processes.append(watcher)
        assert watcher.stdout.readline().strip() == "ready"

        kwin = self.runtime / "bin" / "kwin_wayland"
        kwin.parent.mkdir()
        shutil.copy(KWIN, kwin)
        keys_client = self._build_keys_client()
        self._allow(keys_client, "X-KDE-Wayland-Interfaces=org_kde_kwin_fake_input")
        # KWin gives screenshots over D-Bus only to callers that a desktop file names in the same
        # way; ours is Python, whose path the stand-in browser's desktop file has too, and KWin
        # reads whichever it finds first. Its switch for tests lets any caller have them.
        self._spawn([str(kwin), "--virtual", "--no-lockscreen", "--socket", SOCKET,
                     "--width", str(self.width), "--height", str(self.height)], "kwin.log",
                    {"KWIN_SCREENSHOT_NO_PERMISSION_CHECKS": "1"})
        wait_for(lambda: (self.runtime / SOCKET).exists() and self.bus.name_has_owner("org.kde.kglobalaccel"),
                 timeout=60, what="kwin_wayland and its global shortcuts")
        self.env["WAYLAND_DISPLAY"] = SOCKET
        self.keyboard = subprocess.Popen([str(keys_client)], env=self.env, stdin=subprocess.PIPE,
                                         stdout=subprocess.PIPE, stderr=open(self.output / "keys.log", "w"),
                                         text=True, bufsize=1)
        self.processes.append(self.keyboard)
        assert self.keyboard.stdout.readline().strip() == "ready", self.log("keys.log")
        self._spawn([str(PORTAL_KDE)], "portal-kde.log", {"QT_QPA_PLATFORM": "wayland"})
        wait_for(lambda: self.bus.name_has_owner("org.freedesktop.impl.portal.desktop.kde"), timeout=30,
                 what="the portal's KDE backend")
        self._spawn([str(PORTAL)], "portal.log")
        wait_for(lambda: self.bus.name_has_owner("org.freedesktop.portal.Desktop"), timeout=30,
                 what="the desktop portal")
        return self

    def _build_keys_client(self):
        """Builds kwin_fake_keys.c against the protocol's description; returns the program."""
        folder = self.runtime / "keys"
        folder.mkdir()
        for kind, name in (("client-header", "fake-input-client-protocol.h"), ("private-code", "fake-input.c")):
            subprocess.run([str(SCANNER), kind, str(FAKE_INPUT_PROTOCOL), str(folder / name)], check=True)
        flags = subprocess.run(["pkg-config", "--cflags", "--libs", "wayland-client"], check=True,
                               capture_output=True, text=True).stdout.split()
        program = self.runtime / "bin" / "kwin_fake_keys"
        subprocess.run(["cc", "-O2", "-I", str(folder), "-o", str(program), str(HERE / "kwin_fake_keys.c"),
                        str(folder / "fake-input.c"), *flags], check=True)
        return program

    def _allow(self, program, line):
        """A desktop file for `program` (found by KWin through its executable's path) with `line`,
        and the desktop's service cache rebuilt to hold it."""
        apps = self.home / ".local/share/applications"
        (apps / f"lorvane-test-{program.name}.desktop").write_text(
            f"[Desktop Entry]\nType=Application\nName=Lorvane test {program.name}\nExec={program}\n"
            f"NoDisplay=true\n{line}\n")
        subprocess.run([str(SERVICE_CACHE), "--noincremental"], env=self.env, check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)

    # -- what a user does and sees -------------------------------------------------------
    def keys(self, *names):
        """Each named key pressed and released in turn (names of KEY_CODES); "ctrl+grave" holds
        the first while pressing the second. Returns once KWin has taken them all."""
        lines = []
        for name in names:
            codes = [KEY_CODES[part] for part in (name.split("+") if len(name) > 1 else [name])]
            lines += [f"{code} 1" for code in codes] + [f"{code} 0" for code in reversed(codes)]
        self.keyboard.stdin.write("".join(line + "\n" for line in lines) + "sync\n")
        self.keyboard.stdin.flush()
        assert self.keyboard.stdout.readline().strip() == "synced", self.log("keys.log")

    def type(self, text):
        self.keys(*text)

    def screenshot(self, path=None):
        """What the output shows now, from KWin's own screenshot service; saved as a PNG at
        `path` too, for a person to look at."""
        shots = self.bus.get_object("org.kde.KWin.ScreenShot2", "/org/kde/KWin/ScreenShot2")
        read, write = os.pipe()
        try:
            info = shots.CaptureWorkspace({"native-resolution": True}, dbus.types.UnixFd(write),
                                          dbus_interface="org.kde.KWin.ScreenShot2", timeout=60)
        finally:
            os.close(write)
        with os.fdopen(read, "rb") as pipe:
            data = pipe.read()
        return Screenshot(dict(info), data, path)

    def stop(self):
        self.bus.close()
        stop_processes(self.processes, grace=5)
        remove_folders(self.home, self.output, self.runtime)

    def opened_addresses(self):
        log = self.home / "opened-addresses.txt"
        return log.read_text(encoding="utf-8").splitlines() if log.exists() else []

    def _component(self, component):
        return self.bus.get_object("org.kde.kglobalaccel", "/component/" + component)

    def shortcut_keys(self, component, action):
        """The keys KWin's global-shortcut service holds for an action, as Qt key codes."""
        try:
            infos = self._component(component).allShortcutInfos(dbus_interface="org.kde.kglobalaccel.Component")
        except dbus.DBusException:
            return []
        for info in infos:
            if str(info[0]) == action:
                return [int(k) for k in info[6]]  # the keys it holds now
        return []
