#pragma once
#include "secteur_test.h"
#include "pilotage_ecrans.h"
#include "plateforme/horloge.h"
#include "scripts_sync.h"
#include "serveur_demo.h"
#include "services/database_service.h"
#include <QDir>
#include <QJsonObject>

namespace zolt::test {

// A tax-collection administrator "agent@mairie.cd" (Kalala) of merchant "M1", branch "S1", on
// 18 December 2026 at 10:00; local unless a case switches to the server.
class TaxesTest : public SecteurTest {
protected:
    void SetUp() override
    {
        ZoltTest::SetUp();
        preparerSecteur({{"idm", "M1"}, {"idsuc", "S1"}, {"email", "agent@mairie.cd"}, {"nom", "Kalala"}, {"role", "Admin"},
                        {"entreprise", "Mairie de Kasa"}, {"nomsuccursale", "Marché central"},
                        {"secteur", "COLLECTE DES TAXES / PAIEMENTS"}}, 300);
    }
    QList<demo::Requete> postes(const QString& action)
    {
        QList<demo::Requete> r;
        for (const auto& q : serveur().requetesVers("/zolt/mob/api_taxes_mobile.php"))
            if (q.champ("action") == action) r.append(q);
        return r;
    }
    // Rows of the server's store for merchant M1.
    QList<QJsonObject> auServeur(const QString& table) { return demo::lignesStockees(serveur(), table, "M1"); }
    void capture(QWidget* w, const QString& nom) { w->grab().save(QDir(qEnvironmentVariable("ZOLT_CAPTURES", dossier())).filePath(nom)); }
    // The deletion question: answers with the button named.
    void repondreSuppression(const char* bouton)
    {
        QWidget* d = nullptr;
        ASSERT_TRUE(attendreQue([&] { return (d = dialogue<QWidget>("confirmerSuppressionTaxe")) != nullptr; }));
        EXPECT_EQ(d->windowTitle(), "Supprimer");
        cliquer(d, bouton);
    }
};
}
