#!/usr/bin/env bash
# Builds and runs Lorvane. With a display, it starts the program there (Ctrl+` summons the
# bar). Without one, it starts a virtual desktop, runs Lorvane inside it, walks a short tour
# and saves screenshots of each step under build/tour/.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh"

if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
  exec "$root/build/lorvane"
fi
echo "No display here: running Lorvane on a virtual desktop for a short tour."
exec /usr/bin/python3 "$root/scripts/tour.py" "$root/build/tour"
