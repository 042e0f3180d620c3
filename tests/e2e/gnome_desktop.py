"""GNOME as a session runs it, headless: gnome-shell as the Wayland compositor on a virtual
monitor, the settings daemon's media-keys service that runs the user's custom shortcuts, the
AppIndicator extension as the tray host, a private home folder and the stand-in browser.

GNOME Shell wants a system bus: a private one stands in, with none of the system's services on
it (the shell does without them). On the session bus only dconf can be started on demand, as
the settings are kept there. Keys go in through mutter's remote-desktop API, a virtual keyboard
that the compositor takes as the user's. The shell's D-Bus evaluation, which tells where the
windows are, works only in its unsafe mode: a small extension of the test's turns that on."""

import json
import os
import shutil
import subprocess
import tempfile
from pathlib import Path

import dbus

from desktop import install_browser, session_environment
from processes import remove_folders, stop_processes, wait_for

SHELL = Path("/usr/bin/gnome-shell")
MEDIA_KEYS = Path("/usr/libexec/gsd-media-keys")
TRAY_EXTENSION = "ubuntu-appindicators@ubuntu.com"
TEST_EXTENSION = "lorvane-test@lorvane"
DCONF_SERVICE = Path("/usr/share/dbus-1/services/ca.desrt.dconf.service")
SOCKET = "wayland-lorvane"
BUS_CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir={folder}</listen>
  <servicedir>{services}</servicedir>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
"""
EXTENSION_SCRIPT = "function init() { return { enable() { global.context.unsafe_mode = true; }, disable() {} }; }\n"
MEDIA_KEYS_SCHEMA = "org.gnome.settings-daemon.plugins.media-keys"
CUSTOM_KEY_PATH = "/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/lorvane/"
KEYSYMS = {"ctrl": 0xFFE3, "grave": 0x60, "Tab": 0xFF09, "Return": 0xFF0D, " ": 0x20}


def missing():
    """What of the desktop is not installed here, if anything."""
    absent = [str(p) for p in (SHELL, MEDIA_KEYS, DCONF_SERVICE) if not p.exists()]
    if not Path("/usr/share/gnome-shell/extensions", TRAY_EXTENSION).exists():
        absent.append("the AppIndicator extension")
    return absent


class GnomeDesktop:
    def __init__(self, shortcut_command, width=1920, height=1080):
        self.shortcut_command = shortcut_command
        self.width, self.height = width, height
        self.home = Path(tempfile.mkdtemp(prefix="lorvane-home-"))
        self.output = Path(tempfile.mkdtemp(prefix="lorvane-output-"))
        self.runtime = Path(tempfile.mkdtemp(prefix="lorvane-gnome-run-"))
        os.chmod(self.runtime, 0o700)
        self.processes = []
        self.bus = None
        self.env = session_environment(
            self.home, self.runtime, XDG_CURRENT_DESKTOP="GNOME", XDG_SESSION_TYPE="wayland"
        )
        install_browser(self.home)

    def _spawn(self, argv, log):
        process = subprocess.Popen(argv, env=self.env, stdout=open(self.output / log, "w"), stderr=subprocess.STDOUT)
        self.processes.append(process)
        return process

    def log(self, name):
        return (self.output / name).read_text(errors="replace")

    def _bus(self, name):
        folder = self.runtime / name
        folder.mkdir()
        services = self.runtime / "services"
        services.mkdir(exist_ok=True)
        shutil.copy(DCONF_SERVICE, services)
        (folder / "bus.conf").write_text(BUS_CONFIG.format(folder=folder, services=services))
        daemon = subprocess.Popen(["dbus-daemon", f"--config-file={folder / 'bus.conf'}", "--nofork",
                                   "--print-address=1"], env=self.env, stdout=subprocess.PIPE,
                                  stderr=subprocess.DEVNULL, text=True)
        self.processes.append(daemon)
        return daemon.stdout.readline().strip()

    def gsettings(self, *argv):
        subprocess.run(["gsettings", "set", *argv], env=self.env, check=True, timeout=30)

    def start(self):
        self.env["DBUS_SYSTEM_BUS_ADDRESS"] = self._bus("system-bus")
        self.env["DBUS_SESSION_BUS_ADDRESS"] = self._bus("bus")
        self.bus = dbus.bus.BusConnection(self.env["DBUS_SESSION_BUS_ADDRESS"])

        extension = self.home / ".local/share/gnome-shell/extensions" / TEST_EXTENSION
        extension.mkdir(parents=True)
        (extension / "metadata.json").write_text(json.dumps(
            {"uuid": TEST_EXTENSION, "name": "Lorvane test", "description": "Unsafe mode", "shell-version": ["43"]}))
        (extension / "extension.js").write_text(EXTENSION_SCRIPT)
        self.gsettings("org.gnome.shell", "enabled-extensions", str([TEST_EXTENSION, TRAY_EXTENSION]))
        self.gsettings("org.gnome.shell", "disable-user-extensions", "false")
        # The user's custom shortcut, as GNOME's keyboard settings save one.
        self.gsettings(MEDIA_KEYS_SCHEMA, "custom-keybindings", str([CUSTOM_KEY_PATH]))
        for key, value in (("name", "Lorvane"), ("command", self.shortcut_command), ("binding", "<Control>grave")):
            self.gsettings(f"{MEDIA_KEYS_SCHEMA}.custom-keybinding:{CUSTOM_KEY_PATH}", key, value)

        self._spawn([str(SHELL), "--headless", "--wayland", "--no-x11", "--wayland-display", SOCKET,
                     "--virtual-monitor", f"{self.width}x{self.height}"], "gnome-shell.log")
        wait_for(lambda: self._unsafe(), timeout=60, interval=0.2, what="gnome-shell")
        self.env["WAYLAND_DISPLAY"] = SOCKET
        wait_for(lambda: self.bus.name_has_owner("org.kde.StatusNotifierWatcher"), timeout=30,
                 what="the AppIndicator extension's tray host")
        # GNOME opens its overview at login; the user leaves it to work, and windows take the
        # focus only outside it.
        wait_for(lambda: not self.eval("Main.layoutManager._startingUp"), timeout=30, interval=0.1,
                 what="the shell started")
        wait_for(lambda: not self.eval("(Main.overview.hide(), Main.overview.visible)"), timeout=30, interval=0.2,
                 what="the overview closed")

        self._spawn([str(MEDIA_KEYS)], "media-keys.log")
        # The service asks the shell for all its keys at once, custom shortcuts among them.
        wait_for(lambda: self.eval("Main.shellDBusService._grabbedAccelerators.size") or 0, timeout=30,
                 interval=0.1, what="the settings daemon's shortcuts")

        remote = self.bus.get_object("org.gnome.Mutter.RemoteDesktop", "/org/gnome/Mutter/RemoteDesktop")
        session = remote.CreateSession(dbus_interface="org.gnome.Mutter.RemoteDesktop")
        self.keyboard = dbus.Interface(self.bus.get_object("org.gnome.Mutter.RemoteDesktop", session),
                                       "org.gnome.Mutter.RemoteDesktop.Session")
        self.keyboard.Start()
        return self

    def _unsafe(self):
        try:
            return self.eval("global.context.unsafe_mode")
        except dbus.DBusException:
            return None

    def eval(self, script):
        """The value of a script run in the shell (which hands it over as JSON)."""
        shell = self.bus.get_object("org.gnome.Shell", "/org/gnome/Shell")
        ok, result = shell.Eval(script, dbus_interface="org.gnome.Shell")
        assert ok, f"the shell refused {script}: {result}"
        return json.loads(str(result)) if result else None

    def windows(self):
        """The windows the shell manages, as a user would see them, with their state."""
        return self.eval("global.get_window_actors().map(a => { const w = a.meta_window; "
                         "const r = w.get_frame_rect(); return {title: w.title, x: r.x, y: r.y, "
                         "width: r.width, height: r.height, maximized: w.get_maximized(), "
                         "minimized: w.minimized, focused: w.has_focus(), type: w.window_type}; })")

    def work_area(self):
        return self.eval("(a => ({x: a.x, y: a.y, width: a.width, height: a.height}))"
                         "(global.workspace_manager.get_active_workspace().get_work_area_all_monitors())")

    def keys(self, *names):
        """Each named key pressed and released in turn; "ctrl+grave" holds the first while
        pressing the second."""
        for name in names:
            syms = [KEYSYMS.get(part, ord(part[0]) if len(part) == 1 else None) for part in name.split("+")]
            assert None not in syms, f"no keysym for {name}"
            for sym in syms:
                self.keyboard.NotifyKeyboardKeysym(dbus.UInt32(sym), True)
            for sym in reversed(syms):
                self.keyboard.NotifyKeyboardKeysym(dbus.UInt32(sym), False)

    def type(self, text):
        self.keys(*text)

    def screenshot(self, path):
        """Saves what the monitor shows as a PNG, for a person to look at."""
        shot = self.bus.get_object("org.gnome.Shell.Screenshot", "/org/gnome/Shell/Screenshot")
        shot.Screenshot(False, False, str(path), dbus_interface="org.gnome.Shell.Screenshot")

    def stop(self):
        try:
            self.keyboard.Stop()
        except Exception:
            pass
        if self.bus is not None:
            self.bus.close()
        stop_processes(self.processes, grace=5)
        remove_folders(self.home, self.output, self.runtime)

    def opened_addresses(self):
        log = self.home / "opened-addresses.txt"
        return log.read_text(encoding="utf-8").splitlines() if log.exists() else []
