#pragma once
// A merchant registered on the demo server and signed in on this device as its administrator,
// for the tests of the screens that such a user reaches.
#include "demarrage/reinitialisation.h"
#include "pilotage_ecrans.h"
#include "scripts_comptes.h"
#include "scripts_succursales.h"
#include "services/database_service.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <functional>

namespace zolt::test {

// A merchant registered on the demo server, signed in on this device as its administrator.
class AvecMarchand : public ZoltTest {
protected:
    QJsonObject compte;
    QString idm, idsuc;

    void SetUp() override
    {
        ZoltTest::SetUp();
        ouvrirBase();
        compte = demo::comptes::creer(serveur(),
                                      {{"nom", "Kasa Mbuyi"}, {"email", "kasa@boutique.cd"}, {"entreprise", "Boutique Kasa"},
                                       {"secteur", "VENTE EN GROS ET DETAIL"}, {"telephone", "0812345678"}, {"devise", "USD"}},
                                      QStringLiteral("Adm1n-Kasa"));
        idm = compte.value("idm").toVariant().toString();
        idsuc = compte.value("idsuc").toVariant().toString();
        auto& p = prefs();
        p.setString("email", "kasa@boutique.cd");
        p.setString("idm", idm);
        p.setString("idsuc", idsuc);
        p.setString("nomsuccursale", "Principale");
        p.setString("secteur", "VENTE EN GROS ET DETAIL");
        p.setString("role", "Admin");
        p.setString("internet_only", "non");
    }

    // Hashing passwords is slow on purpose, and the suite runs in parallel: wait generously.
    static bool attendreQue(const std::function<bool()>& condition, int ms = 20000) { return ZoltTest::attendreQue(condition, ms); }

    // The program ends and starts again on the same folders: every service is made afresh.
    void redemarrer()
    {
        reinitialiserServices();
        ouvrirBase();
    }

    // The users the demo server received in its last upload of this action.
    QJsonArray dernierEnvoi(const QString& action = QStringLiteral("sync_batch"))
    {
        const auto reqs = serveur().requetesVers(QStringLiteral("/zolt/mob/api_utilisateurs_mobile.php"));
        for (auto it = reqs.crbegin(); it != reqs.crend(); ++it)
            if (it->champ("action") == action) return QJsonDocument::fromJson(it->champ("users").toUtf8()).array();
        return {};
    }
};
}
