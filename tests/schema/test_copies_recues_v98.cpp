// Step 98 on a file of the release before it: every table whose rows go up by a flag records its
// received copies, as a fresh file does; the rows held before the step get no record and no flag
// moves; afterwards a received row is recorded, a change made here drops its record, and a
// statement that names its own conflict resolution still writes through the record.
#include "aide_schema_v19_v51.h"
#include "fixture.h"
#include "services/sync_registry.h"
#include <QStringList>

using namespace zolt;

namespace {

class CopiesRecuesV98 : public test::ZoltTest {
protected:
    void SetUp() override
    {
        ZoltTest::SetUp();
        db.ouvrir(dossier() + "/v97.db");
        db.exec("PRAGMA recursive_triggers = ON");   // as the program opens its file
        prefs().remove("database_version");
        MigrationService(test::etapesDe(1, 97)).migrate(db, prefs());
        ASSERT_EQ(MigrationService::readDbVersion(db), 97);
        // A row of a reference table received by the release before (so flagged 'ok') and one
        // waiting to go up; a stock row received then.
        db.exec("INSERT INTO fournisseurs (nom, iu, idm, id_suc, status, etat) VALUES ('Avant reçu', 'F-AVANT', 'M1', 'S1', '0', 'ok')");
        db.exec("INSERT INTO fournisseurs (nom, iu, idm, id_suc, status, etat) VALUES ('Avant ici', 'F-ICI', 'M1', 'S1', '0', 'no')");
    }
    static QString triggers(SqliteDb& base)
    {
        return base.scalaire("SELECT GROUP_CONCAT(name || ' ' || sql, char(10)) FROM (SELECT * FROM sqlite_master WHERE type = 'trigger' "
                             "AND name LIKE 'copies_recues_%' ORDER BY name)")
            .toString();
    }
    int recues(const QString& table)
    {
        return db.scalaire("SELECT COUNT(*) FROM copies_recues WHERE tbl = ?", {table}).toInt();
    }
    bool recue(const QString& table, const QString& iu)
    {
        return db.scalaire(QStringLiteral("SELECT EXISTS (SELECT 1 FROM copies_recues r JOIN %1 t ON t.rowid = r.id WHERE r.tbl = ? AND t.iu = ?)")
                               .arg(identifiant(table)),
                           {table, iu})
            .toBool();
    }

    SqliteDb db;
};

TEST_F(CopiesRecuesV98, EveryFlaggedTableRecordsItsReceivedCopiesAsAFreshFileDoes)
{
    const QString drapeaux = db.scalaire("SELECT GROUP_CONCAT(etat) FROM (SELECT etat FROM fournisseurs ORDER BY iu)").toString();
    test::etape(98)->upgrade(db, prefs());
    // Nothing is known of the rows already here: no record, no flag moved.
    EXPECT_EQ(recues(QStringLiteral("fournisseurs")), 0);
    EXPECT_EQ(db.scalaire("SELECT GROUP_CONCAT(etat) FROM (SELECT etat FROM fournisseurs ORDER BY iu)").toString(), drapeaux);

    SqliteDb neuf;
    neuf.ouvrir(dossier() + "/neuf.db");
    neuf.exec("PRAGMA recursive_triggers = ON");
    prefs().remove("database_version");
    MigrationService().migrate(neuf, prefs());
    ASSERT_EQ(MigrationService::readDbVersion(neuf), MigrationService().versionCible());
    const QString attendus = triggers(neuf);
    EXPECT_EQ(triggers(db), attendus);
    // Each table of the registry present on a fresh file, on its own flag.
    QStringList sans;
    for (const QString& t : SyncRegistry::tablesADrapeau()) {
        if (!neuf.tableExiste(t)) continue;
        const QString nom = t == QLatin1String("ventes") ? QStringLiteral("vente") : t == QLatin1String("entre_sorties") ? QStringLiteral("mouvement") : t;
        for (const char* quoi : {"insertion", "reception", "changement", "retrait"})
            if (!attendus.contains(QStringLiteral("copies_recues_%1_%2 ").arg(nom, QLatin1String(quoi)))) sans << t + '/' + QLatin1String(quoi);
    }
    EXPECT_EQ(sans.join(' ').toStdString(), "");
    EXPECT_TRUE(attendus.contains("WHEN NEW.etat_sync = 'ok'")) << "the tables whose `etat` is a business state record on their own flag";
    // Run again, the step leaves the file as it was.
    test::etape(98)->upgrade(db, prefs());
    EXPECT_EQ(triggers(db), attendus);
}

TEST_F(CopiesRecuesV98, AReceivedRowIsRecordedAndAChangeMadeHereDropsIt)
{
    test::etape(98)->upgrade(db, prefs());
    // Received: written as sent.
    db.exec("INSERT INTO fournisseurs (nom, iu, idm, id_suc, status, etat) VALUES ('Reçu', 'F-RECU', 'M1', 'S1', '0', 'ok')");
    EXPECT_TRUE(recue(QStringLiteral("fournisseurs"), QStringLiteral("F-RECU")));
    // Received again over a row sent before: the server's copy from then on.
    db.exec("UPDATE fournisseurs SET nom = 'Avant reçu 2', etat = 'ok' WHERE iu = 'F-AVANT'");
    EXPECT_TRUE(recue(QStringLiteral("fournisseurs"), QStringLiteral("F-AVANT")));
    // Marked as sent after its upload: made here, not a received copy.
    db.exec("UPDATE fournisseurs SET etat = 'ok' WHERE iu = 'F-ICI'");
    EXPECT_FALSE(recue(QStringLiteral("fournisseurs"), QStringLiteral("F-ICI")));
    // Changed here (the gateway flags it): it holds this device's own change.
    db.exec("UPDATE fournisseurs SET nom = 'Changé', etat = 'no' WHERE iu = 'F-RECU'");
    EXPECT_FALSE(recue(QStringLiteral("fournisseurs"), QStringLiteral("F-RECU")));
    // A statement that imposes its own conflict resolution on the triggers it fires writes
    // through a row already recorded, the record kept once.
    db.exec("UPDATE OR FAIL fournisseurs SET tel = '081' WHERE iu = 'F-AVANT'");
    db.exec("UPDATE OR ROLLBACK fournisseurs SET tel = '082' WHERE iu = 'F-AVANT'");
    EXPECT_EQ(recues(QStringLiteral("fournisseurs")), 1);
    // Removed: its record goes with it, so a later row of the same number is not taken for it.
    db.exec("DELETE FROM fournisseurs WHERE iu = 'F-AVANT'");
    EXPECT_EQ(recues(QStringLiteral("fournisseurs")), 0);
    // A table whose `etat` is a business state: its own flag decides.
    db.exec("INSERT INTO parking_tickets (iu, idm, id_suc, status, etat, etat_sync) VALUES ('T1', 'M1', 'S1', '0', 'en_cours', 'ok')");
    db.exec("INSERT INTO parking_tickets (iu, idm, id_suc, status, etat, etat_sync) VALUES ('T2', 'M1', 'S1', '0', 'ok', 'no')");
    EXPECT_TRUE(recue(QStringLiteral("parking_tickets"), QStringLiteral("T1")));
    EXPECT_FALSE(recue(QStringLiteral("parking_tickets"), QStringLiteral("T2")));
}
}
