#include "services/schema/version_v75.h"
#include "plateforme/journal.h"
#include "services/schema/inscription_migration.h"
#include "services/sqlite_db.h"

namespace zolt {

namespace {
InscriptionMigration<MigrationV75> v75;

struct IndexEcriture {
    const char* table;
    const char* sql;
};

const IndexEcriture indexEcriture[] = {
    // Stock and inventory: an inventory's adjustment of a product is written once, found by its
    // number.
    {"entre_sorties", "CREATE INDEX IF NOT EXISTS idx_es_num ON entre_sorties (idm, id_suc, num)"},
    // A product of the branch by its barcode, with what the product form's checks and a stock
    // read take of it: without table statistics the planner otherwise prefers the catalogue's
    // covering index, which leads with the branch alone and walks every product of it.
    {"produits", "CREATE INDEX IF NOT EXISTS idx_produits_code ON produits (idm, id_suc, barcode, status, qte, produit)"},
    // The product form's check that a name is not taken, whatever its letter case.
    {"produits", "CREATE INDEX IF NOT EXISTS idx_produits_nom_majuscules ON produits (idm, id_suc, UPPER(produit), status, produit)"},

    // Sales, restaurant, customers, history, rows received from the server.

    // Hotel and hospital: an invoice by its key.
    {"hotel_factures", "CREATE INDEX IF NOT EXISTS idx_hotel_factures_iu ON hotel_factures (idm, iu)"},

    // Savings and credit, cooperative bank, card savings.

    // School, exchange desk, mobile money, taxes, parking.

    // Salon, subscribers, gym, transport, staff, cash desk, expenses, rental.

};

void creerUn(SqliteDb& db, const IndexEcriture& i)
{
    try {
        db.exec(QString::fromLatin1(i.sql));
    } catch (const std::exception& e) {
        // A table kept from an older program without one of the columns: its write keeps its
        // slower search, and the next steps still run.
        journal(QStringLiteral("ℹ️ Index d'écriture : ") + QString::fromUtf8(e.what()));
    }
}
}

void index_ecriture::creer(SqliteDb& db, const QString& table)
{
    if (!db.tableExiste(table)) return;
    for (const IndexEcriture& i : indexEcriture)
        if (table == QLatin1String(i.table)) creerUn(db, i);
}

void MigrationV75::upgrade(SqliteDb& db, PreferencesStore&)
{
    for (const IndexEcriture& i : indexEcriture)
        if (db.tableExiste(QString::fromLatin1(i.table))) creerUn(db, i);
}
}
