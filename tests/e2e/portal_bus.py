"""A private D-Bus session bus with the stand-in desktop portal on it, and the means to steer
the portal from a test. The bus has no service folders, so nothing on this machine is ever
started on it by activation: what answers is the stand-in, or nobody."""

import json
import os
import shutil
import subprocess
import tempfile
from pathlib import Path

import dbus

from processes import stop_processes

HERE = Path(__file__).resolve().parent
PYTHON = "/usr/bin/python3"

BUS_CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir={folder}</listen>
  <policy context="default">
    <allow user="*"/>
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
"""


class PortalBus:
    def __init__(self, offer_shortcuts=True, env=None, owner=None):
        """`owner`: (uid, gid) to run the bus as, the session's user, when that is not us (its
        socket is then theirs; every user may connect, as the tests reach it as root)."""
        self.folder = Path(tempfile.mkdtemp(prefix="lorvane-bus-"))
        config = self.folder / "bus.conf"
        config.write_text(BUS_CONFIG.format(folder=self.folder))
        self.env = dict(env or {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "LANG": "C.UTF-8"})
        self.processes = []
        as_owner = {}
        if owner is not None:
            os.chown(self.folder, *owner)
            as_owner = {"user": owner[0], "group": owner[1], "extra_groups": []}
        daemon = subprocess.Popen(["dbus-daemon", f"--config-file={config}", "--nofork", "--print-address=1"],
                                  env=self.env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
                                  **as_owner)
        self.processes.append(daemon)
        self.address = daemon.stdout.readline().strip()
        self.env["DBUS_SESSION_BUS_ADDRESS"] = self.address
        argv = [PYTHON, str(HERE / "stand_in_portal.py")]
        if not offer_shortcuts:
            argv.append("--without-global-shortcuts")
        portal = subprocess.Popen(argv, env=self.env, stdout=subprocess.PIPE, text=True)
        self.processes.append(portal)
        assert portal.stdout.readline().strip() == "ready"
        self.bus = dbus.bus.BusConnection(self.address)
        self.control = dbus.Interface(self.bus.get_object("org.lorvane.test.Portal", "/org/lorvane/test/portal"),
                                      "org.lorvane.test.PortalControl")

    def calls(self):
        return json.loads(self.control.Calls())

    def sessions(self):
        return json.loads(self.control.Sessions())

    def press(self, shortcut_id, repeats=0):
        return int(self.control.Press(shortcut_id, dbus.UInt32(repeats)))

    def stop(self):
        self.bus.close()
        stop_processes(self.processes)
        shutil.rmtree(self.folder, ignore_errors=True)
