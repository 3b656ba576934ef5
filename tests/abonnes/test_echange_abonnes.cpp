// The manual exchange of subscribers and prestations with the demo server: exports in batches
// of 400 that mark only what was sent unchanged, imports merged by key, table columns only.
#include "abonnes/abonnes_import_export_service.h"
#include "outils_abonnes.h"
#include "pilotage_ecrans.h"
#include "serveur_demo.h"
#include "services/database_service.h"
#include "services/service_locator.h"

using namespace zolt;
using namespace zolt::test;

namespace {

// Exercises both directions of the manual exchange against the demo server: exportAll sends
// waiting local rows and marks them, importAll brings server rows into the local database. The
// etat column carries the state between them, 'no' for a local row waiting to go up and 'ok' for
// one sent or received. SetUp opens the database and pushes a plain widget, which the calls
// receive as their screen while the messages are checked on the window.
class EchangeAbonnes : public AvecFenetre {
protected:
    void SetUp() override
    {
        AvecFenetre::SetUp();
        ouvrirBase();
        prefs().setString("idm", "M1");
        prefs().setString("idsuc", "S1");
        f = std::make_unique<Fenetre>(1366, 800);
        ecran = new QWidget;
        f->nav->push(ecran);
    }
    QWidget* ecran = nullptr;
};

TEST_F(EchangeAbonnes, ExportSendsBatchesOfFourHundredThenMarksTheRows)
{
    db.transaction([&](Transaction& t) {
        // 401 is the smallest count that needs a second batch of 400. Row 0 has status "1" and
        // must travel as well. Adding i to 100000000000 keeps the keys distinct and 12 digits
        // long.
        for (int i = 0; i < 401; ++i)
            t.insert("abonnes_service", {{"nom", QString("A%1").arg(i)}, {"iu", QString::number(100000000000LL + i)}, {"idm", "M1"}, {"id_suc", "S1"},
                                          {"status", i == 0 ? "1" : "0"}});
    });
    // Dated one day before the period starts on 1 December, so it must not be sent.
    db.insert("prestation_abonnes", {{"iu", "P1"}, {"iu_client", "100000000001"}, {"montant", 5.0}, {"date_operation", "2026-11-30"}, {"idm", "M1"}, {"id_suc", "S1"}});
    serveur().garderRequetes(20);
    // Forgets earlier requests, so the sizes read below count this export alone: 400 rows, then 1,
    // make 2 requests.
    serveur().oublierRequetes();
    attendre(AbonnesService::exportAll(ecran, QDate(2026, 12, 1), QDate(2026, 12, 31)));
    EXPECT_TRUE(f->aAffiche("Exportation des abonnés terminée avec succès."));
    EXPECT_EQ(serveur().requetesVers("/zolt/mob/sync_abonnes_service.php").size(), 2);
    EXPECT_TRUE(serveur().requetesVers("/zolt/mob/sync_prestation_abonnes.php").isEmpty());   // out of the period
    EXPECT_EQ(db.rawQuery("SELECT 1 FROM abonnes_service WHERE etat='ok'").size(), 401);
    EXPECT_EQ(serveur().stockage().query("SELECT COUNT(*) AS n FROM abonnes_service").value(0).value("n").toInt(), 401);

    // A refused batch marks nothing and says there was nothing to send.
    db.rawUpdate("UPDATE abonnes_service SET etat='no'");
    // The rows were just put back to 'no'. Without that nothing would be waiting, and the message
    // below could appear without the refusal having been tested.
    serveur().forcer("/zolt/mob/sync_abonnes_service.php", demo::Reponse::erreur("refusé"));
    attendre(AbonnesService::exportAll(ecran, QDate(2026, 12, 1), QDate(2026, 12, 31)));
    EXPECT_TRUE(f->aAffiche("Aucune donnée à synchroniser pour la période choisie."));
    EXPECT_TRUE(db.rawQuery("SELECT 1 FROM abonnes_service WHERE etat='ok'").isEmpty());
}

TEST_F(EchangeAbonnes, ImportMergesByKeyKeepsLocalRowsAndIgnoresUnknownColumns)
{
    // A subscriber this device sent earlier, and one changed here that waits to go up.
    db.insertRecu("abonnes_service", {{"nom", "Ancien nom"}, {"iu", "111111111111"}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"}});
    // Kept to prove that the import updates this row in place and does not replace it.
    const qint64 idLocal = db.rawQuery("SELECT id FROM abonnes_service").first().value("id").toLongLong();
    db.insert("abonnes_service", {{"nom", "Changé ici"}, {"iu", "444444444444"}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"}});
    // The server's store, as another device left it.
    attendre(AbonnesService::_importTable("S1", "M1", "abonnes_service", "abonnes_service", "/zolt/mob/recuperer_abonnes_service.php", {}, {}));
    auto& s = serveur().stockage();
    // Same key as the first local row, with an id and an etat of its own. Neither may come across
    // with the name: locally the id stays idLocal and etat reads 'ok'.
    s.execute("INSERT INTO abonnes_service (id, nom, iu, idm, id_suc, status, etat) VALUES (77, 'Nouveau nom', '111111111111', 'M1', 'S1', '0', 'no')");
    s.execute("INSERT INTO abonnes_service (nom, iu, idm, id_suc, status) VALUES ('Kabila', '222222222222', 'M1', 'S1', '0')");
    // The server's copy is marked 'ok' while the local one still waits with 'no', and the waiting
    // one wins.
    s.execute("INSERT INTO abonnes_service (nom, iu, idm, id_suc, status, etat) VALUES ('Ancien ailleurs', '444444444444', 'M1', 'S1', '0', 'ok')");
    s.execute("INSERT INTO prestation_abonnes (iu, iu_client, montant, date_operation, idm, id_suc) VALUES ('P1', '222222222222', 5, '2026-12-05', 'M1', 'S1')");
    s.execute("INSERT INTO prestation_abonnes (iu, iu_client, montant, date_operation, idm, id_suc) VALUES ('P2', '222222222222', 5, '2026-11-05', 'M1', 'S1')");
    attendre(AbonnesService::importAll(ecran, QDate(2026, 12, 1), QDate(2026, 12, 31)));
    EXPECT_TRUE(f->aAffiche("Importation des abonnés terminée."));
    const auto a = db.rawQuery("SELECT id, nom, etat, status_sync FROM abonnes_service ORDER BY id");
    // Two rows held before, matched by iu, plus Kabila, the only new key. Ordering by id puts the
    // imported row last.
    ASSERT_EQ(a.size(), 3);
    EXPECT_EQ(a[0].value("id").toLongLong(), idLocal);
    EXPECT_EQ(a[0].value("nom"), "Nouveau nom");
    EXPECT_EQ(a[0].value("etat"), "ok");
    EXPECT_EQ(a[0].value("status_sync"), "ok");
    EXPECT_EQ(a[1].value("nom"), "Changé ici") << "a change waiting to go up stays";
    EXPECT_EQ(a[1].value("etat"), "no");
    EXPECT_EQ(a[2].value("nom"), "Kabila");
    EXPECT_EQ(a[2].value("etat"), "ok");
    // P1 of 5 December comes in; P2 of 5 November falls outside the period.
    EXPECT_EQ(db.rawQuery("SELECT iu FROM prestation_abonnes").size(), 1);

    // A row carrying a key that is no column of the table is still written.
    QJsonArray rows{QJsonObject{{"iu", "333333333333"}, {"nom", "Tshala"}, {"idm", "M1"}, {"id_suc", "S1"}, {"colonne_du_serveur", "x"}}};
    serveur().forcer("/zolt/mob/recuperer_abonnes_service.php", demo::Reponse::json({{"status", "success"}, {"abonnes_service", rows}}));
    // This reply is not JSON, so the prestations fail while the subscribers succeed: the error is
    // reported and the new subscriber is still stored.
    serveur().forcer("/zolt/mob/recuperer_prestation_abonnes.php", demo::Reponse::brut("pas du json", "text/html"));
    attendre(AbonnesService::importAll(ecran, QDate(2026, 12, 1), QDate(2026, 12, 31)));
    EXPECT_EQ(db.rawQuery("SELECT 1 FROM abonnes_service WHERE iu='333333333333'").size(), 1);
    EXPECT_FALSE(f->messages().filter("Erreur importation: ").isEmpty());
}
}
