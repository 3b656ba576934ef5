#!/usr/bin/python3
# A third client of the accessibility bus, beside the reader's walk and its listener: one that
# asks what no screen reader should, as a buggy or a probing one does. For each object of the
# program's tree it asks children -1 … n+2, table cells, headers, extents and selection out of
# range, text over bad offsets and ranges (negative, past the end, INT_MAX, every boundary type),
# bounded ranges, actions by a bad index and a call short of its arguments. Every call has one
# second to answer; an error is an answer. It speaks D-Bus itself (Gio), so that nothing between
# it and the program bounds or drops what it asks.
#
#   client_hostile.py PID DOSSIER
#
# Each object is asked once (objects are new on each screen); a walk asks at most NOEUDS_PAR_TOUR
# new objects, so the program still serves the other clients and its own test between walks.
# A call left without an answer is asked again after the program answered a plain question (a
# program busy with its own work is not a fault); left again without an answer, it is a fault;
# a program that no longer answers the plain question either is frozen: it is killed, so that
# its slice ends at once. In DOSSIER it writes:
#   - "sans_reponse": one line per call left without an answer, that froze the program, or
#     that answered an object or a cell out of range: role, name, path, call and arguments;
#   - "hostile": after each walk, "objets N appels N" (what it has asked so far);
#   - "hostile_tours": the number of whole walks done;
#   - "hostile_complets": the number of walks that asked every object they met (none was left
#     for a later walk).
# ZOLT_HOSTILE_TRACE=FILE appends each object asked to FILE: role « name », path, interfaces.
# It stops when the program is gone, or when DOSSIER/fin exists.
import os
import signal
import sys
import time

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402
import programme_lu  # noqa: E402

pid = int(sys.argv[1])
dossier = sys.argv[2]

INT_MAX = 2147483647
DELAI_MS = 1000
NOEUDS_PAR_TOUR = int(os.environ.get("ZOLT_HOSTILE_NOEUDS", "150"))
ATSPI = "org.a11y.atspi."
RACINE = "/org/a11y/atspi/accessible/root"
NUL = "/org/a11y/atspi/null"


def vivant():
    return programme_lu.vivant(pid, dossier)


def bus_accessibilite():
    return programme_lu.bus_accessibilite()


def nom_du_programme(bus):
    return programme_lu.nom_sur_le_bus(bus, pid)


class Client:
    def __init__(self, bus, nom):
        self.bus = bus
        self.nom = nom
        self.appels = 0
        self.objets = 0
        self.fautes = open(os.path.join(dossier, "sans_reponse"), "a", encoding="utf-8", buffering=1)

    def brut(self, chemin, iface, methode, params, delai):
        return self.bus.call_sync(self.nom, chemin, iface, methode, params, None, Gio.DBusCallFlags.NONE, delai, None)

    def repond(self):
        # The plain question: does the program answer at all?
        try:
            self.brut(RACINE, ATSPI + "Accessible", "GetRole", None, 30000)
            return True
        except GLib.Error as e:
            return not e.matches(Gio.io_error_quark(), Gio.IOErrorEnum.TIMED_OUT)

    def appel(self, quoi, chemin, iface, methode, signature=None, valeurs=None):
        """The answer (a tuple), None for an error reply, or raises Fige."""
        params = GLib.Variant(signature, valeurs) if signature is not None else None
        for essai in range(2):
            self.appels += 1
            try:
                return self.brut(chemin, iface, methode, params, DELAI_MS).unpack()
            except GLib.Error as e:
                if not e.matches(Gio.io_error_quark(), Gio.IOErrorEnum.TIMED_OUT):
                    return None
            if not vivant():
                raise Fin()
            if not self.repond():
                self.faute(quoi, chemin, methode, valeurs, "le programme ne répond plus (figé)")
                os.kill(pid, signal.SIGKILL)
                raise Fin()
        self.faute(quoi, chemin, methode, valeurs, "sans réponse en %d ms" % DELAI_MS)
        return None

    def faute(self, quoi, chemin, methode, valeurs, texte):
        self.fautes.write("%s\t%s\t%s(%s)\t%s\n" % (quoi, chemin, methode, ", ".join(map(str, valeurs or ())), texte))

    def nul(self, quoi, chemin, iface, methode, signature, valeurs, dansLesBornes=None):
        # Asked out of range, an object is "none" (the null path) or an error. The screen goes on
        # while it is asked: an index out of range when it was counted may be in range by the
        # answer, which dansLesBornes tells, counting again.
        r = self.appel(quoi, chemin, iface, methode, signature, valeurs)
        if r and r[0][1] != NUL and not (dansLesBornes and dansLesBornes()):
            self.faute(quoi, chemin, methode, valeurs, "répond l'objet %s hors des bornes" % r[0][1])

    def propriete(self, quoi, chemin, iface, nom, defaut=0):
        r = self.appel(quoi, chemin, "org.freedesktop.DBus.Properties", "Get", "(ss)", (ATSPI + iface, nom))
        return r[0] if r else defaut

    def enfants(self, chemin):
        # A long list's first children only: asking all its cells makes the program build them all.
        n = self.propriete(chemin, chemin, "Accessible", "ChildCount")
        if n > 50:
            r = [self.appel(chemin, chemin, ATSPI + "Accessible", "GetChildAtIndex", "(i)", (i,)) for i in range(20)]
            return [x[0][1] for x in r if x]
        r = self.appel(chemin, chemin, ATSPI + "Accessible", "GetChildren") if n > 0 else None
        return [p for (_, p) in r[0]] if r else []

    def harceler(self, chemin):
        self.objets += 1
        acc = ATSPI + "Accessible"
        ifaces = self.appel(chemin, chemin, acc, "GetInterfaces")
        if ifaces is None:
            return  # gone already
        ifaces = set(ifaces[0])
        role = self.appel(chemin, chemin, acc, "GetRoleName")
        nom = self.propriete(chemin, chemin, "Accessible", "Name", "")
        quoi = "%s « %s »" % (role[0] if role else "?", nom)
        if os.environ.get("ZOLT_HOSTILE_TRACE"):
            with open(os.environ["ZOLT_HOSTILE_TRACE"], "a", encoding="utf-8") as f:
                f.write("%s\t%s\t%s\n" % (quoi, chemin, " ".join(sorted(i[len(ATSPI):] for i in ifaces if i.startswith(ATSPI)))))
        n = self.propriete(quoi, chemin, "Accessible", "ChildCount")
        for i in (-1, n, n + 1, n + 2):
            self.nul(quoi, chemin, acc, "GetChildAtIndex", "(i)", (i,),
                     lambda i=i: 0 <= i < self.propriete(quoi, chemin, "Accessible", "ChildCount"))
        # Short of its argument: the bridge must not read past the list.
        self.appel(quoi, chemin, acc, "GetChildAtIndex")
        if ATSPI + "Action" in ifaces:
            a = ATSPI + "Action"
            na = self.propriete(quoi, chemin, "Action", "NActions")
            for m, i in (("GetName", -1), ("GetDescription", na), ("GetKeyBinding", na + 1), ("DoAction", -1), ("DoAction", na)):
                self.appel(quoi, chemin, a, m, "(i)", (i,))
        if ATSPI + "Table" in ifaces:
            self.table(quoi, chemin)
        if ATSPI + "Text" in ifaces:
            self.texte(quoi, chemin)

    def table(self, quoi, chemin):
        t = ATSPI + "Table"
        lignes = self.propriete(quoi, chemin, "Table", "NRows")
        colonnes = self.propriete(quoi, chemin, "Table", "NColumns")
        for v in ((-1, -1), (lignes, colonnes)):
            self.nul(quoi, chemin, t, "GetAccessibleAt", "(ii)", v,
                     lambda v=v: 0 <= v[0] < self.propriete(quoi, chemin, "Table", "NRows")
                     and 0 <= v[1] < self.propriete(quoi, chemin, "Table", "NColumns"))
        # Out of range, a cell spans nothing and is not selected: 0 and false, or an error.
        for m, v in (("GetRowExtentAt", (-1, -1)), ("GetColumnExtentAt", (lignes, 0)), ("GetRowExtentAt", (0, INT_MAX)),
                     ("IsSelected", (-1, -1)), ("IsSelected", (lignes + 1, colonnes + 1))):
            r = self.appel(quoi, chemin, t, m, "(ii)", v)
            if r and r[0]:
                self.faute(quoi, chemin, m, v, "répond %r hors de la table" % (r[0],))
        self.appel(quoi, chemin, t, "GetIndexAt", "(ii)", (-1, -1))
        for m, v in (("GetRowHeader", -1), ("GetColumnHeader", colonnes + 1), ("GetRowDescription", -1),
                     ("GetColumnDescription", colonnes), ("IsRowSelected", -1), ("IsColumnSelected", colonnes + 2),
                     ("GetRowColumnExtentsAtIndex", -1), ("GetRowColumnExtentsAtIndex", lignes * colonnes + 5),
                     ("GetRowAtIndex", INT_MAX), ("GetColumnAtIndex", -5)):
            self.appel(quoi, chemin, t, m, "(i)", (v,))
        # A call with too few arguments, and table calls on a cell, which is no table.
        self.appel(quoi, chemin, t, "GetRowExtentAt", "(i)", (0,))
        cellule = self.appel(quoi, chemin, ATSPI + "Accessible", "GetChildAtIndex", "(i)", (0,))
        if cellule and cellule[0][1] != NUL:
            c = cellule[0][1]
            self.appel(quoi + " (cellule)", c, "org.freedesktop.DBus.Properties", "Get", "(ss)", (t, "NRows"))
            self.appel(quoi + " (cellule)", c, t, "IsSelected", "(ii)", (0, 0))

    def texte(self, quoi, chemin):
        t = ATSPI + "Text"
        n = self.propriete(quoi, chemin, "Text", "CharacterCount")
        for o in (-1, n, n + 1, INT_MAX):
            for b in range(7):
                self.appel(quoi, chemin, t, "GetTextAtOffset", "(iu)", (o, b))
        for m in ("GetTextBeforeOffset", "GetTextAfterOffset"):
            for o, b in ((-1, 1), (INT_MAX, 5), (n, 3)):
                self.appel(quoi, chemin, t, m, "(iu)", (o, b))
        for m, s, v in (("GetText", "(ii)", (-5, INT_MAX)), ("GetText", "(ii)", (n + 3, -1)),
                        ("GetCharacterAtOffset", "(i)", (-1,)), ("GetCharacterAtOffset", "(i)", (INT_MAX,)),
                        ("GetCharacterExtents", "(iu)", (INT_MAX, 0)), ("GetRangeExtents", "(iiu)", (0, INT_MAX, 0)),
                        ("GetRangeExtents", "(iiu)", (-7, n + 9, 1)), ("GetAttributes", "(i)", (INT_MAX,)),
                        ("GetAttributeRun", "(ib)", (-1, True)), ("GetAttributeValue", "(is)", (INT_MAX, "font-size")),
                        ("GetSelection", "(i)", (-1,)), ("GetSelection", "(i)", (5,)),
                        ("GetBoundedRanges", "(iiiiuuu)", (0, 0, 10000, 10000, 0, 0, 0))):
            self.appel(quoi, chemin, t, m, s, v)


class Fin(Exception):
    pass


def ecrire(nom, contenu):
    tmp = os.path.join(dossier, nom + ".tmp")
    with open(tmp, "w", encoding="utf-8") as f:
        f.write(contenu)
    os.replace(tmp, os.path.join(dossier, nom))


def main():
    # The program joins the bus when its bridge is up, which a slow start (a keyring that does
    # not answer) can delay for minutes: it is looked for as long as it lives, on a bus
    # connection made again if it closed.
    bus = None
    nom = None
    while nom is None and vivant():
        try:
            if bus is None or bus.is_closed():
                bus = bus_accessibilite()
            nom = nom_du_programme(bus)
        except GLib.Error:
            bus = None
        if nom is None:
            time.sleep(0.2)
    if nom is None:
        return
    c = Client(bus, nom)
    vus = set()
    tours = 0
    complets = 0
    try:
        while vivant():
            # Breadth first, so that each screen's own objects come before the depths of one list.
            nouveaux = 0
            file = c.enfants(RACINE)
            if not file:
                # The program left the bus, or the bus closed: found anew, and no walk counted.
                time.sleep(0.2)
                try:
                    if c.bus.is_closed():
                        c.bus = bus_accessibilite()
                    c.nom = nom_du_programme(c.bus) or c.nom
                except GLib.Error:
                    pass
                continue
            parcourus = 0
            while file and vivant() and parcourus < 1500:
                # As the tree walk does, it waits while a case listens to Orca (DOSSIER/pause):
                # a user's Orca has the program to itself, and on a busy machine, behind a
                # stream of questions, it speaks too late for the case.
                while os.path.exists(os.path.join(dossier, "pause")) and vivant():
                    time.sleep(0.05)
                chemin = file.pop(0)
                parcourus += 1
                if chemin not in vus and nouveaux < NOEUDS_PAR_TOUR and chemin != RACINE:
                    vus.add(chemin)
                    nouveaux += 1
                    c.harceler(chemin)
                file.extend(e for e in c.enfants(chemin) if e != NUL)
            tours += 1
            ecrire("hostile", "objets %d appels %d\n" % (c.objets, c.appels))
            ecrire("hostile_tours", str(tours))
            if nouveaux < NOEUDS_PAR_TOUR and parcourus < 1500:
                complets += 1
                ecrire("hostile_complets", str(complets))
            # Nothing new: the screen is asked already; the next walk looks for what it shows next.
            if nouveaux == 0:
                time.sleep(0.5)
    except Fin:
        pass
    ecrire("hostile", "objets %d appels %d\n" % (c.objets, c.appels))


main()
