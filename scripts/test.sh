#!/usr/bin/env bash
# Installs what is missing, builds everything and runs the whole test suite.
#
#   scripts/test.sh                     the suite once, at the real date
#   scripts/test.sh INSTANT...          the suite once per instant ("2027-03-15 10:00",
#                                       "2028-02-29 23:59:30"; "maintenant" is the real date)
#   scripts/test.sh --dates             the instants the suite must pass at, and the real date
#   scripts/test.sh --sanitize          the suite once, at the real date, built with AddressSanitizer
#                                       (its leak check too) and UndefinedBehaviorSanitizer in
#                                       build-sanitize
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

sanitize=0
if [ "${1:-}" = "--sanitize" ]; then
  sanitize=1
  shift
  [ $# -eq 0 ] || { echo "--sanitize se lance seul, à la date réelle" >&2; exit 2; }
fi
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

if [ $sanitize = 0 ]; then
  # The tests build in their own folder (unoptimised, see the Tests build type), next to the
  # program's; the include check (each header and source compiled alone) is part of it.
  ZOLT_BUILD="$racine/build-tests"
  cmake -S "$racine" -B "$ZOLT_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Tests -DZOLT_TESTS=ON -DZOLT_BENCH=OFF \
    -DZOLT_VERIF_INCLUDES=ON
else
  # Under the sanitizers, in a folder of their own; the include check is the plain run's.
  ZOLT_BUILD="$racine/build-sanitize"
  cmake -S "$racine" -B "$ZOLT_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Tests -DZOLT_TESTS=ON -DZOLT_BENCH=OFF \
    -DZOLT_VERIF_INCLUDES=OFF -DZOLT_SANITIZE=ON
  # Every process the tests start (the demo server, the program, a test program's own children)
  # is built alike and reads the same options. A report stops its process, so that its test
  # fails; what outside libraries alone are known to report is in scripts/sanitizers/, each
  # entry with its reason. Options already in the environment come last and win.
  # Leaks are checked when each process ends, and a leak fails its test like any other report.
  # What a single program alone needs (an option, or a library's blocks that only it meets)
  # is in scripts/sanitizers/programmes/, one file per program named after it, read by that
  # program alone (the sanitizers' include_if_exists, with %b for the program's name), so that
  # the others keep every check.
  supp="$racine/scripts/sanitizers"
fi
cmake --build "$ZOLT_BUILD"

# The tests use the real Secret Service: a private D-Bus session with an unlocked keyring.
prive=$(mktemp -d)
trap 'rm -rf "$prive"' EXIT
export XDG_DATA_HOME="$prive/data" XDG_RUNTIME_DIR="$prive/run" HOME_TESTS="$prive"
mkdir -p "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
export QT_QPA_PLATFORM=offscreen ZOLT_BUILD
if [ $sanitize = 1 ]; then
  # Each program's own options and suppressions, as the sanitizers read them: an option file
  # without its comments, and the suppressions common to all followed by the program's own (a
  # process reads one suppressions file).
  options="$prive/sanitizers"
  mkdir -p "$options"
  for f in "$supp"/programmes/*.asan; do
    [ -e "$f" ] || continue
    grep -v '^[[:space:]]*#' "$f" > "$options/$(basename "$f")"
  done
  for f in "$supp"/programmes/*.lsan.supp; do
    [ -e "$f" ] || continue
    programme=$(basename "$f" .lsan.supp)
    cat "$supp/lsan.supp" "$f" > "$options/$programme.supp"
    echo "suppressions=$options/$programme.supp" > "$options/$programme.lsan"
  done
  export ASAN_OPTIONS="detect_leaks=1:detect_stack_use_after_return=0:strict_init_order=1:check_initialization_order=1:halt_on_error=1:suppressions=$supp/asan.supp:include_if_exists=$options/%b.asan${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:report_error_type=1:suppressions=$supp/ubsan.supp${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
  export LSAN_OPTIONS="suppressions=$supp/lsan.supp:include_if_exists=$options/%b.lsan:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
fi
# Most cases spend their time waiting (a server's answer, a screen's loading, a time-out they
# check): four slices per core keep two cores about three quarters busy, where two slices per
# core left them idle more than half the time.
# ZOLT_TRAVAUX sets another number (a machine shared with other work).
travaux=$(( $(nproc) * 4 ))
[ "$travaux" -gt 32 ] && travaux=32
# A sanitized process runs two to three times slower and holds about three times the memory.
if [ $sanitize = 1 ]; then
  travaux=$(( $(nproc) * 2 ))
  [ "$travaux" -gt 16 ] && travaux=16
fi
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
