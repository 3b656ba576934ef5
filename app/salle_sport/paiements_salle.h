#pragma once
#include "salle_sport/abonnes_salle_service.h"
#include <QDateTime>
#include <functional>

namespace zolt::salle {

// N months after a day: the month carries into the next years, and a day number past the end of
// the target month carries its excess days into the following month (31 January + 1 month gives
// 2 or 3 March).
QDate moisApres(const QDate& base, int mois);

// The due date of a payment: the payment day for a day pass; otherwise N months after the
// member's current due date in that category when it lies after the payment, else after the
// payment day, so a renewal before the due date keeps the days left.
QDate echeancePaiement(const QString& echeanceActuelle, const QString& categorie, const QDateTime& paiement, int mois);

// One payment as the dialog gives it.
struct Paiement {
    QVariantMap abonne;
    QString categorie, devise, mode;
    QDateTime date;
    double montant = 0;
    int mois = 1;
};

// Records the payment (its subscription row and its receipt row together, or through the gym
// script online) and returns the receipt's record: nom, telephone, categorie, montant, devise,
// mode_paiement, date_paiement, date_echeance, iu (the receipt key) and user.
QCoro::Task<QVariantMap> enregistrerPaiement(ContexteSalle c, Paiement p, QString echeanceActuelle);
// The member's live payments, latest first.
QCoro::Task<QVariantList> chargerPaiements(ContexteSalle c, QString iuAbonne);
// Cancels a payment and its receipt row.
QCoro::Task<> annulerPaiement(ContexteSalle c, QVariantMap paiement);
// The receipt's record of a past payment, for a reprint.
QVariantMap recuDePaiement(const QVariantMap& paiement, const QVariantMap& abonne, const QString& utilisateur);

// Whether a mode is collected through the mobile-money dialog.
bool modeMobile(const QString& mode);
// A stand-in for the mobile-money collection (tests): mode, payer, telephone, amount, currency,
// label; true only once the payment was confirmed. Without one, the mobile-money page collects
// through the gateway.
using CollecteMobile = std::function<QCoro::Task<bool>(QWidget* ecran, QString mode, QString payeur, QString telephone, double montant,
                                                       QString devise, QString libelle)>;
void definirCollecteMobile(CollecteMobile f);
QCoro::Task<bool> collecterMobile(QWidget* ecran, const Paiement& p);
}
