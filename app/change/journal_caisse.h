#pragma once
#include "change/mouvements_caisse.h"
#include "services/sqlite_db.h"
#include <QColor>
#include <QJsonArray>
#include <QList>
#include <QPair>
#include <QVariantMap>
#include <optional>
#include <qcoro/qcorotask.h>

namespace zolt {

// What a period of the ledger holds for its statement: the balances per currency before its
// first day and its movements in date order.
struct DonneesRapportCaisse {
    QList<QPair<QString, double>> ouverture;   // currency, balance, in the order read
    QList<QVariantMap> mouvements;
};

// Rows a copy with the server added and updated.
struct BilanCopie {
    int ajouts = 0;
    int majs = 0;
};

// The company lines at the head of the statement.
struct EnteteRapportCaisse {
    QString entreprise, adresse, telephone;
};

// The recorded cash ledger read back: the history of hand-entered movements and their
// deletion, a period's statement, and the copy of a period to and from the server; locally or
// through the ledger's server script.
class JournalCaisse {
public:
    // The columns an import takes from the server, in their order.
    static const QStringList& colonnesEchangees();

    // The hand-entered movements (opening balances, and each transfer once by its outgoing row),
    // newest first; dates "yyyy-MM-dd" or empty (a local filter needs both), search already
    // trimmed. Throws on failure.
    static QCoro::Task<QList<QVariantMap>> chargerHistorique(ContexteCaisse ctx, QString debut, QString fin, QString recherche);
    static Lignes historiqueLocal(const ContexteCaisse& ctx, const QString& debut, const QString& fin, const QString& recherche);
    // Deletes the movement and, when it has a reference, every row sharing it (both rows of a
    // transfer): status "1" and a pending upload locally, or the server's deletion. Throws.
    static QCoro::Task<> supprimer(ContexteCaisse ctx, QVariantMap ligne);

    // The statement's data; an empty cashier or branch means all of them. Throws.
    static QCoro::Task<DonneesRapportCaisse> chargerRapport(ContexteCaisse ctx, QString caissier, QString debut, QString fin, QString idSuc);
    static DonneesRapportCaisse rapportLocal(const QString& idm, const QString& caissier, const QString& debut, const QString& fin,
                                             const QString& idSuc);
    // The landscape A4 statement.
    static QByteArray rapportPdf(const EnteteRapportCaisse& entete, const QString& caissier, const QString& debut, const QString& fin,
                                 const DonneesRapportCaisse& donnees, const QString& portee);

    // Fetches the period's rows from the server (every branch for an administrator) and merges
    // them in one transaction. Throws; a failed merge leaves the table as it was.
    static QCoro::Task<BilanCopie> importer(ContexteCaisse ctx, QString debut, QString fin);
    // Each row, found by its key, written as sent with the server's exchanged columns (a row the
    // server sends without a status is live), unless the local row of that key waits to go up;
    // a new key is added once; rows without a key are skipped. Additions, and rows taken.
    static BilanCopie fusionner(const QString& idm, const QJsonArray& recues);
    // Sends the period's rows waiting to go up in batches of 400, each batch marked sent once the
    // server took it (a row changed meanwhile stays waiting); nothing when none waits. Throws on
    // the first refused batch.
    static QCoro::Task<std::optional<BilanCopie>> exporter(ContexteCaisse ctx, QString debut, QString fin);

    // The French label of a type read in upper case; a type without one as stored.
    static QString libelleType(const QString& type);
    // The icon and colour of a movement type in the history (upper-cased first).
    static QString iconeType(const QString& type);
    static QColor couleurType(const QString& type);
};
}
