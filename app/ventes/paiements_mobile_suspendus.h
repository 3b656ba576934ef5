#pragma once
#include <QList>
#include <QString>

namespace zolt {

// Mobile-money payments left while the gateway had not answered, or confirmed but not recorded:
// what a cashier needs to find them again. The table lives on this device only (it is created on
// first use and is never uploaded).
struct PaiementMobileSuspendu {
    QString transactionId, reference;
    double montant = 0;
    QString devise;
    QString appelant;   // "vente", "credit" or "parking"
    QString etat;       // the payment's status word when it was left ("pin", "reseau", "delai", "succes")
    QString date;       // yyyy-MM-dd HH:mm:ss
};

namespace paiements_mobile_suspendus {
inline constexpr const char* table = "paiements_mobile_suspendus";
// Keeps (or replaces) the payment under its gateway identifier. Throws when it cannot be written.
void garder(const PaiementMobileSuspendu& p);
// Forgets a payment once it is recorded; nothing happens when the table was never created.
void oublier(const QString& transactionId);
// The payments kept, oldest first.
QList<PaiementMobileSuspendu> lister();
}
}
