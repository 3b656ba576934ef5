/*
 * Gives exchange-desk tests a signed-in cashier, ways to place ledger rows and a way to read back
 * what was posted. Rows go straight into the local database or the demo server, without passing
 * through the ledger service, so a test can set a balance independently of the code it checks. A
 * test that works online switches to the server itself and then uses the server writer and the
 * filter on posts.
 */
#pragma once
#include "secteur_test.h"
#include "pilotage_ecrans.h"
#include "plateforme/horloge.h"
#include "scripts_sync.h"
#include "services/caisse_change_service.h"
#include "services/database_service.h"
#include <QJsonObject>

namespace zolt::test {

// An exchange-desk cashier "kasa@change.cd" (Kasa) of merchant "M1", branch "S1", on
// 18 December 2026 at 10:00, with the cash ledger in use and outflows conditioned; local unless
// a case switches to the server.
class ChangeTest : public SecteurTest {
protected:
    // ZoltTest's SetUp is called by name, so one defined in SecteurTest would not run here. It
    // comes before the preferences of the case are laid down.
    void SetUp() override
    {
        ZoltTest::SetUp();
        preparerSecteur({{"idm", "M1"}, {"idsuc", "S1"}, {"email", "kasa@change.cd"}, {"nom", "Kasa"},
                        {"role", "Caissier"}, {"entreprise", "Change Lumière"}, {"secteur", "CHANGE ET MOBILE MONEY"},
                        {"gestion_solde_caisse", "oui"}, {"solde_conditionne_sortie", "oui"}}, 200);
    }

    // A live movement of the ledger, written as another screen or device would have.
    void mouvementLocal(const QString& devise, const QString& sens, double montant, const QString& caissier = "kasa@change.cd",
                        const QString& idSuc = "S1", const QString& status = "0", const QString& nom = "Kasa")
    {
        // The counter lasts as long as the process, so keys run on from one test to the next: no
        // test can expect a row to be T1.
        static int n = 0;
        DatabaseService::instance().insert("caisse_change", {{"iu", QString("T%1").arg(++n)}, {"idm", "M1"}, {"id_suc", idSuc},
                                                             {"caissier_iu", caissier}, {"caissier_nom", nom}, {"devise", devise},
                                                             {"sens", sens}, {"montant", montant}, {"type", sens == "entree" ? "INITIAL" : "DEPENSE"},
                                                             {"date_operation", "2026-12-17"}, {"status", status}});
    }
    void mouvementServeur(const QString& devise, const QString& sens, double montant, const QString& caissier = "kasa@change.cd",
                          const QString& idSuc = "S1", const QString& nom = "Kasa")
    {
        static int n = 0;
        // The amount travels as text with six significant digits: 1234.5 stays whole, but 1234567
        // would become 1.23457e+06.
        demo::stockerLignes(serveur(), "caisse_change", "M1",
                            {QJsonObject{{"iu", QString("SRV%1").arg(++n)}, {"idm", "M1"}, {"id_suc", idSuc}, {"caissier_iu", caissier},
                                         {"caissier_nom", nom}, {"devise", devise}, {"sens", sens}, {"montant", QString::number(montant)},
                                         {"type", "INITIAL"}, {"date_operation", "2026-12-17"}, {"status", "0"}}});
    }
    QList<demo::Requete> postes(const QString& script, const QString& action) const
    {
        // One script answers several actions, so its requests are narrowed to one of them, in the
        // order received.
        QList<demo::Requete> r;
        for (const auto& q : const_cast<ChangeTest*>(this)->serveur().requetesVers(script))
            if (q.champ("action") == action) r.append(q);
        return r;
    }
};
}
