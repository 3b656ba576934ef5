#include "services/schema/version_v61.h"
#include "plateforme/journal.h"
#include "services/schema/inscription_migration.h"
#include <vector>

namespace zolt {

namespace {
InscriptionMigration<MigrationV61> v61;

struct IndexLecture {
    const char* table;
    const char* sql;
};

// A rent row is left out only when its three amounts are stored as finite numbers and what they
// leave due is settled at the cent; the overview's reads of late rents name the same condition
// (HotelLocalStore::conditionLoyerDu), word for word, so that they read this index.
#define ZOLT_LOYER_DU                                                                                                       \
    "NOT ((COALESCE(montant_du, '') < 9e999 AND COALESCE(montant_du, '') > -9e999) AND "                                    \
    "(COALESCE(montant_paye, 0) < 9e999 AND COALESCE(montant_paye, 0) > -9e999) AND "                                       \
    "(COALESCE(deduit_garantie, 0) < 9e999 AND COALESCE(deduit_garantie, 0) > -9e999) AND "                                 \
    "montant_du - COALESCE(montant_paye, 0) - COALESCE(deduit_garantie, 0) < 0.005)"

const IndexLecture indexLecture[] = {
    // Trip journal: a period's trips' sales and expenses by trip number and currency, the summed
    // columns carried so that the sums never visit the tables. Only rows of a trip are in the first.
    {"ventes", "CREATE INDEX IF NOT EXISTS idx_ventes_course ON ventes (idm, id_suc, tableid, devise, status, tot_pv, remise, tva) "
               "WHERE tableid IS NOT NULL"},
    {"depenses", "CREATE INDEX IF NOT EXISTS idx_depenses_course ON depenses (idm, id_suc, numero_course, devise, status, montant)"},
    // Passengers of a period, newest first.
    {"passagers", "CREATE INDEX IF NOT EXISTS idx_passagers_periode ON passagers (idm, id_suc, status, date_operation)"},
    // A period's receipts with their amounts: the bus rental's month sums and the salon's revenue
    // read this one range, the columns they read carried. Bus rental: the unpaid rentals alone,
    // and a month's expenses.
    {"ventes", "CREATE INDEX IF NOT EXISTS idx_ventes_periode_montants ON ventes "
               "(idm, id_suc, status, date_operation, id_produit, tableid, devise, tot_pv)"},
    {"ventes", "CREATE INDEX IF NOT EXISTS idx_ventes_bus_impayes ON ventes (idm, id_suc, id_produit, client, devise, tot_pv, status) "
               "WHERE status = '6'"},
    {"depenses", "CREATE INDEX IF NOT EXISTS idx_depenses_bus_mois ON depenses (idm, id_suc, status, date_operation, devise, montant)"},
    // Savings operations: a member's sums per account and currency, a branch's day, a key.
    {"operations", "CREATE INDEX IF NOT EXISTS idx_operations_membre ON operations "
                   "(iu_membre, status, devise, numero_compte, iu_produit, type, operation, montant)"},
    {"operations", "CREATE INDEX IF NOT EXISTS idx_operations_jour ON operations (idm, id_suc, date_operation)"},
    {"operations", "CREATE INDEX IF NOT EXISTS idx_operations_iu ON operations (iu, idm)"},
    {"comptes_epargne", "CREATE INDEX IF NOT EXISTS idx_comptes_epargne_membre ON comptes_epargne (iu_membre, status)"},
    {"comptes_credit", "CREATE INDEX IF NOT EXISTS idx_comptes_credit_membre ON comptes_credit (iu_membre, status)"},
    // Card savings archive: each card's live withdrawals with their dates.
    {"operations_epargne_carte",
     "CREATE INDEX IF NOT EXISTS idx_oec_retraits ON operations_epargne_carte (idm, operation, status, iu_carte, date_operation)"},
    // Gym: check-ins by day and by member, due dates, each member's due dates per category, the
    // register in name order (its counts read it too), and the gym's own sales.
    {"presences_gym", "CREATE INDEX IF NOT EXISTS idx_presences_gym_jour ON presences_gym "
                      "(idm, id_suc, status, date_presence, heure, iu_abonne, nom_abonne)"},
    {"presences_gym", "CREATE INDEX IF NOT EXISTS idx_presences_gym_abonne ON presences_gym (idm, iu_abonne, status, date_presence)"},
    {"abonnements_salle", "CREATE INDEX IF NOT EXISTS idx_abonnements_salle_echeance ON abonnements_salle (idm, id_suc, status, date_echeance)"},
    {"abonnements_salle", "CREATE INDEX IF NOT EXISTS idx_abonnements_salle_resume ON abonnements_salle "
                          "(idm, id_suc, status, iu_abonne, categorie, date_echeance)"},
    {"abonnes_salle", "CREATE INDEX IF NOT EXISTS idx_abonnes_salle_registre ON abonnes_salle (idm, id_suc, status, nom COLLATE NOCASE, "
                      "iu, telephone, sexe, adresse, profession, qr_token, coaching, devise, montant_acces, montant_coaching)"},
    {"ventes", "CREATE INDEX IF NOT EXISTS idx_ventes_salle_revenus ON ventes (idm, id_suc, status, categorie_resto, date_operation, devise, tot_pv) "
               "WHERE categorie_resto IN ('SALLE_ACCES', 'SALLE_COACHING')"},
    // Hotel overview: stays and reservations by state, and the rents still owed.
    {"hotel_sejours", "CREATE INDEX IF NOT EXISTS idx_hotel_sejours_statut_sortie ON hotel_sejours "
                      "(idm, id_suc, status, statut, date_entree, date_sortie_prevue)"},
    {"hotel_reservations", "CREATE INDEX IF NOT EXISTS idx_hotel_reservations_statut ON hotel_reservations (idm, id_suc, status, statut, date_debut)"},
    {"hotel_loyers", "CREATE INDEX IF NOT EXISTS idx_hotel_loyers_dus ON hotel_loyers "
                     "(idm, id_suc, status, periode, id_locataire, montant_du, montant_paye, deduit_garantie, devise) WHERE " ZOLT_LOYER_DU},
    // Staff attendance: an imported row is found by its key.
    {"presences_travailleur", "CREATE INDEX IF NOT EXISTS idx_presences_travailleur_iu ON presences_travailleur (idm, iu)"},
    // Expenses: one merchant's period.
    {"depenses", "CREATE INDEX IF NOT EXISTS idx_depenses_periode ON depenses (idm, date_operation)"},
    // Stock screens: the products' search in either order, the day's movements by product and by
    // branch, a barcode's currency, and the opening balances of the journal.
    {"produits", "CREATE INDEX IF NOT EXISTS idx_produits_search ON produits (idm, id_suc, status, nature, produit, barcode)"},
    {"produits", "CREATE INDEX IF NOT EXISTS idx_produits_nom ON produits (idm, id_suc, status, produit, nature, barcode)"},
    {"produits", "CREATE INDEX IF NOT EXISTS idx_produits_devise ON produits (barcode, devise)"},
    {"entre_sorties", "CREATE INDEX IF NOT EXISTS idx_entre_sorties_jour ON entre_sorties (id_produit, date_operation, operation, status)"},
    {"entre_sorties", "CREATE INDEX IF NOT EXISTS idx_entre_sorties_idm ON entre_sorties (idm, id_suc, date_operation, operation, status)"},
    {"entre_sorties", "CREATE INDEX IF NOT EXISTS idx_es_reports ON entre_sorties (idm, id_suc, barcode) WHERE operation = 'Report initial'"},
};
#undef ZOLT_LOYER_DU
}

void MigrationV61::upgrade(SqliteDb& db, PreferencesStore&)
{
    // The older indexes that these replace: the overview's, and the two period indexes of the
    // receipts that the bus rental and the salon made apart for the same reads.
    for (const char* ancien : {"idx_hotel_factures_apercu", "idx_hotel_sejours_statut", "idx_ventes_bus_mois", "idx_ventes_salon_revenus"})
        db.exec(QStringLiteral("DROP INDEX IF EXISTS ") + QLatin1String(ancien));
    // Each index walks its table whole: the screen is told of each one made.
    std::vector<const IndexLecture*> aFaire;
    for (const IndexLecture& i : indexLecture)
        if (db.tableExiste(QString::fromLatin1(i.table))) aFaire.push_back(&i);
    const int parties = int(aFaire.size());
    int faites = 0;
    avancer(faites, parties);
    for (const IndexLecture* i : aFaire) {
        try {
            db.exec(QString::fromLatin1(i->sql));
        } catch (const std::exception& e) {
            // A table kept from an older program without one of the columns: its screen keeps
            // its slower read, and the next steps still run.
            journal(QStringLiteral("ℹ️ Index de lecture : ") + QString::fromUtf8(e.what()));
        }
        avancer(++faites, parties);
    }
}
}
