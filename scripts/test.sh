#!/usr/bin/env bash
# Installs what is missing, builds everything and runs the whole test suite.
#
#   scripts/test.sh                     the suite once, at the real date
#   scripts/test.sh INSTANT...          the suite once per instant ("2027-03-15 10:00",
#                                       "2028-02-29 23:59:30"; "maintenant" is the real date)
#   scripts/test.sh --dates             the instants the suite must pass at, and the real date
#
# At an instant the suite runs under libfaketime: each test process starts at that instant and
# its clock runs on from there at the real pace, so a case that reads the calendar behind the
# program's clock, or that seeds days from the real date, fails as it would on that day. The
# monotonic clocks move with it, by the same offset: left real, libfaketime's timed waits on a
# monotonic clock end at once (a thread pool's idle threads then die and are made again for each
# task, and painting stalls the event loop for seconds). Waits, time-outs and elapsed times keep
# their lengths either way.
set -euo pipefail
racine=$(cd "$(dirname "$0")/.." && pwd)

instants=("$@")
if [ "${1:-}" = "--dates" ]; then
  # A new year's first minute, a day in the middle of the year, and a leap day's last half
  # minute, when the day, the month and the year change while the cases run.
  instants=("2027-01-01 00:00:30" "2027-03-15 10:00" "2028-02-29 23:59:30" maintenant)
fi
[ ${#instants[@]} -gt 0 ] || instants=(maintenant)
for instant in "${instants[@]}"; do
  if [ "$instant" != maintenant ] && ! date -d "$instant" >/dev/null 2>&1; then
    echo "instant illisible : $instant (attendu : AAAA-MM-JJ HH:MM[:SS])" >&2
    exit 2
  fi
done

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
export QT_QPA_PLATFORM=offscreen ZOLT_BUILD
# Most cases spend their time waiting (a server's answer, a screen's loading, a time-out they
# check): four slices per core keep two cores about three quarters busy, where two slices per
# core left them idle more than half the time.
# ZOLT_TRAVAUX sets another number (a machine shared with other work).
travaux=$(( $(nproc) * 4 ))
[ "$travaux" -gt 32 ] && travaux=32
travaux=${ZOLT_TRAVAUX:-$travaux}
export travaux

echec=0
for instant in "${instants[@]}"; do
  if [ "$instant" = maintenant ]; then
    export ZOLT_FAUX_TEMPS=
  else
    echo "🕰️ La suite à l'instant $instant"
    # libfaketime reads a full "YYYY-MM-DD HH:MM:SS".
    export ZOLT_FAUX_TEMPS="@$(date -d "$instant" '+%Y-%m-%d %H:%M:%S')"
  fi
  # Only ctest and what it starts see the faked clock; the bus and the keyring keep the real one.
  dbus-run-session -- sh -c '
    printf "zolt-tests" | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1 || true
    cd "$ZOLT_BUILD"
    if [ -n "$ZOLT_FAUX_TEMPS" ]; then
      exec env FAKETIME_FORCE_MONOTONIC_FIX=1 faketime -f "$ZOLT_FAUX_TEMPS" ctest --output-on-failure -j "$travaux" --timeout 600
    fi
    exec ctest --output-on-failure -j "$travaux" --timeout 600
  ' || { echec=1; echo "❌ La suite échoue à l'instant : $instant" >&2; }
done
exit $echec
