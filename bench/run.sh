#!/usr/bin/env bash
# Builds Lorvane and prints its figures: start-up, idle memory, executable size, and the
# bar's summon latency, lost keys and key-to-repaint time on a virtual desktop.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh"
exec /usr/bin/python3 "$root/bench/bench.py" "$@"
