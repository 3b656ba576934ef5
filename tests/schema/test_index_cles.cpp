// A row looked up by its key within its branch is found by the index that names the three, in a
// file where the first upload pass has made the index of the branch's pending rows beside it.
#include "fixture.h"
#include "services/auto_sync_service.h"
#include "services/database_service.h"
#include "services/sqlite_db.h"

using namespace zolt;

namespace {
class IndexCles : public test::ZoltTest {};

TEST_F(IndexCles, UneLigneChercheeParSaCleDansSaSuccursaleEstTrouveeParLIndexQuiLesNommeTous)
{
    SqliteDb& db = ouvrirBase();
    AutoSyncService::instance().preparerTables(db);
    for (const char* t : {"paiementcoiffeurs", "loc_items", "clients", "passagers", "depenses", "travailleurs"}) {
        SCOPED_TRACE(t);
        const Lignes plan =
            db.query(QStringLiteral("EXPLAIN QUERY PLAN SELECT * FROM %1 WHERE iu = ? AND idm = ? AND id_suc = ?").arg(identifiant(t)), {"K", "M1", "S1"});
        ASSERT_EQ(plan.size(), 1);
        EXPECT_EQ(plan.first().value("detail").toString(), QStringLiteral("SEARCH %1 USING INDEX idx_%1_cle (idm=? AND id_suc=? AND iu=?)").arg(t));
    }
}
}
