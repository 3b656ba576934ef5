// Step 101 on a file of the release before it: the record of the counts made here and the
// triggers that name, in such a count's record, the rows made or deleted here in its own minute.
// The step changes no row; run again it changes nothing; an upgraded file's table and triggers
// are a fresh file's.
#include "aide_schema_v19_v51.h"
#include "fixture.h"

using namespace zolt;

namespace {

class MinuteDuCompteV101 : public test::ZoltTest {};

QString objetsDuCompte(SqliteDb& db)
{
    QStringList l;
    for (const auto& o : db.query("SELECT type, name, tbl_name, sql FROM sqlite_master WHERE name LIKE 'comptes_ici%' ORDER BY name"))
        l << o.value("type").toString() + ' ' + o.value("name").toString() + " ON " + o.value("tbl_name").toString() + " : " +
                 o.value("sql").toString();
    return l.join('\n');
}

QString lignes(SqliteDb& db)
{
    QStringList l;
    for (const char* t : {"entre_sorties", "ventes"})
        for (const auto& r : db.query(QStringLiteral("SELECT * FROM %1 ORDER BY id").arg(QLatin1String(t)))) {
            QStringList v;
            for (auto it = r.cbegin(); it != r.cend(); ++it) v << it.key() + '=' + it.value().toString();
            l << v.join(',');
        }
    return l.join('\n');
}

TEST_F(MinuteDuCompteV101, TheStepChangesNoRowAndAnUpgradedFileHoldsAFreshFilesTriggers)
{
    SqliteDb db;
    db.ouvrir(dossier() + "/v100.db");
    prefs().remove("database_version");
    MigrationService(test::etapesDe(1, 100)).migrate(db, prefs());
    ASSERT_EQ(MigrationService::readDbVersion(db), 100);
    // A count of an earlier release, validated and sent, and a sale of its minute.
    db.exec("INSERT INTO entre_sorties (produit, operation, qte, barcode, status, idm, id_suc, num, iu, etat, date_operation, releve_compte) "
            "VALUES ('Savon', 'Inventaire', -2, '61', '0', 'M1', 'S1', 'INV1_61', 'INV1_61', 'ok', '2026-12-15', "
            "'{\"moment\":\"2026-12-15 10:13:41.000\",\"compte\":14,\"tenues\":[],\"apres\":[]}')");
    db.exec("INSERT INTO ventes (produit, qte, barcode, status, idm, id_suc, iu, etat, date_operation, heure) "
            "VALUES ('Savon', 2, '61', '0', 'M1', 'S1', 'V1', 'no', '2026-12-15', '10:13')");
    const QString avant = lignes(db);
    test::etape(101)->upgrade(db, prefs());
    EXPECT_EQ(lignes(db), avant);
    const QString objets = objetsDuCompte(db);
    EXPECT_EQ(objets.count("trigger comptes_ici"), 6) << objets.toStdString();
    test::etape(101)->upgrade(db, prefs());
    EXPECT_EQ(objetsDuCompte(db), objets);
    EXPECT_EQ(lignes(db), avant);
    EXPECT_EQ(db.scalaire("SELECT COUNT(*) FROM comptes_ici").toInt(), 0) << "un compte d'avant l'étape n'est pas noté";

    SqliteDb neuf;
    neuf.ouvrir(dossier() + "/neuf.db");
    prefs().remove("database_version");
    MigrationService().migrate(neuf, prefs());
    EXPECT_EQ(objetsDuCompte(neuf), objets);

    // The upgraded file's triggers at work: a count made here, then a sale of its minute made
    // here, and one received.
    db.exec("INSERT INTO entre_sorties (produit, operation, qte, barcode, status, idm, id_suc, num, iu, etat, date_operation, releve_compte) "
            "VALUES ('Savon', 'Inventaire', -2, '62', '0', 'M1', 'S1', 'INV2_62', 'INV2_62', 'no', '2026-12-15', "
            "'{\"moment\":\"2026-12-15 10:13:41.000\",\"compte\":14,\"tenues\":[],\"apres\":[]}')");
    db.exec("UPDATE entre_sorties SET etat = 'ok' WHERE iu = 'INV2_62'");
    db.exec("INSERT INTO ventes (produit, qte, barcode, status, idm, id_suc, iu, etat, date_operation, heure) "
            "VALUES ('Savon', 1, '62', '0', 'M1', 'S1', 'V2', 'ok', '2026-12-15', '10:13'), "
            "('Savon', 1, '62', '0', 'M1', 'S1', 'V3', 'no', '2026-12-15', '10:14'), "
            "('Savon', 2, '62', '0', 'M1', 'S1', 'V4', 'no', '2026-12-15', '10:13')");
    EXPECT_EQ(db.scalaire("SELECT etat || ' ' || json_extract(releve_compte, '$.apres') FROM entre_sorties WHERE iu = 'INV2_62'").toString(),
              "no [\"V4\"]");
}
}
