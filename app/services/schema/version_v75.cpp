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

    // Hotel and hospital: every hotel row by its key, as each write finds the row it rewrites.
    {"hotel_config", "CREATE INDEX IF NOT EXISTS idx_hotel_config_iu ON hotel_config (idm, iu)"},
    {"hotel_chambres", "CREATE INDEX IF NOT EXISTS idx_hotel_chambres_iu ON hotel_chambres (idm, iu)"},
    {"hotel_tarifs", "CREATE INDEX IF NOT EXISTS idx_hotel_tarifs_iu ON hotel_tarifs (idm, iu)"},
    {"hotel_reservations", "CREATE INDEX IF NOT EXISTS idx_hotel_reservations_iu ON hotel_reservations (idm, iu)"},
    {"hotel_sejours", "CREATE INDEX IF NOT EXISTS idx_hotel_sejours_iu ON hotel_sejours (idm, iu)"},
    {"hotel_consommations", "CREATE INDEX IF NOT EXISTS idx_hotel_consommations_iu ON hotel_consommations (idm, iu)"},
    {"hotel_factures", "CREATE INDEX IF NOT EXISTS idx_hotel_factures_iu ON hotel_factures (idm, iu)"},
    {"hotel_paiements", "CREATE INDEX IF NOT EXISTS idx_hotel_paiements_iu ON hotel_paiements (idm, iu)"},
    {"hotel_locataires", "CREATE INDEX IF NOT EXISTS idx_hotel_locataires_iu ON hotel_locataires (idm, iu)"},
    {"hotel_garanties", "CREATE INDEX IF NOT EXISTS idx_hotel_garanties_iu ON hotel_garanties (idm, iu)"},
    {"hotel_loyers", "CREATE INDEX IF NOT EXISTS idx_hotel_loyers_iu ON hotel_loyers (idm, iu)"},
    // A room's pending reservations and running stay, in the order the check reads them, which a
    // reservation or a check-in must not overlap.
    {"hotel_reservations",
     "CREATE INDEX IF NOT EXISTS idx_hotel_reservations_chambre ON hotel_reservations (idm, id_suc, chambre_numero, statut, status, date_debut)"},
    {"hotel_sejours", "CREATE INDEX IF NOT EXISTS idx_hotel_sejours_chambre ON hotel_sejours (idm, id_suc, chambre_numero, statut, status, date_entree)"},
    // The number a new invoice must not share in its branch.
    {"hotel_factures", "CREATE INDEX IF NOT EXISTS idx_hotel_factures_numero ON hotel_factures (idm, id_suc, numero)"},
    // An invoice's payments, a tenant's month and deposits, by the holder's row number, which
    // names them in any branch (the kept paid amount of an invoice sums them so).
    {"hotel_paiements", "CREATE INDEX IF NOT EXISTS idx_hotel_paiements_facture ON hotel_paiements (idm, id_facture, status)"},
    {"hotel_loyers", "CREATE INDEX IF NOT EXISTS idx_hotel_loyers_mois ON hotel_loyers (idm, id_locataire, periode)"},
    {"hotel_garanties", "CREATE INDEX IF NOT EXISTS idx_hotel_garanties_locataire ON hotel_garanties (idm, id_locataire, status)"},
    // A bed by its room, and a patient's care lines, which the discharge closes.
    {"admissionHopital", "CREATE INDEX IF NOT EXISTS idx_admission_hopital_lit ON admissionHopital (idm, id_suc, codechambre, code)"},
    {"soins", "CREATE INDEX IF NOT EXISTS idx_soins_patient ON soins (idm, id_suc, idpatient)"},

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
