#!/usr/bin/env bash
# Builds and runs the benchmarks. Figures go to standard output; the program's console lines
# (standard error) are discarded so that they do not drown the figures.
set -euo pipefail
racine=$(cd "$(dirname "$0")/.." && pwd)
bash "$racine/scripts/install-dependencies.sh"
source "$racine/scripts/environnement-build.sh"
ZOLT_BUILD="$racine/build-bench"
cmake -S "$racine" -B "$ZOLT_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZOLT_TESTS=OFF -DZOLT_BENCH=ON
cmake --build "$ZOLT_BUILD"
export QT_QPA_PLATFORM=offscreen
for programme in "$ZOLT_BUILD"/bench/bench_*; do
  [ -f "$programme" ] && [ -x "$programme" ] || continue
  echo "== $(basename "$programme")"
  "$programme" "$@" 2>/dev/null
done
