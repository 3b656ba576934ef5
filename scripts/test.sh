#!/usr/bin/env bash
# Installs what is missing, builds everything and runs the whole test suite.
set -euo pipefail
racine=$(cd "$(dirname "$0")/.." && pwd)
bash "$racine/scripts/install-dependencies.sh"
source "$racine/scripts/environnement-build.sh"

cmake -S "$racine" -B "$ZOLT_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZOLT_TESTS=ON -DZOLT_BENCH=OFF
cmake --build "$ZOLT_BUILD"

# The tests use the real Secret Service: a private D-Bus session with an unlocked keyring.
prive=$(mktemp -d)
trap 'rm -rf "$prive"' EXIT
export XDG_DATA_HOME="$prive/data" XDG_RUNTIME_DIR="$prive/run" HOME_TESTS="$prive"
mkdir -p "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
export QT_QPA_PLATFORM=offscreen
dbus-run-session -- sh -c '
  printf "zolt-tests" | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1 || true
  cd "$ZOLT_BUILD" && ctest --output-on-failure -j "$(nproc)" --timeout 600
'

# The precompiled header can hide a missing include: the program's own sources must also build
# without it (unoptimised, since only compiling matters here).
cmake -S "$racine" -B "$ZOLT_BUILD-sans-pch" -G Ninja -DCMAKE_BUILD_TYPE=None -DCMAKE_CXX_FLAGS=-O0 \
  -DZOLT_PCH=OFF -DZOLT_TESTS=OFF -DZOLT_BENCH=OFF
cmake --build "$ZOLT_BUILD-sans-pch" --target zolt zolt-serveur-demo
