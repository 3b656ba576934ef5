#pragma once
#include "services/api_http.h"
#include "services/nombres.h"
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <optional>
#include <qcoro/qcorotask.h>
#include <stdexcept>

namespace zolt {

// Who records a hand-entered movement of the cash ledger, read by the balances screen at its
// last load.
struct ContexteCaisse {
    bool enLigne = false;
    bool conditionne = false;   // outflows of a transfer need the giver's funds
    QString idm;
    QString email;              // the signed-in user's cashier identifier
    QString nom;
    QString idSuc;              // the user's current branch
    bool admin = false;         // role "Admin": every branch and cashier
};

// A user the ledger can move cash to or from.
struct CaissierChange {
    QString email;
    QString nom;
    QString role;
    QString idSuc;
};

// A transfer refused for lack of funds; carries the giver's available balance.
class FondsInsuffisants : public std::runtime_error {
public:
    explicit FondsInsuffisants(double solde) : std::runtime_error("Fonds insuffisants"), _solde(solde) {}
    double solde() const { return _solde; }
private:
    double _solde;
};

// The hand-entered movements of the cash ledger: opening balances, dotations and restitutions,
// locally or through the server, and the lists their forms offer.
class MouvementsCaisse {
public:
    // The amount typed, read by the one reader of typed amounts in the currency's cents (a comma
    // or a point before the decimals) and above zero, or why it is not such an amount.
    static nombres::Saisie saisieMontant(const QString& texte, const QString& devise = {});
    // The same amount; nothing when it is refused.
    static std::optional<double> lireMontant(QString texte, QString devise = {});
    // The amount as the server reads it: the shortest exact decimal, a whole amount keeping ".0".
    static QString montantServeur(double montant);
    // Finishes on "success"; throws FondsInsuffisants on "insufficient", otherwise the message.
    static void verifierReponse(const ReponseApi& reponse);
    // The answer's object on "success"; otherwise throws with the server's message ("Erreur
    // serveur" when none), the HTTP status, the start of a body that is not JSON, or the transport
    // failure.
    static QJsonObject lireSucces(const ReponseApi& reponse);

    // The cashier's balance in that branch and currency from the local ledger.
    static double soldeLocal(const QString& idm, const QString& idSuc, const QString& caissier, const QString& devise);

    // Every user of the merchant; empty on any failure.
    static QCoro::Task<QList<CaissierChange>> chargerCaissiers(ContexteCaisse ctx);
    // The merchant's currency codes, each once; "USD", "FC" when there are none or on failure.
    static QCoro::Task<QStringList> chargerDevises(ContexteCaisse ctx);

    // Records an opening balance of the signed-in user; throws on failure.
    static QCoro::Task<> enregistrerInitial(ContexteCaisse ctx, QString date, QString devise, QString idSuc, double montant);
    // Records a dotation (signed-in user to the other) or a restitution (signed-in user to the
    // administrator `autre`) as its two rows, both or neither; throws FondsInsuffisants or the failure.
    static QCoro::Task<> enregistrerTransfert(ContexteCaisse ctx, bool dotation, QString date, QString devise, QString idSuc,
                                              CaissierChange autre, double montant);
};
}
