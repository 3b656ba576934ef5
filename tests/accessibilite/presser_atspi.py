#!/usr/bin/python3
# A screen reader's « press » on the program's button of a given name, the one that shows, asked
# over the accessibility bus as a reader asks it (the button's own action, not a key). It speaks
# D-Bus itself (Gio), as the hostile client does.
#
#   presser_atspi.py PID NOM
#
# Exits 0 once the program has answered the action, 1 when no button or more than one of that name
# shows, 2 when the button has no « press » action or refused it.
import sys

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402
import programme_lu  # noqa: E402

pid = int(sys.argv[1])
nom = sys.argv[2]

ATSPI = "org.a11y.atspi."
RACINE = "/org/a11y/atspi/accessible/root"
BOUTON = 43    # a push button's role on the bus
MONTRE = 25    # the "showing" state's bit


bus = programme_lu.bus_accessibilite()


def appel(dest, chemin, iface, methode, params=None):
    return bus.call_sync(dest, chemin, iface, methode, params, None, Gio.DBusCallFlags.NONE, 10000, None).unpack()


def chercher(dest, chemin, profondeur, trouves):
    # Only what shows: a hidden screen's tree is never walked.
    if profondeur > 60:
        return
    try:
        if profondeur > 0:
            etats = appel(dest, chemin, ATSPI + "Accessible", "GetState")[0]
            if not (etats[0] >> MONTRE) & 1:
                return
            if appel(dest, chemin, ATSPI + "Accessible", "GetRole")[0] == BOUTON:
                n = appel(dest, chemin, "org.freedesktop.DBus.Properties", "Get",
                          GLib.Variant("(ss)", (ATSPI + "Accessible", "Name")))[0]
                if n == nom:
                    trouves.append(chemin)
        enfants = appel(dest, chemin, ATSPI + "Accessible", "GetChildren")[0]
        for (_, p) in enfants[:200]:
            chercher(dest, p, profondeur + 1, trouves)
    except GLib.Error:
        pass


dest = programme_lu.nom_sur_le_bus(bus, pid)
trouves = []
if dest is not None:
    chercher(dest, RACINE, 0, trouves)
if len(trouves) != 1:
    sys.exit(1)
actions = appel(dest, trouves[0], ATSPI + "Action", "GetActions")[0]
for i, (action, _, _) in enumerate(actions):
    if action.lower() in ("press", "click"):
        sys.exit(0 if appel(dest, trouves[0], ATSPI + "Action", "DoAction", GLib.Variant("(i)", (i,)))[0] else 2)
sys.stderr.write("actions : %r\n" % (actions,))
sys.exit(2)
