#pragma once
#include "location/location_items.h"
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <optional>
#include <qcoro/qcorotask.h>

namespace zolt {

// Rental contracts: an item let to a client with a planned end, a total, a deposit and the
// payments taken, then closed with its late penalty. Written on the local tables or, when the
// device works online only, on the server's copy through the transport script.
namespace location_contrats {

// The quantity typed, 1 when it is not a whole number (empty included).
int quantite(const QString& texte);
// Start + n units of the pricing type (hour, day of 24 h, week of 7 days, month of 30 days;
// another or no type counts as a day).
QDateTime dateFinPrevue(const QDateTime& debut, int n, const QString& typeTarif);

struct Montants {
    double totalPrevu = 0;
    double payeMaintenant = 0;
    double totalPaye = 0;   // already paid + paid now
    double reste = 0;       // never below 0
};
// The deposit enters none of these amounts.
Montants montants(const QVariant& prixUnitaire, int n, double dejaPaye, const QString& payeMaintenant);

// 10 % of the unit price per whole day past the planned end, whatever the pricing type.
double penalite(const QVariant& prixUnitaire, const QDateTime& finPrevue, const QDateTime& maintenant);
// "Reste 2 j", "Dépassé de 1 sem", "Erreur calcul" when a date does not read.
QString tempsRestant(const QVariantMap& contrat, const QString& typeTarif, const QDateTime& maintenant);
// "yyyy-MM-dd HH:mm:ss" (or ISO) as stored; invalid when it does not read.
QDateTime lireDate(const QVariant& v);

// The form's entry.
struct SaisieContrat {
    QString type = QStringLiteral("individu");
    QString civilite = QStringLiteral("M.");
    QString nom, telephone, adresse, piece, numeroPiece;
    QDateTime debut;
    QString quantite = QStringLiteral("1");
    QString caution;
    QString payeMaintenant;
};
// What the form typed that is no whole count of units or no amount of the item's currency, as
// the field and the reason; nothing when the quantity, the deposit and the amount paid now read
// (an empty deposit or payment reads 0).
std::optional<QString> refusSaisie(const SaisieContrat& s, const QString& devise);

// What a save gives back: the receipt data when a payment was taken.
struct Enregistrement {
    QString numeroContrat;
    QString iu;
    std::optional<QVariantMap> recu;
};

bool enLigne();

// The save of a new rental (no contract) or of a managed one. Local writes happen in one
// transaction: the contract, the item marked rented and the payment's receipt row.
QCoro::Task<Enregistrement> enregistrer(QVariantMap item, std::optional<QVariantMap> contrat, SaisieContrat s, QString idm, QString suc);
// The local part alone, synchronous (no wait between the writes).
Enregistrement enregistrerLocal(const QVariantMap& item, const std::optional<QVariantMap>& contrat, const SaisieContrat& s,
                                const QString& idm, const QString& suc);
// Sends the receipt row just written to the server; the outcome goes to the console only.
QCoro::Task<> envoiVente(QString iu);

// Closes the contract (return stamped, penalty, final total) and frees the item.
QCoro::Task<> cloturer(QVariantMap item, QVariantMap contrat);

// The active contract of each item ("en_cours", status "0", newest by `sys`), found in one read.
QCoro::Task<QHash<qint64, QVariantMap>> contratsActifs(QList<qint64> items);
// The same on the local table, the database open.
QHash<qint64, QVariantMap> contratsActifsLocaux(const QList<qint64>& items);

// Local table checks: the renter's column on the items, the operation day on the contracts.
void verifierColonnes();

// The manual exchanges of the contracts of a period, always on the local table.
using Resultat = location_items::Resultat;
QCoro::Task<Resultat> exporter(QDate debut, QDate fin);
QCoro::Task<Resultat> importer(QDate debut, QDate fin);
// Merges the server's contracts by key, merchant and branch; each takes the local number of
// its item, found by the item's key.
void fusionner(const QVariantList& lignes);
}
}
