#pragma once
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <functional>

namespace zolt {

// The writes of the interface thread that wait for a long write (an import, an inventory's
// validation) to end, kept on disk before the screen says they will be made: in a small file of
// their own beside the database (`produits-attente.db` beside `produits.db`), which the long
// write's lock does not reach, written with every commit flushed to the disk. Each entry is a
// kind and its values as data, never a live object: the area that owns the kind registers at
// start how to make it (`inscrire`), so that the start after a kill makes it the same way.
//
// An entry is made once across a kill: its key goes into the database's table
// `ecritures_attente_faites` in the same transaction as its rows, and the entry leaves the side
// file only after that commit. At the next start an entry whose key is there is only removed;
// the others are made in the order they were asked.
//
// Interface thread only.
class JournalAttente {
public:
    // Makes the write `donnees` describes on the program's connection and gives back what its
    // caller reads of it (an invoice number, a row's id); at the start's replay nobody reads it.
    // Throws to refuse it (nothing of it is written then).
    using Appliqueur = std::function<QJsonValue(const QJsonObject& donnees)>;

    // One write kept in the side file.
    struct Entree {
        qint64 id = 0;     // its place in the order asked
        QString genre;
        QJsonObject donnees;
        QString cle;       // made once when it was kept
        QString fichier;   // the side file it was kept in
        bool valide() const { return id > 0; }
    };

    // Registered by the areas when the program's library is loaded; a second registration of a
    // kind replaces the first.
    static void inscrire(const QString& genre, Appliqueur a);
    static bool connait(const QString& genre);

    // Makes the write at once, nothing kept: for a write that meets no long write.
    static QJsonValue appliquer(const QString& genre, const QJsonObject& donnees);

    // Keeps the write in the side file of the database open now, flushed to the disk before this
    // returns. Throws (SqliteErreur) when it could not be kept: nothing is promised then.
    static Entree garder(const QString& genre, const QJsonObject& donnees);
    // Makes a kept write once: its key and its rows in one transaction, then the entry leaves the
    // side file. An entry whose key is already there (made by a replay meanwhile) writes nothing
    // and gives nothing back. Its failure comes back to the caller and the entry is forgotten
    // (the caller tells the user it was not made).
    static QJsonValue appliquer(const Entree& e);
    // Forgets a kept write that will not be made.
    static void oublier(const Entree& e);

    // At start, once the database is open and migrated, before the screens write: the entries
    // left by a run that ended before making them. Those already made are only removed, the
    // others made in the order asked; the table of made keys then keeps only the keys an entry
    // still names. A write that fails is logged and dropped, except a database busy or out of
    // room, which stays for the next start. Entries of this run still waiting are left alone.
    struct Bilan {
        int faites = 0;       // made now
        int dejaFaites = 0;   // found made, only removed
        int echouees = 0;     // refused, dropped
        int restees = 0;      // kept for the next start
    };
    static Bilan rejouer();

    // The side file of a database file.
    static QString fichierPour(const QString& cheminBase);
    // The entries the side file of the open database holds (tests, diagnostics).
    static int nombre();

    // Tests: called after an entry's transaction committed and before it leaves the side file
    // (a kill there must make nothing twice). Empty: nothing.
    static void setApresValidation(std::function<void(const Entree&)> f);
};

// A kind and its applier, registered when the library is loaded: one static of this type in the
// area's source file that owns the write.
struct InscriptionEcriture {
    InscriptionEcriture(const char* genre, JournalAttente::Appliqueur a) { JournalAttente::inscrire(QString::fromLatin1(genre), std::move(a)); }
};
}
