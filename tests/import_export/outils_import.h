/*
 * Gives the import tests one fixture: it opens the local database, signs in account M1 of branch
 * S1 through the preferences, and lets a test store rows on the demo server, run a step and query
 * what was written. A single step goes from etapeDe, which finds it by its label, to executer,
 * which waits for its result. The requests are read back from the demo server's own record, so
 * they show what was really sent.
 */
#pragma once
// Helpers of the server import tests: a signed-in merchant of branch S1, rows stored on the demo
// server as other devices sent them, and the requests the import made.
#include "fixture.h"
#include "pilotage_ecrans.h"
#include "scripts_sync.h"
#include "services/dashboard_import_service.h"
#include "services/database_service.h"
#include "services/preferences_service.h"
#include <QJsonArray>
#include <QJsonObject>

namespace zolt::test {

class ImportTest : public ZoltTest {
protected:
    void SetUp() override
    {
        ZoltTest::SetUp();
        ouvrirBase();
        prefs().setString("idm", "M1");
        prefs().setString("idsuc", "S1");
    }
    void TearDown() override
    {
        // The setting is static and outlives the fixture, so a test that shortens it would
        // otherwise pass its value on to the next one.
        DashboardImportService::setDelaiEtape(std::chrono::seconds(180));
        ZoltTest::TearDown();
    }
    int lignes(const QString& table, const QString& where = "1")
    {
        return bdd().rawQuery(QStringLiteral("SELECT COUNT(*) AS n FROM %1 WHERE %2").arg(table, where)).value(0).value("n").toInt();
    }
    // A query that finds no row gives an empty map, whose values read as empty strings and zeros.
    QVariantMap ligne(const QString& sql, const QVariantList& args = {}) { return bdd().rawQuery(sql, args).value(0); }
    QStringList actions()
    {
        QStringList r;
        for (const auto& q : serveur().requetesVers(DashboardImportService::scriptImport)) r << q.champ("action");
        return r;
    }
    QList<demo::Requete> demandes(const QString& action)
    {
        QList<demo::Requete> r;
        for (const auto& q : serveur().requetesVers(DashboardImportService::scriptImport))
            if (q.champ("action") == action) r << q;
        return r;
    }
    // `n` sale lines of branch S1 on the server, numbered from `depuis`.
    void ventesServeur(int n, int depuis = 0)
    {
        QList<QJsonObject> l;
        // With n = 3 and depuis = 10 the keys are V10, V11 and V12, so separate ranges never share
        // a key.
        for (int i = depuis; i < depuis + n; ++i)
            l << QJsonObject{{"iu", QStringLiteral("V%1").arg(i)}, {"barcode", "111"}, {"qte", 1}, {"pv", 10}, {"pa", 6}, {"id_produit", 42},
                             {"produit", "Pain"}, {"status", "0"}, {"idm", "M1"}, {"id_suc", "S1"}, {"date_operation", "2026-12-01"}};
        demo::stockerLignes(serveur(), "ventes", "M1", l);
    }
    ResultatEtape executer(const EtapeImport& e)
    {
        return attendre(DashboardImportService::executer(e, DashboardImportService::contexte(QDate(2026, 1, 1), QDate(2026, 12, 31))));
    }
    static EtapeImport etapeDe(const QString& secteur, const QString& libelle)
    {
        for (const auto& e : DashboardImportService::_buildSteps(secteur))
            if (e.libelle == libelle) return e;
        // The label must match exactly, accents included; a mistyped one ends the test here.
        throw std::runtime_error("étape absente");
    }
};
}
