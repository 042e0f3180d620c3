#!/usr/bin/env bash
# Runs every test: the C++ unit tests (natively, and cross-built for Windows under Wine), the
# page's tests, and the end-to-end tests, which start their own virtual desktops (Xvfb,
# openbox, a D-Bus session; sway for Wayland) and drive the real executable; then builds the
# Debian package, checks it, installs it, tests the installed program and removes it again.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh" --windows

echo "== Layout: the C++ against .clang-format, the page against Prettier"
(cd "$root" && git ls-files -z '*.cpp' '*.hpp' '*.h' '*.c' | xargs -0 clang-format --dry-run -Werror)
(cd "$root/view" && npm run --silent check-format)

echo "== C++ unit tests"
ctest --test-dir "$root/build" --output-on-failure --timeout 120

echo "== Windows: lorvane.exe's resources, and the unit tests under Wine"
ctest --test-dir "$root/build-win" --output-on-failure --timeout 300

echo "== Fuzz harnesses (a short run each)"
"$root/tests/fuzz/run.sh" 5

echo "== Page tests"
(cd "$root/view" && LORVANE_BRIDGE_OPERATIONS="$root/build/bridge_operations.json" npm test --silent)

echo "== End-to-end tests (screenshots in build/screenshots/)"
cd "$root/tests/e2e"
/usr/bin/python3 -m pytest -q -p no:cacheprovider .

echo "== Debian package (build/package/)"
bash "$root/tests/package/run.sh"
