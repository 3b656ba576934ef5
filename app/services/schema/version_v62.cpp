#include "services/schema/version_v62.h"
#include "plateforme/journal.h"
#include "services/schema/inscription_migration.h"
#include <vector>

namespace zolt {

namespace {
InscriptionMigration<MigrationV62> v62;

struct IndexBoutique {
    const char* table;
    const char* sql;
};

const IndexBoutique indexBoutique[] = {
    // Invoices and credit: an invoice's lines, a customer's lines and tickets (on to the branch,
    // status and date, so that a customer's month is one range), the names of the customers with
    // credit from the index alone, a customer's payments and a customer row by name.
    {"ventes", "CREATE INDEX IF NOT EXISTS idx_ventes_facture ON ventes (idm, facture)"},
    {"ventes", "CREATE INDEX IF NOT EXISTS idx_ventes_client_periode ON ventes (idm, client, id_suc, status, date_operation)"},
    {"ventes", "CREATE INDEX IF NOT EXISTS idx_ventes_credit_vivant ON ventes (idm, status, client, delete_time)"},
    {"journaliers", "CREATE INDEX IF NOT EXISTS idx_journaliers_client ON journaliers (idm, client)"},
    {"clients", "CREATE INDEX IF NOT EXISTS idx_clients_nom ON clients (idm, client)"},
    // Sales history, the dashboard's and the treasury's profit: a period's amounts from the index
    // alone. The day comes before the status so that it never rivals the invoice's or the
    // customer's index for a read without a period.
    {"ventes", "CREATE INDEX IF NOT EXISTS idx_ventes_montants_periode ON ventes "
               "(idm, date_operation, status, id_suc, devise, facture, tot_pv, tot_pa, remise, tva)"},
    // Checkout: the products by nature and by barcode, a product's lines, and the invoice numbers
    // already used in a branch (its pages read the catalogue's index, its branch's lines the
    // period's).
    {"produits", "CREATE INDEX IF NOT EXISTS idx_produits_idm_suc_status_nature ON produits (idm, id_suc, status, nature)"},
    {"produits", "CREATE INDEX IF NOT EXISTS idx_produits_idm_suc_barcode ON produits (idm, id_suc, barcode)"},
    {"ventes", "CREATE INDEX IF NOT EXISTS idx_ventes_idproduit_status ON ventes (id_produit, status)"},
    {"ventes", "CREATE INDEX IF NOT EXISTS idx_ventes_numero_facture ON ventes (facture, id_suc)"},
    // Sale validation: the loyalty ledger's row by key and a customer's points, the cash book's
    // row by key.
    {"gestion_fidelite", "CREATE INDEX IF NOT EXISTS idx_gestion_fidelite_iu ON gestion_fidelite (iu)"},
    {"gestion_fidelite", "CREATE INDEX IF NOT EXISTS idx_gestion_fidelite_client ON gestion_fidelite (client, type)"},
    {"journaliers", "CREATE INDEX IF NOT EXISTS idx_journaliers_iu ON journaliers (idm, iu)"},
    // Catalogue: its pages in their own order, names and barcodes ranked from the index.
    {"produits", "CREATE INDEX IF NOT EXISTS idx_produits_catalogue ON produits (idm, id_suc, status, qte DESC, produit COLLATE NOCASE, id, barcode)"},
    // Customers: a merchant's (and a branch's) list.
    {"clients", "CREATE INDEX IF NOT EXISTS idx_clients_idm_status ON clients (idm, status, id_suc)"},
    // Pro-forma and order histories: numbers, customers, dates and figures from the index alone.
    {"proforma", "CREATE INDEX IF NOT EXISTS idx_proforma_historique ON proforma "
                 "(idm, id_suc, status, facture, client, date_operation, pv, qte, remise, tva)"},
    {"bons_commandes", "CREATE INDEX IF NOT EXISTS idx_bons_commandes_historique ON bons_commandes "
                       "(idm, id_suc, num, fournisseur, date_operation, status, pa, qte)"},
    // Dashboard: the day's rows by merchant and date (its sales, expenses and stock entries' products
    // read the period, expenses and checkout indexes).
    {"journaliers", "CREATE INDEX IF NOT EXISTS idx_tdb_journaliers_jour ON journaliers(idm, date_operation)"},
    {"entre_sorties", "CREATE INDEX IF NOT EXISTS idx_tdb_entrees_jour ON entre_sorties(idm, date_operation)"},
    {"approvisionner_caisse", "CREATE INDEX IF NOT EXISTS idx_tdb_appro_jour ON approvisionner_caisse(idm, date_operation)"},
    {"solde_caisse", "CREATE INDEX IF NOT EXISTS idx_tdb_solde_jour ON solde_caisse(idm, date_operation)"},
    // Savings members by key.
    {"membres_epargne", "CREATE INDEX IF NOT EXISTS idx_membres_epargne_iu ON membres_epargne (iu, idm, id_suc)"},
    // School: a class's year of attendance at its ends, a learner's payments and enrolments, a
    // learner by matricule and branch.
    {"presences_ecole", "CREATE INDEX IF NOT EXISTS idx_prese_classe_annee_date ON presences_ecole (idm, classe, annee_scolaire, date_presence)"},
    {"ventes", "CREATE INDEX IF NOT EXISTS idx_v_recalc ON ventes (idm, id_suc, barcode, status)"},
    {"inscriptions_ecole", "CREATE INDEX IF NOT EXISTS idx_inscriptions_matricule ON inscriptions_ecole (idm, id_suc, matricule, annee_scolaire)"},
    {"apprenants", "CREATE INDEX IF NOT EXISTS idx_apprenants_code_branche ON apprenants (code, idm, id_suc)"},
    // Hospital: the rooms' occupation, the register's names in the order it compares them, the
    // consultations' pages and day.
    {"patients", "CREATE INDEX IF NOT EXISTS idx_patients_occupation ON patients (idm, id_suc, status, code_chambre)"},
    {"patients", "CREATE INDEX IF NOT EXISTS idx_patients_nom ON patients (idm, id_suc, nom COLLATE NOCASE)"},
    {"patients", "CREATE INDEX IF NOT EXISTS idx_patients_prenom ON patients (idm, id_suc, prenom COLLATE NOCASE)"},
    {"consultations", "CREATE INDEX IF NOT EXISTS idx_consultations_branche ON consultations (idm, id_suc, status)"},
    {"consultations", "CREATE INDEX IF NOT EXISTS idx_consultations_jour ON consultations (idm, id_suc, date_consultation)"},
};
}

void MigrationV62::upgrade(SqliteDb& db, PreferencesStore&)
{
    // The indexes that others hold whole (the same columns, or the first columns of a wider
    // index of the same table): every write kept them for reads the other one serves. The
    // credit's and the pro-forma's narrower ones are replaced by the wider ones below.
    for (const char* ancien : {"idx_ventes_credit", "idx_proforma_branche", "idx_ventes_idm_suc_status", "idx_tdb_ventes_jour",
                               "idx_tdb_depenses_jour", "idx_tdb_produits_suc_barcode", "idx_produits_page_ventes"})
        db.exec(QStringLiteral("DROP INDEX IF EXISTS ") + QLatin1String(ancien));
    // Each index walks its table whole: the screen is told of each one made.
    std::vector<const IndexBoutique*> aFaire;
    for (const IndexBoutique& i : indexBoutique)
        if (db.tableExiste(QString::fromLatin1(i.table))) aFaire.push_back(&i);
    const int parties = int(aFaire.size());
    int faites = 0;
    avancer(faites, parties);
    for (const IndexBoutique* i : aFaire) {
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
