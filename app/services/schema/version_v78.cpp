#include "services/schema/version_v78.h"
#include "plateforme/journal.h"
#include "services/schema/inscription_migration.h"
#include "services/sqlite_db.h"
#include <vector>

namespace zolt {

namespace {
InscriptionMigration<MigrationV78> v78;

// The tables whose writes look a row up by its key within its branch: a hairdresser's payment
// cancelled, a rental item's contract, a customer, a passenger received, an expense read back, a
// worker.
const char* const tablesParCle[] = {"paiementcoiffeurs", "loc_items", "clients", "passagers", "depenses", "travailleurs"};

// The sales a download merges, found by their key, branch and code: made here, at the start,
// rather than by the first download that brings sales, on the window's thread, over every sale
// of the file.
const char* const indexFusionVentes = "CREATE INDEX IF NOT EXISTS idx_ventes_fusion ON ventes (idm, id_suc, iu, barcode)";
}

void MigrationV78::upgrade(SqliteDb& db, PreferencesStore&)
{
    std::vector<QString> aFaire;
    for (const char* t : tablesParCle)
        if (db.tableExiste(QString::fromLatin1(t))) aFaire.push_back(QString::fromLatin1(t));
    const bool ventes = db.tableExiste(QStringLiteral("ventes"));
    const int parties = int(aFaire.size()) + (ventes ? 1 : 0);
    int faites = 0;
    avancer(faites, parties);
    for (const QString& t : aFaire) {
        try {
            db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (idm, id_suc, iu)").arg(identifiant(QStringLiteral("idx_") + t + QStringLiteral("_cle")),
                                                                                             identifiant(t)));
        } catch (const std::exception& e) {
            // A table kept from an older program without one of the columns keeps its search.
            journal(QStringLiteral("ℹ️ Index par clé : ") + QString::fromUtf8(e.what()));
        }
        avancer(++faites, parties);
    }
    if (ventes) {
        db.exec(QString::fromLatin1(indexFusionVentes));
        avancer(++faites, parties);
    }
}
}
