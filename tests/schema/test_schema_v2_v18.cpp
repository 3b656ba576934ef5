// Schema versions 2 to 18: the tables, columns and indexes they leave, how each version contains
// its failures, and that running a step again changes nothing.
#include "fixture.h"
#include "schema_attendu.h"
#include "services/schema/migrations_v2_v18.h"
#include "services/preferences_store.h"

using namespace zolt;
using namespace zolt::test::attendu;

namespace {

// The 26 tables of versions 2 to 18 as they stand after version 18.
const std::vector<Table> tablesApresV18 = {
    {"abonnes_service", {
        {"categorie", "TEXT", false, nullptr},
        {"nom", "TEXT", false, nullptr},
        {"telephone", "TEXT", false, nullptr},
        {"adresse", "TEXT", false, nullptr},
        {"nombre_prestation", "REAL", true, "0.00"},
        {"cout_unit_prestation", "REAL", true, "0.00"},
        {"devise", "TEXT", false, nullptr},
        {"idm", "TEXT", true, "'0'"},
        {"id_suc", "TEXT", true, "'inconnu'"},
        {"status", "TEXT", true, "'0'"},
        {"iu", "TEXT", true, "'inconnu'"},
        {"date_creation", "TEXT", true, "'inconnu'"},
        {"status_sync", "TEXT", true, "'no'"},
        {"password", "TEXT", false, nullptr},
        {"email", "TEXT", false, nullptr},
        {"etat", "TEXT", true, "'no'"},
        {"id_enligne", "INTEGER", true, "0"},
        {"zone", "TEXT", true, "''"},
        {"photo", "TEXT", false, "''"},
        {"photo_url", "TEXT", false, "''"},
    }},
    {"prestation_abonnes", {
        {"iu_client", "TEXT", false, nullptr},
        {"nom_client", "TEXT", false, nullptr},
        {"date_operation", "TEXT", false, nullptr},
        {"heure_operation", "TEXT", false, nullptr},
        {"montant", "REAL", true, "0.00"},
        {"devise", "TEXT", false, nullptr},
        {"observation", "TEXT", false, nullptr},
        {"email_user", "TEXT", false, nullptr},
        {"nom_user", "TEXT", false, nullptr},
        {"idm", "TEXT", true, "'0'"},
        {"id_suc", "TEXT", true, "'inconnu'"},
        {"status", "TEXT", true, "'0'"},
        {"iu", "TEXT", true, "'inconnu'"},
        {"status_sync", "TEXT", true, "'no'"},
        {"status_paie", "TEXT", true, "'pending'"},
        {"etat", "TEXT", true, "'no'"},
        {"id_enligne", "INTEGER", true, "0"},
        {"date_creation", "TEXT", false, nullptr},
        {"iu_vente", "TEXT", false, "''"},
        {"montant_reduit", "REAL", false, "0"},
    }},
    {"abonnes_salle", {
        {"nom", "TEXT", false, nullptr},
        {"telephone", "TEXT", false, nullptr},
        {"sexe", "TEXT", false, nullptr},
        {"date_naissance", "TEXT", false, nullptr},
        {"adresse", "TEXT", false, nullptr},
        {"profession", "TEXT", false, nullptr},
        {"qr_token", "TEXT", false, nullptr},
        {"coaching", "TEXT", true, "'non'"},
        {"date_inscription", "TEXT", false, nullptr},
        {"montant_acces", "REAL", true, "0.00"},
        {"montant_coaching", "REAL", true, "0.00"},
        {"devise", "TEXT", false, nullptr},
        {"idm", "TEXT", true, "'0'"},
        {"id_suc", "TEXT", true, "'inconnu'"},
        {"status", "TEXT", true, "'0'"},
        {"iu", "TEXT", true, "'inconnu'"},
        {"etat", "TEXT", true, "'no'"},
        {"id_enligne", "INTEGER", true, "0"},
        {"date_creation", "TEXT", false, nullptr},
    }},
    {"abonnements_salle", {
        {"iu_abonne", "TEXT", false, nullptr},
        {"nom_abonne", "TEXT", false, nullptr},
        {"categorie", "TEXT", true, "'ACCES'"},
        {"montant", "REAL", true, "0.00"},
        {"devise", "TEXT", false, nullptr},
        {"date_debut", "TEXT", false, nullptr},
        {"date_echeance", "TEXT", false, nullptr},
        {"date_paiement", "TEXT", false, nullptr},
        {"heure", "TEXT", false, nullptr},
        {"mode_paiement", "TEXT", true, "'Cash'"},
        {"statut", "TEXT", true, "'actif'"},
        {"iu_vente", "TEXT", false, nullptr},
        {"user", "TEXT", false, nullptr},
        {"idm", "TEXT", true, "'0'"},
        {"id_suc", "TEXT", true, "'inconnu'"},
        {"status", "TEXT", true, "'0'"},
        {"iu", "TEXT", true, "'inconnu'"},
        {"etat", "TEXT", true, "'no'"},
        {"id_enligne", "INTEGER", true, "0"},
    }},
    {"presences_gym", {
        {"iu_abonne", "TEXT", false, nullptr},
        {"nom_abonne", "TEXT", false, nullptr},
        {"date_presence", "TEXT", false, nullptr},
        {"heure", "TEXT", false, nullptr},
        {"jour_semaine", "TEXT", false, nullptr},
        {"source", "TEXT", true, "'manuel'"},
        {"idm", "TEXT", true, "'0'"},
        {"id_suc", "TEXT", true, "'inconnu'"},
        {"status", "TEXT", true, "'0'"},
        {"iu", "TEXT", true, "'inconnu'"},
        {"etat", "TEXT", true, "'no'"},
        {"id_enligne", "INTEGER", true, "0"},
    }},
    {"tests_niveau_salle", {
        {"iu_abonne", "TEXT", false, nullptr},
        {"nom_abonne", "TEXT", false, nullptr},
        {"date_test", "TEXT", false, nullptr},
        {"moyenne", "REAL", true, "0.00"},
        {"observation", "TEXT", false, nullptr},
        {"coach", "TEXT", false, nullptr},
        {"idm", "TEXT", true, "'0'"},
        {"id_suc", "TEXT", true, "'inconnu'"},
        {"status", "TEXT", true, "'0'"},
        {"iu", "TEXT", true, "'inconnu'"},
        {"etat", "TEXT", true, "'no'"},
        {"id_enligne", "INTEGER", true, "0"},
        {"iu_coach", "TEXT", false, nullptr},
    }},
    {"presences_ecole", {
        {"matricule", "TEXT", true, "'no'"},
        {"nom_complet", "TEXT", false, nullptr},
        {"classe", "TEXT", false, nullptr},
        {"section", "TEXT", false, nullptr},
        {"optiona", "TEXT", false, nullptr},
        {"annee_scolaire", "TEXT", false, nullptr},
        {"date_presence", "TEXT", true, "'no'"},
        {"heure_arrivee", "TEXT", false, nullptr},
        {"heure_sortie", "TEXT", false, nullptr},
        {"source_arrivee", "TEXT", false, nullptr},
        {"source_sortie", "TEXT", false, nullptr},
        {"user", "TEXT", false, nullptr},
        {"idm", "TEXT", true, "'0'"},
        {"id_suc", "TEXT", true, "'inconnu'"},
        {"status", "TEXT", true, "'0'"},
        {"iu", "TEXT", true, "'inconnu'"},
        {"etat", "TEXT", true, "'no'"},
        {"id_enligne", "INTEGER", true, "0"},
        {"date_creation", "TEXT", false, nullptr},
        {"motif_sortie", "TEXT", false, nullptr},
        {"sortie_prematuree", "TEXT", false, "'non'"},
    }},
    {"membres_epargnes_cartes", {
        {"nom", "TEXT", false, nullptr},
        {"prenom", "TEXT", false, nullptr},
        {"telephone", "TEXT", false, nullptr},
        {"profession", "TEXT", false, nullptr},
        {"adresse", "TEXT", false, nullptr},
        {"civilite", "TEXT", false, nullptr},
        {"etat_civil", "TEXT", false, nullptr},
        {"axe", "TEXT", false, nullptr},
        {"nom_parrain", "TEXT", false, nullptr},
        {"relation_parrain", "TEXT", false, nullptr},
        {"iu", "TEXT", true, "'inconnu'"},
        {"idm", "TEXT", true, "'0'"},
        {"id_suc", "TEXT", true, "'inconnu'"},
        {"status", "TEXT", true, "'0'"},
        {"user", "TEXT", false, nullptr},
        {"nom_user", "TEXT", false, nullptr},
        {"sys", "TEXT", false, nullptr},
    }},
    {"cartes_membres", {
        {"iu_membre", "TEXT", true, "'inconnu'"},
        {"date_operation", "TEXT", false, nullptr},
        {"mise", "REAL", true, "0"},
        {"devise", "TEXT", false, nullptr},
        {"numero", "TEXT", false, nullptr},
        {"mois", "TEXT", false, nullptr},
        {"annee", "TEXT", false, nullptr},
        {"user", "TEXT", false, nullptr},
        {"nom_user", "TEXT", false, nullptr},
        {"iu", "TEXT", true, "'inconnu'"},
        {"idm", "TEXT", true, "'0'"},
        {"id_suc", "TEXT", true, "'inconnu'"},
        {"status", "TEXT", true, "'0'"},
        {"status_retrait", "TEXT", true, "'en cours'"},
        {"sys", "TEXT", false, nullptr},
    }},
    {"operations_epargne_carte", {
        {"date_operation", "TEXT", false, nullptr},
        {"montant", "REAL", true, "0"},
        {"devise", "TEXT", false, nullptr},
        {"mise", "REAL", true, "0"},
        {"nombre_case", "INTEGER", true, "0"},
        {"iu_carte", "TEXT", true, "'inconnu'"},
        {"iu_membre", "TEXT", true, "'inconnu'"},
        {"membre", "TEXT", false, nullptr},
        {"operation", "TEXT", true, "'depot'"},
        {"iu", "TEXT", true, "'inconnu'"},
        {"status", "TEXT", true, "'0'"},
        {"idm", "TEXT", true, "'0'"},
        {"id_suc", "TEXT", true, "'inconnu'"},
        {"sys", "TEXT", false, nullptr},
        {"user", "TEXT", false, nullptr},
        {"nom_user", "TEXT", false, nullptr},
    }},
    {"services_taxes", {
        {"nom_service", "TEXT", true, nullptr},
        {"iu", "TEXT", true, nullptr},
        {"idm", "TEXT", true, nullptr},
        {"status", "TEXT", false, "'0'"},
    }},
    {"libelles_taxes", {
        {"libelle", "TEXT", true, nullptr},
        {"iu_service_taxe", "TEXT", false, "''"},
        {"montant", "REAL", false, "0"},
        {"devise", "TEXT", false, "'FC'"},
        {"iu", "TEXT", true, nullptr},
        {"idm", "TEXT", true, nullptr},
        {"id_suc", "TEXT", false, "''"},
        {"status", "TEXT", false, "'0'"},
    }},
    {"contribuables", {
        {"nom_contribuable", "TEXT", true, nullptr},
        {"categorie", "TEXT", false, "''"},
        {"code_contribuable", "TEXT", true, nullptr},
        {"telephone", "TEXT", false, "''"},
        {"adresse", "TEXT", false, "''"},
        {"idm", "TEXT", true, nullptr},
        {"id_suc", "TEXT", false, "''"},
        {"status", "TEXT", false, "'0'"},
        {"iu", "TEXT", true, nullptr},
    }},
    {"operations_paiement_taxes", {
        {"date_operation", "TEXT", true, nullptr},
        {"heure", "TEXT", false, "''"},
        {"libelle_taxes", "TEXT", false, "''"},
        {"iu_libelle_taxes", "TEXT", false, "''"},
        {"iu_service_taxes", "TEXT", false, "''"},
        {"idm", "TEXT", true, nullptr},
        {"id_suc", "TEXT", false, "''"},
        {"montant", "REAL", false, "0"},
        {"devise", "TEXT", false, "'FC'"},
        {"user", "TEXT", false, "''"},
        {"nom_user", "TEXT", false, "''"},
        {"mode_paiement", "TEXT", false, "'Cash'"},
        {"iu", "TEXT", true, nullptr},
        {"code_contribuable", "TEXT", false, "''"},
        {"nom_contribuable", "TEXT", false, "''"},
        {"tel_contribuable", "TEXT", false, "''"},
        {"status", "TEXT", false, "'0'"},
    }},
    {"coachs_salle", {
        {"nom", "TEXT", false, nullptr},
        {"telephone", "TEXT", false, nullptr},
        {"sexe", "TEXT", false, nullptr},
        {"adresse", "TEXT", false, nullptr},
        {"specialite", "TEXT", false, nullptr},
        {"qr_token", "TEXT", false, nullptr},
        {"date_embauche", "TEXT", false, nullptr},
        {"actif", "TEXT", true, "'oui'"},
        {"montant_salaire", "REAL", true, "0.00"},
        {"devise", "TEXT", false, nullptr},
        {"idm", "TEXT", true, "'0'"},
        {"id_suc", "TEXT", true, "'inconnu'"},
        {"status", "TEXT", true, "'0'"},
        {"iu", "TEXT", true, "'inconnu'"},
        {"etat", "TEXT", true, "'no'"},
        {"id_enligne", "INTEGER", true, "0"},
        {"date_creation", "TEXT", false, nullptr},
    }},
    {"presences_coach", {
        {"iu_coach", "TEXT", false, nullptr},
        {"nom_coach", "TEXT", false, nullptr},
        {"date_presence", "TEXT", false, nullptr},
        {"heure", "TEXT", false, nullptr},
        {"jour_semaine", "TEXT", false, nullptr},
        {"source", "TEXT", true, "'manuel'"},
        {"idm", "TEXT", true, "'0'"},
        {"id_suc", "TEXT", true, "'inconnu'"},
        {"status", "TEXT", true, "'0'"},
        {"iu", "TEXT", true, "'inconnu'"},
        {"etat", "TEXT", true, "'no'"},
        {"id_enligne", "INTEGER", true, "0"},
    }},
    {"horaires_service", {
        {"jour", "TEXT", false, nullptr},
        {"heure_debut", "TEXT", false, nullptr},
        {"heure_fin", "TEXT", false, nullptr},
        {"actif", "TEXT", true, "'oui'"},
        {"minutes_tolere", "INTEGER", true, "0"},
        {"idm", "TEXT", true, "'0'"},
        {"id_suc", "TEXT", true, "'inconnu'"},
        {"status", "TEXT", true, "'0'"},
        {"iu", "TEXT", true, "'inconnu'"},
        {"etat", "TEXT", true, "'no'"},
        {"id_enligne", "INTEGER", true, "0"},
        {"date_creation", "TEXT", false, nullptr},
    }},
    {"presences_travailleur", {
        {"iu_travailleur", "TEXT", false, nullptr},
        {"nom_travailleur", "TEXT", false, nullptr},
        {"telephone", "TEXT", false, nullptr},
        {"date_presence", "TEXT", false, nullptr},
        {"jour_semaine", "TEXT", false, nullptr},
        {"heure_arrivee", "TEXT", false, nullptr},
        {"heure_arrivee_reelle", "TEXT", false, nullptr},
        {"heure_retour", "TEXT", false, nullptr},
        {"heure_debut_prevue", "TEXT", false, nullptr},
        {"heure_fin_prevue", "TEXT", false, nullptr},
        {"minutes_tolere", "INTEGER", true, "0"},
        {"statut_arrivee", "TEXT", false, nullptr},
        {"minutes_ecart_arrivee", "INTEGER", true, "0"},
        {"statut_depart", "TEXT", false, nullptr},
        {"minutes_ecart_depart", "INTEGER", true, "0"},
        {"source", "TEXT", true, "'manuel'"},
        {"idm", "TEXT", true, "'0'"},
        {"id_suc", "TEXT", true, "'inconnu'"},
        {"status", "TEXT", true, "'0'"},
        {"iu", "TEXT", true, "'inconnu'"},
        {"etat", "TEXT", true, "'no'"},
        {"id_enligne", "INTEGER", true, "0"},
        {"date_creation", "TEXT", false, nullptr},
    }},
    {"parking_tarifs", {
        {"libelle", "TEXT", false, nullptr},
        {"type_vehicule", "TEXT", false, nullptr},
        {"mode", "TEXT", false, nullptr},
        {"prix", "REAL", false, "0"},
        {"devise", "TEXT", false, nullptr},
        {"unite", "TEXT", false, nullptr},
        {"tranche_minutes", "INTEGER", false, "60"},
        {"franchise_minutes", "INTEGER", false, "0"},
        {"plafond_jour", "REAL", false, "0"},
        {"penalite_perte", "REAL", false, "0"},
        {"idm", "TEXT", false, nullptr},
        {"id_suc", "TEXT", false, nullptr},
        {"iu", "TEXT", false, nullptr},
        {"status", "TEXT", false, "'0'"},
        {"sys", "TIMESTAMP", false, "CURRENT_TIMESTAMP"},
    }},
    {"parking_places", {
        {"code_place", "TEXT", false, nullptr},
        {"zone", "TEXT", false, nullptr},
        {"niveau", "TEXT", false, nullptr},
        {"type_vehicule", "TEXT", false, nullptr},
        {"statut", "TEXT", false, "'libre'"},
        {"abonne_id", "TEXT", false, nullptr},
        {"idm", "TEXT", false, nullptr},
        {"id_suc", "TEXT", false, nullptr},
        {"iu", "TEXT", false, nullptr},
        {"status", "TEXT", false, "'0'"},
        {"sys", "TIMESTAMP", false, "CURRENT_TIMESTAMP"},
    }},
    {"parking_abonnes", {
        {"nom", "TEXT", false, nullptr},
        {"telephone", "TEXT", false, nullptr},
        {"plaque", "TEXT", false, nullptr},
        {"type_vehicule", "TEXT", false, nullptr},
        {"badge", "TEXT", false, nullptr},
        {"tarif_id", "TEXT", false, nullptr},
        {"place_id", "TEXT", false, nullptr},
        {"date_debut", "TEXT", false, nullptr},
        {"date_fin", "TEXT", false, nullptr},
        {"montant", "REAL", false, "0"},
        {"devise", "TEXT", false, nullptr},
        {"statut", "TEXT", false, "'actif'"},
        {"photo", "TEXT", false, "'no'"},
        {"idm", "TEXT", false, nullptr},
        {"id_suc", "TEXT", false, nullptr},
        {"iu", "TEXT", false, nullptr},
        {"status", "TEXT", false, "'0'"},
        {"sys", "TIMESTAMP", false, "CURRENT_TIMESTAMP"},
    }},
    {"parking_tickets", {
        {"code_ticket", "TEXT", false, nullptr},
        {"plaque", "TEXT", false, nullptr},
        {"type_vehicule", "TEXT", false, nullptr},
        {"place_id", "TEXT", false, nullptr},
        {"tarif_id", "TEXT", false, nullptr},
        {"abonne_id", "TEXT", false, nullptr},
        {"heure_entree", "TEXT", false, nullptr},
        {"heure_sortie", "TEXT", false, nullptr},
        {"date_operation", "TEXT", false, nullptr},
        {"duree_minutes", "INTEGER", false, "0"},
        {"montant_du", "REAL", false, "0"},
        {"montant_paye", "REAL", false, "0"},
        {"devise", "TEXT", false, nullptr},
        {"mode_paiement", "TEXT", false, nullptr},
        {"etat", "TEXT", false, "'en_cours'"},
        {"agent_entree", "TEXT", false, nullptr},
        {"agent_sortie", "TEXT", false, nullptr},
        {"idm", "TEXT", false, nullptr},
        {"id_suc", "TEXT", false, nullptr},
        {"iu", "TEXT", false, nullptr},
        {"status", "TEXT", false, "'0'"},
        {"sys", "TIMESTAMP", false, "CURRENT_TIMESTAMP"},
    }},
    {"parking_encaissements", {
        {"ticket_id", "TEXT", false, nullptr},
        {"code_ticket", "TEXT", false, nullptr},
        {"abonne_id", "TEXT", false, nullptr},
        {"type_operation", "TEXT", false, nullptr},
        {"libelle", "TEXT", false, nullptr},
        {"plaque", "TEXT", false, nullptr},
        {"montant", "REAL", false, "0"},
        {"devise", "TEXT", false, nullptr},
        {"mode_paiement", "TEXT", false, nullptr},
        {"date_operation", "TEXT", false, nullptr},
        {"heure", "TEXT", false, nullptr},
        {"user", "TEXT", false, nullptr},
        {"idm", "TEXT", false, nullptr},
        {"id_suc", "TEXT", false, nullptr},
        {"iu", "TEXT", false, nullptr},
        {"status", "TEXT", false, "'0'"},
        {"sys", "TIMESTAMP", false, "CURRENT_TIMESTAMP"},
    }},
    {"caisse_change", {
        {"iu", "TEXT", false, nullptr},
        {"idm", "TEXT", false, nullptr},
        {"id_suc", "TEXT", false, nullptr},
        {"caissier_iu", "TEXT", false, nullptr},
        {"caissier_nom", "TEXT", false, nullptr},
        {"devise", "TEXT", false, nullptr},
        {"sens", "TEXT", false, nullptr},
        {"montant", "REAL", false, "0"},
        {"type", "TEXT", false, nullptr},
        {"reference", "TEXT", false, nullptr},
        {"contrepartie_iu", "TEXT", false, nullptr},
        {"libelle", "TEXT", false, nullptr},
        {"date_operation", "TEXT", false, nullptr},
        {"heure", "TEXT", false, nullptr},
        {"user", "TEXT", false, nullptr},
        {"status", "TEXT", false, "'0'"},
        {"sys", "TIMESTAMP", false, "CURRENT_TIMESTAMP"},
    }},
    {"sorties_travailleur", {
        {"iu_travailleur", "TEXT", false, nullptr},
        {"nom_travailleur", "TEXT", false, nullptr},
        {"telephone", "TEXT", false, nullptr},
        {"date_sortie", "TEXT", false, nullptr},
        {"motif", "TEXT", false, nullptr},
        {"heure_sortie", "TEXT", false, nullptr},
        {"heure_retour", "TEXT", false, nullptr},
        {"source", "TEXT", true, "'manuel'"},
        {"statut", "TEXT", true, "'sortie'"},
        {"idm", "TEXT", true, "'0'"},
        {"id_suc", "TEXT", true, "'inconnu'"},
        {"status", "TEXT", true, "'0'"},
        {"iu", "TEXT", true, "'inconnu'"},
        {"etat", "TEXT", true, "'no'"},
        {"id_enligne", "INTEGER", true, "0"},
        {"date_creation", "TEXT", false, nullptr},
    }},
    {"zones_abonnes", {
        {"nom", "TEXT", false, nullptr},
        {"idm", "TEXT", true, "'0'"},
        {"id_suc", "TEXT", true, "'inconnu'"},
        {"status", "TEXT", true, "'0'"},
        {"iu", "TEXT", true, "'inconnu'"},
        {"status_sync", "TEXT", true, "'no'"},
        {"etat", "TEXT", true, "'no'"},
        {"id_enligne", "INTEGER", true, "0"},
        {"date_creation", "TEXT", false, nullptr},
    }},
};

// One expected index: the version that makes it, its name, its table and its key columns. The
// column text is compared as a whole with what colonnesIndex returns, so the names must be joined
// by a comma and a space, in key order.
struct IndexAttendu {
    int version;
    const char* nom;
    const char* table;
    const char* colonnes;
};

// Rows of one version stand in the order in which that version creates its indexes. The
// blocked-index test depends on this: for a version whose block stops at the first failure, it
// expects the rows before the blocked one and none after it. Versions 2, 9, 13, 14 and 17 have no
// row. Some rows name tables absent from the list above, such as ventes, journaliers, produits and
// apprenants.
const std::vector<IndexAttendu> indexAttendus = {
    {3, "idx_presg_suc_date", "presences_gym", "idm, id_suc, date_presence"},
    {3, "idx_presg_abonne_date", "presences_gym", "idm, iu_abonne, date_presence"},
    {3, "idx_abons_echeance", "abonnements_salle", "idm, id_suc, categorie, date_echeance"},
    {3, "idx_tests_abonne_date", "tests_niveau_salle", "idm, iu_abonne, date_test"},
    {3, "idx_abonnes_salle_suc", "abonnes_salle", "idm, id_suc, status"},
    {4, "idx_prese_suc_date", "presences_ecole", "idm, id_suc, date_presence"},
    {4, "idx_prese_classe_date", "presences_ecole", "idm, classe, date_presence"},
    {4, "idx_prese_matricule_date", "presences_ecole", "idm, matricule, date_presence"},
    {4, "idx_apprenants_suc", "apprenants", "idm, id_suc, status"},
    {4, "idx_apprenants_code", "apprenants", "idm, code"},
    {5, "idx_mec_suc", "membres_epargnes_cartes", "idm, id_suc, status"},
    {5, "idx_mec_iu", "membres_epargnes_cartes", "idm, iu"},
    {5, "idx_cmb_membre", "cartes_membres", "idm, id_suc, iu_membre, status"},
    {5, "idx_cmb_iu", "cartes_membres", "idm, iu"},
    {5, "idx_cmb_retrait", "cartes_membres", "idm, id_suc, status_retrait, status"},
    {5, "idx_oec_carte", "operations_epargne_carte", "idm, id_suc, iu_carte, operation, status"},
    {5, "idx_oec_date", "operations_epargne_carte", "idm, id_suc, date_operation, status"},
    {5, "idx_oec_user", "operations_epargne_carte", "idm, id_suc, user, date_operation"},
    {6, "idx_services_taxes_idm", "services_taxes", "idm, status"},
    {6, "idx_libelles_taxes_idm", "libelles_taxes", "idm, id_suc, status"},
    {6, "idx_contribuables_idm", "contribuables", "idm, status"},
    {6, "idx_contribuables_code", "contribuables", "code_contribuable, idm"},
    {6, "idx_ops_taxes_idm", "operations_paiement_taxes", "idm, id_suc, date_operation, status"},
    {6, "idx_ops_taxes_iu", "operations_paiement_taxes", "iu, idm"},
    {7, "idx_coachs_salle_suc", "coachs_salle", "idm, id_suc, status"},
    {7, "idx_coachs_salle_qr", "coachs_salle", "idm, qr_token"},
    {7, "idx_presc_suc_date", "presences_coach", "idm, id_suc, date_presence"},
    {7, "idx_presc_coach_date", "presences_coach", "idm, iu_coach, date_presence"},
    {8, "idx_horaires_suc", "horaires_service", "idm, id_suc, jour"},
    {8, "idx_prest_suc_date", "presences_travailleur", "idm, id_suc, date_presence"},
    {8, "idx_prest_trav_date", "presences_travailleur", "idm, iu_travailleur, date_presence"},
    {10, "idx_ventes_idm_date", "ventes", "idm, status, date_operation"},
    {10, "idx_ventes_idm_bc", "ventes", "idm, status, barcode"},
    {10, "idx_ventes_idm_suc_date", "ventes", "idm, status, id_suc, date_operation"},
    {10, "idx_journ_idm_date", "journaliers", "idm, status, date_operation"},
    {10, "idx_produits_idm_nom", "produits", "idm, status, produit"},
    {10, "idx_produits_idm_bc", "produits", "idm, status, barcode"},
    {11, "idx_pk_tickets_etat", "parking_tickets", "idm, id_suc, etat"},
    {11, "idx_pk_tickets_code", "parking_tickets", "idm, code_ticket"},
    {11, "idx_pk_enc_date", "parking_encaissements", "idm, id_suc, date_operation"},
    {11, "idx_pk_abonnes_badge", "parking_abonnes", "idm, badge"},
    {12, "idx_cc_solde", "caisse_change", "idm, id_suc, caissier_iu, devise, date_operation"},
    {12, "idx_cc_suc", "caisse_change", "idm, id_suc, devise, date_operation"},
    {12, "idx_cc_iu", "caisse_change", "idm, iu"},
    {15, "idx_sorties_trav", "sorties_travailleur", "idm, id_suc, date_sortie"},
    {16, "idx_zones_ab", "zones_abonnes", "idm, id_suc, status"},
    {16, "idx_ab_zone", "abonnes_service", "idm, zone"},
    {18, "idx_prest_vente", "prestation_abonnes", "idm, iu_vente"},
};

// Adds to the base fixture a way to run one step by hand and two lists of index names, expected
// and found. Both lists are drawn from indexAttendus in the same order, so they can be compared
// with ==.
class SchemaV2V18Test : public SchemaAttenduTest {
protected:
    // Calls the step's upgrade directly instead of going through migrer, so the recorded version
    // neither prevents the run nor is consulted here. The registry holds factories: the extra pair
    // of parentheses builds a fresh step, which lives until the end of the statement. at() throws
    // if the number is not registered.
    void relancer(int version) { registreMigrations().at(version)()->upgrade(db, prefs()); }
    // Names expected from version v, in creation order. A version without indexes, such as 9,
    // gives an empty list.
    QStringList indexDeVersion(int v)
    {
        // Plain list building: the order of indexAttendus is kept on purpose, because callers rely
        // on it to tell what comes before and after a blocked index.
        QStringList r;
        for (const auto& i : indexAttendus)
            if (i.version == v) r << i.nom;
        return r;
    }
    // The subset of indexDeVersion(v) that is really in the database. An empty column list from
    // colonnesIndex is taken as "no such index". Only names are reported here; the columns
    // themselves are compared in the test of the 48 indexes.
    QStringList indexPresents(int v)
    {
        // Follows the order of indexAttendus, not the order in which SQLite lists its indexes, so
        // a difference between the two lists means a missing or unexpected index and not a mere
        // change of order.
        QStringList r;
        for (const auto& i : indexAttendus)
            if (i.version == v && !colonnesIndex(db, i.table, i.nom).isEmpty()) r << i.nom;
        return r;
    }
};

// Guards the link between the key in the registry, the number the step gives for itself and its
// text. A step registered under the wrong key would run at the wrong place in the sequence.
TEST_F(SchemaV2V18Test, EachStepCarriesItsVersionAndDescription)
{
    // The texts are compared whole, accents and dashes included, so rewording a description in a
    // migration means changing it here too.
    const std::vector<std::pair<int, QString>> attendues = {
        {2, "Tables abonnes_service et prestation_abonnes (secteur SERVICE ABONNEMENT)"},
        {3, "Tables abonnes_salle, abonnements_salle, presences_gym, tests_niveau_salle (secteur SALLE DE SPORT)"},
        {4, "Table presences_ecole + colonnes sync apprenants (secteur ECOLE)"},
        {5, "Tables membres_epargnes_cartes + cartes_membres + operations_epargne_carte (secteur EPARGNE A LA CARTE)"},
        {6, "Tables secteur COLLECTE DES TAXES"},
        {7, "Tables coachs_salle, presences_coach + colonne iu_coach (secteur SALLE DE SPORT)"},
        {8, "Tables horaires_service + presences_travailleur (présence des travailleurs, tous secteurs)"},
        {9, "Colonne photo travailleurs + motif/retour prématuré presences_ecole"},
        {10, "Index d'analyse ventes/journaliers/produits (dashboard analytique)"},
        {11, "Tables du secteur PARKING"},
        {12, "Solde de caisse (secteur CHANGE ET MOBILE MONEY) — table caisse_change"},
        {13, "Rattrapage tables secteur CHANGE ET MOBILE MONEY (resaux, operations_*, produits_change, devises, bus)"},
        {14, "Colonne sms_sendername (nom expéditeur SMS) sur la table login"},
        {15, "Table sorties_travailleur (sorties/déplacements pendant le service)"},
        {16, "Table zones_abonnes + colonne zone sur abonnes_service (gestion par zone)"},
        {17, "Colonne photo sur abonnes_service (cartes abonnés)"},
        {18, "Colonnes iu_vente + montant_reduit sur prestation_abonnes (annulation d'un paiement)"},
    };
    // The loop goes on after a wrong number or text, so one run can report several mismatches.
    for (const auto& [v, texte] : attendues) {
        // Must stay an ASSERT placed before at(): with a missing key, at() would throw and hide
        // which version is absent.
        ASSERT_TRUE(registreMigrations().count(v)) << "version " << v << " non enregistrée";
        const auto etape = registreMigrations().at(v)();
        // The key and the step's own number are stored separately, so they can drift apart when a
        // step is copied to make a new one.
        EXPECT_EQ(etape->version(), v);
        EXPECT_EQ(etape->description(), texte) << "version " << v;
    }
}

TEST_F(SchemaV2V18Test, NewDatabaseAt18HasEveryTableWithItsColumnsInOrder)
{
    // Starts at 1, not 2, because steps 2 to 18 also touch tables they do not create: version 10
    // indexes ventes, journaliers and produits, and version 14 widens login.
    migrer(deA(1, 18));
    EXPECT_EQ(version(), 18);
    // The version reached is kept in the preferences as well as being what version() reports, and
    // the two must agree. value_or(0) turns a missing preference into a plain mismatch with 18.
    EXPECT_EQ(prefs().getInt("database_version").value_or(0), 18);
    // Pins the length of the list, so that a table dropped from it by accident is noticed instead
    // of quietly no longer being checked. The u suffix matches the unsigned type of size().
    ASSERT_EQ(tablesApresV18.size(), 26u);
    // colonnesConformes takes the whole expected table, columns in order, so a column added in the
    // middle of a creation list fails here just as a missing one does.
    for (const auto& t : tablesApresV18) EXPECT_TRUE(colonnesConformes(db, t));

    // Columns appended to tables of other versions: at the end of apprenants and login.
    const Lignes apprenants = db.query("PRAGMA table_info(apprenants)");
    // The next lines index from the end of the list. With fewer than two rows, size() - 2 would be
    // out of range, so the test has to stop here.
    ASSERT_GE(apprenants.size(), 2);
    EXPECT_EQ(apprenants[apprenants.size() - 2].value("name").toString(), "etat");
    // dflt_value is the default as SQL text, not as a value: a text default comes back with its
    // quotes, hence 'no' inside the C++ string. The same holds for the expected tables, where
    // nullptr stands for no default.
    EXPECT_EQ(apprenants[apprenants.size() - 2].value("dflt_value").toString(), "'no'");
    EXPECT_EQ(apprenants.last().value("name").toString(), "id_enligne");
    EXPECT_EQ(apprenants.last().value("type").toString(), "INTEGER");
    EXPECT_EQ(apprenants.last().value("dflt_value").toString(), "0");
    const Lignes login = db.query("PRAGMA table_info(login)");
    // sms_sendername has to be the last column of login, so nothing between version 14 and version
    // 18 may append another column there without a change to this check.
    EXPECT_EQ(login.last().value("name").toString(), "sms_sendername");
    // Two quote characters, meaning a default of empty text. A column with no default would give a
    // null here instead.
    EXPECT_EQ(login.last().value("dflt_value").toString(), "''");
    EXPECT_EQ(db.scalaire("SELECT dflt_value FROM pragma_table_info('travailleurs') WHERE name='photo'").toString(), "'no'");
}

TEST_F(SchemaV2V18Test, NewDatabaseAt18HasTheIndexesAndTheUniqueKeysOfTheTaxTables)
{
    // A complete run is needed before the indexes can be checked, since the list mixes tables of
    // versions 2 to 18 with older ones.
    migrer(deA(1, 18));
    // Same guard as for the tables: the loop below can only check what is listed. By version the
    // rows add up as 5 + 5 + 8 + 6 + 4 + 3 for versions 3 to 8, then 6 + 4 + 3 for 10 to 12, and 1
    // + 2 + 1 for 15, 16 and 18.
    ASSERT_EQ(indexAttendus.size(), 48u);
    // The order of the key columns is part of what is checked. SQLite can search an index only
    // from its leftmost columns, so "idm, status, date_operation" serves a filter on idm and
    // status, while the same columns starting with the date would not serve it as well.
    for (const auto& i : indexAttendus)
        EXPECT_EQ(colonnesIndex(db, i.table, i.nom), QString::fromUtf8(i.colonnes)) << i.nom;

    // The row key of the tax tables is unique: a second row with the same key is refused.
    const std::vector<std::pair<QString, QString>> taxes = {
        {"services_taxes", "INSERT INTO services_taxes (nom_service, iu, idm) VALUES ('S', 'K1', '1')"},
        {"libelles_taxes", "INSERT INTO libelles_taxes (libelle, iu, idm) VALUES ('L', 'K1', '1')"},
        {"contribuables", "INSERT INTO contribuables (nom_contribuable, code_contribuable, idm, iu) VALUES ('N', 'C', '1', 'K1')"},
        {"operations_paiement_taxes", "INSERT INTO operations_paiement_taxes (date_operation, idm, iu) VALUES ('2024-01-01', '1', 'K1')"},
    };
    // Two proofs for each tax table: the unique index is found in the schema, then a repeated row
    // is refused. Both are needed, because the second row repeats every value of the first and the
    // refusal alone does not tell which column caused it.
    for (const auto& [table, insertion] : taxes) {
        bool cleUnique = false;
        for (const auto& l : db.query("PRAGMA index_list(" + table + ")"))
            if (l.value("unique").toInt() == 1 && l.value("origin").toString() == "u"
                && colonnesIndex(db, table, l.value("name").toString()) == "iu")
                cleUnique = true;
        EXPECT_TRUE(cleUnique) << table.toStdString();
        // The first insertion has to pass for the next line to mean anything. It gives a value to
        // each NOT NULL column without a default, for instance nom_contribuable,
        // code_contribuable, idm and iu in contribuables, so the refusal that follows cannot come
        // from a missing value.
        EXPECT_NO_THROW(db.execute(insertion));
        // Exactly the same statement again. SqliteErreur is named so that another kind of
        // exception does not pass for the refusal.
        EXPECT_THROW(db.execute(insertion), SqliteErreur) << table.toStdString();
    }
}

// The steps must be repeatable: running one on a database that already has its result must neither
// fail, nor alter the schema, nor lose rows.
TEST_F(SchemaV2V18Test, RunningEveryStepAgainChangesNothing)
{
    migrer(deA(1, 18));
    // The client row gets the key A1, which the service row below refers to in iu_client, so that
    // the join further down finds the pair again. zone is left out on purpose, to be filled by its
    // default.
    db.execute("INSERT INTO abonnes_service (nom, iu) VALUES ('Kanku', 'A1')");
    // iu_vente comes from version 18. Giving it a value other than its default shows later whether
    // a repeated step has overwritten it.
    db.execute("INSERT INTO prestation_abonnes (iu_client, montant, iu_vente) VALUES ('A1', 5, 'V1')");
    // Taken before the repeated steps and used twice: after the direct runs and after the second
    // engine run.
    const QStringList avant = instantaneSchema(db);
    // relancer is used because the engine, already at 18, would skip these steps. The loop begins
    // at 2, as version 1 is not among the steps tested here.
    for (int v = 2; v <= 18; ++v) relancer(v);
    EXPECT_EQ(instantaneSchema(db), avant);
    // One joined row stands for both tables. If a repeated step had emptied or rebuilt either of
    // them, the join would give no row; if it had copied rows twice, it would give more than one.
    const auto lignes = db.query("SELECT a.nom, a.zone, p.montant, p.iu_vente FROM abonnes_service a JOIN prestation_abonnes p ON p.iu_client = a.iu");
    // ASSERT, because the next lines read lignes[0].
    ASSERT_EQ(lignes.size(), 1);
    EXPECT_EQ(lignes[0].value("nom").toString(), "Kanku");
    EXPECT_EQ(lignes[0].value("zone").toString(), "");
    // Still V1, not the empty default of the column: the step did not touch a value that was
    // already there.
    EXPECT_EQ(lignes[0].value("iu_vente").toString(), "V1");

    // A second engine run at 18 runs no step.
    migrer(deA(1, 18));
    EXPECT_EQ(instantaneSchema(db), avant);
    EXPECT_EQ(version(), 18);
}

// A table that cannot be created: the versions that create tables without a guard stop there,
// the ones with guarded steps log it and complete. A view of the same name makes CREATE TABLE fail.
struct CasCreation {
    // Also serves as the test name below, so it must be a plain identifier and appear in one case
    // only.
    const char* bloquee;
    int versionAtteinte;         // below 18: the version after it failed
    const char* etiquette;       // start of the lines of a version that logs its failed steps
    int lignes;                  // how many: the table, and the indexes that needed it
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// CasCreation. Without it a failure would show the raw bytes of the struct, pointers included,
// instead of the table name.
void PrintTo(const CasCreation& c, std::ostream* os) { *os << c.bloquee; }

// Joins the fixture and the parameter, so that the body has db, migrer and GetParam() together.
class CreationImpossibleV2V18 : public SchemaV2V18Test, public ::testing::WithParamInterface<CasCreation> {};

// One body for both behaviours; versionAtteinte chooses. Below 18, the version after it must have
// failed and the run resumes there later. At 18, the failure was only logged and the run went
// through to the end.
TEST_P(CreationImpossibleV2V18, StopsTheUnguardedVersionsAndIsLoggedByTheGuardedOnes)
{
    const CasCreation cas = GetParam();
    // The view must be in place before the first migration, since the step has to meet the
    // obstacle when it tries to create the table.
    db.exec(QStringLiteral("CREATE VIEW %1 AS SELECT 1 AS x").arg(cas.bloquee));
    {
        // The braces limit the capture to the first run. The resumed run further down takes place
        // after this object is gone.
        CaptureConsole console;
        migrer(deA(1, 18));
        // Expected in both behaviours: the failed creation reports itself, whether or not the
        // version then goes on.
        EXPECT_FALSE(console.commencantPar(QStringLiteral("❌ Erreur création table ") + cas.bloquee).isEmpty());
        // Lines with this start report a version that failed as a whole. The lines of guarded
        // steps begin with another sign, so they are not counted among them.
        const QStringList echecs = console.commencantPar("⚠️ Migration v");
        if (cas.versionAtteinte < 18) {
            // Exactly one line: a single version is reported as failed, with no series of failures
            // from the later ones. It also protects first() below from an empty list.
            ASSERT_EQ(echecs.size(), 1) << console.lignes().join('\n').toStdString();
            // The failed version is the one after the last recorded. For presences_ecole,
            // versionAtteinte is 3, so the line must begin with "⚠️ Migration v4 échouée".
            EXPECT_TRUE(echecs.first().startsWith(QStringLiteral("⚠️ Migration v%1 échouée (non bloquant) : ").arg(cas.versionAtteinte + 1)));
        } else {
            EXPECT_TRUE(echecs.isEmpty()) << echecs.join('\n').toStdString();
            // For caisse_change the count is 4: the table itself, then idx_cc_solde, idx_cc_suc
            // and idx_cc_iu, which cannot be built without it. For parking_places it is 1, as no
            // index of version 11 is on that table.
            EXPECT_EQ(console.commencantPar(QString::fromUtf8(cas.etiquette)).size(), cas.lignes);
        }
    }
    // A failed version must not be recorded, otherwise the next start would pass over it and its
    // tables would stay missing.
    EXPECT_EQ(version(), cas.versionAtteinte);
    // value_or(-1) cannot be mistaken for a valid result, since the lowest expected version is 1.
    EXPECT_EQ(prefs().getInt("database_version").value_or(-1), cas.versionAtteinte);
    // The view still has this name at this point, so the check also relies on tableExiste counting
    // tables and not views.
    EXPECT_FALSE(tableExiste(db, cas.bloquee));

    // Once the obstacle is gone the next start resumes where it stopped. Versions that logged and
    // went on are not run again, so their table stays missing.
    db.exec(QStringLiteral("DROP VIEW %1").arg(cas.bloquee));
    // The same call as at the start. The requested range does not change; what was recorded
    // decides where the run picks up.
    migrer(deA(1, 18));
    EXPECT_EQ(version(), 18);
    // For libelles_taxes, 5 < 18 is true: version 6 ran again and made the table. For
    // caisse_change, 18 < 18 is false: version 12 counts as done and the table remains absent.
    EXPECT_EQ(tableExiste(db, cas.bloquee), cas.versionAtteinte < 18);
}

// When adding a case, versionAtteinte is the version that creates the table minus one if that
// version stops, or 18 if it goes on. Version 15 appears here and in the index cases with
// different outcomes: a failure on its table stops it, a failure on its index does not. Version 13
// has its own test further down.
INSTANTIATE_TEST_SUITE_P(
    Versions, CreationImpossibleV2V18,
    ::testing::Values(CasCreation{"prestation_abonnes", 1, "", 0}, CasCreation{"tests_niveau_salle", 2, "", 0},
                      CasCreation{"presences_ecole", 3, "", 0}, CasCreation{"operations_epargne_carte", 4, "", 0},
                      CasCreation{"libelles_taxes", 5, "", 0}, CasCreation{"coachs_salle", 6, "", 0},
                      CasCreation{"presences_travailleur", 7, "", 0}, CasCreation{"sorties_travailleur", 14, "", 0},
                      CasCreation{"zones_abonnes", 15, "", 0},
                      CasCreation{"parking_places", 18, "ℹ️ Migration PARKING (V11) — étape ignorée : ", 1},
                      CasCreation{"caisse_change", 18, "ℹ️ Migration CAISSE CHANGE (V12) — étape ignorée : ", 4}),
    [](const auto& info) { return std::string(info.param.bloquee); });

// Completes the parking_places case above, which checks the lines and the version but not what
// became of the rest of version 11.
TEST_F(SchemaV2V18Test, ParkingGoesOnWithTheOtherTablesAndIndexesWhenOneTableFails)
{
    db.exec("CREATE VIEW parking_places AS SELECT 1 AS x");
    CaptureConsole console;
    migrer(deA(1, 18));
    // One line and no more: the failure of this table did not cause other steps of the version to
    // fail.
    EXPECT_EQ(console.commencantPar("ℹ️ Migration PARKING (V11) — étape ignorée : ").size(), 1);
    // The four other parking tables, whether their creation comes before or after the blocked one.
    for (const char* t : {"parking_tarifs", "parking_abonnes", "parking_tickets", "parking_encaissements"})
        EXPECT_TRUE(tableExiste(db, t)) << t;
    // The four indexes of version 11 are on parking_tickets, parking_encaissements and
    // parking_abonnes, so the missing table takes none of them away.
    EXPECT_EQ(indexPresents(11), indexDeVersion(11));
}

// An index that cannot be created (a table already holds its name): a guarded block stops at it,
// a statement guard skips only it; labelled versions say so once, silent ones say nothing.
struct CasIndex {
    // version and bloque must match a row of indexAttendus. The test finds the blocked index by
    // walking through the rows of that version, so a name from another version would not be
    // recognised.
    int version;
    const char* bloque;
    bool bloc;                // true: the indexes after it are not attempted
    const char* etiquette;    // start of the console line, empty for the silent versions
};

// Prints, for example, "v3 idx_presg_abonne_date". It must stay beside CasIndex for GoogleTest to
// find it.
void PrintTo(const CasIndex& c, std::ostream* os) { *os << 'v' << c.version << ' ' << c.bloque; }

// Separate from the class for tables because the parameter type differs; the index lists come from
// the shared fixture.
class IndexImpossibleV2V18 : public SchemaV2V18Test, public ::testing::WithParamInterface<CasIndex> {};

// Unlike a table that cannot be created, a blocked index prevents no version from completing. What
// varies is how many of the following indexes are lost and whether the console mentions it.
TEST_P(IndexImpossibleV2V18, IsContainedAsItsVersionSays)
{
    const CasIndex cas = GetParam();
    // Tables and indexes share one set of names in SQLite. A table is used as the obstacle because
    // CREATE INDEX IF NOT EXISTS still fails on it, whereas an index of the same name would just
    // be accepted as already there.
    db.exec(QStringLiteral("CREATE TABLE %1 (x TEXT)").arg(cas.bloque));
    CaptureConsole console;
    migrer(deA(1, 18));
    // The same for the twelve cases, whether the version guards a block or single statements.
    EXPECT_EQ(version(), 18);

    // Builds the list that should remain. In version 3 the second index is blocked and the block
    // stops, so only idx_presg_suc_date is expected. In version 10 idx_ventes_idm_bc is blocked
    // but skipped alone, so the other five are expected.
    QStringList attendus;
    bool apres = false;
    for (const QString& nom : indexDeVersion(cas.version)) {
        // Compares the text, since nom is a QString and bloque a C string. The blocked index
        // itself is left out in both modes.
        if (nom == QLatin1String(cas.bloque)) {
            apres = true;
            continue;
        }
        // Drops a name only when both conditions hold: the version stops at its first failure and
        // the blocked index has already gone by. For version 16, idx_zones_ab comes first, so
        // idx_ab_zone is dropped too and the expected list is empty.
        if (!(cas.bloc && apres)) attendus << nom;
    }
    // Compares in both directions: an index missing without reason fails, and so does one created
    // after the point where the block should have stopped.
    EXPECT_EQ(indexPresents(cas.version), attendus);

    // Searches for SQLite's own message with the index name, anywhere in the line, so the line is
    // found whatever label precedes it.
    const QStringList erreurs = console.contenant(QStringLiteral("already a table named ") + cas.bloque);
    // Tests the first character: an empty label marks a version that must stay silent.
    if (*cas.etiquette) {
        // One line, even where the block gives up several indexes: those after the failure are not
        // attempted and so report nothing.
        ASSERT_EQ(erreurs.size(), 1) << console.lignes().join('\n').toStdString();
        EXPECT_TRUE(erreurs.first().startsWith(QString::fromUtf8(cas.etiquette))) << erreurs.first().toStdString();
    } else {
        // In the silent versions the failure must leave no trace on the console, while the index
        // is still checked as absent above.
        EXPECT_TRUE(erreurs.isEmpty()) << erreurs.join('\n').toStdString();
    }
}

// One case for each version that has rows in indexAttendus. Being silent and stopping at a failure
// are independent: version 6 is silent and goes on, version 16 is silent and stops. Versions 15
// and 18 have a single index, so for them bloc has no effect on the expected list.
INSTANTIATE_TEST_SUITE_P(
    Versions, IndexImpossibleV2V18,
    ::testing::Values(CasIndex{3, "idx_presg_abonne_date", true, "ℹ️ Index SALLE DE SPORT: "},
                      CasIndex{4, "idx_prese_suc_date", true, "ℹ️ Index ECOLE: "},
                      CasIndex{5, "idx_mec_suc", true, "ℹ️ Index EPARGNE A LA CARTE: "},
                      CasIndex{6, "idx_contribuables_idm", false, ""},
                      CasIndex{7, "idx_coachs_salle_qr", true, "ℹ️ Index COACHS SALLE: "},
                      CasIndex{8, "idx_prest_suc_date", true, "ℹ️ Index PRESENCE TRAVAILLEUR: "},
                      CasIndex{10, "idx_ventes_idm_bc", false, "ℹ️ Index analytique ignoré : "},
                      CasIndex{11, "idx_pk_tickets_etat", false, "ℹ️ Migration PARKING (V11) — étape ignorée : "},
                      CasIndex{12, "idx_cc_suc", false, "ℹ️ Migration CAISSE CHANGE (V12) — étape ignorée : "},
                      CasIndex{15, "idx_sorties_trav", false, "ℹ️ Migration V15 sorties_travailleur — étape ignorée : "},
                      CasIndex{16, "idx_zones_ab", true, ""},
                      CasIndex{18, "idx_prest_vente", false, ""}),
    [](const auto& info) { return std::string(info.param.bloque); });

// Covers version 13, which fills in missing exchange tables. Three situations are set up together:
// tables that are gone, a table that cannot be created, and one already there with a row.
TEST_F(SchemaV2V18Test, ExchangeTablesMissingFromALaterFileAreMadeAgainWithTheirBaseColumns)
{
    // Stops at 12 so that version 13 is still to run once the tables have been tampered with.
    migrer(deA(1, 12));
    db.exec("DROP TABLE resaux");
    db.exec("DROP TABLE bus");
    db.exec("DROP TABLE devises");
    // Takes the place of the table just dropped, so that the catch-up of devises fails while that
    // of the others can succeed.
    db.exec("CREATE VIEW devises AS SELECT 1 AS x");
    // A single row, to tell a table left in place from one dropped and made again.
    db.execute("INSERT INTO produits_change (iu) VALUES ('P1')");
    // sqlite_master keeps the CREATE text of a table and rewrites it when a column is added, so
    // equal text afterwards means the table was neither rebuilt nor widened.
    const QString produitsChange = db.scalaire("SELECT sql FROM sqlite_master WHERE name='produits_change'").toString();
    {
        CaptureConsole console;
        // The database is recorded at 12, so despite the range starting at 1 the run takes up at
        // version 13.
        migrer(deA(1, 18));
        // Only devises is in the way. A second line would mean that a table already there, such as
        // produits_change, or one that could be made, had failed too.
        EXPECT_EQ(console.commencantPar("ℹ️ Migration RATTRAPAGE CHANGE (V13) — étape ignorée : ").size(), 1);
    }
    EXPECT_EQ(version(), 18);
    // The expected columns are written out here because resaux is not one of the 26 tables of the
    // list at the top.
    EXPECT_TRUE(colonnesConformes(db, {"resaux", {
        {"libelle", "TEXT", false, nullptr},
        {"iu", "TEXT", false, nullptr},
        {"idm", "TEXT", false, nullptr},
        {"pourcentage_retrait", "REAL", true, "0.0000"},
        {"status", "TEXT", true, "'0'"},
    }}));
    // bus comes back although devises could not be made: the failure of one table does not end the
    // catch-up.
    EXPECT_TRUE(tableExiste(db, "bus"));
    // The tables that were there are left alone, rows included.
    EXPECT_EQ(db.scalaire("SELECT sql FROM sqlite_master WHERE name='produits_change'").toString(), produitsChange);
    // Together with the text compared above, this shows that version 13 did not touch the table or
    // its content.
    EXPECT_EQ(db.scalaire("SELECT COUNT(*) FROM produits_change").toInt(), 1);
}

// Follows an existing database instead of a new one: the columns of versions 16 to 18 must end up
// in the same place, with the same definition, as in the expected lists.
TEST_F(SchemaV2V18Test, OlderSubscriberTablesGetTheirLaterColumnsAppendedInOrder)
{
    // Tables as an older build left them: the creation lists of version 2 and nothing after.
    MigrationV2().upgrade(db, prefs());
    // The row exists before the new columns do, which is what allows their value on old rows to be
    // checked below. Only nom is given; the other NOT NULL columns have defaults.
    db.execute("INSERT INTO abonnes_service (nom) VALUES ('Mbuyi')");
    db.execute("INSERT INTO prestation_abonnes (iu_client, montant) VALUES ('A1', 10)");

    // Called directly, without the engine or version 1, so the tables hold just what version 2
    // gave them. The order matters: zone must be appended before photo and photo_url to match the
    // expected list, so 16 has to come before 17.
    MigrationV16().upgrade(db, prefs());
    MigrationV17().upgrade(db, prefs());
    MigrationV18().upgrade(db, prefs());

    // Reuses the lists meant for a new database, restricted to the two tables that exist here.
    // QLatin1String is needed to compare the names by content, as == on two C strings would
    // compare addresses.
    for (const auto& t : tablesApresV18)
        if (QLatin1String(t.nom) == QLatin1String("abonnes_service") || QLatin1String(t.nom) == QLatin1String("prestation_abonnes"))
            EXPECT_TRUE(colonnesConformes(db, t));
    // ADD COLUMN gives existing rows the default of the column, so the row inserted earlier must
    // now read as empty text in the three columns.
    const auto abonne = db.query("SELECT zone, photo, photo_url FROM abonnes_service").first();
    EXPECT_EQ(abonne.value("zone").toString(), "");
    // toString() gives an empty string for NULL as well, so the line above cannot tell the two
    // apart; this one can.
    EXPECT_FALSE(abonne.value("zone").isNull());
    EXPECT_EQ(abonne.value("photo").toString(), "");
    // Shows that zone was added as NOT NULL, which SQLite accepts in ADD COLUMN only with a
    // default that is not NULL. nom is given, so the NULL in zone is what causes the refusal.
    EXPECT_THROW(db.execute("INSERT INTO abonnes_service (nom, zone) VALUES ('X', NULL)"), SqliteErreur);
    const auto prestation = db.query("SELECT iu_vente, montant_reduit FROM prestation_abonnes").first();
    EXPECT_EQ(prestation.value("iu_vente").toString(), "");
    // Read from the row inserted before version 18, which therefore got 0 and not a missing
    // amount. The column allows NULL, unlike montant.
    EXPECT_EQ(prestation.value("montant_reduit").toDouble(), 0.0);
    // The index covers zone, so version 16 has to add the column before creating it. On an old
    // table the reverse order would fail, as the column would not be there yet.
    EXPECT_EQ(colonnesIndex(db, "abonnes_service", "idx_ab_zone"), "idm, zone");
    // The same dependency within version 18: iu_vente first, then its index.
    EXPECT_EQ(colonnesIndex(db, "prestation_abonnes", "idx_prest_vente"), "idm, iu_vente");
}

// The steps that add columns have two limits to respect: widen a table that lacks the column, and
// leave alone a table that does not exist instead of failing or creating it.
TEST_F(SchemaV2V18Test, ColumnAdditionsWidenOldTablesAndPassOverAbsentOnes)
{
    // An old gym members table without `profession`; no staff table; no school attendance yet.
    db.exec("CREATE TABLE abonnes_salle (id INTEGER PRIMARY KEY AUTOINCREMENT, nom TEXT, idm TEXT, id_suc TEXT, status TEXT)");
    CaptureConsole console;
    // The old table made above is kept as it is by the creation part of version 3, and then
    // receives profession. It already has idm, id_suc and status, the columns of
    // idx_abonnes_salle_suc.
    EXPECT_NO_THROW(MigrationV3().upgrade(db, prefs()));
    // Neither travailleurs nor presences_ecole exists at this point, since versions 1 and 4 have
    // not run. Version 9 must pass over both without an exception.
    EXPECT_NO_THROW(MigrationV9().upgrade(db, prefs()));
    const QStringList lignes = console.lignes();
    // Last, because it was added to an existing table. In a new database it comes right after
    // adresse, so code that reads abonnes_salle by column position would not work on both.
    EXPECT_EQ(db.query("PRAGMA table_info(abonnes_salle)").last().value("name").toString(), "profession");
    EXPECT_TRUE(lignes.contains("✅ Colonne profession ajoutée à abonnes_salle"));
    // The whole line is compared, with the reason it gives: the column is part of the creation of
    // the table, so nothing is lost by not adding it here.
    EXPECT_TRUE(lignes.contains("ℹ️ Table travailleurs absente : ajout de photo ignoré (colonne incluse à la création de la table)"));
    // Passing over the table must not create it either; a partial travailleurs would stand in the
    // way of its real creation.
    EXPECT_FALSE(tableExiste(db, "travailleurs"));
}

// SQLite has no IF NOT EXISTS for ADD COLUMN and rejects a column name already used, so a step
// must look before it adds. On a new file the later columns are found already in place, and the
// steps say so and move on.
TEST_F(SchemaV2V18Test, OnANewFileTheColumnsAlreadyThereAreOnlyReported)
{
    CaptureConsole console;
    migrer(deA(1, 18));
    // Read after the complete run, because the expected lines come from several versions.
    const QStringList lignes = console.lignes();
    for (const char* l : {"ℹ️ Colonne profession existe déjà dans abonnes_salle", "ℹ️ Colonne photo existe déjà dans travailleurs",
                          "ℹ️ Colonne zone existe déjà dans abonnes_service", "ℹ️ Colonne iu_vente existe déjà dans prestation_abonnes",
                          "ℹ️ Table abonnes_service existe déjà", "ℹ️ Table sorties_travailleur existe déjà"})
        EXPECT_TRUE(lignes.contains(QString::fromUtf8(l))) << l;
}
}
