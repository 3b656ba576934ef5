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

    // Sales, restaurant, customers, history, rows received from the server.

    // Hotel and hospital: an invoice by its key.
    {"hotel_factures", "CREATE INDEX IF NOT EXISTS idx_hotel_factures_iu ON hotel_factures (idm, iu)"},

    // Savings and credit, cooperative bank, card savings: a product's rates found by its key, a
    // new account number checked free, and the cooperative's account, deposit number and ledger
    // rows found by theirs.
    {"produit_epargne", "CREATE INDEX IF NOT EXISTS idx_produit_epargne_iu ON produit_epargne (idm, iu)"},
    {"produit_credit", "CREATE INDEX IF NOT EXISTS idx_produit_credit_iu ON produit_credit (idm, iu)"},
    {"comptes_epargne", "CREATE INDEX IF NOT EXISTS idx_comptes_epargne_numero ON comptes_epargne (numero_compte)"},
    {"comptes_credit", "CREATE INDEX IF NOT EXISTS idx_comptes_credit_numero ON comptes_credit (numero_compte)"},
    {"solde_epargne", "CREATE INDEX IF NOT EXISTS idx_solde_epargne_iu ON solde_epargne (idm, iu)"},
    {"operationsCoopec", "CREATE INDEX IF NOT EXISTS idx_operations_coopec_idtrans ON operationsCoopec (idm, idtrans)"},
    {"livre_compta", "CREATE INDEX IF NOT EXISTS idx_livre_compta_id_compta ON livre_compta (idm, id_compta)"},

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
