// Step 99 on a file of the release before it: the subscription formulas take an upload flag, the
// formulas already held waiting to go up once (the earlier release sent every one at each upload),
// as a fresh file's column; a run again changes nothing.
#include "aide_schema_v19_v51.h"
#include "fixture.h"

using namespace zolt;

namespace {

class FormulesV99 : public test::ZoltTest {};

TEST_F(FormulesV99, TheFormulasTakeAnUploadFlagAndThoseHeldWaitToGoUpOnce)
{
    SqliteDb db;
    db.ouvrir(dossier() + "/v98.db");
    prefs().remove("database_version");
    MigrationService(test::etapesDe(1, 98)).migrate(db, prefs());
    ASSERT_EQ(MigrationService::readDbVersion(db), 98);
    db.exec("INSERT INTO formules (description, prix, frequence, devise, idm, id_suc, iu, status) VALUES ('Or', 25, 'Mois', 'USD', 'M1', 'S1', 'F1', '0')");
    test::etape(99)->upgrade(db, prefs());
    EXPECT_EQ(db.scalaire("SELECT etat FROM formules WHERE iu = 'F1'").toString(), "no");
    test::etape(99)->upgrade(db, prefs());
    EXPECT_EQ(db.scalaire("SELECT COUNT(*) FROM pragma_table_info('formules') WHERE name = 'etat'").toInt(), 1);

    SqliteDb neuf;
    neuf.ouvrir(dossier() + "/neuf.db");
    prefs().remove("database_version");
    MigrationService().migrate(neuf, prefs());
    const auto colonne = [](SqliteDb& b) {
        return b.query("SELECT type, dflt_value FROM pragma_table_info('formules') WHERE name = 'etat'").value(0);
    };
    EXPECT_EQ(colonne(db), colonne(neuf));
    EXPECT_EQ(colonne(neuf).value("dflt_value").toString(), "'no'");
}
}
