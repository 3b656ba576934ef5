#pragma once
#include "secteur_test.h"
#include "pilotage_ecrans.h"
#include "plateforme/horloge.h"
#include "scripts_sync.h"
#include "services/database_service.h"
#include "services/preferences_service.h"
#include <QCalendarWidget>
#include <QDialog>
#include <QJsonObject>

namespace zolt::test {

// Text read back from a PDF with the number format's narrow spaces as plain blanks, white space folded.
inline QString lisibleAgent(QString t) { return t.replace(QChar(0x202F), ' ').replace(QChar(0x00A0), ' ').simplified(); }

// A mobile-money agent "agent@mm.cd" (Mbuyi) of merchant "M1", branch "S1", on 18 December 2026
// at 10:00, with the cash ledger in use and outflows conditioned; local unless a case switches
// to the server.
class AgentTest : public SecteurTest {
protected:
    void SetUp() override
    {
        ZoltTest::SetUp();
        preparerSecteur({{"idm", "M1"}, {"idsuc", "S1"}, {"email", "agent@mm.cd"}, {"nom", "Mbuyi"},
                        {"role", "Caissier"}, {"secteur", "CHANGE ET MOBILE MONEY"},
                        {"gestion_solde_caisse", "oui"}, {"solde_conditionne_sortie", "oui"}}, 200);
    }
    // The agent's cash in that currency, as an opening balance of the ledger.
    static void caisseLocale(const QString& devise, double montant)
    {
        DatabaseService::instance().insert("caisse_change", {{"iu", "INIT" + devise}, {"idm", "M1"}, {"id_suc", "S1"}, {"caissier_iu", "agent@mm.cd"},
                                                             {"caissier_nom", "Mbuyi"}, {"devise", devise}, {"sens", "entree"}, {"montant", montant},
                                                             {"type", "INITIAL"}, {"date_operation", "2026-12-17"}, {"status", "0"}});
    }
    void caisseServeur(const QString& devise, double montant)
    {
        demo::stockerLignes(serveur(), "caisse_change", "M1",
                            {QJsonObject{{"iu", "SRV" + devise}, {"idm", "M1"}, {"id_suc", "S1"}, {"caissier_iu", "agent@mm.cd"}, {"caissier_nom", "Mbuyi"},
                                         {"devise", devise}, {"sens", "entree"}, {"montant", QString::number(montant)}, {"type", "INITIAL"},
                                         {"date_operation", "2026-12-17"}, {"status", "0"}}});
    }
    // Answers the calendar that is open with that day; its answer reaches the field that asked on
    // the next turn of the event loop.
    void choisirJourCalendrier(const QDate& jour)
    {
        QDialog* d = nullptr;
        ASSERT_TRUE(attendreQue([&] { return (d = dialogue<QDialog>("choixDate")) != nullptr; }));
        trouver<QCalendarWidget>(d, "calendrier")->setSelectedDate(jour);
        cliquer(d, "validerDate");
        ASSERT_TRUE(attendreQue([] { return dialogue<QDialog>("choixDate") == nullptr; }));
        patienter(50);
    }
    QList<demo::Requete> postes(const QString& script, const QString& action)
    {
        QList<demo::Requete> r;
        for (const auto& q : serveur().requetesVers(script))
            if (q.champ("action") == action) r.append(q);
        return r;
    }
};
}
