#!/usr/bin/env bash
# The Debian package, as a user gets it: builds it from build/, checks its desktop entry,
# AppStream metadata and the package itself, installs it with apt-get, runs the end-to-end start
# test against /usr/bin/lorvane, purges it, and checks that nothing of ours is left on the system.
# Needs root (or sudo) to install; safe to run again, and waits for any other run of itself.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="$root/build"
out="$build/package"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
apt_get() {
  DEBIAN_FRONTEND=noninteractive $sudo apt-get -o DPkg::Lock::Timeout=900 -y -q "$@"
}
installed() {
  dpkg-query -W -f='${Status}' lorvane 2>/dev/null | grep -q "ok installed"
}

echo "-- building the package"
rm -rf "$out"
cpack --config "$build/CPackConfig.cmake" -B "$out" >"$build/cpack.log" || { cat "$build/cpack.log"; exit 1; }
debs=("$out"/lorvane_*.deb)
[ "${#debs[@]}" -eq 1 ] && [ -f "${debs[0]}" ] || { echo "expected one package in $out"; exit 1; }
deb="${debs[0]}"
echo "$deb"
dpkg-deb --field "$deb" Package Version Architecture Depends

echo "-- checking its files"
unpacked="$out/unpacked"
dpkg-deb -x "$deb" "$unpacked"
desktop-file-validate "$unpacked/usr/share/applications/lorvane.desktop"
appstreamcli validate --no-net "$unpacked/usr/share/metainfo/com.lorvane.dev.metainfo.xml"
# The whole tree too: the metadata's launchable must name the entry the package ships.
appstreamcli validate-tree --no-net "$unpacked"
# Errors fail; warnings are printed, so that one nobody has looked at shows up here.
lintian --fail-on error "$deb"
echo "lintian: no errors"

# One run at a time on a machine: another run purging the package would pull the program out
# from under this one's tests.
lock_dir=/run/lock
[ -d "$lock_dir" ] || lock_dir="${TMPDIR:-/tmp}"
exec 9>"$lock_dir/lorvane-package-test.lock"
flock -w 1800 9

cleanup() {
  if installed; then apt_get purge lorvane >/dev/null; fi
}
trap cleanup EXIT

echo "-- installing it"
cleanup  # a package left by an earlier run, so that apt installs this one afresh
apt_get install --no-install-recommends "$deb" >"$build/package-install.log" ||
  { cat "$build/package-install.log"; exit 1; }
dpkg -L lorvane | sort >"$out/installed-paths"

echo "-- the start test against /usr/bin/lorvane"
(cd "$root/tests/e2e" &&
  LORVANE_EXECUTABLE=/usr/bin/lorvane LORVANE_SCREENSHOTS="$build/screenshots/package" \
    /usr/bin/python3 -m pytest -q -p no:cacheprovider -m package .)

echo "-- removing it"
apt_get purge lorvane >/dev/null
/usr/bin/python3 "$root/tests/package/leftovers.py" "$out/installed-paths"
