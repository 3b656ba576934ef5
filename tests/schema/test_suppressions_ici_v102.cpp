// Step 102 on a file of the release before it: the record of the deletions this device makes.
// The step changes no row and records no deletion made before it; run again it changes nothing;
// an upgraded file's table and triggers are a fresh file's.
#include "aide_schema_v19_v51.h"
#include "fixture.h"

using namespace zolt;

namespace {

class SuppressionsIciV102 : public test::ZoltTest {};

QString objetsDesSuppressions(SqliteDb& db)
{
    QStringList l;
    for (const auto& o : db.query("SELECT type, name, tbl_name, sql FROM sqlite_master WHERE name LIKE 'suppressions_ici%' ORDER BY name"))
        l << o.value("type").toString() + ' ' + o.value("name").toString() + " ON " + o.value("tbl_name").toString() + " : " +
                 o.value("sql").toString();
    return l.join('\n');
}

QString notees(SqliteDb& db)
{
    QStringList l;
    for (const auto& r : db.query("SELECT iu FROM suppressions_ici ORDER BY iu")) l << r.value("iu").toString();
    return l.join(',');
}

TEST_F(SuppressionsIciV102, LEtapeNeNoteQueLesSuppressionsFaitesIciApresElle)
{
    SqliteDb db;
    db.ouvrir(dossier() + "/v101.db");
    prefs().remove("database_version");
    MigrationService(test::etapesDe(1, 101)).migrate(db, prefs());
    ASSERT_EQ(MigrationService::readDbVersion(db), 101);
    // A sale deleted here before the step, and rows of every kind to delete after it.
    db.exec("INSERT INTO ventes (produit, qte, barcode, status, idm, id_suc, iu, etat, date_operation, heure) VALUES "
            "('Savon', 2, '61', '1', 'M1', 'S1', 'V0', 'no', '2026-12-15', '10:13'), "
            "('Savon', 1, '61', '0', 'M1', 'S1', 'V1', 'no', '2026-12-15', '10:14'), "
            "('Savon', 1, '61', '0', 'M1', 'S1', 'V2', 'ok', '2026-12-15', '10:15')");
    db.exec("INSERT INTO entre_sorties (produit, operation, qte, barcode, status, idm, id_suc, num, iu, etat, date_operation) VALUES "
            "('Savon', 'Entree', 5, '61', '0', 'M1', 'S1', 'E1', 'E1', 'ok', '2026-12-15')");
    const QString ventesAvant = db.query("SELECT group_concat(iu || status || etat) AS l FROM ventes").value(0).value("l").toString();

    test::etape(102)->upgrade(db, prefs());
    const QString objets = objetsDesSuppressions(db);
    EXPECT_EQ(objets.count("trigger suppressions_ici"), 4) << objets.toStdString();
    EXPECT_EQ(db.query("SELECT group_concat(iu || status || etat) AS l FROM ventes").value(0).value("l").toString(), ventesAvant);
    EXPECT_EQ(notees(db), "") << "une suppression d'avant l'étape n'est pas notée";
    test::etape(102)->upgrade(db, prefs());
    EXPECT_EQ(objetsDesSuppressions(db), objets);

    SqliteDb neuf;
    neuf.ouvrir(dossier() + "/neuf.db");
    prefs().remove("database_version");
    MigrationService().migrate(neuf, prefs());
    EXPECT_EQ(objetsDesSuppressions(neuf), objets);

    // Deleted here (the flag left to go up): noted, and kept when the server's copy is written
    // over the row; a deletion received ('ok') is not; a row given back here is forgotten.
    db.exec("UPDATE ventes SET status = '1', delete_time = '2026-12-15 10:20:00' WHERE iu = 'V1'");
    db.exec("UPDATE entre_sorties SET status = '1', etat = 'no' WHERE iu = 'E1'");
    db.exec("UPDATE ventes SET status = '1', etat = 'ok' WHERE iu = 'V2'");
    EXPECT_EQ(notees(db), "E1,V1");
    db.exec("UPDATE ventes SET etat = 'ok', barcode = '62' WHERE iu = 'V1'");
    db.exec("UPDATE entre_sorties SET status = '0', etat = 'no' WHERE iu = 'E1'");
    EXPECT_EQ(notees(db), "V1");
}
}
