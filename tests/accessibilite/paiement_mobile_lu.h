#pragma once
// A subscriber's mobile-money payment as both readers' cases run it: the states it goes through
// for each answer of the demo server, and the page opened over the current screen.
#include "fixture.h"
#include "paiement_mobile/paiement_mobile_abonne.h"
#include "scripts_appercu_ventes.h"
#include "serveur_demo.h"
#include <QStringList>
#include <QTest>
#include <functional>
#include <memory>

namespace zolt::test::paiement_lu {
struct Cas {
    const char* nom;
    std::function<void(demo::ServeurDemo&)> regler;
    QStringList etats;   // what the page shows, in order, until its outcome
};
inline QList<Cas> cas()
{
    return {
        {"réussite", [](demo::ServeurDemo& s) { demo::definirVerificationsAvantConfirmation(s, 2); },
         {QStringLiteral("En attente du PIN — le client doit valider sur son téléphone."), QStringLiteral("Validation par le réseau en cours…"),
          QStringLiteral("Paiement confirmé")}},
        {"refus", [](demo::ServeurDemo& s) { demo::refuserPaiements(s, "Solde insuffisant"); }, {QStringLiteral("Solde insuffisant")}},
    };
}
// Opens the payment of 10 USD over `depuis`; `ferme` turns true once the page has closed. The
// page once it shows (`courant` gives the screen on top), or null after the usual wait.
inline PaiementMobileAbonne* ouvrir(QWidget* depuis, const std::function<QWidget*()>& courant, std::shared_ptr<bool> ferme)
{
    ParametresPaiementMobileAbonne p;
    p.modePaiement = "Orange Money";
    p.nomClient = "Mwamba";
    p.telephone = "0812345678";
    p.montant = 10;
    p.devise = "USD";
    p.libelle = "Paiement abonnement";
    executerEnBoucle(
        [](QWidget* d, ParametresPaiementMobileAbonne p, std::shared_ptr<bool> f) -> QCoro::Task<> {
            co_await PaiementMobileAbonne::ouvrir(d, p);
            *f = true;
        }(depuis, p, std::move(ferme)),
        [](std::exception_ptr) {});
    PaiementMobileAbonne* page = nullptr;
    QTest::qWaitFor([&] { return (page = qobject_cast<PaiementMobileAbonne*>(courant())) != nullptr; }, 20000);
    return page;
}
}
