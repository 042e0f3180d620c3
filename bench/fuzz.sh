#!/usr/bin/env bash
# The fuzz harnesses' longer run: each for the given number of seconds (default 300), on the
# corpus the short runs of the test command have grown. Prints runs per harness.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh"
exec "$root/tests/fuzz/run.sh" "${1:-300}"
