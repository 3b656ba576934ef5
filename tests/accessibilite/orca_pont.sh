# Sourced by pont.sh once the display and the accessibility bus are up, before the program starts:
# runs what a screen reader's user has on that display, a window manager (openbox: without one a
# new window never becomes the active one, and a reader hears a dialog only once it is) and Orca,
# the desktop's screen reader, silent, its debug file in "$dossier/orca.debug" (every
# "SPEECH OUTPUT" line is what it would have said). Both get a home of their own in the slice's
# folder: their settings, and Orca's instance, are the slice's alone (orca_lanceur.py).
# Their process ids join "$pids", which pont.sh stops at the end. Without orca or openbox
# installed, or with ZOLT_PONT_SANS_ORCA=1, the program runs without them, and the cases that
# read what Orca said are skipped.
if [ -z "${ZOLT_PONT_SANS_ORCA:-}" ] && command -v openbox >/dev/null 2>&1 && [ -x /usr/bin/orca ]; then
    maison="$dossier/maison"
    mkdir -p "$maison/config" "$maison/donnees" "$maison/cache" "$maison/execution"
    chmod 700 "$maison/execution"
    # The program keeps the suite's own home and folders: only the reader's side moves.
    (
        export HOME="$maison" XDG_CONFIG_HOME="$maison/config" XDG_DATA_HOME="$maison/donnees" \
            XDG_CACHE_HOME="$maison/cache" XDG_RUNTIME_DIR="$maison/execution" GSETTINGS_BACKEND=memory
        exec openbox --sm-disable >"$dossier/openbox.log" 2>&1
    ) &
    openbox=$!
    pids="$pids $openbox"
    # The manager is there once it owns the screen's manager selection.
    n=0
    until /usr/bin/python3 -c 'import ctypes, sys
x = ctypes.cdll.LoadLibrary("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
d = x.XOpenDisplay(None)
sys.exit(0 if d and x.XGetSelectionOwner(d, x.XInternAtom(d, b"WM_S0", 0)) else 1)' 2>/dev/null; do
        n=$((n + 1))
        # Dead (a zombie until waited for), it never takes the screen.
        [ "$(cut -d')' -f2 "/proc/$openbox/stat" 2>/dev/null | cut -d' ' -f2)" = Z ] && n=200
        kill -0 "$openbox" 2>/dev/null || n=200
        if [ $n -ge 200 ]; then
            cat "$dossier/openbox.log" "$dossier/xvfb.log" >&2
            kill -0 "$xvfb" 2>/dev/null || echo "l'affichage $DISPLAY s'est arrêté" >&2
            environnement_absent "openbox ne démarre pas"
        fi
        sleep 0.05
    done
    # Orca listens once it has started its registry loop. Slices started side by side on a busy
    # machine make the accessibility bus slow to answer (it may refuse a client for a few seconds
    # after its launcher answers): an Orca that could not join it dies, and is started again a
    # second later, up to ten times.
    essai=0
    while :; do
        essai=$((essai + 1))
        rm -f "$dossier/orca.debug"
        (
            export HOME="$maison" XDG_CONFIG_HOME="$maison/config" XDG_DATA_HOME="$maison/donnees" \
                XDG_CACHE_HOME="$maison/cache" XDG_RUNTIME_DIR="$maison/execution" GSETTINGS_BACKEND=memory
            exec /usr/bin/python3 "$ici/orca_lanceur.py" "$maison/orca" "$dossier/orca.debug"
        ) >>"$dossier/orca.log" 2>&1 &
        orca=$!
        n=0
        until grep -q "ORCA: Starting registry" "$dossier/orca.debug" 2>/dev/null; do
            # Dead, it stays a zombie until waited for: its state says so.
            [ "$(cut -d')' -f2 "/proc/$orca/stat" 2>/dev/null | cut -d' ' -f2)" = Z ] && break
            kill -0 "$orca" 2>/dev/null || break
            n=$((n + 1))
            [ $n -lt 1200 ] || break
            sleep 0.05
        done
        if grep -q "ORCA: Starting registry" "$dossier/orca.debug" 2>/dev/null; then
            pids="$pids $orca"
            break
        fi
        kill "$orca" 2>/dev/null
        wait "$orca" 2>/dev/null
        [ $essai -lt 10 ] || { cat "$dossier/orca.log" >&2; environnement_absent "Orca ne démarre pas"; }
        sleep 1
    done
    export ZOLT_PONT_ORCA="$dossier/orca.debug"
else
    echo "sans Orca (ZOLT_PONT_SANS_ORCA, ou paquets orca et openbox absents) : ce qu'il dit n'est pas vérifié" >&2
fi
