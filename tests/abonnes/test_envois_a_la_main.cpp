// The subscribers' and prestations' uploads by hand: the upload of one row by its key after a
// change, and the export of the table, two at once: each waiting row reaches the server once, and
// none is left waiting. The background pass does not send these tables.
#include "../transport/envois_a_la_main.h"
#include "abonnes/abonnes_import_export_service.h"

using namespace zolt;
using namespace zolt::test;

namespace {

class EnvoisAbonnes : public AvecEnvoisALaMain<ZoltTest> {
protected:
    void SetUp() override
    {
        ZoltTest::SetUp();
        ouvrirBase();
        prefs().setString("idm", "M1");
        prefs().setString("idsuc", "S1");
        serveur().garderRequetes(2000);
    }
    // The keys of the table's rows waiting to go up, read when the upload is asked, as a screen
    // names the rows it just wrote.
    static QStringList enAttente(const QString& table)
    {
        QStringList r;
        for (const auto& l : bdd().rawQuery(QStringLiteral("SELECT iu FROM %1 WHERE etat = 'no' ORDER BY id").arg(table))) r << l.value("iu").toString();
        return r;
    }
};

TEST_F(EnvoisAbonnes, DeuxEnvoisEnvoientChaqueAbonneEtChaquePrestationUneFois)
{
    const auto abonne = [](const QString& iu) {
        bdd().insert("abonnes_service", {{"nom", "Abonné " + iu}, {"iu", iu}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"}, {"password", "1234"}});
    };
    const auto prestation = [](const QString& iu) {
        bdd().insert("prestation_abonnes",
                     {{"iu", iu}, {"iu_client", "C1"}, {"montant", 5.0}, {"date_operation", "2026-12-10"}, {"idm", "M1"}, {"id_suc", "S1"}});
    };
    const QString scriptAbonnes = QStringLiteral("/zolt/mob/sync_abonnes_service.php");
    const QString scriptPrestations = QStringLiteral("/zolt/mob/sync_prestation_abonnes.php");
    const QList<RouteALaMain> cas{
        {"abonne par cle", "abonnes_service", "etat", abonne,
         []() -> QCoro::Task<> {
             for (const QString& iu : enAttente(QStringLiteral("abonnes_service"))) co_await AbonnesService::syncAbonneBackground("S1", "M1", iu);
         },
         scriptAbonnes, "abonnes_service", {}},
        {"prestations par cle", "prestation_abonnes", "etat", prestation,
         []() -> QCoro::Task<> { co_await AbonnesService::syncPrestationsBatchBackground(enAttente(QStringLiteral("prestation_abonnes")), "S1", "M1"); },
         scriptPrestations, "prestation_abonnes", {}},
        {"export des abonnes", "abonnes_service", "etat", abonne,
         []() -> QCoro::Task<> { co_await AbonnesService::exportAll(nullptr); }, scriptAbonnes, "abonnes_service", {}},
        {"export des prestations", "prestation_abonnes", "etat", prestation,
         []() -> QCoro::Task<> { co_await AbonnesService::exportAll(nullptr, QDate(2026, 12, 1), QDate(2026, 12, 31)); }, scriptPrestations,
         "prestation_abonnes", {}},
    };
    for (const RouteALaMain& c : cas) chaqueLigneUneFois(c);
    // A clear code went up as its hash, and the row sent with it was marked sent all the same.
    for (const auto& l : bdd().rawQuery("SELECT password, etat FROM abonnes_service")) {
        EXPECT_NE(l.value("password").toString(), "1234");
        EXPECT_EQ(l.value("etat").toString(), "ok");
    }
}

// An upload by key sends the row only while it waits to go up: one already sent is not posted
// again.
TEST_F(EnvoisAbonnes, UnAbonneDejaEnvoyeNEstPasRenvoyeParSaCle)
{
    bdd().insert("abonnes_service", {{"nom", "Kasa"}, {"iu", "A1"}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"}});
    attendre(AbonnesService::syncAbonneBackground("S1", "M1", "A1"));
    ASSERT_EQ(serveur().requetesVers("/zolt/mob/sync_abonnes_service.php").size(), 1);
    EXPECT_EQ(bdd().db().scalaire("SELECT etat FROM abonnes_service WHERE iu = 'A1'").toString(), "ok");
    attendre(AbonnesService::syncAbonneBackground("S1", "M1", "A1"));
    EXPECT_EQ(serveur().requetesVers("/zolt/mob/sync_abonnes_service.php").size(), 1);
}
}
