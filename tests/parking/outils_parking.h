#pragma once
#include "secteur_test.h"
#include "pilotage_ecrans.h"
#include "plateforme/horloge.h"
#include "scripts_sync.h"
#include "services/database_service.h"
#include "services/parking_service.h"
#include <QDir>
#include <QJsonObject>
#include <memory>

namespace zolt::test {

// A parking attendant "Mbala" of merchant "42", branch "S1", on 18 December 2026 at 10:00,
// paying in "FC"; local unless a case switches to the server.
class ParkingTest : public SecteurTest {
protected:
    void SetUp() override
    {
        ZoltTest::SetUp();
        preparerSecteur({{"idm", "42"}, {"idsuc", "S1"}, {"email", "mbala@parking.cd"}, {"nom", "Mbala"},
                        {"role", "Agent"}, {"entreprise", "Parking Central"}, {"secteur", "PARKING"},
                        {"devise", "FC"}, {"nomsuccursale", "Gombe"}, {"telephone", "0811111111"},
                        {"adresse", "Av. du Commerce 12"}}, 300);
    }
    // A picture of the screen for review, in ZOLT_CAPTURES when set.
    void photo(QWidget* w, const QString& nom)
    {
        // Layouts settle on the next turns of the event loop.
        patienter(150);
        w->grab().save(QDir(qEnvironmentVariable("ZOLT_CAPTURES", dossier())).filePath("parking_" + nom + ".png"));
    }
    void admin() { prefs().setString("role", "admin"); }
    static ParkingService service()
    {
        ParkingService s;
        s.refresh();
        return s;
    }
    // A row written as another screen or device would have.
    static qint64 ligneLocale(const QString& table, QVariantMap l)
    {
        static int n = 0;
        if (!l.contains("idm")) l.insert("idm", "42");
        if (!l.contains("id_suc")) l.insert("id_suc", "S1");
        if (!l.contains("iu")) l.insert("iu", QString("T%1").arg(++n));
        if (!l.contains("status")) l.insert("status", "0");
        return DatabaseService::instance().insert(table, l);
    }
    void ligneServeur(const QString& table, QJsonObject o)
    {
        static int n = 0;
        if (!o.contains("idm")) o.insert("idm", "42");
        if (!o.contains("id_suc")) o.insert("id_suc", "S1");
        if (!o.contains("iu")) o.insert("iu", QString("S%1").arg(++n));
        if (!o.contains("status")) o.insert("status", "0");
        demo::stockerLignes(serveur(), table, "42", {o});
    }
    int requetesAction(const QString& action) const
    {
        int n = 0;
        for (const auto& r : const_cast<ParkingTest*>(this)->serveur().requetesVers(ParkingService::script()))
            if (r.champ("action") == action) ++n;
        return n;
    }
};
}
