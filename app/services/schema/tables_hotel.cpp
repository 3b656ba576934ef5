// Tables of the hotel management: settings, rooms, tariffs, reservations, stays, consumptions,
// invoices and their payments, long-stay tenants with their deposits and monthly rents.
#include "services/schema/tables_hotel.h"
#include <iterator>

namespace schema {

namespace {
// Every hotel table ends with the same columns: merchant, branch, row key, status, upload flag,
// server number and creation date.
Table tableHotel(const char* nom, std::vector<Colonne> colonnes)
{
    // Shared by each call and built once. The constraint text goes into the SQL as written, so the
    // text defaults carry their own single quotes ('0', 'no') while the INTEGER one is a bare 0.
    // date_creation has neither default nor NOT NULL: a row inserted without it holds NULL there,
    // so the insert has to supply the date if one is wanted. Editing this list changes every table
    // built through tableHotel at once.
    static const Colonne communes[] = {
        {"idm", "TEXT", "NOT NULL DEFAULT '0'"},
        {"id_suc", "TEXT", "NOT NULL DEFAULT '0'"},
        {"iu", "TEXT", "NOT NULL DEFAULT ''"},
        {"status", "TEXT", "NOT NULL DEFAULT '0'"},
        {"etat", "TEXT", "NOT NULL DEFAULT 'no'"},
        {"id_enligne", "INTEGER", "NOT NULL DEFAULT 0"},
        {"date_creation", "TEXT", ""},
    };
    // The vector was taken by value, so the append touches this copy alone. A table's own columns
    // come first and the shared ones after: hotel_config gives 5, becomes 12 here, and has 13 in
    // the database once `id` is counted. Nothing looks for duplicates, and SQLite refuses a CREATE
    // TABLE that names a column twice, so a table must not list a shared name itself. That is why
    // a room's or a stay's own state is called `statut`, beside the shared `status`.
    colonnes.insert(colonnes.end(), std::begin(communes), std::end(communes));
    // The braces fill Table in the order its members are declared. The grown vector is moved
    // rather than copied, but `nom` is kept as a bare pointer: it must outlive the table, which
    // the string literals passed below do.
    return {nom, std::move(colonnes)};
}
}

// Builds the list on the first call and hands back the same object on each later one; C++ runs
// that initialisation once even if several threads arrive together. An entry pairs a table,
// completed by tableHotel, with the columns of its index. The index text is plain SQL that nothing
// here compares with the column list, so renaming or removing a column means correcting both. It
// may mix own and shared columns, as hotel_sejours does with `statut` and `status`.
const std::vector<TableHotel>& tablesHotel()
{
    // Entries follow creation order. NOT NULL DEFAULT rejects an explicit NULL, whereas DEFAULT ''
    // alone fills in only an omitted column and still lets NULL be stored, so readers of
    // client_nom or note can meet both. The id_ columns default to 0, which matches no generated
    // row since AUTOINCREMENT counts from 1. Index columns are ordered too: SQLite uses them from
    // the left, so a search that leaves out `idm` gains little. A default edited here reaches only
    // tables created afterwards, because an existing one keeps the definition it was created with.
    static const std::vector<TableHotel> tables = {
        {tableHotel("hotel_config", {
            {"nuitee_type", "TEXT", "NOT NULL DEFAULT '24h'"},
            {"heure_cutoff", "TEXT", "NOT NULL DEFAULT '10:00'"},
            {"devise_defaut", "TEXT", "NOT NULL DEFAULT 'FC'"},
            {"entete_facture", "TEXT", "DEFAULT ''"},
            {"pied_facture", "TEXT", "DEFAULT ''"},
        }), "idm, status"},
        {tableHotel("hotel_chambres", {
            {"numero", "TEXT", "NOT NULL DEFAULT ''"},
            {"type", "TEXT", "NOT NULL DEFAULT 'chambre'"},
            {"etage", "TEXT", "DEFAULT ''"},
            {"capacite", "INTEGER", "NOT NULL DEFAULT 1"},
            {"statut", "TEXT", "NOT NULL DEFAULT 'libre'"},
            {"id_tarif_defaut", "INTEGER", "NOT NULL DEFAULT 0"},
            {"description", "TEXT", "DEFAULT ''"},
            {"photo", "TEXT", "DEFAULT ''"},
        }), "idm, id_suc, status"},
        {tableHotel("hotel_tarifs", {
            {"libelle", "TEXT", "NOT NULL DEFAULT ''"},
            {"mode", "TEXT", "NOT NULL DEFAULT 'nuitee'"},
            {"prix", "REAL", "NOT NULL DEFAULT 0"},
            {"devise", "TEXT", "NOT NULL DEFAULT 'FC'"},
            {"type_chambre", "TEXT", "DEFAULT ''"},
        }), "idm, id_suc, status"},
        {tableHotel("hotel_reservations", {
            {"id_chambre", "INTEGER", "NOT NULL DEFAULT 0"},
            {"chambre_numero", "TEXT", "DEFAULT ''"},
            {"client_nom", "TEXT", "DEFAULT ''"},
            {"client_tel", "TEXT", "DEFAULT ''"},
            {"date_debut", "TEXT", "DEFAULT ''"},
            {"date_fin", "TEXT", "DEFAULT ''"},
            {"acompte", "REAL", "NOT NULL DEFAULT 0"},
            {"devise", "TEXT", "NOT NULL DEFAULT 'FC'"},
            {"statut", "TEXT", "NOT NULL DEFAULT 'reservee'"},
            {"note", "TEXT", "DEFAULT ''"},
            {"mode_tarif", "TEXT", "NOT NULL DEFAULT 'nuitee'"},
            {"prix_unitaire", "REAL", "NOT NULL DEFAULT 0"},
            {"tarif_iu", "TEXT", "DEFAULT ''"},
        }), "idm, id_suc, id_chambre, status"},
        {tableHotel("hotel_sejours", {
            {"id_chambre", "INTEGER", "NOT NULL DEFAULT 0"},
            {"chambre_numero", "TEXT", "DEFAULT ''"},
            {"id_reservation", "INTEGER", "NOT NULL DEFAULT 0"},
            {"client_type", "TEXT", "NOT NULL DEFAULT 'particulier'"},
            {"id_client", "INTEGER", "NOT NULL DEFAULT 0"},
            {"client_nom", "TEXT", "DEFAULT ''"},
            {"client_tel", "TEXT", "DEFAULT ''"},
            {"societe", "TEXT", "DEFAULT ''"},
            {"date_entree", "TEXT", "DEFAULT ''"},
            {"date_sortie_prevue", "TEXT", "DEFAULT ''"},
            {"date_sortie_reelle", "TEXT", "DEFAULT ''"},
            {"mode_tarif", "TEXT", "NOT NULL DEFAULT 'nuitee'"},
            {"prix_unitaire", "REAL", "NOT NULL DEFAULT 0"},
            {"devise", "TEXT", "NOT NULL DEFAULT 'FC'"},
            {"nb_unites", "REAL", "NOT NULL DEFAULT 1"},
            {"remise", "REAL", "NOT NULL DEFAULT 0"},
            {"infos_json", "TEXT", "DEFAULT ''"},
            {"acompte", "REAL", "NOT NULL DEFAULT 0"},
            {"montant_paye", "REAL", "NOT NULL DEFAULT 0"},
            {"paiement_timing", "TEXT", "NOT NULL DEFAULT 'checkout'"},
            {"statut", "TEXT", "NOT NULL DEFAULT 'en_cours'"},
        }), "idm, id_suc, id_chambre, statut, status"},
        {tableHotel("hotel_consommations", {
            {"id_sejour", "INTEGER", "NOT NULL DEFAULT 0"},
            {"libelle", "TEXT", "DEFAULT ''"},
            {"id_produit", "INTEGER", "NOT NULL DEFAULT 0"},
            {"qte", "REAL", "NOT NULL DEFAULT 1"},
            {"pu", "REAL", "NOT NULL DEFAULT 0"},
            {"montant", "REAL", "NOT NULL DEFAULT 0"},
            {"devise", "TEXT", "NOT NULL DEFAULT 'FC'"},
            {"source", "TEXT", "NOT NULL DEFAULT 'service'"},
            {"date_conso", "TEXT", "DEFAULT ''"},
        }), "idm, id_suc, id_sejour, status"},
        {tableHotel("hotel_factures", {
            {"numero", "TEXT", "DEFAULT ''"},
            {"id_sejour", "INTEGER", "NOT NULL DEFAULT 0"},
            {"sejour_iu", "TEXT", "DEFAULT ''"},
            {"id_client", "INTEGER", "NOT NULL DEFAULT 0"},
            {"type", "TEXT", "NOT NULL DEFAULT 'chambre'"},
            {"client_nom", "TEXT", "DEFAULT ''"},
            {"societe", "TEXT", "DEFAULT ''"},
            {"lignes_json", "TEXT", "DEFAULT ''"},
            {"montant_total", "REAL", "NOT NULL DEFAULT 0"},
            {"montant_paye", "REAL", "NOT NULL DEFAULT 0"},
            {"solde", "REAL", "NOT NULL DEFAULT 0"},
            {"remise", "REAL", "NOT NULL DEFAULT 0"},
            {"devise", "TEXT", "NOT NULL DEFAULT 'FC'"},
            {"statut", "TEXT", "NOT NULL DEFAULT 'emise'"},
            {"date_emission", "TEXT", "DEFAULT ''"},
            {"periode_debut", "TEXT", "DEFAULT ''"},
            {"periode_fin", "TEXT", "DEFAULT ''"},
        }), "idm, id_suc, statut, status"},
        {tableHotel("hotel_paiements", {
            {"id_facture", "INTEGER", "NOT NULL DEFAULT 0"},
            {"montant", "REAL", "NOT NULL DEFAULT 0"},
            {"devise", "TEXT", "NOT NULL DEFAULT 'FC'"},
            {"mode_paiement", "TEXT", "DEFAULT 'Cash'"},
            {"date_paiement", "TEXT", "DEFAULT ''"},
            {"user", "TEXT", "DEFAULT ''"},
            {"note", "TEXT", "DEFAULT ''"},
        }), "idm, id_suc, id_facture, status"},
        {tableHotel("hotel_locataires", {
            {"nom", "TEXT", "NOT NULL DEFAULT ''"},
            {"tel", "TEXT", "DEFAULT ''"},
            {"id_chambre", "INTEGER", "NOT NULL DEFAULT 0"},
            {"bien", "TEXT", "DEFAULT ''"},
            {"loyer_mensuel", "REAL", "NOT NULL DEFAULT 0"},
            {"devise", "TEXT", "NOT NULL DEFAULT 'FC'"},
            {"date_debut_bail", "TEXT", "DEFAULT ''"},
            {"jour_echeance", "INTEGER", "NOT NULL DEFAULT 1"},
            {"statut", "TEXT", "NOT NULL DEFAULT 'actif'"},
            {"note", "TEXT", "DEFAULT ''"},
        }), "idm, id_suc, statut, status"},
        {tableHotel("hotel_garanties", {
            {"id_locataire", "INTEGER", "NOT NULL DEFAULT 0"},
            {"type", "TEXT", "NOT NULL DEFAULT 'depot'"},
            {"montant", "REAL", "NOT NULL DEFAULT 0"},
            {"devise", "TEXT", "NOT NULL DEFAULT 'FC'"},
            {"date_op", "TEXT", "DEFAULT ''"},
            {"motif", "TEXT", "DEFAULT ''"},
        }), "idm, id_suc, id_locataire, status"},
        {tableHotel("hotel_loyers", {
            {"id_locataire", "INTEGER", "NOT NULL DEFAULT 0"},
            {"periode", "TEXT", "NOT NULL DEFAULT ''"},
            {"montant_du", "REAL", "NOT NULL DEFAULT 0"},
            {"montant_paye", "REAL", "NOT NULL DEFAULT 0"},
            {"devise", "TEXT", "NOT NULL DEFAULT 'FC'"},
            {"date_paiement", "TEXT", "DEFAULT ''"},
            {"deduit_garantie", "REAL", "NOT NULL DEFAULT 0"},
            {"statut", "TEXT", "NOT NULL DEFAULT 'impaye'"},
            {"paiements_json", "TEXT", "DEFAULT '[]'"},
        }), "idm, id_suc, id_locataire, periode, status"},
    };
    // Returned by reference, without copying the tables. The vector is const and never grows after
    // its construction, so pointers to its entries or their columns stay valid until the program's
    // static objects are destroyed.
    return tables;
}
}
