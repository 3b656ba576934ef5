#!/usr/bin/env bash
# Installs what is missing, builds everything and runs the whole test suite.
set -euo pipefail
racine=$(cd "$(dirname "$0")/.." && pwd)
bash "$racine/scripts/install-dependencies.sh"
source "$racine/scripts/environnement-build.sh"

# The tests build in their own folder (unoptimised, see the Tests build type), next to the
# program's; the include check (each header and source compiled alone) is part of it.
ZOLT_BUILD="$racine/build-tests"
cmake -S "$racine" -B "$ZOLT_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Tests -DZOLT_TESTS=ON -DZOLT_BENCH=OFF \
  -DZOLT_VERIF_INCLUDES=ON
cmake --build "$ZOLT_BUILD"

# The tests use the real Secret Service: a private D-Bus session with an unlocked keyring.
prive=$(mktemp -d)
trap 'rm -rf "$prive"' EXIT
export XDG_DATA_HOME="$prive/data" XDG_RUNTIME_DIR="$prive/run" HOME_TESTS="$prive"
mkdir -p "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
export QT_QPA_PLATFORM=offscreen
# Most cases spend their time waiting (a server's answer, a screen's loading, a time-out they
# check): four slices per core keep two cores about three quarters busy, where two slices per
# core left them idle more than half the time.
travaux=$(( $(nproc) * 4 ))
[ "$travaux" -gt 32 ] && travaux=32
export travaux
dbus-run-session -- sh -c '
  printf "zolt-tests" | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1 || true
  cd "$ZOLT_BUILD" && ctest --output-on-failure -j "$travaux" --timeout 600
'

