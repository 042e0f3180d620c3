#!/usr/bin/env bash
# Runs every test: the C++ unit tests (natively, and cross-built for Windows under Wine), the
# page's tests, and the end-to-end tests, which start their own virtual desktops (Xvfb,
# openbox, a D-Bus session) and drive the real executable.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh"

echo "== C++ unit tests"
ctest --test-dir "$root/build" --output-on-failure --timeout 120

echo "== Windows: lorvane.exe's resources, and the unit tests under Wine"
ctest --test-dir "$root/build-win" --output-on-failure --timeout 300

echo "== Page tests"
(cd "$root/view" && npm test --silent)

echo "== End-to-end tests (screenshots in build/screenshots/)"
cd "$root/tests/e2e"
/usr/bin/python3 -m pytest -q -p no:cacheprovider .
