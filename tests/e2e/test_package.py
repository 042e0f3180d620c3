"""The program as the Debian package installs it: started from its menu entry, drawn with its
icons, and running from the path that a start-at-login entry records. Run by the package test
against /usr/bin/lorvane; skipped when the program under test is the one in the build folder."""

import os
import signal
import struct
import subprocess
from pathlib import Path

import dbus
import pytest
from Xlib import X

from desktop import BUILD, EXECUTABLE, PYTHON, ROOT, Tray, find_main_window, parent_of, wait_for

pytestmark = [
    pytest.mark.package,
    pytest.mark.skipif("LORVANE_EXECUTABLE" not in os.environ, reason="only for the installed package"),
]

PREFIX = EXECUTABLE.parent.parent

LAUNCH_FROM_MENU = """
import gi
gi.require_version("Gio", "2.0")
from gi.repository import Gio
entry = Gio.DesktopAppInfo.new("lorvane.desktop")
print(entry.get_executable(), entry.get_icon().to_string(), entry.get_filename(), flush=True)
entry.launch([], None)
"""


def png_size(path):
    header = path.read_bytes()[:24]
    assert header[:8] == b"\x89PNG\r\n\x1a\n" and header[12:16] == b"IHDR", f"{path} is not a PNG"
    return struct.unpack(">II", header[16:24])


def alive(pid):
    try:
        return Path(f"/proc/{pid}/stat").read_text().split(")")[-1].split()[0] != "Z"
    except FileNotFoundError:
        return False


def tray_of(desktop):
    try:
        tray = Tray(desktop)
        return tray if tray.labels() else None
    except (LookupError, dbus.DBusException):
        return None


def test_menu_entry_starts_the_installed_program_from_its_absolute_path(desktop):
    # To a file, not a pipe: the program inherits the launcher's output and keeps it open.
    output = desktop.output / "menu-launch.txt"
    with open(output, "w") as out:
        subprocess.run([PYTHON, "-c", LAUNCH_FROM_MENU], env=desktop.env, stdout=out, stderr=subprocess.STDOUT,
                       timeout=30, check=True)
    launched = output.read_text().splitlines()[0].split()
    assert launched == ["lorvane", "lorvane", str(PREFIX / "share/applications/lorvane.desktop")]
    window = wait_for(lambda: find_main_window(desktop), timeout=20, what="the window 'main'")
    pid_atom = desktop.display.intern_atom("_NET_WM_PID")
    pid = int(window.window.get_full_property(pid_atom, X.AnyPropertyType).value[0])
    front = parent_of(pid)
    try:
        # The bar runs in the installed bar's program, under the front the menu entry started;
        # the start-at-login entry names the front, which must be the installed executable
        # itself, not a link or a wrapper somewhere else.
        assert os.readlink(f"/proc/{pid}/exe") == str(PREFIX / "libexec/lorvane/lorvane")
        assert os.readlink(f"/proc/{front}/exe") == str(EXECUTABLE)
        assert EXECUTABLE.is_file() and not EXECUTABLE.is_symlink()
        assert not window.viewable()
        tray = wait_for(lambda: tray_of(desktop), timeout=20, what="the tray item")
        assert tray.labels() == ["Hide", "Quit"]
        tray.choose("Quit")
        wait_for(lambda: not alive(pid) and not alive(front), timeout=10, what="the program to end on Quit")
    finally:
        if alive(front):
            os.kill(front, signal.SIGKILL)


def test_icons_are_in_the_hicolor_theme_at_the_sizes_their_folders_name():
    for folder, size in [("32x32", 32), ("128x128", 128), ("256x256", 256)]:
        icon = PREFIX / "share/icons/hicolor" / folder / "apps/lorvane.png"
        assert png_size(icon) == (size, size), icon


def test_installed_program_names_no_folder_of_the_source_or_build_tree():
    # Such a path would be read from at run time and break once the tree is gone.
    for path in (EXECUTABLE, PREFIX / "libexec/lorvane/lorvane"):
        program = path.read_bytes()
        for folder in {ROOT, ROOT.resolve(), BUILD, BUILD.resolve()}:
            assert str(folder).encode() not in program, (path, folder)
