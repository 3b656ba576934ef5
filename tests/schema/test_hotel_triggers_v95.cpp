// Step 95 on a file of the release before it: the hotel payments' triggers are replaced by those
// of a fresh file, no invoice's figure or flag moves, a run again changes nothing, and the
// payments written after it move their invoices as before.
#include "aide_schema_v19_v51.h"
#include "fixture.h"
#include "services/schema/totaux_liste.h"
#include <QStringList>

using namespace zolt;

namespace {

class HotelTriggersV95 : public test::ZoltTest {
protected:
    void SetUp() override
    {
        ZoltTest::SetUp();
        db.ouvrir(dossier() + "/v94.db");
        db.exec("PRAGMA recursive_triggers = ON");   // as the program opens its file
        prefs().remove("database_version");
        MigrationService(test::etapesDe(1, 94)).migrate(db, prefs());
        ASSERT_EQ(MigrationService::readDbVersion(db), 94);
        // HF1: 500 FC, paid 150 here (one payment sent, one waiting). HF2: lines in FC and USD,
        // its FC paid whole, its USD not yet. HF3: received with figures whose payments are not here.
        facture("HF1", "FC", "[{\"libelle\":\"Chambre\",\"montant\":500,\"devise\":\"FC\"}]");
        facture("HF2", "FC", "[{\"libelle\":\"Chambre\",\"montant\":200,\"devise\":\"FC\"},{\"libelle\":\"Bar\",\"montant\":40,\"devise\":\"USD\"}]");
        facture("HF3", "FC", "[{\"libelle\":\"Chambre\",\"montant\":900,\"devise\":\"FC\"}]");
        db.exec("UPDATE hotel_factures SET montant_paye = 300, solde = 600, statut = 'partiel' WHERE iu = 'HF3'");
        paiement("P1", "HF1", 100, "FC", "ok");
        paiement("P2", "HF1", 50, "FC", "no");
        paiement("P3", "HF2", 200, "", "ok");
        db.exec("UPDATE hotel_factures SET etat = 'ok'");
    }

    void facture(const char* iu, const char* devise, const char* lignes)
    {
        db.execute("INSERT INTO hotel_factures (iu, numero, lignes_json, montant_total, montant_paye, solde, devise, statut, idm, id_suc, status, etat) "
                   "VALUES (?, ?, ?, 0, 0, 0, ?, 'emise', 'M1', 'S1', '0', 'ok')",
                   {iu, QStringLiteral("N-") + iu, lignes, devise});
    }
    void paiement(const char* iu, const char* facture, double montant, const char* devise, const char* etat)
    {
        db.execute("INSERT INTO hotel_paiements (iu, iu_facture, montant, devise, mode_paiement, idm, id_suc, status, etat) "
                   "VALUES (?, ?, ?, ?, 'Cash', 'M1', 'S1', '0', ?)",
                   {iu, facture, montant, devise, etat});
    }
    static QString triggers(SqliteDb& base)
    {
        return base.scalaire("SELECT GROUP_CONCAT(name || ' ' || sql, char(10)) FROM (SELECT * FROM sqlite_master WHERE type = 'trigger' "
                             "AND name LIKE 'totaux_hotel_%' ORDER BY name)")
            .toString();
    }
    QString figures()
    {
        return db.scalaire("SELECT GROUP_CONCAT(iu || '=' || montant_paye || '/' || solde || ' ' || statut || ':' || etat, ' | ') "
                           "FROM (SELECT * FROM hotel_factures ORDER BY iu)")
            .toString();
    }
    std::string ecarts()
    {
        QStringList r;
        for (const auto& e : totaux::ecarts(db)) r << QStringLiteral("%1 [%2] %3/%4").arg(e.total, e.cle).arg(e.tenu).arg(e.frais);
        return r.join(QStringLiteral("; ")).toStdString();
    }

    SqliteDb db;
};

TEST_F(HotelTriggersV95, TheStepReplacesTheTriggersWithAFreshFilesAndMovesNoFigure)
{
    const QString avant = figures();
    EXPECT_EQ(avant, "HF1=150.0/350.0 partiel:ok | HF2=200.0/0.0 partiel:ok | HF3=300.0/600.0 partiel:ok");
    // The earlier release's trigger, shown by a stand-in under its name that would zero every
    // invoice: the step must replace it.
    db.exec("DROP TRIGGER totaux_hotel_paiement_ajout");
    db.exec("CREATE TRIGGER totaux_hotel_paiement_ajout AFTER INSERT ON hotel_paiements BEGIN UPDATE hotel_factures SET montant_paye = 0; END");
    prefs().remove("database_version");
    MigrationService().migrate(db, prefs());
    ASSERT_EQ(MigrationService::readDbVersion(db), MigrationService().versionCible());
    EXPECT_EQ(figures(), avant);

    SqliteDb neuf;
    neuf.ouvrir(dossier() + "/neuf.db");
    neuf.exec("PRAGMA recursive_triggers = ON");
    prefs().remove("database_version");
    MigrationService().migrate(neuf, prefs());
    ASSERT_EQ(MigrationService::readDbVersion(neuf), MigrationService().versionCible());
    const QString attendus = triggers(neuf);
    EXPECT_TRUE(attendus.contains("totaux_hotel_paiement_ajout")) << attendus.toStdString();
    EXPECT_EQ(triggers(db), attendus);

    // Run again, the step leaves the file as it was.
    test::etape(95)->upgrade(db, prefs());
    EXPECT_EQ(triggers(db), attendus);
    EXPECT_EQ(figures(), avant);

    // Then each road moves its invoice by its own payment, leaving its flag (the server keeps the
    // invoice's figures from the payments it holds): a collection here, a received one, one in
    // the other currency of its lines ends what it owes, a cancellation and a removal take their
    // amounts back.
    paiement("P4", "HF1", 350, "FC", "no");
    paiement("P5", "HF2", 40, "USD", "ok");
    paiement("P6", "HF3", 10, "FC", "ok");
    EXPECT_EQ(figures(), "HF1=500.0/0.0 payee:ok | HF2=200.0/0.0 payee:ok | HF3=10.0/890.0 partiel:ok");
    db.exec("UPDATE hotel_paiements SET status = '1' WHERE iu = 'P5'");
    db.exec("DELETE FROM hotel_paiements WHERE iu = 'P4'");
    EXPECT_EQ(figures(), "HF1=150.0/350.0 partiel:ok | HF2=200.0/0.0 partiel:ok | HF3=10.0/890.0 partiel:ok");
    EXPECT_EQ(ecarts(), "");
}
}
