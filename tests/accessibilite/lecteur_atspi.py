#!/usr/bin/python3
# A screen reader's side of the accessibility bus, for the tests that drive the program through
# the real bridge: it finds the program by its process id and walks its whole tree without pause,
# reading every object's name, role, states, description and text, as a screen reader's review
# of a window does. Objects come and go while it reads: a call that fails on an object that is
# gone is what a reader meets too, and the walk goes on.
#
#   lecteur_atspi.py PID DOSSIER parcours    walks the tree
#   lecteur_atspi.py PID DOSSIER ecoute      listens to what a screen reader announces
#
# libatspi is not made for two threads: the walk and the listening are two processes, as a
# screen reader's review and its event queue are two clients of the bus. In DOSSIER they write:
#   - "tours": the number of whole walks done, rewritten after each walk;
#   - "arbre": after each walk, one line per object read: role, name, description and text,
#     tab-separated (the last whole walk, replaced at once);
#   - "annonces": one line per event a screen reader announces (a name or a description that
#     changes, text inserted), appended as they come: kind, role, then the text heard.
#   - "ecoute_prete": once the listener has found the program and listens;
#   - "parcours_impossible" / "ecoute_impossible": why it gave up before it could read the
#     program (it could not join the bus, or the program never showed among its applications),
#     for the program's check before its first case (entourage.cpp).
# It stops when the program is gone, or when DOSSIER/fin exists; the walk waits while
# DOSSIER/pause exists.
import os
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402
import programme_lu  # noqa: E402

pid = int(sys.argv[1])
dossier = sys.argv[2]
mode = sys.argv[3] if len(sys.argv) > 3 else "parcours"


def nettoyer(t):
    return (t or "").replace("\t", " ").replace("\n", " ").replace("\r", " ")


def vivant():
    return programme_lu.vivant(pid, dossier)


def application():
    # The program itself, or the one its launcher started (a debugger, a wrapper).
    bureau = Atspi.get_desktop(0)
    for i in range(bureau.get_child_count()):
        try:
            a = bureau.get_child_at_index(i)
            if a is not None and pid in (a.get_process_id(), programme_lu.parent(a.get_process_id())):
                return a
        except GLib.Error:
            pass
    return None


def lire(o, lignes, profondeur):
    if profondeur > 60 or not vivant():
        return
    try:
        role = o.get_role_name()
        nom = o.get_name()
        desc = o.get_description()
        o.get_state_set().get_states()
        texte = ""
        if "Text" in o.get_interfaces():
            n = Atspi.Text.get_character_count(o)
            texte = Atspi.Text.get_text(o, 0, min(n, 2000)) if n > 0 else ""
        lignes.append("\t".join([nettoyer(role), nettoyer(nom), nettoyer(desc), nettoyer(texte)]))
        n = o.get_child_count()
    except GLib.Error as e:
        if os.environ.get("ZOLT_PONT_TRACE"):
            with open(os.path.join(dossier, "erreurs"), "a") as f:
                f.write("%s\n" % e)
        return
    for i in range(min(n, 5000)):
        try:
            e = o.get_child_at_index(i)
        except GLib.Error:
            continue
        if e is not None:
            lire(e, lignes, profondeur + 1)


def ecrire(nom, contenu):
    tmp = os.path.join(dossier, nom + ".tmp")
    with open(tmp, "w", encoding="utf-8") as f:
        f.write(contenu)
    os.replace(tmp, os.path.join(dossier, nom))


annonces = None


def entendu(ev):
    try:
        src = ev.source
        try:
            role = src.get_role_name() if src is not None else ""
        except GLib.Error:
            role = ""
        # The event carries the new text: a screen reader speaks it even when the object is
        # gone by the time it could ask (a page that closes on its last message).
        texte = ev.any_data if isinstance(ev.any_data, str) else ""
        if not texte and src is not None:
            if ev.type.startswith("object:property-change:accessible-name"):
                texte = src.get_name()
            elif ev.type.startswith("object:property-change:accessible-description"):
                texte = src.get_description()
        annonces.write("\t".join([nettoyer(ev.type), nettoyer(role), nettoyer(texte)]) + "\n")
    except Exception:  # an object gone before it is read: nothing heard
        pass


def ecouter():
    # Events are read on their own main loop, as a screen reader listens while it reviews.
    ecouteur = Atspi.EventListener.new(entendu)
    for t in ("object:property-change:accessible-name", "object:property-change:accessible-description",
              "object:text-changed:insert"):
        ecouteur.register(t)
    ecrire("ecoute_prete", "1\n")
    boucle = GLib.MainLoop()

    def verifier():
        if not vivant():
            boucle.quit()
            return False
        return True

    GLib.timeout_add(200, verifier)
    boucle.run()


# How long it looks for the program among the bus's applications before it gives up: well past
# the few seconds a slow bridge takes to register. ZOLT_PONT_RECHERCHE_S shortens it for a check
# whose program can never be found (pont_hors_bus.sh).
RECHERCHE_S = int(os.environ.get("ZOLT_PONT_RECHERCHE_S", "60"))


def main():
    # 0, or 1 when already done; anything else: no connection to the accessibility bus.
    if Atspi.init() not in (0, 1):
        ecrire(mode + "_impossible", "le lecteur d'écran (%s) n'a pas pu rejoindre le bus d'accessibilité\n" % mode)
        return
    depart = time.monotonic()
    app = None
    while app is None and vivant() and time.monotonic() - depart < RECHERCHE_S:
        app = application()
        if app is None:
            time.sleep(0.05)
    if app is None:
        if vivant():
            ecrire(mode + "_impossible", "le lecteur d'écran (%s) ne trouve pas le programme parmi les applications "
                   "du bus d'accessibilité après %d s\n" % (mode, RECHERCHE_S))
        return
    if mode == "ecoute":
        global annonces
        annonces = open(os.path.join(dossier, "annonces"), "a", encoding="utf-8", buffering=1)
        ecouter()
        return
    tours = 0
    while vivant():
        # DOSSIER/pause holds the walk while a case listens to what Orca says: a user's Orca has
        # the program to itself, and behind a walk without pause it speaks seconds late.
        if os.path.exists(os.path.join(dossier, "pause")):
            time.sleep(0.05)
            continue
        lignes = []
        lire(app, lignes, 0)
        if not lignes:
            # The program joined the bus again (its bridge reconnects when the bus restarts
            # or the accessibility switch changes): find it anew.
            app = application() or app
            time.sleep(0.01)
            continue
        tours += 1
        ecrire("arbre", "\n".join(lignes) + "\n")
        ecrire("tours", str(tours))


main()
