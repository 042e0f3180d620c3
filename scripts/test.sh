#!/usr/bin/env bash
# Runs every test: the C++ unit tests, the page's tests, and the end-to-end tests, which start
# their own virtual desktops (Xvfb, openbox, a D-Bus session) and drive the real executable.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh"

echo "== C++ unit tests"
ctest --test-dir "$root/build" --output-on-failure --timeout 120

echo "== Fuzz harnesses (a short run each)"
"$root/tests/fuzz/run.sh" 5

echo "== Page tests"
(cd "$root/view" && npm test --silent)

echo "== End-to-end tests (screenshots in build/screenshots/)"
cd "$root/tests/e2e"
/usr/bin/python3 -m pytest -q -p no:cacheprovider .
