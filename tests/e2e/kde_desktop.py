"""KDE Plasma's own pieces as a session runs them, headless: kwin_wayland on its virtual
backend (with its global-shortcut service), the real desktop portal with its KDE backend, a
D-Bus session bus with the notification-area watcher, a private home folder and the stand-in
browser. Presses of a global shortcut go in through the shortcut service's own D-Bus
invocation (KWin lets only clients its desktop files name use its fake input).

Debian's kwin_wayland carries a file capability (CAP_SYS_RESOURCE) that a machine's bounding
set may lack, and then it cannot be run at all; a plain copy, which carries none, runs. The
copy keeps the name, which KWin's own Qt platform plugin checks for."""

import os
import shutil
import subprocess
import tempfile
from pathlib import Path

import dbus

from desktop import install_browser
from processes import stop_processes, wait_for

HERE = Path(__file__).resolve().parent
PYTHON = "/usr/bin/python3"
KWIN = Path("/usr/bin/kwin_wayland")
PORTAL = Path("/usr/libexec/xdg-desktop-portal")
PORTAL_KDE = Path("/usr/lib/x86_64-linux-gnu/libexec/xdg-desktop-portal-kde")
SOCKET = "wayland-lorvane"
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


def missing():
    """What of the desktop is not installed here, if anything."""
    absent = [str(p) for p in (KWIN, PORTAL, PORTAL_KDE) if not p.exists()]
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
        self.env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "HOME": str(self.home),
            "XDG_CONFIG_HOME": str(self.home / ".config"),
            "XDG_DATA_HOME": str(self.home / ".local/share"),
            "XDG_CACHE_HOME": str(self.home / ".cache"),
            "XDG_DATA_DIRS": "/usr/local/share:/usr/share",
            "XDG_RUNTIME_DIR": str(self.runtime),
            "XDG_CURRENT_DESKTOP": "KDE",
            "KDE_SESSION_VERSION": "5",
            "LANG": "C.UTF-8",
            "NO_AT_BRIDGE": "1",
        }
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
        self._spawn([str(kwin), "--virtual", "--no-lockscreen", "--socket", SOCKET,
                     "--width", str(self.width), "--height", str(self.height)], "kwin.log")
        wait_for(lambda: (self.runtime / SOCKET).exists() and self.bus.name_has_owner("org.kde.kglobalaccel"),
                 timeout=60, what="kwin_wayland and its global shortcuts")
        self.env["WAYLAND_DISPLAY"] = SOCKET
        self._spawn([str(PORTAL_KDE)], "portal-kde.log", {"QT_QPA_PLATFORM": "wayland"})
        wait_for(lambda: self.bus.name_has_owner("org.freedesktop.impl.portal.desktop.kde"), timeout=30,
                 what="the portal's KDE backend")
        self._spawn([str(PORTAL)], "portal.log")
        wait_for(lambda: self.bus.name_has_owner("org.freedesktop.portal.Desktop"), timeout=30,
                 what="the desktop portal")
        return self

    def stop(self):
        self.bus.close()
        stop_processes(self.processes, grace=5)
        for folder in (self.home, self.output, self.runtime):
            shutil.rmtree(folder, ignore_errors=True)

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

    def invoke(self, component, action):
        """A press of the action's shortcut, as the shortcut service reports one."""
        self._component(component).invokeShortcut(action, dbus_interface="org.kde.kglobalaccel.Component")
