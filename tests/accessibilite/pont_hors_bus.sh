#!/bin/sh
# A program that cannot join the accessibility bus never runs a case under the bridge (pont.sh):
# it finds out before its first case that its reader cannot find it there, says so, and its
# session is started again, three times, then the slice fails with the reason. The program alone
# is pointed at a bus address that refuses it (Qt's bridge takes AT_SPI_BUS_ADDRESS over the
# session's bus); the display, the bus, Orca and the reader's clients are the usual ones. Without
# that check, the program's waits on Orca ran to their cap one after the other and the slice
# never ended. The verdict is read from what the slice says, never from how long it took.
#
#   pont_hors_bus.sh PROGRAMME
set -u
ici=$(cd "$(dirname "$0")" && pwd)
sortie=$(mktemp)
trap 'rm -f "$sortie"' EXIT
# The reader gives up on the program sooner than in a slice: it can never find it here.
ZOLT_PONT_RECHERCHE_S=5 sh "$ici/pont.sh" env AT_SPI_BUS_ADDRESS="unix:path=$(mktemp -u)" "$1" \
    --gtest_filter='ListeDeroulanteLue.*' >"$sortie" 2>&1
rc=$?
fautes=0
faute() { echo "❌ $1" >&2; fautes=$((fautes + 1)); }
[ $rc -eq 1 ] || faute "statut $rc, attendu 1 (l'environnement refusé trois fois)"
# Said by pont.sh once per session, for whichever of the reader's clients gave up first.
n=$(grep -c "^🚫 le programme n'est pas entendu sur le bus d'accessibilité : le lecteur d'écran ([a-z]*) ne trouve pas le programme" "$sortie")
[ "$n" -eq 3 ] || faute "$n sessions ont dit que le lecteur ne trouve pas le programme, attendu 3"
n=$(grep -c "il est relancé dans une nouvelle session" "$sortie")
[ "$n" -eq 2 ] || faute "$n relances, attendu 2"
grep -q "trois fois : le programme n'est pas lancé" "$sortie" || faute "la fin après trois sessions n'est pas dite"
# GoogleTest lists each case as skipped once its set-up failed: none may pass or fail.
n=$(grep -c -e '^\[       OK \]' -e '^\[  FAILED  \] [A-Za-z].*\.' "$sortie")
[ "$n" -eq 0 ] || faute "$n cas joués hors du bus, attendu aucun"
if [ $fautes -gt 0 ]; then
    cat "$sortie" >&2
    exit 1
fi
echo "hors du bus : trois sessions refusées avant tout cas, la tranche échoue en le disant"
