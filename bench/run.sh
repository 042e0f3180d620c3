#!/usr/bin/env bash
# Builds Lorvane and prints its figures: start-up, idle memory, executable size, and the
# bar's summon latency, lost keys and key-to-repaint time on a virtual desktop.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh" --windows
# The resident launcher the summon figures are compared with; measured only, as a black box.
if ! command -v kupfer >/dev/null 2>&1; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  DEBIAN_FRONTEND=noninteractive $sudo apt-get -o DPkg::Lock::Timeout=900 install -y -q --no-install-recommends kupfer
fi
exec /usr/bin/python3 "$root/bench/bench.py" "$@"
