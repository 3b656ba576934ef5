#pragma once
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <functional>

namespace zolt {

// The writes of the sales screens as data: a kind and its values, made by the applier that the
// area owning the kind registered when the library was loaded (`inscrire`). A write is made at
// once, where it is asked, on the program's connection.
//
// A release before this one kept the writes that met a long write in a small file beside the
// database (`produits-attente.db` beside `produits.db`) and made them after it; a program killed
// meanwhile left them there, promised to the cashier. The start takes them up once (`rejouer`):
// each entry is made once by its key, which goes into the database's table
// `ecritures_attente_faites` in the same transaction as its rows, and leaves the file only after
// that commit; once every entry is settled the file is removed.
//
// Interface thread only.
class JournalAttente {
public:
    // Makes the write `donnees` describes on the program's connection and gives back what its
    // caller reads of it (an invoice number, a row's id); at the start's replay nobody reads it.
    // Throws to refuse it (nothing of it is written then).
    using Appliqueur = std::function<QJsonValue(const QJsonObject& donnees)>;

    // One write left in the side file.
    struct Entree {
        qint64 id = 0;     // its place in the order asked
        QString genre;
        QJsonObject donnees;
        QString cle;       // made once when it was kept
        QString fichier;   // the side file it was kept in
    };

    // Registered by the areas when the program's library is loaded; a second registration of a
    // kind replaces the first.
    static void inscrire(const QString& genre, Appliqueur a);
    static bool connait(const QString& genre);

    // Makes the write at once. Throws std::logic_error for a kind nobody registered.
    static QJsonValue appliquer(const QString& genre, const QJsonObject& donnees);

    // At start, once the database is open and migrated, before the screens write: the entries a
    // run of an earlier release left in the side file. Those already made are only removed, the
    // others made in the order asked. A write that fails is logged and dropped, except a database
    // busy or out of room, which stays for the next start with every entry after it. Once none
    // stays, the side file is removed and the table of made keys emptied.
    struct Bilan {
        int faites = 0;       // made now
        int dejaFaites = 0;   // found made, only removed
        int echouees = 0;     // refused, dropped
        int restees = 0;      // kept for the next start
    };
    static Bilan rejouer();

    // The side file of a database file.
    static QString fichierPour(const QString& cheminBase);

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
