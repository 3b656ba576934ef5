#pragma once
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>

namespace zolt {
class Transaction;
}

namespace zolt::abonnes {

// One prestation reached by a payment: what was applied to it, whether that settled it, and
// what stays due when it did not.
struct EntreeAllocation {
    QVariantMap prestation;
    double paye = 0;
    bool entier = false;
    double nouveauMontant = 0;
};

// An amount spread over one currency's prestations in the order given: each is settled in turn
// (within 0.0001 of its amount counts as settled, for its whole amount) until the amount runs
// out; the last one reached may be paid in part. What is left over is recorded nowhere.
QList<EntreeAllocation> allouer(const QList<QVariantMap>& prestations, double montant);

// A row value as a number: numbers stay, a text is read with a point, anything else is 0.
double lireReel(const QVariant& v);

// Amounts per currency, in the order of their first appearance.
using MontantsDevises = QList<QPair<QString, double>>;

struct ContextePaiement {
    QString idm;
    QString idSuc;
    QString date;    // yyyy-MM-dd
    QString heure;   // HH:mm
    QString user;
    QString idUser;
    QString mode = QStringLiteral("Cash");
    QString deviseParDefaut = QStringLiteral("FC");
};

struct ResultatPaiement {
    QList<QVariantMap> lignesRecu;    // one per allocation entry
    QStringList prestationsTouchees;  // keys, in the order reached
    QStringList cles;                 // one payment key per currency recorded
};

// A payment's allocation per currency: prestations grouped by currency (first appearance, empty
// currency taken as the default one) and taken oldest first (ascending id), each currency's
// amount spread over its group. Currencies reached by nothing are left out.
QList<QPair<QString, QList<EntreeAllocation>>> planifier(const QList<QVariantMap>& prestations, const MontantsDevises& montants,
                                                        const QString& deviseParDefaut);
// The receipt lines of a plan: one per allocation entry.
QList<QVariantMap> lignesRecu(const QList<QPair<QString, QList<EntreeAllocation>>>& plan, const QString& date, const QString& heure, const QString& user);

// The ledger of subscriber payments, on one transaction of whichever store holds the sector's
// tables (the device's, or the demo server's). Each allocation is kept with what the prestation
// held before it, so that deleting a payment gives back exactly what that payment took.
class PaiementsAbonnes {
public:
    static constexpr const char* tableAllocations = "allocations_paiements_abonnes";
    static void preparer(Transaction& t);

    // Records the payment: prestations grouped by currency (first appearance) and taken oldest
    // first (ascending id), one `ventes` row per currency whose total paid is above 0, each
    // allocation kept. `cle` makes a payment key when a currency's turn comes.
    static ResultatPaiement enregistrer(Transaction& t, const QVariantMap& abonne, const QList<QVariantMap>& prestations,
                                        const MontantsDevises& montants, const ContextePaiement& ctx, const std::function<QString()>& cle);

    // Cancels the payment of that key: its prestations get back their amount, key and part from
    // before it, its `ventes` rows are marked deleted. Refused (std::runtime_error with the French
    // text) while a later payment touched one of its prestations, or, for a payment recorded
    // before allocations were kept, when its prestations cannot give back its whole amount.
    // Returns the keys of the prestations touched.
    static QStringList annuler(Transaction& t, const QString& idm, const QString& iuVente);

    static const QString messagePlusRecent;
};
}
