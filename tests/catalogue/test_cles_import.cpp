// Keys of a large import made while the clock stands still: every row gets a key of its own.
#include "catalogue/import_produits_service.h"
#include "outils_tableur.h"
#include "services/sqlite_db.h"

using namespace zolt;
using namespace zolt::test;

namespace {
class ClesImport : public AvecImporteur {};
}

// 4,000 products, each with its opening movement, all made in one millisecond: on a draw of
// four characters alone, some ten pairs of them would share a key (and the server keeps one row
// per key, so the other never reaches the other devices).
TEST_F(ClesImport, AnImportOfThousandsOfRowsInOneMillisecondGivesEachRowItsOwnKey)
{
    QList<LigneImport> lignes;
    for (int i = 0; i < 4000; ++i)
        lignes << ProduitsExcelService::parser({{QStringLiteral("Article %1").arg(i), "10", "12", "3"}}).value(0);
    ProduitsExcelService service(bdd());
    const ResultatImport r = attendre(service.importer(lignes, [](int, int) {}));
    EXPECT_EQ(r.imported, 4000);
    for (const char* table : {"produits", "entre_sorties"}) {
        const Ligne n = bdd().rawQuery(QStringLiteral("SELECT COUNT(*) AS lignes, COUNT(DISTINCT iu) AS cles FROM %1 WHERE idm = 'M1' "
                                                      "AND COALESCE(iu, '') <> ''").arg(QLatin1String(table))).value(0);
        EXPECT_GE(n.value("lignes").toInt(), 4000) << table;
        EXPECT_EQ(n.value("cles").toInt(), n.value("lignes").toInt()) << table;
    }
}
