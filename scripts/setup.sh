#!/usr/bin/env bash
# Installs what Lorvane needs on Debian 12 (system packages, the page's npm packages from the
# lock file) and builds it: the Linux executable into build/, and with --windows also
# lorvane.exe for Windows into build-win/ (cross-compiled; it uses build/'s helpers and needs
# the .NET SDK's dotnet for the WebView2 SDK). Safe to run again: it does only what is missing.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
windows=false
[ "${1:-}" = "--windows" ] && windows=true

packages=(
  # build
  build-essential cmake ninja-build pkg-config git
  libgtk-3-dev libwebkit2gtk-4.1-dev libayatana-appindicator3-dev libx11-dev libxext-dev libxtst-dev libegl-dev
  libbrotli-dev libicu-dev nlohmann-json3-dev libpng-dev libgtest-dev libgmock-dev
  # the web process's sandbox
  bubblewrap xdg-dbus-proxy
  # the C++ layout check
  clang-format
  # fuzz harnesses (libFuzzer and the sanitizers)
  clang-14 libclang-rt-14-dev
  # a virtual desktop to run and test in
  xvfb openbox xcompmgr xdotool x11-utils dbus imagemagick
  # the Windows build (cross compiler, Debian source packages, GoogleTest's source) and Wine
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix dpkg-dev googletest wine wine64 xdg-utils
  # the Windows installer
  nsis
  # end-to-end tests
  python3 python3-pytest python3-dbus python3-gi python3-xlib gir1.2-glib-2.0 gir1.2-gtk-3.0
  # a headless Wayland desktop to test in: compositor, its background, screenshots, typing
  sway swaybg grim wtype libgtk-layer-shell-dev
  # KDE Plasma's compositor, global-shortcut service and desktop portal, to test the real portal,
  # and the description of KWin's fake-input protocol, which the tests' key client is built from
  kwin-wayland xdg-desktop-portal-kde qtwayland5 plasma-wayland-protocols libwayland-dev
  # GNOME's shell, its settings daemon (custom shortcuts) and the AppIndicator tray host
  gnome-shell gnome-settings-daemon gnome-shell-extension-appindicator
  # checks of the Debian package
  desktop-file-utils appstream lintian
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

$windows || exit 0
# The WebView2 SDK comes from NuGet through the .NET SDK's client.
command -v dotnet >/dev/null 2>&1 || { echo "setup: the .NET SDK (dotnet) is needed for the Windows build" >&2; exit 1; }
cmake -S "$root" -B "$root/build-win" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" -DLORVANE_HOST_TOOLS_DIR="$root/build/tools" >/dev/null
cmake --build "$root/build-win"
