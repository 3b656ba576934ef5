#include "services/schema/version_v75.h"
#include "plateforme/horloge.h"
#include "plateforme/journal.h"
#include "services/schema/inscription_migration.h"
#include "services/schema/totaux_comptes.h"
#include "services/sqlite_db.h"
#include <vector>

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
    // A table's cart line of one product, among the open lines alone: the table and the product
    // after the open cart's columns, so that the index holds every column the check reads (a
    // wider index of the sale lines, holding them too but not the table first, would otherwise
    // be taken, and walk every open line of the branch).
    {"ventes", "CREATE INDEX IF NOT EXISTS idx_ventes_tables_ouvertes ON ventes (idm, id_suc, status, tableid, id_produit) WHERE status = '3'"},
    // The category that routes a table's line to its order ticket, by its server number.
    {"categories", "CREATE INDEX IF NOT EXISTS idx_categories_id_enligne ON categories (id_enligne, categorie)"},
    // A restaurant table by its key: freed at its checkout.
    {"tbl", "CREATE INDEX IF NOT EXISTS idx_tbl_iu ON tbl (idm, id_suc, iu)"},
    // The till's customer by telephone, or the one without name nor telephone.
    {"clients", "CREATE INDEX IF NOT EXISTS idx_clients_tel ON clients (idm, tel, client)"},
    // A deleted receipt's rent payments, by its number.
    {"paiementloyer", "CREATE INDEX IF NOT EXISTS idx_paiementloyer_facture ON paiementloyer (idm, facture)"},
    // Received products whose stock is rebuilt, by their codes: the nature beside the code, so
    // that the index that names the codes also holds every column the rebuild reads.
    {"produits", "CREATE INDEX IF NOT EXISTS idx_produits_code_nature ON produits (idm, id_suc, barcode, nature)"},
    // The administrator's alerts after each upload pass: the products at or below their alert
    // threshold (3 without one), and the lots whose expiry date is set.
    {"produits", "CREATE INDEX IF NOT EXISTS idx_produits_a_risque ON produits (idm, id_suc) WHERE qte - CASE WHEN COALESCE(stoc_risque, 0) > 0 "
                 "THEN stoc_risque WHEN COALESCE(stoc_risque, 0) = 0 THEN 3 END <= 0"},
    {"entre_sorties", "CREATE INDEX IF NOT EXISTS idx_es_lots_expiration ON entre_sorties (idm, id_suc, date_expiration) "
                      "WHERE COALESCE(numero_lot, '') <> '' AND COALESCE(date_expiration, '') <> ''"},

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
    // The register's first page of learners by name, and the form's check that a learner of that
    // name is not there already.
    {"apprenants", "CREATE INDEX IF NOT EXISTS idx_apprenants_page ON apprenants (idm, id_suc, nom COLLATE NOCASE, postnom COLLATE NOCASE)"},
    {"apprenants", "CREATE INDEX IF NOT EXISTS idx_apprenants_nom ON apprenants (idm, id_suc, nom, postnom, prenom)"},
    // The products of a receipt the print screen sends after a school payment, read by their
    // receipt number within the branch; a receipt number checked free in the branch.
    {"ventes", "CREATE INDEX IF NOT EXISTS idx_ventes_facture_branche ON ventes (idm, id_suc, facture, barcode)"},
    // An agent's operation deleted from the history takes its withdrawal fee row and the cash
    // movements of both keys with it; the cash ledger's own deletion finds its movements by
    // their reference too.
    {"caisse_change", "CREATE INDEX IF NOT EXISTS idx_cc_reference ON caisse_change (idm, reference)"},
    {"operations_mobile_money", "CREATE INDEX IF NOT EXISTS idx_omm_retrait ON operations_mobile_money (idm, iu_retrait)"},
    // A parking row's new key is checked free among the merchant's rows of its table.
    {"parking_tickets", "CREATE INDEX IF NOT EXISTS idx_pk_tickets_iu ON parking_tickets (idm, iu)"},
    {"parking_encaissements", "CREATE INDEX IF NOT EXISTS idx_pk_enc_iu ON parking_encaissements (idm, iu)"},
    {"parking_abonnes", "CREATE INDEX IF NOT EXISTS idx_pk_abonnes_iu ON parking_abonnes (idm, iu)"},
    {"parking_tarifs", "CREATE INDEX IF NOT EXISTS idx_pk_tarifs_iu ON parking_tarifs (idm, iu)"},
    {"parking_places", "CREATE INDEX IF NOT EXISTS idx_pk_places_iu ON parking_places (idm, iu)"},

    // Salon, subscribers, gym, transport, staff, cash desk, expenses, rental.
    // An invoice number free in the branch (bus rental, rental of goods and items): the school's
    // receipt index above (idm, id_suc, facture, barcode).
    // A trip closed by its key, its receipts stamped by its number; the branch's seats freed.
    {"ventes", "CREATE INDEX IF NOT EXISTS idx_ventes_succursale_course ON ventes (idm, id_suc, tableid)"},
    {"courses_transport", "CREATE INDEX IF NOT EXISTS idx_courses_transport_iu ON courses_transport (idm, iu)"},
    {"sieges_engins", "CREATE INDEX IF NOT EXISTS idx_sieges_engins_succursale ON sieges_engins (idm, id_suc)"},
    // Staff: the service hours that rate an attendance, the branch's own first, else the
    // merchant's newest of that day.
    {"horaires_service", "CREATE INDEX IF NOT EXISTS idx_horaires_service_succursale ON horaires_service (idm, id_suc, jour, status)"},
    {"horaires_service", "CREATE INDEX IF NOT EXISTS idx_horaires_service_jour ON horaires_service (idm, jour, status)"},
    // A voucher number is looked up over the whole ledger, whatever its merchant.
    {"depenses", "CREATE INDEX IF NOT EXISTS idx_depenses_iu ON depenses (iu)"},
    {"approvisionner_caisse", "CREATE INDEX IF NOT EXISTS idx_approvisionner_caisse_iu ON approvisionner_caisse (iu)"},
    // Rental items: a contract number free in the branch.
    {"loc_contrats", "CREATE INDEX IF NOT EXISTS idx_loc_contrats_numero ON loc_contrats (idm, id_suc, numero_contrat)"},
    // Rental of goods: the good by its key, the invoice numbers free in the branch, one rent
    // payment per good and month.
    {"biens", "CREATE INDEX IF NOT EXISTS idx_biens_iu ON biens (idm, iu)"},
    {"journaliers", "CREATE INDEX IF NOT EXISTS idx_journaliers_facture ON journaliers (idm, id_suc, facture)"},
    {"paiementloyer", "CREATE INDEX IF NOT EXISTS idx_paiementloyer_facture_branche ON paiementloyer (idm, id_suc, facture)"},
    {"paiementloyer", "CREATE INDEX IF NOT EXISTS idx_paiementloyer_mois ON paiementloyer (idm, id_suc, idbien, annee, mois)"},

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
    // Each index over a large table walks it whole (one of them took most of three seconds over
    // two million stock movements): the screen is told of each one made, and of the accounts'
    // sums after them, so that the step is seen moving.
    std::vector<const IndexEcriture*> aFaire;
    for (const IndexEcriture& i : indexEcriture)
        if (db.tableExiste(QString::fromLatin1(i.table))) aFaire.push_back(&i);
    constexpr int partiesComptes = 2;   // the sums taken again, the accounts opened
    const int parties = int(aFaire.size()) + partiesComptes;
    int faites = 0;
    avancer(faites, parties);
    for (const IndexEcriture* i : aFaire) {
        creerUn(db, *i);
        avancer(++faites, parties);
    }
    // The member's page no longer sums his history: it reads his accounts' kept totals, which
    // it used to repair at each visit. The accounts whose operations are here take their sums once
    // more (a drift a mark left behind by an earlier program caused), and those that operations
    // received from the server name without a row here are opened, as a download now opens them.
    const bool tenus = totaux_comptes::tenir(db);
    avancer(++faites, parties);
    if (tenus) totaux_comptes::ouvrirManquants(db, 0, Horloge::maintenant().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    avancer(++faites, parties);
}
}
