#!/usr/bin/env bash
# Runs every fuzz target (libFuzzer, built with clang in build-fuzz/) for a bounded time:
# ZOLT_FUZZ_SECONDES seconds each, 60 by default. An input that makes a target fail is written
# to fuzz/regressions/<target>/, which the test suite replays; the script then exits with 1.
# Keep such a file in the repository once the fault it shows is mended.
set -euo pipefail
racine=$(cd "$(dirname "$0")/.." && pwd)
bash "$racine/scripts/install-dependencies.sh"
secondes=${ZOLT_FUZZ_SECONDES:-60}
construction="$racine/build-fuzz"
CC=clang CXX=clang++ cmake -S "$racine/fuzz" -B "$construction" -G Ninja -DCMAKE_BUILD_TYPE=None
cmake --build "$construction"

echec=0
for programme in "$construction"/fuzz_*; do
  [ -f "$programme" ] && [ -x "$programme" ] || continue
  cible=${programme##*/fuzz_}
  corpus="$construction/corpus/$cible"
  regressions="$racine/fuzz/regressions/$cible"
  mkdir -p "$corpus" "$regressions"
  echo "== $cible ($secondes s)"
  # New interesting inputs go to the first folder; the kept ones seed the run.
  "$programme" -max_total_time="$secondes" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$regressions/" "$corpus" "$regressions" || echec=1
done
exit "$echec"
