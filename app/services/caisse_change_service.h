#pragma once
#include <QString>
#include <QVariantMap>
#include <optional>
#include <qcoro/qcorotask.h>

namespace zolt {

class Transaction;

// The settings the ledger reads afresh at every operation, so that a switch changed in the
// company profile applies to the next one. A missing preference reads as empty (a switch: off).
struct CaisseCtx {
    bool gestion = false;      // "gestion_solde_caisse" is "oui": the ledger is in use
    bool conditionne = false;  // "solde_conditionne_sortie" is "oui": outflows need the funds
    bool enLigne = false;      // "internet_only" is "oui"
    QString idm;
    QString email;             // the cashier's identity everywhere in the ledger
    QString nom;
};

// The exchange desk's cash ledger (`caisse_change`): every movement of cash per merchant,
// branch, cashier and currency, the cashier's available balance, and the funds check before
// money goes out. Local table, or the server script in online-only mode.
class CaisseChangeService {
public:
    static QString script();
    static CaisseCtx _ctx();

    // A movement key: "CC", the local time to the millisecond and four random characters, so
    // that two movements of one millisecond never share a key.
    static QString nouvelleCle();
    // The French label of a movement type as the history and the report show it; an unknown
    // type keeps its stored form.
    static QString _typeFr(const QString& type);

    // The signed-in cashier's balance in that currency and branch: live entries less live exits.
    // 0 on any error (logged).
    static QCoro::Task<double> soldeDisponible(QString devise, QString idSuc);

    // A refusal text when the ledger is in use, outflows are conditioned and the amount exceeds
    // the balance by more than 0.0001; nothing otherwise.
    static QCoro::Task<std::optional<QString>> bloquerSiFondsInsuffisants(QString devise, QString idSuc, double montant);

    // Records one movement of the signed-in user when the ledger is in use and the amount is
    // above 0. sens: "entree" or "sortie". Returns the failure's French text (also logged), or
    // nothing when the movement was written or had nothing to write.
    static QCoro::Task<std::optional<QString>> enregistrerMouvement(QString date, QString devise, QString idSuc, QString libelle,
                                                                    QString reference, QString sens, double montant, QString type);

    // The local side, for a caller that writes its own row, the funds check and the movements in
    // one transaction.
    static double soldeLocal(Transaction& t, const QString& idm, const QString& idSuc, const QString& caissier, const QString& devise);
    // The refusal of the funds check for a known balance, or nothing.
    static std::optional<QString> refusFonds(const CaisseCtx& ctx, double solde, double montant, const QString& devise);
    // The funds check on the local table inside the caller's transaction.
    static std::optional<QString> verifierFondsLocal(Transaction& t, const CaisseCtx& ctx, const QString& devise, const QString& idSuc, double montant);
    // The row of a movement of the signed-in user, under a fresh key.
    static QVariantMap ligneMouvement(const CaisseCtx& ctx, const QString& date, const QString& devise, const QString& idSuc,
                                      const QString& libelle, const QString& reference, const QString& sens, double montant,
                                      const QString& type);
    // Writes the movement in the caller's transaction when the ledger is in use and the amount is
    // above 0; throws when the write fails. True when a row was written.
    static bool ecrireMouvementLocal(Transaction& t, const CaisseCtx& ctx, const QString& date, const QString& devise, const QString& idSuc,
                                     const QString& libelle, const QString& reference, const QString& sens, double montant,
                                     const QString& type);
};
}
