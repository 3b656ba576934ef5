#pragma once
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

namespace zolt {

// The exchange desk's cash ledger (`caisse_change`), as the expense form uses it: the cashier's
// balance per currency and branch, the funds check before money goes out, and the movement
// written after it. Local table, or the server script in online-only mode.
class CaisseChangeService {
public:
    // The signed-in cashier's balance in that currency and branch: live entries less live exits.
    // 0 on any error.
    static QCoro::Task<double> soldeDisponible(QString devise, QString idSuc);

    // A refusal text when both "gestion_solde_caisse" and "solde_conditionne_sortie" are "oui"
    // and the amount exceeds the balance by more than 0.0001; nothing otherwise.
    static QCoro::Task<std::optional<QString>> bloquerSiFondsInsuffisants(QString devise, QString idSuc, double montant);

    // Records one movement when "gestion_solde_caisse" is "oui" and the amount is above 0.
    // sens: "entree" or "sortie". Errors are ignored (written to the console).
    static QCoro::Task<> enregistrerMouvement(QString date, QString devise, QString idSuc, QString libelle, QString reference,
                                              QString sens, double montant, QString type);
};
}
