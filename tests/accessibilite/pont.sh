#!/bin/sh
# Runs a test program as a screen reader's user runs the suite: in a real X window (Xvfb), in a
# private D-Bus session with the accessibility bus, with Qt's bridge to that bus switched on, and
# two clients of the bus beside it (lecteur_atspi.py): one walks the program's whole tree without
# pause, the other listens to what a screen reader announces. The offscreen platform the other
# tests use runs no bridge, so an object the bridge still hands out after it was freed, or a
# status that never reaches the bus, is seen only here.
#
#   pont.sh PROGRAMME [ARGUMENTS...]
#
# The program finds the clients' files through ZOLT_PONT (a folder). A program that dies says
# so, with the last screen it opened.
set -u
if [ -z "${ZOLT_PONT_BUS:-}" ]; then
    # A faked clock (scripts/test.sh at a given instant) is the program's alone: the display, the
    # buses, the window manager, Orca and the clients keep the real one. Started under it, each of
    # them would begin at the same instant whenever it starts, and a window manager comparing the
    # display's times with its own never makes the program's window the active one.
    export ZOLT_PONT_LD_PRELOAD="${LD_PRELOAD:-}" ZOLT_PONT_FAKETIME="${FAKETIME:-}" \
        ZOLT_PONT_FAKETIME_SHARED="${FAKETIME_SHARED:-}"
    unset LD_PRELOAD FAKETIME FAKETIME_SHARED
    # A session of its own: the bus launcher, the registry and the clients go with it. When what
    # the reader's user has around the program (the display, the accessibility bus, the window
    # manager, Orca) does not come up, nothing of the program has run yet: the whole of it is
    # started again in a new session, on a new display, up to three times. Slices started side by
    # side on a busy machine sometimes get a display or a bus that refuses its first clients for
    # longer than any wait on it.
    essai_session=0
    while :; do
        essai_session=$((essai_session + 1))
        ZOLT_PONT_BUS=1 ZOLT_PONT_ESSAI=$essai_session dbus-run-session -- sh "$0" "$@"
        rc=$?
        [ $rc -eq 75 ] || exit $rc
        [ $essai_session -lt 3 ] || { echo "l'environnement du lecteur d'écran ne démarre pas, trois fois : le programme n'est pas lancé" >&2; exit 1; }
        echo "l'environnement du lecteur d'écran ne démarre pas : il est relancé dans une nouvelle session" >&2
        sleep 2
    done
fi
# Exit status of a slice whose surroundings did not come up, before its program started.
environnement_absent() {
    [ -n "${1:-}" ] && echo "$1" >&2
    exit 75
}
ici=$(cd "$(dirname "$0")" && pwd)
dossier=$(mktemp -d)
pids=""
fin() {
    touch "$dossier/fin"
    for p in $pids; do kill "$p" 2>/dev/null; done
    for p in $pids; do wait "$p" 2>/dev/null; done
    # ZOLT_PONT_GARDER=FOLDER keeps what the reader read and heard, to look at after a failure.
    [ -n "${ZOLT_PONT_GARDER:-}" ] && mkdir -p "$ZOLT_PONT_GARDER" && cp "$dossier"/arbre "$dossier"/annonces "$ZOLT_PONT_GARDER"/ 2>/dev/null
    # What Orca said, and how far it had read, beside them.
    [ -n "${ZOLT_PONT_GARDER:-}" ] && cp "$dossier"/orca.debug "$dossier"/orca.debug.file "$ZOLT_PONT_GARDER"/ 2>/dev/null
    rm -rf "$dossier"
}
trap fin EXIT

# The display: Xvfb picks a free number and writes it on the descriptor it is given.
Xvfb -displayfd 3 -screen 0 1440x900x24 -nolisten tcp 3>"$dossier/affichage" >"$dossier/xvfb.log" 2>&1 &
xvfb=$!
pids="$pids $xvfb"
n=0
while [ ! -s "$dossier/affichage" ] && [ $n -lt 200 ]; do sleep 0.05; n=$((n + 1)); done
[ -s "$dossier/affichage" ] || { cat "$dossier/xvfb.log" >&2; environnement_absent "Xvfb ne démarre pas"; }
export DISPLAY=":$(cat "$dossier/affichage")"
# The display answers a client only once its socket is up: ask as Qt will, through libX11.
n=0
until /usr/bin/python3 -c 'import ctypes, sys
x = ctypes.cdll.LoadLibrary("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
sys.exit(0 if x.XOpenDisplay(None) else 1)' 2>/dev/null; do
    n=$((n + 1))
    [ $n -lt 200 ] || { cat "$dossier/xvfb.log" >&2; environnement_absent "l'affichage $DISPLAY ne répond pas"; }
    sleep 0.05
done

# The accessibility bus, as the desktop starts it for every screen reader. It is ready once its
# registry answers (asking starts it): a client that joins before is refused, and a program that
# was refused stays off the bus for good. Slices started side by side on a busy machine
# sometimes get a bus whose registry never comes up: that bus is stopped and another started, up
# to three times.
registre_repond() {
    adresse=$(dbus-send --session --print-reply=literal --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress 2>/dev/null | tr -d ' ')
    [ -n "$adresse" ] && dbus-send --bus="$adresse" --print-reply --reply-timeout=2000 --dest=org.a11y.atspi.Registry \
        /org/a11y/atspi/accessible/root org.freedesktop.DBus.Properties.Get \
        string:org.a11y.atspi.Accessible string:ChildCount >/dev/null 2>&1
}
lancement=0
while :; do
    lancement=$((lancement + 1))
    /usr/libexec/at-spi-bus-launcher --launch-immediately >>"$dossier/bus.log" 2>&1 &
    bus=$!
    n=0
    until registre_repond; do
        n=$((n + 1))
        [ $n -lt 200 ] || break
        sleep 0.05
    done
    if registre_repond; then
        pids="$pids $bus"
        break
    fi
    if [ $lancement -ge 3 ]; then
        cat "$dossier/bus.log" >&2
        kill "$bus" 2>/dev/null
        environnement_absent "le bus d'accessibilité ne démarre pas (son registre ne répond pas)"
    fi
    echo "le registre du bus d'accessibilité ne répond pas : un autre bus est lancé" >&2
    cat "$dossier/bus.log" >&2
    # The launcher that holds the bus's name may be one the session started on the first
    # question rather than ours: that one goes too, by its own id.
    tenant=$(dbus-send --session --print-reply=literal --dest=org.freedesktop.DBus / \
        org.freedesktop.DBus.GetConnectionUnixProcessID string:org.a11y.Bus 2>/dev/null | awk '{print $2}')
    for p in $bus $tenant; do kill "$p" 2>/dev/null; done
    wait "$bus" 2>/dev/null
    n=0
    while [ -n "$tenant" ] && kill -0 "$tenant" 2>/dev/null && [ $n -lt 100 ]; do sleep 0.05; n=$((n + 1)); done
done

# The credential store a desktop session has: an unlocked keyring of the slice's own on its bus,
# its sockets and files in the slice's folder. Without one the store is started on the program's
# first use of a credential, finds the suite's keyring by the shared runtime folder, answers
# nothing on this bus, and the program waits 25 s for it at a moment no case expects.
trousseau="$dossier/trousseau"
mkdir -p "$trousseau/donnees" "$trousseau/controle"
chmod 700 "$trousseau/controle"
printf "zolt-tests" | XDG_DATA_HOME="$trousseau/donnees" \
    gnome-keyring-daemon --unlock --components=secrets --control-directory="$trousseau/controle" >/dev/null 2>&1
# It takes its name on the bus a moment after it returns.
n=0
gardien=""
while [ -z "$gardien" ] && [ $n -lt 100 ]; do
    gardien=$(dbus-send --session --print-reply=literal --dest=org.freedesktop.DBus / \
        org.freedesktop.DBus.GetConnectionUnixProcessID string:org.freedesktop.secrets 2>/dev/null | awk '{print $2}')
    [ -n "$gardien" ] || sleep 0.05
    n=$((n + 1))
done
if [ -n "$gardien" ]; then pids="$pids $gardien"; else echo "le trousseau ne démarre pas : les secrets attendront" >&2; fi

# The screen reader a user runs, Orca, and the window manager their desktop has (orca_pont.sh).
. "$ici/orca_pont.sh"

export QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 ZOLT_PONT="$dossier"
unset QT_ACCESSIBILITY_DISABLED NO_AT_BRIDGE
lancer_programme() {
    if [ -n "$ZOLT_PONT_FAKETIME" ]; then
        export FAKETIME="$ZOLT_PONT_FAKETIME" FAKETIME_SHARED="$ZOLT_PONT_FAKETIME_SHARED"
    fi
    [ -n "$ZOLT_PONT_LD_PRELOAD" ] && export LD_PRELOAD="$ZOLT_PONT_LD_PRELOAD"
    exec "$@"
}
# A death by a signal leaves the program's core where the system writes cores as plain files
# ("core" in the program's folder): its stacks are printed once the death is said.
ulimit -c unlimited 2>/dev/null
(lancer_programme "$@") &
programme=$!
/usr/bin/python3 "$ici/lecteur_atspi.py" "$programme" "$dossier" parcours &
pids="$pids $!"
/usr/bin/python3 "$ici/lecteur_atspi.py" "$programme" "$dossier" ecoute &
pids="$pids $!"
# ---- The hostile client: asks every object what no reader should (client_hostile.py). ----
# ZOLT_PONT_HOSTILE=0 leaves it out.
if [ "${ZOLT_PONT_HOSTILE:-1}" != 0 ]; then
    /usr/bin/python3 "$ici/client_hostile.py" "$programme" "$dossier" &
    pids="$pids $!"
fi
# ---- end of the hostile client's launch ----
wait "$programme"
rc=$?
# That status is the surroundings' alone.
[ $rc -eq 75 ] && rc=1
# The program found, before its first case, that it is not heard on the accessibility bus
# (entourage.cpp): no case has run, and this session's bus will not take it back.
if [ -s "$dossier/hors_bus" ]; then
    environnement_absent "🚫 $(cat "$dossier/hors_bus")"
fi
# ---- The hostile client's verdict: a call left without an answer within a second fails the slice. ----
if [ -s "$dossier/sans_reponse" ]; then
    echo "⏱️ Des requêtes d'un client d'accessibilité sont restées sans réponse en 1 s (rôle « nom », objet, requête) :" >&2
    cat "$dossier/sans_reponse" >&2
    [ $rc -eq 0 ] && rc=1
fi
echo "client hostile : $(cat "$dossier/hostile" 2>/dev/null || echo 'rien demandé')" >&2
# ---- end of the hostile client's verdict ----
if [ $rc -ge 128 ]; then
    echo "💥 Le programme est mort (signal $((rc - 128))) pendant qu'un lecteur d'écran lisait : $(cat "$dossier/ecran" 2>/dev/null || echo 'écran inconnu')" >&2
    for coeur in "core.$programme" core; do
        [ -f "$coeur" ] || continue
        if command -v gdb >/dev/null 2>&1; then
            gdb -q -batch -ex "thread apply all bt 30" "$1" "$coeur" 2>&1 | grep -v '^\[New LWP' >&2
        fi
        rm -f "$coeur"
        break
    done
fi
echo "lecteur d'écran : $(cat "$dossier/tours" 2>/dev/null || echo 0) parcours de l'arbre, $(cat "$dossier/annonces" 2>/dev/null | wc -l) annonces entendues" >&2
exit $rc
