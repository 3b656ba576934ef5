#pragma once
// A restaurant branch signed in on this device, its clock fixed at lunch time.
#include "serveur_local_de_test.h"
#include "fixture.h"
#include "outils_impression.h"
#include "navigateur_de_test.h"
#include "pilotage_ecrans.h"
#include "plateforme/horloge.h"
#include "plateforme/secrets.h"
#include "synchronisation/server_api.h"
#include "services/database_service.h"
#include "services/preferences_service.h"
#include "ventes/caisse_service.h"
#include <QTcpServer>

namespace zolt::test {

class AvecRestaurant : public ZoltTest {
protected:
    void SetUp() override
    {
        ZoltTest::SetUp();
        ouvrirBase();
        auto& p = prefs();
        for (const auto& [cle, valeur] : QList<QPair<QString, QString>>{{"idm", "M1"}, {"idsuc", "S1"}, {"id", "U7"}, {"nom", "Kasa"},
                                                                        {"email", "kasa@resto.cd"}, {"devise", "FC"}, {"entreprise", "Chez Kasa"},
                                                                        {"nomsuccursale", "Chez Kasa"}})
            p.setString(cle, valeur);
        Horloge::fixer(QDateTime(QDate(2026, 3, 18), QTime(12, 30, 5)));
    }
    void TearDown() override
    {
        supprimerDialoguesOuverts();
        f.reset();
        CaisseService::oublierCles();
        Horloge::liberer();
        ZoltTest::TearDown();
    }
    // The window at the desktop width and at a phone's, each saved as an image under the
    // folder ZOLT_CAPTURES names (the test's own folder otherwise), for a look at the layout.
    void capturer(const QString& nom)
    {
        const QString dossierImages = qEnvironmentVariable("ZOLT_CAPTURES", dossier());
        for (int largeur : {1366, 420}) {
            f->fenetre->resize(largeur, 800);
            f->nav->setGeometry(0, 0, largeur, 800);
            patienter(50);
            EXPECT_TRUE(f->fenetre->grab().save(QStringLiteral("%1/%2-%3.png").arg(dossierImages, nom).arg(largeur)));
        }
        f->fenetre->resize(1366, 800);
        f->nav->setGeometry(0, 0, 1366, 800);
    }
    void categorie(const QString& nom, const QString& id) { bdd().insert("categories", {{"categorie", nom}, {"id_enligne", id}, {"idm", "M1"}}); }

    std::unique_ptr<Fenetre> f;
};

// The same branch serving the shop's local network on a free loopback port, with its key.
class AvecServeurLocal : public AvecRestaurant {
protected:
    void SetUp() override
    {
        AvecRestaurant::SetUp();
        port = lancerServeurLocal();
        cle = *attendre(Secrets::lire(ServeurLocal::cleSecrete));
        adresse = QStringLiteral("http://127.0.0.1:%1").arg(port);
    }
    void TearDown() override
    {
        ServeurLocal::instance().stopServer();
        qunsetenv("ZOLT_PORT_SERVEUR_LOCAL");
        AvecRestaurant::TearDown();
    }
    // The device that asks: its identifier is read when the request leaves.
    void appareil(const QString& id) { prefs().setString("appareil_id", id); }
    quint16 port = 0;
    QString cle, adresse;
};
}
