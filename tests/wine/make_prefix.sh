#!/usr/bin/env bash
# Boots a fresh Wine prefix at $1 for one run of the Windows tests. Mono and Gecko are not
# installed: nothing here needs them, and fetching them would need the network.
set -euo pipefail
prefix="$1"
rm -rf "$prefix"
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wineboot --init
wineserver --wait
test -f "$prefix/system.reg"
