#!/usr/bin/env bash
# Builds the fuzz harnesses (clang, libFuzzer) into build/fuzz and runs each for the given
# number of seconds (default 5), growing a corpus in build/fuzz/corpus from the seeds here.
# A crash or a broken property fails the run and leaves a reproducer in build/fuzz.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
seconds="${1:-5}"
out="$root/build/fuzz"
cmake -S "$root/tests/fuzz" -B "$out" -G Ninja -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$out" >"$out/build.log" 2>&1 || { cat "$out/build.log"; exit 1; }
status=0
for harness in bridge_fuzz url_scope_fuzz accelerator_fuzz asset_lookup_fuzz desktop_entry_fuzz; do
  corpus="$out/corpus/$harness"
  mkdir -p "$corpus"
  dirs=("$corpus")
  [ -d "$root/tests/fuzz/seeds/$harness" ] && dirs+=("$root/tests/fuzz/seeds/$harness")
  log="$out/$harness.log"
  if "$out/$harness" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
       -artifact_prefix="$out/$harness-" "${dirs[@]}" >"$log" 2>&1; then
    echo "$harness: $(grep -o '^Done [0-9]* runs' "$log" | grep -o '[0-9]*') runs in ${seconds}s, no fault"
  else
    echo "$harness: FAULT (log: $log)"
    grep -E "ERROR|SUMMARY|Test unit written" "$log" || tail -20 "$log"
    status=1
  fi
done
exit $status
