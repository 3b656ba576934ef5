#!/usr/bin/python3
# Starts Orca, the desktop's screen reader, beside the program under test, silent, writing what
# it would say to its debug file:
#
#   orca_lanceur.py PREFERENCES DEBUG_FILE
#
# Orca allows one instance per user: before it starts, it asks `pgrep -u UID -x orca` and stops
# if another is running. Slices run side by side as the same user, and a developer may have their
# own Orca running: this launcher runs Orca's own command (/usr/bin/orca) under another process
# name ("orca-pont", which no other Orca's check or --replace finds) and skips that check for
# itself only. Everything else is Orca's own start-up, with its preferences in PREFERENCES (the
# speech server that says nothing, orca_parole_muette.py, is put there).
import importlib.machinery
import importlib.util
import json
import os
import shutil
import sys

preferences, journal = sys.argv[1], sys.argv[2]
os.makedirs(preferences, exist_ok=True)
ici = os.path.dirname(os.path.abspath(__file__))
shutil.copy(os.path.join(ici, "orca_parole_muette.py"), os.path.join(preferences, "orca_parole_muette.py"))
reglages = {"speechServerFactory": "orca_parole_muette", "speechServerInfo": None, "enableSpeech": True,
            "enableBraille": False, "enableSound": False, "enableTutorialMessages": False,
            "activeProfile": ["Default", "default"], "startingProfile": ["Default", "default"]}
with open(os.path.join(preferences, "user-settings.conf"), "w") as f:
    json.dump({"general": reglages, "profiles": {"default": dict(reglages, profile=["Default", "default"])},
               "pronunciations": {}, "keybindings": {}}, f, indent=4)

chargeur = importlib.machinery.SourceFileLoader("commande_orca", "/usr/bin/orca")
commande = importlib.util.module_from_spec(importlib.util.spec_from_loader("commande_orca", chargeur))
chargeur.exec_module(commande)
nommer = commande.setProcessName
commande.setProcessName = lambda nom: nommer("orca-pont")
commande.otherOrcas = lambda: []
# Its debug file, line by line (Orca's own --debug-file is written through a buffer it never
# flushes), holds what it says: the "SPEECH OUTPUT" lines and its start-up steps. Orca's full
# debug output describes every event with the details of its source, each asked of the program
# over the bus: it made Orca seconds late behind a program that a walk of its tree already keeps
# busy, and a status it spoke was gone by then. ZOLT_PONT_ORCA_TOUT=1 asks for all of it.
from orca import debug  # noqa: E402
debug.debugFile = open(journal, "w", buffering=1, encoding="utf-8")
if os.environ.get("ZOLT_PONT_ORCA_TOUT"):
    debug.debugLevel = debug.LEVEL_ALL
else:
    ecrire = debug.println

    def println(niveau, texte="", horodate=False):
        if isinstance(texte, str) and texte.startswith(("SPEECH OUTPUT", "ORCA: ")):
            niveau = max(niveau, debug.LEVEL_SEVERE)
        ecrire(niveau, texte, horodate)

    debug.println = println

# How far Orca has read, for the cases that wait until it has caught up with the program
# (orca_entendu.cpp): JOURNAL.file holds, rewritten in place on each change, the number of the
# last sounding it has received and the number of events still waiting in its queue or being
# read. A sounding is a text inserted, MARQUE at position N, in the program's hidden field kept for
# it: it comes after every event the program sent before it (one sender's messages arrive in
# order), and Orca reads it as any other, in its turn, and says nothing of it (the field never has
# the keyboard). It is known by its text alone: asking the program about its source could time out
# on a busy machine and miss it.
from orca import event_manager  # noqa: E402

MARQUE = "sonde du lecteur d'écran"
etat = os.open(journal + ".file", os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
compte = {"sonde": 0, "lecture": 0}


def ecrire_etat(restant):
    os.pwrite(etat, ("%d %d" % (compte["sonde"], restant)).ljust(40).encode() + b"\n", 0)


def publier(gestionnaire):
    ecrire_etat(gestionnaire._eventQueue.qsize() + compte["lecture"])


def noter_sonde(e):
    try:
        if str(e.type).startswith("object:text-changed:insert") and e.any_data == MARQUE:
            compte["sonde"] = max(compte["sonde"], int(e.detail1))
    except Exception:
        pass


mettre_en_file = event_manager.EventManager._enqueue
lire_la_file = event_manager.EventManager._dequeue


def _enqueue(self, e):
    noter_sonde(e)
    compte["lecture"] += 1
    try:
        mettre_en_file(self, e)
    finally:
        compte["lecture"] -= 1
        publier(self)


def _dequeue(self):
    compte["lecture"] += 1
    try:
        return lire_la_file(self)
    finally:
        compte["lecture"] -= 1
        publier(self)


event_manager.EventManager._enqueue = _enqueue
event_manager.EventManager._dequeue = _dequeue
ecrire_etat(0)
sys.argv = ["orca", "--user-prefs", preferences]
sys.exit(commande.main())
