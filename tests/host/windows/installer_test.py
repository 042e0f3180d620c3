"""The installer and the portable zip under Wine: a silent install makes the files, the
Start-menu shortcut and the registry entries a Windows user expects; the start-at-login value
is the one the program's own facility writes; the installed program starts; a silent uninstall
stops the running Lorvane and leaves nothing of ours behind; and on a machine without the
WebView2 runtime the installer says what to install and installs nothing.

    python3 installer_test.py --package-dir build-win/package --version 0.0.0 --exe lorvane.exe \\
        --start-at-login-probe P --dialog-probe P --stand-in-loader DLL --stand-in-dcomp DLL

Each test works in its own copy of the run's Wine prefix (WINEPREFIX), on a virtual desktop."""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import unittest
import zipfile
from pathlib import Path

TESTS = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(TESTS / "e2e"))
sys.path.insert(0, str(TESTS / "shell/win32/stand_in_runtime"))
from desktop import Desktop, wait_for  # noqa: E402
from page_process import PageProcess  # noqa: E402

ARGS = None
SLOW = 180  # Wine starts slowly on a busy machine
WEBVIEW2_CLIENT = r"Software\Microsoft\EdgeUpdate\Clients\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}"
UNINSTALL_KEY = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Lorvane"
FILES = {"lorvane.exe", "WebView2Loader.dll", "WebView2Loader.LICENSE.txt", "LICENSE.txt"}


class WinePrefix:
    """A private copy of the run's prefix with its own wineserver, on a virtual desktop."""

    def __init__(self, test):
        self.root = Path(tempfile.mkdtemp(prefix="lorvane-installer-"))
        test.addCleanup(shutil.rmtree, self.root, ignore_errors=True)
        self.path = self.root / "prefix"
        shutil.copytree(os.environ["WINEPREFIX"], self.path, symlinks=True)
        desktop = Desktop().start()
        test.addCleanup(desktop.stop)
        self.env = dict(desktop.env)
        self.env.update({name: os.environ[name] for name in ("WINEDEBUG", "WINEDLLOVERRIDES")})
        self.env["WINEPREFIX"] = str(self.path)
        # Wine mirrors Start-menu shortcuts into the Linux desktop's menus and keeps a record of
        # them in the registry; Windows does neither.
        self.env["WINEDLLOVERRIDES"] += ";winemenubuilder.exe=d"
        test.addCleanup(subprocess.run, ["wineserver", "-k"], env=self.env, check=False)
        users = [p for p in (self.path / "drive_c/users").iterdir() if p.name != "Public" and not p.is_symlink()]
        self.user = users[0]
        self.programs = self.user / "AppData/Local/Programs"
        self.folder = self.programs / "Lorvane"
        self.shortcut = self.user / "AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Lorvane.lnk"
        self.data_folder = self.user / "AppData/Local/com.lorvane.dev"

    def windows_path(self, path):
        return "C:\\" + str(path.relative_to(self.path / "drive_c")).replace("/", "\\")

    def run(self, *argv, timeout=SLOW):
        return subprocess.run(["wine", *map(str, argv)], env=self.env, capture_output=True, text=True,
                              timeout=timeout)

    def start(self, *argv):
        return subprocess.Popen(["wine", *map(str, argv)], env=self.env, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, text=True)

    def visible_windows(self, name):
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", name], env=self.env,
                               capture_output=True, text=True)
        return found.stdout.split()

    def settle(self):
        """Waits until every program of the prefix has ended and the registry is on disk."""
        subprocess.run(["wineserver", "-w"], env=self.env, timeout=SLOW, check=False)

    def reg(self, *argv):
        return self.run("reg", *argv)

    def value(self, key, name):
        """The data of a registry value as `reg query` prints it, or None."""
        result = self.reg("query", key, "/v", name)
        for line in result.stdout.splitlines():
            parts = line.strip().split(None, 2)
            if len(parts) == 3 and parts[0] == name:
                return parts[2]
        return None

    def registry_naming_lorvane(self):
        """The registry's keys and values that name us, as the prefix's files hold them."""
        self.settle()
        text = "\n".join((self.path / name).read_text(errors="replace") for name in ("user.reg", "system.reg"))
        return [line for line in text.splitlines() if "lorvane" in line.lower()]

    def files_named_lorvane(self):
        return sorted(str(p.relative_to(self.path)) for p in (self.path / "drive_c").rglob("*")
                      if "lorvane" in p.name.lower())

    @staticmethod
    def runtime_key(hive):
        """Where the WebView2 runtime's documentation says its version is recorded."""
        return (r"HKLM\Software\Wow6432Node" + WEBVIEW2_CLIENT[len("Software"):] if hive == "machine"
                else "HKCU\\" + WEBVIEW2_CLIENT)

    def add_runtime(self, hive):
        self.assertion(self.reg("add", self.runtime_key(hive), "/v", "pv", "/t", "REG_SZ", "/d", "120.0.2210.91",
                                "/f"))

    def remove_runtime(self):
        for hive in ("machine", "user"):
            self.reg("delete", self.runtime_key(hive), "/f")

    @staticmethod
    def assertion(result):
        if result.returncode != 0:
            raise AssertionError(f"wine failed ({result.returncode}): {result.stderr}")


def installer():
    return Path(ARGS.package_dir) / f"lorvane-{ARGS.version}-setup.exe"


class InstallerTest(unittest.TestCase):
    def install(self, prefix, *switches):
        result = prefix.run(installer(), "/S", *switches)
        prefix.settle()
        self.assertEqual(result.returncode, 0, result.stderr)

    def uninstall(self, prefix, *switches):
        # The uninstaller runs on from a copy of itself in the temporary folder; settle waits for it.
        result = prefix.run(prefix.folder / "uninstall.exe", "/S", *switches)
        prefix.settle()
        self.assertEqual(result.returncode, 0, result.stderr)

    def probe_start_at_login(self, prefix, command):
        result = prefix.run(ARGS.start_at_login_probe, prefix.windows_path(prefix.folder / "lorvane.exe"), command)
        self.assertEqual(result.returncode, 0, result.stderr)
        return result.stdout.splitlines()

    def test_silent_install_and_uninstall(self):
        prefix = WinePrefix(self)
        prefix.add_runtime("user")
        self.install(prefix)

        self.assertEqual({p.name for p in prefix.folder.iterdir()}, FILES | {"uninstall.exe"})
        self.assertEqual((prefix.folder / "lorvane.exe").read_bytes(), Path(ARGS.exe).read_bytes())
        self.assertTrue(prefix.shortcut.is_file())
        link = prefix.shortcut.read_bytes().lower()
        self.assertTrue(b"lorvane.exe" in link or "lorvane.exe".encode("utf-16-le") in link)
        exe = prefix.windows_path(prefix.folder / "lorvane.exe")
        self.assertEqual({name: prefix.value(UNINSTALL_KEY, name) for name in (
            "DisplayName", "DisplayVersion", "Publisher", "DisplayIcon", "UninstallString",
            "QuietUninstallString", "InstallLocation")}, {
            "DisplayName": "Lorvane",
            "DisplayVersion": ARGS.version,
            "Publisher": "The Lorvane developers",
            "DisplayIcon": exe + ",0",
            "UninstallString": f'"{prefix.windows_path(prefix.folder)}\\uninstall.exe"',
            "QuietUninstallString": f'"{prefix.windows_path(prefix.folder)}\\uninstall.exe" /S',
            "InstallLocation": prefix.windows_path(prefix.folder)})
        size_kb = int(prefix.value(UNINSTALL_KEY, "EstimatedSize"), 16)
        files_kb = sum(p.stat().st_size for p in prefix.folder.iterdir()) / 1024
        self.assertLessEqual(abs(size_kb - files_kb), 8, (size_kb, files_kb))

        # Start at login, on by default: the value the program's own switch writes and reads.
        installed = self.probe_start_at_login(prefix, "show")
        self.assertEqual(installed[2], "enabled 1")
        prefix.reg("delete", r"HKCU\Software\Microsoft\Windows\CurrentVersion\Run", "/v", "Lorvane", "/f")
        prefix.reg("delete", r"HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\StartupApproved\Run",
                   "/v", "Lorvane", "/f")
        self.assertEqual(self.probe_start_at_login(prefix, "show"), ["run (none)", "approved (none)", "enabled 0"])
        self.probe_start_at_login(prefix, "enable")
        self.assertEqual(self.probe_start_at_login(prefix, "show"), installed)

        # The installed program starts and shows its tray icon, with the stand-in web-view
        # runtime in place of the loader (the real runtime cannot run here) and its page process.
        # The stand-in DirectComposition goes into the system folder, not among our files.
        shutil.copy(ARGS.stand_in_loader, prefix.folder / "WebView2Loader.dll")
        shutil.copy(ARGS.stand_in_dcomp, prefix.path / "drive_c/windows/system32/dcomp.dll")
        page = PageProcess()
        self.addCleanup(page.stop)
        env = dict(prefix.env, **page.env())
        env["WINEDLLOVERRIDES"] += ";dcomp=n"
        running = subprocess.Popen(["wine", str(prefix.folder / "lorvane.exe")], env=env,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(lambda: running.poll() is None and running.kill())
        page.wait_for(lambda m: m["t"] == "loaded", timeout=SLOW)
        wait_for(lambda: prefix.visible_windows("Wine System Tray"), timeout=SLOW, interval=0.5,
                 what="the program's tray icon")

        # The data folder stays unless asked for; a silent uninstall keeps it.
        prefix.data_folder.mkdir(exist_ok=True)
        (prefix.data_folder / "settings").write_text("kept")
        self.uninstall(prefix)
        self.assertEqual(running.wait(timeout=60), 0, "the uninstaller closes a running Lorvane")
        self.assertFalse(prefix.folder.exists())
        self.assertFalse(prefix.shortcut.exists())
        self.assertEqual(prefix.files_named_lorvane(), [str(prefix.data_folder.relative_to(prefix.path))])
        self.assertEqual(prefix.registry_naming_lorvane(), [])

    def test_without_start_at_login_and_the_user_data_removed_on_request(self):
        prefix = WinePrefix(self)
        prefix.add_runtime("machine")
        self.install(prefix, "/StartAtLogin=no")
        self.assertEqual(self.probe_start_at_login(prefix, "show"), ["run (none)", "approved (none)", "enabled 0"])
        self.assertIsNotNone(prefix.value(UNINSTALL_KEY, "DisplayName"))
        prefix.data_folder.mkdir(exist_ok=True)
        (prefix.data_folder / "settings").write_text("gone")
        self.uninstall(prefix, "/RemoveUserData")
        self.assertEqual(prefix.files_named_lorvane(), [])
        self.assertEqual(prefix.registry_naming_lorvane(), [])

    def test_without_the_runtime_it_says_what_to_install_and_installs_nothing(self):
        prefix = WinePrefix(self)
        prefix.remove_runtime()
        self.assertEqual(prefix.registry_naming_lorvane(), [])
        setup = prefix.start(installer())
        dialog = prefix.run(ARGS.dialog_probe, "Lorvane Setup")
        self.assertEqual(dialog.returncode, 0, "no message came")
        self.assertIn("needs the Microsoft Edge WebView2 Runtime", dialog.stdout)
        self.assertIn("https://developer.microsoft.com/microsoft-edge/webview2/", dialog.stdout)
        self.assertIn("Nothing has been installed.", dialog.stdout)
        self.assertEqual(setup.wait(timeout=60), 3)
        # Silent, it ends the same way without asking anyone.
        self.assertEqual(prefix.run(installer(), "/S").returncode, 3)
        prefix.settle()
        self.assertFalse(prefix.folder.exists())
        self.assertEqual(prefix.files_named_lorvane(), [])
        self.assertEqual(prefix.registry_naming_lorvane(), [])


class PortableZipTest(unittest.TestCase):
    def test_holds_the_installed_files_in_one_folder(self):
        with zipfile.ZipFile(Path(ARGS.package_dir) / f"lorvane-{ARGS.version}-portable.zip") as archive:
            names = {name for name in archive.namelist() if not name.endswith("/")}
            self.assertEqual(names, {f"Lorvane/{name}" for name in FILES})
            self.assertEqual(archive.read("Lorvane/lorvane.exe"), Path(ARGS.exe).read_bytes())


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    for option in ("--package-dir", "--version", "--exe", "--start-at-login-probe", "--dialog-probe",
                   "--stand-in-loader", "--stand-in-dcomp"):
        parser.add_argument(option, required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=sys.argv[:1] + rest, verbosity=2)
