#!/usr/bin/env bash
# Installs what Lorvane needs on Debian 12 (system packages, the page's npm packages from the
# lock file) and builds it into build/. Safe to run again: it does only what is missing.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

packages=(
  # build
  build-essential cmake ninja-build pkg-config git
  libgtk-3-dev libwebkit2gtk-4.1-dev libayatana-appindicator3-dev libx11-dev libxtst-dev
  libbrotli-dev libicu-dev nlohmann-json3-dev libpng-dev libgtest-dev libgmock-dev
  # the web process's sandbox
  bubblewrap xdg-dbus-proxy
  # fuzz harnesses (libFuzzer and the sanitizers)
  clang-14 libclang-rt-14-dev
  # a virtual desktop to run and test in
  xvfb openbox xcompmgr xdotool x11-utils dbus imagemagick
  # end-to-end tests
  python3 python3-pytest python3-dbus python3-gi python3-xlib gir1.2-glib-2.0
)
missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
command -v node >/dev/null 2>&1 || missing+=(nodejs npm)
if ((${#missing[@]})); then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  echo "Installing: ${missing[*]}"
  $sudo apt-get -o DPkg::Lock::Timeout=900 update -q
  DEBIAN_FRONTEND=noninteractive $sudo apt-get -o DPkg::Lock::Timeout=900 install -y -q --no-install-recommends "${missing[@]}"
fi

# The page's packages, exactly as locked.
if [ ! -d "$root/view/node_modules" ] || [ "$root/view/package-lock.json" -nt "$root/view/node_modules/.package-lock.json" ]; then
  (cd "$root/view" && npm ci --no-audit --no-fund)
fi

cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$root/build"
