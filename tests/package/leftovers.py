#!/usr/bin/python3
"""After the package is purged: nothing of ours may be left on the system. The argument is the
list of paths the package had installed (dpkg -L). A folder may stay only when it is shared:
another package owns it or it holds others' files. Users' own folders (the web view's profile,
an autostart entry they made) are theirs to keep and are not looked at."""

import subprocess
import sys
from pathlib import Path

# Where a package's files and the system's records of it would live; /usr/local belongs to the
# administrator, not to packages.
SEARCHED = [Path("/usr"), Path("/etc"), Path("/var/lib/dpkg/info")]
# Rebuilt from the installed icons by a trigger, where GTK's cache tool is present; a stale one
# would still offer our icon.
ICON_CACHE = Path("/usr/share/icons/hicolor/icon-theme.cache")


def owned_by_a_package(path):
    return subprocess.run(["dpkg-query", "-S", str(path)], capture_output=True).returncode == 0


def leftovers(installed_paths):
    found = []
    for line in installed_paths:
        path = Path(line.strip())
        if not line.strip() or line.strip() == "/." or not (path.exists() or path.is_symlink()):
            continue
        if path.is_dir() and not path.is_symlink() and (owned_by_a_package(path) or any(path.iterdir())):
            continue
        found.append(f"{path} (installed by the package)")
    for top in SEARCHED:
        for path in top.rglob("*lorvane*"):
            if not path.is_relative_to("/usr/local"):
                found.append(f"{path} (named after us)")
    if ICON_CACHE.exists() and b"lorvane" in ICON_CACHE.read_bytes():
        found.append(f"{ICON_CACHE} (still lists our icon)")
    return found


def main():
    installed = Path(sys.argv[1]).read_text().splitlines()
    if not installed:
        sys.exit("no installed paths to check")
    found = leftovers(installed)
    for entry in found:
        print("left behind:", entry)
    if found:
        sys.exit(1)
    print(f"removed: none of the {len(installed)} installed paths nor anything named after us is left")


if __name__ == "__main__":
    main()
