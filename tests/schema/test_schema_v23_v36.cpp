// Schema version 23 (tables created ahead of their screens, made fit for the automatic upload)
// and version 36 (the hotel tables): columns, indexes, keys of older rows, containment and re-runs.
#include "fixture.h"
#include "schema_attendu.h"
#include "services/schema/migration_v23.h"
#include "services/schema/migration_v36.h"

using namespace zolt;
using namespace zolt::test::attendu;

namespace {

// The 16 tables of version 23 as their creation lists give them.
const std::vector<Table> tablesV23 = {
    {"biens", {
        {"nom", "TEXT", false, nullptr},
        {"idm", "TEXT", false, nullptr},
        {"id_suc", "TEXT", false, nullptr},
        {"categorie", "TEXT", false, nullptr},
        {"frequence", "TEXT", false, nullptr},
        {"composition", "TEXT", false, nullptr},
        {"prix", "REAL", true, "0.00"},
        {"tva", "REAL", true, "0.00"},
        {"valeur", "REAL", true, "0.00"},
        {"client", "TEXT", true, "no"},
        {"date_debut", "TEXT", true, "no"},
        {"date_fin", "TEXT", true, "no"},
        {"heure_debut", "TEXT", true, "no"},
        {"heure_fin", "TEXT", true, "no"},
        {"iu", "TEXT", false, nullptr},
        {"devise", "TEXT", false, nullptr},
        {"status", "TEXT", true, "0"},
    }},
    {"paiementloyer", {
        {"client", "TEXT", false, nullptr},
        {"idm", "TEXT", false, nullptr},
        {"id_suc", "TEXT", false, nullptr},
        {"frequence", "TEXT", false, nullptr},
        {"facture", "TEXT", false, nullptr},
        {"user", "TEXT", false, nullptr},
        {"id_user", "TEXT", false, nullptr},
        {"mois", "TEXT", false, nullptr},
        {"annee", "TEXT", false, nullptr},
        {"prix", "REAL", true, "0.00"},
        {"tva", "REAL", true, "0.00"},
        {"paye", "REAL", true, "0.00"},
        {"solde", "REAL", true, "0.00"},
        {"date_operation", "TEXT", true, "no"},
        {"idbien", "TEXT", true, "no"},
        {"iu", "TEXT", false, nullptr},
        {"devise", "TEXT", false, nullptr},
        {"status", "TEXT", true, "0"},
    }},
    {"proforma", {
        {"produit", "TEXT", false, nullptr},
        {"id_produit", "TEXT", false, nullptr},
        {"qte", "REAL", true, "0.0"},
        {"pa", "REAL", true, "0.00"},
        {"pv", "REAL", true, "0.00"},
        {"mois", "TEXT", false, "NULL"},
        {"annee", "TEXT", false, "NULL"},
        {"id_categorie", "TEXT", false, "NULL"},
        {"facture", "TEXT", false, "NULL"},
        {"client", "TEXT", false, "NULL"},
        {"date_operation", "TEXT", false, "NULL"},
        {"remise", "REAL", true, "0.00"},
        {"tva", "REAL", true, "0.00"},
        {"user", "TEXT", false, "NULL"},
        {"status", "TEXT", false, nullptr},
        {"idm", "TEXT", false, "NULL"},
        {"id_suc", "TEXT", false, "NULL"},
        {"tot_pa", "REAL", true, "0.00"},
        {"tot_pv", "REAL", true, "0.00"},
        {"mode_paiement", "TEXT", true, "'Cash'"},
        {"tel_client", "TEXT", false, "NULL"},
        {"operation", "TEXT", true, "'Sortie'"},
        {"id_user", "TEXT", false, "NULL"},
        {"barcode", "TEXT", false, "NULL"},
        {"etat", "TEXT", false, "'no'"},
        {"iu", "TEXT", false, "NULL"},
        {"id_enligne", "INTEGER", true, "0"},
        {"nature", "TEXT", false, "NULL"},
    }},
    {"bons_commandes", {
        {"produit", "TEXT", false, nullptr},
        {"id_produit", "TEXT", false, nullptr},
        {"operation", "TEXT", false, nullptr},
        {"qte", "INTEGER", false, nullptr},
        {"user", "TEXT", false, nullptr},
        {"date_operation", "TEXT", false, nullptr},
        {"pa", "REAL", false, nullptr},
        {"pv", "REAL", false, nullptr},
        {"provenance", "TEXT", false, nullptr},
        {"destination", "TEXT", false, nullptr},
        {"barcode", "TEXT", false, nullptr},
        {"status", "TEXT", false, nullptr},
        {"id_user", "TEXT", false, nullptr},
        {"idm", "TEXT", false, "NULL"},
        {"id_suc", "TEXT", false, "NULL"},
        {"num", "TEXT", false, "NULL"},
        {"etat", "TEXT", false, "'no'"},
        {"id_enligne", "INTEGER", true, "0"},
        {"iu", "TEXT", false, "NULL"},
        {"fournisseur", "TEXT", false, "NULL"},
    }},
    {"tbl", {
        {"nom_tbl", "TEXT", false, nullptr},
        {"idm", "TEXT", false, nullptr},
        {"id_suc", "TEXT", false, nullptr},
        {"status", "TEXT", false, nullptr},
        {"etat", "TEXT", false, nullptr},
        {"serveur", "TEXT", false, nullptr},
        {"iu", "TEXT", false, nullptr},
    }},
    {"classes", {
        {"nom", "TEXT", true, "no"},
        {"idm", "TEXT", true, "no"},
        {"id_suc", "TEXT", true, "no"},
        {"iu", "TEXT", true, "no"},
        {"code", "TEXT", true, "no"},
        {"optiona", "TEXT", true, "no"},
        {"status", "TEXT", true, "0"},
    }},
    {"sections", {
        {"nom", "TEXT", true, "no"},
        {"idm", "TEXT", true, "no"},
        {"id_suc", "TEXT", true, "no"},
        {"iu", "TEXT", true, "no"},
        {"code", "TEXT", true, "no"},
        {"status", "TEXT", true, "0"},
    }},
    {"optionsEcole", {
        {"nom", "TEXT", true, "no"},
        {"idm", "TEXT", true, "no"},
        {"id_suc", "TEXT", true, "no"},
        {"iu", "TEXT", true, "no"},
        {"code", "TEXT", true, "no"},
        {"section", "TEXT", true, "no"},
        {"status", "TEXT", true, "0"},
    }},
    {"fraisAutres", {
        {"nom", "TEXT", true, "no"},
        {"idm", "TEXT", true, "no"},
        {"id_suc", "TEXT", true, "no"},
        {"iu", "TEXT", true, "no"},
        {"code", "TEXT", true, "no"},
        {"montant", "REAL", true, "0.00"},
        {"devise", "TEXT", false, nullptr},
        {"status", "TEXT", true, "0"},
    }},
    {"chambresHopital", {
        {"description", "TEXT", true, "no"},
        {"type", "TEXT", true, "no"},
        {"idm", "TEXT", true, "no"},
        {"id_suc", "TEXT", true, "no"},
        {"iu", "TEXT", true, "no"},
        {"code", "TEXT", true, "no"},
        {"nombre_max", "INTEGER", true, "0"},
        {"etat", "TEXT", true, "no"},
        {"tarif", "REAL", true, "0.00"},
        {"status", "TEXT", true, "0"},
    }},
    {"admissionHopital", {
        {"description", "TEXT", true, "no"},
        {"type", "TEXT", true, "no"},
        {"idm", "TEXT", true, "no"},
        {"id_suc", "TEXT", true, "no"},
        {"codechambre", "TEXT", true, "no"},
        {"codepatient", "TEXT", true, "no"},
        {"nompatient", "TEXT", true, "no"},
        {"date_debut", "TEXT", true, "no"},
        {"date_sortie", "TEXT", true, "no"},
        {"nombrejour", "INTEGER", true, "0"},
        {"iu", "TEXT", true, "no"},
        {"code", "TEXT", true, "no"},
        {"iu_hospital", "TEXT", true, "no"},
        {"status", "TEXT", true, "0"},
    }},
    {"personnelsHopital", {
        {"nom", "TEXT", false, nullptr},
        {"prenom", "TEXT", false, nullptr},
        {"tel", "TEXT", false, nullptr},
        {"genre", "TEXT", false, nullptr},
        {"email", "TEXT", false, "'no'"},
        {"idm", "TEXT", false, "NULL"},
        {"id_suc", "TEXT", false, "NULL"},
        {"fonction", "TEXT", false, "NULL"},
        {"codehoraire", "TEXT", false, "NULL"},
        {"etat", "TEXT", false, "'no'"},
        {"status", "TEXT", true, "0"},
        {"id_enligne", "INTEGER", true, "0"},
        {"salaire", "REAL", true, "0.00"},
        {"iu", "TEXT", false, "NULL"},
        {"adresse", "TEXT", false, "NULL"},
    }},
    {"soins", {
        {"description", "TEXT", true, "no"},
        {"idpatient", "TEXT", true, "no"},
        {"idmedecin", "TEXT", true, "no"},
        {"patient", "TEXT", true, "no"},
        {"medecin", "TEXT", true, "no"},
        {"date_admi", "TEXT", true, "no"},
        {"heures", "TEXT", true, "no"},
        {"codechambre", "TEXT", true, "no"},
        {"codelit", "TEXT", true, "no"},
        {"cout", "REAL", true, "0.00"},
        {"paye", "REAL", true, "0.00"},
        {"prix_unitaire", "REAL", true, "0.00"},
        {"sous_total", "REAL", true, "0.00"},
        {"quantite", "INTEGER", false, "0"},
        {"duree", "INTEGER", false, "0"},
        {"date_debut", "TEXT", false, "no"},
        {"date_fin", "TEXT", false, "no"},
        {"frequence", "TEXT", false, "no"},
        {"dosage", "TEXT", false, "no"},
        {"forme_pharmac", "TEXT", false, "no"},
        {"etat", "TEXT", false, "no"},
        {"iu", "TEXT", false, nullptr},
        {"type", "TEXT", true, "no"},
        {"idm", "TEXT", false, nullptr},
        {"id_suc", "TEXT", false, nullptr},
        {"status", "TEXT", true, "no"},
    }},
    {"facturepatient", {
        {"patient", "TEXT", true, "no"},
        {"idpatient", "TEXT", true, "no"},
        {"medecin", "TEXT", true, "no"},
        {"date_operation", "TEXT", true, "no"},
        {"designation", "TEXT", true, "no"},
        {"prix", "REAL", true, "0.00"},
        {"paye", "REAL", true, "0.00"},
        {"idm", "TEXT", false, nullptr},
        {"id_suc", "TEXT", false, nullptr},
        {"status", "TEXT", true, "0"},
        {"etat", "TEXT", true, "0"},
        {"iu", "TEXT", false, nullptr},
    }},
    {"consultations", {
        {"nom", "TEXT", true, "no"},
        {"prenom", "TEXT", true, "no"},
        {"idm", "TEXT", true, "no"},
        {"id_suc", "TEXT", true, "no"},
        {"iu", "TEXT", true, "no"},
        {"id_patient", "TEXT", true, "no"},
        {"id_medecin", "TEXT", true, "no"},
        {"medecin", "TEXT", true, "no"},
        {"date_consultation", "TEXT", true, "no"},
        {"motif_consultation", "TEXT", true, "no"},
        {"antecedents", "TEXT", true, "no"},
        {"symptomes", "TEXT", true, "no"},
        {"examens_cliniques", "TEXT", true, "no"},
        {"examens_physique", "TEXT", true, "no"},
        {"diagnostic", "TEXT", true, "no"},
        {"traitement", "TEXT", true, "no"},
        {"examens_complementaires", "TEXT", true, "no"},
        {"type_consultation", "TEXT", true, "no"},
        {"cout_consultation", "REAL", true, "0.00"},
        {"montant_paye", "REAL", true, "0.00"},
        {"statut_paiement", "TEXT", true, "no"},
        {"mode_paiement", "TEXT", true, "no"},
        {"heure_prochain", "TEXT", true, "no"},
        {"observations", "TEXT", true, "no"},
        {"catego", "TEXT", true, "no"},
        {"telephone", "TEXT", true, "no"},
        {"user", "TEXT", true, "no"},
        {"iduser", "TEXT", true, "no"},
        {"prochaine_consultation", "TEXT", true, "no"},
        {"status", "TEXT", true, "0"},
    }},
    {"litigeHopital", {
        {"date_debut", "TEXT", true, "'no'"},
        {"date_sortie", "TEXT", true, "'no'"},
        {"iu_hospital", "TEXT", true, "'no'"},
        {"montant", "REAL", true, "0.00"},
        {"paye", "REAL", true, "0.00"},
        {"patient", "TEXT", true, "'no'"},
        {"telephone", "TEXT", true, "'no'"},
        {"idpatient", "TEXT", true, "'no'"},
        {"nbrejours", "INTEGER", true, "0"},
        {"user", "TEXT", false, nullptr},
        {"status", "TEXT INTEGER", true, "'0'"},
        {"id_user", "TEXT", false, nullptr},
        {"idm", "TEXT", false, "NULL"},
        {"etat", "TEXT", false, "'no'"},
        {"iu", "TEXT", false, "NULL"},
        {"id_suc", "TEXT", false, "NULL"},
    }},
};

// The eight tables whose creation list has no upload flag: version 23 appends it.
const QStringList sansDrapeau = {"biens", "paiementloyer", "classes", "sections",
                                 "optionsEcole", "fraisAutres", "admissionHopital", "consultations"};

// Pairs one expected table with the columns of its single index. Version 36 gives each hotel table
// its own index column list, unlike version 23 where one pattern covers the sixteen tables, so the
// list has to travel with the table.
struct TableHotelAttendue {
    Table table;
    // Column names in index order, joined by a comma and a space, because the text is compared as
    // a whole with what colonnesIndex returns. "idm, status" and "status, idm" would therefore
    // count as different indexes.
    const char* index;
};

// Defaults are written as SQL text, quotes included: "'FC'" is the string FC, "0" is a number,
// "''" is an empty string, and nullptr means that the column has no default. The third field is
// the NOT NULL mark. The id column is not listed, though the rows read further down have one. When
// a column or index of version 36 changes, the entry here has to change with it, and hotel_config
// is the one table whose index leaves out id_suc.
const std::vector<TableHotelAttendue> tablesHotel = {
    {{"hotel_config", {
        {"nuitee_type", "TEXT", true, "'24h'"},
        {"heure_cutoff", "TEXT", true, "'10:00'"},
        {"devise_defaut", "TEXT", true, "'FC'"},
        {"entete_facture", "TEXT", false, "''"},
        {"pied_facture", "TEXT", false, "''"},
        {"idm", "TEXT", true, "'0'"},
        {"id_suc", "TEXT", true, "'0'"},
        {"iu", "TEXT", true, "''"},
        {"status", "TEXT", true, "'0'"},
        {"etat", "TEXT", true, "'no'"},
        {"id_enligne", "INTEGER", true, "0"},
        {"date_creation", "TEXT", false, nullptr},
    }}, "idm, status"},
    {{"hotel_chambres", {
        {"numero", "TEXT", true, "''"},
        {"type", "TEXT", true, "'chambre'"},
        {"etage", "TEXT", false, "''"},
        {"capacite", "INTEGER", true, "1"},
        {"statut", "TEXT", true, "'libre'"},
        {"id_tarif_defaut", "INTEGER", true, "0"},
        {"description", "TEXT", false, "''"},
        {"photo", "TEXT", false, "''"},
        {"idm", "TEXT", true, "'0'"},
        {"id_suc", "TEXT", true, "'0'"},
        {"iu", "TEXT", true, "''"},
        {"status", "TEXT", true, "'0'"},
        {"etat", "TEXT", true, "'no'"},
        {"id_enligne", "INTEGER", true, "0"},
        {"date_creation", "TEXT", false, nullptr},
    }}, "idm, id_suc, status"},
    {{"hotel_tarifs", {
        {"libelle", "TEXT", true, "''"},
        {"mode", "TEXT", true, "'nuitee'"},
        {"prix", "REAL", true, "0"},
        {"devise", "TEXT", true, "'FC'"},
        {"type_chambre", "TEXT", false, "''"},
        {"idm", "TEXT", true, "'0'"},
        {"id_suc", "TEXT", true, "'0'"},
        {"iu", "TEXT", true, "''"},
        {"status", "TEXT", true, "'0'"},
        {"etat", "TEXT", true, "'no'"},
        {"id_enligne", "INTEGER", true, "0"},
        {"date_creation", "TEXT", false, nullptr},
    }}, "idm, id_suc, status"},
    {{"hotel_reservations", {
        {"id_chambre", "INTEGER", true, "0"},
        {"chambre_numero", "TEXT", false, "''"},
        {"client_nom", "TEXT", false, "''"},
        {"client_tel", "TEXT", false, "''"},
        {"date_debut", "TEXT", false, "''"},
        {"date_fin", "TEXT", false, "''"},
        {"acompte", "REAL", true, "0"},
        {"devise", "TEXT", true, "'FC'"},
        {"statut", "TEXT", true, "'reservee'"},
        {"note", "TEXT", false, "''"},
        {"mode_tarif", "TEXT", true, "'nuitee'"},
        {"prix_unitaire", "REAL", true, "0"},
        {"tarif_iu", "TEXT", false, "''"},
        {"idm", "TEXT", true, "'0'"},
        {"id_suc", "TEXT", true, "'0'"},
        {"iu", "TEXT", true, "''"},
        {"status", "TEXT", true, "'0'"},
        {"etat", "TEXT", true, "'no'"},
        {"id_enligne", "INTEGER", true, "0"},
        {"date_creation", "TEXT", false, nullptr},
    }}, "idm, id_suc, id_chambre, status"},
    {{"hotel_sejours", {
        {"id_chambre", "INTEGER", true, "0"},
        {"chambre_numero", "TEXT", false, "''"},
        {"id_reservation", "INTEGER", true, "0"},
        {"client_type", "TEXT", true, "'particulier'"},
        {"id_client", "INTEGER", true, "0"},
        {"client_nom", "TEXT", false, "''"},
        {"client_tel", "TEXT", false, "''"},
        {"societe", "TEXT", false, "''"},
        {"date_entree", "TEXT", false, "''"},
        {"date_sortie_prevue", "TEXT", false, "''"},
        {"date_sortie_reelle", "TEXT", false, "''"},
        {"mode_tarif", "TEXT", true, "'nuitee'"},
        {"prix_unitaire", "REAL", true, "0"},
        {"devise", "TEXT", true, "'FC'"},
        {"nb_unites", "REAL", true, "1"},
        {"remise", "REAL", true, "0"},
        {"infos_json", "TEXT", false, "''"},
        {"acompte", "REAL", true, "0"},
        {"montant_paye", "REAL", true, "0"},
        {"paiement_timing", "TEXT", true, "'checkout'"},
        {"statut", "TEXT", true, "'en_cours'"},
        {"idm", "TEXT", true, "'0'"},
        {"id_suc", "TEXT", true, "'0'"},
        {"iu", "TEXT", true, "''"},
        {"status", "TEXT", true, "'0'"},
        {"etat", "TEXT", true, "'no'"},
        {"id_enligne", "INTEGER", true, "0"},
        {"date_creation", "TEXT", false, nullptr},
    }}, "idm, id_suc, id_chambre, statut, status"},
    {{"hotel_consommations", {
        {"id_sejour", "INTEGER", true, "0"},
        {"libelle", "TEXT", false, "''"},
        {"id_produit", "INTEGER", true, "0"},
        {"qte", "REAL", true, "1"},
        {"pu", "REAL", true, "0"},
        {"montant", "REAL", true, "0"},
        {"devise", "TEXT", true, "'FC'"},
        {"source", "TEXT", true, "'service'"},
        {"date_conso", "TEXT", false, "''"},
        {"idm", "TEXT", true, "'0'"},
        {"id_suc", "TEXT", true, "'0'"},
        {"iu", "TEXT", true, "''"},
        {"status", "TEXT", true, "'0'"},
        {"etat", "TEXT", true, "'no'"},
        {"id_enligne", "INTEGER", true, "0"},
        {"date_creation", "TEXT", false, nullptr},
    }}, "idm, id_suc, id_sejour, status"},
    {{"hotel_factures", {
        {"numero", "TEXT", false, "''"},
        {"id_sejour", "INTEGER", true, "0"},
        {"sejour_iu", "TEXT", false, "''"},
        {"id_client", "INTEGER", true, "0"},
        {"type", "TEXT", true, "'chambre'"},
        {"client_nom", "TEXT", false, "''"},
        {"societe", "TEXT", false, "''"},
        {"lignes_json", "TEXT", false, "''"},
        {"montant_total", "REAL", true, "0"},
        {"montant_paye", "REAL", true, "0"},
        {"solde", "REAL", true, "0"},
        {"remise", "REAL", true, "0"},
        {"devise", "TEXT", true, "'FC'"},
        {"statut", "TEXT", true, "'emise'"},
        {"date_emission", "TEXT", false, "''"},
        {"periode_debut", "TEXT", false, "''"},
        {"periode_fin", "TEXT", false, "''"},
        {"idm", "TEXT", true, "'0'"},
        {"id_suc", "TEXT", true, "'0'"},
        {"iu", "TEXT", true, "''"},
        {"status", "TEXT", true, "'0'"},
        {"etat", "TEXT", true, "'no'"},
        {"id_enligne", "INTEGER", true, "0"},
        {"date_creation", "TEXT", false, nullptr},
    }}, "idm, id_suc, statut, status"},
    {{"hotel_paiements", {
        {"id_facture", "INTEGER", true, "0"},
        {"montant", "REAL", true, "0"},
        {"devise", "TEXT", true, "'FC'"},
        {"mode_paiement", "TEXT", false, "'Cash'"},
        {"date_paiement", "TEXT", false, "''"},
        {"user", "TEXT", false, "''"},
        {"note", "TEXT", false, "''"},
        {"idm", "TEXT", true, "'0'"},
        {"id_suc", "TEXT", true, "'0'"},
        {"iu", "TEXT", true, "''"},
        {"status", "TEXT", true, "'0'"},
        {"etat", "TEXT", true, "'no'"},
        {"id_enligne", "INTEGER", true, "0"},
        {"date_creation", "TEXT", false, nullptr},
    }}, "idm, id_suc, id_facture, status"},
    {{"hotel_locataires", {
        {"nom", "TEXT", true, "''"},
        {"tel", "TEXT", false, "''"},
        {"id_chambre", "INTEGER", true, "0"},
        {"bien", "TEXT", false, "''"},
        {"loyer_mensuel", "REAL", true, "0"},
        {"devise", "TEXT", true, "'FC'"},
        {"date_debut_bail", "TEXT", false, "''"},
        {"jour_echeance", "INTEGER", true, "1"},
        {"statut", "TEXT", true, "'actif'"},
        {"note", "TEXT", false, "''"},
        {"idm", "TEXT", true, "'0'"},
        {"id_suc", "TEXT", true, "'0'"},
        {"iu", "TEXT", true, "''"},
        {"status", "TEXT", true, "'0'"},
        {"etat", "TEXT", true, "'no'"},
        {"id_enligne", "INTEGER", true, "0"},
        {"date_creation", "TEXT", false, nullptr},
    }}, "idm, id_suc, statut, status"},
    {{"hotel_garanties", {
        {"id_locataire", "INTEGER", true, "0"},
        {"type", "TEXT", true, "'depot'"},
        {"montant", "REAL", true, "0"},
        {"devise", "TEXT", true, "'FC'"},
        {"date_op", "TEXT", false, "''"},
        {"motif", "TEXT", false, "''"},
        {"idm", "TEXT", true, "'0'"},
        {"id_suc", "TEXT", true, "'0'"},
        {"iu", "TEXT", true, "''"},
        {"status", "TEXT", true, "'0'"},
        {"etat", "TEXT", true, "'no'"},
        {"id_enligne", "INTEGER", true, "0"},
        {"date_creation", "TEXT", false, nullptr},
    }}, "idm, id_suc, id_locataire, status"},
    {{"hotel_loyers", {
        {"id_locataire", "INTEGER", true, "0"},
        {"periode", "TEXT", true, "''"},
        {"montant_du", "REAL", true, "0"},
        {"montant_paye", "REAL", true, "0"},
        {"devise", "TEXT", true, "'FC'"},
        {"date_paiement", "TEXT", false, "''"},
        {"deduit_garantie", "REAL", true, "0"},
        {"statut", "TEXT", true, "'impaye'"},
        {"paiements_json", "TEXT", false, "'[]'"},
        {"idm", "TEXT", true, "'0'"},
        {"id_suc", "TEXT", true, "'0'"},
        {"iu", "TEXT", true, "''"},
        {"status", "TEXT", true, "'0'"},
        {"etat", "TEXT", true, "'no'"},
        {"id_enligne", "INTEGER", true, "0"},
        {"date_creation", "TEXT", false, nullptr},
    }}, "idm, id_suc, id_locataire, periode, status"},
};

// Adds nothing to its base. It gives these tests a suite name of their own and serves as the
// parent of the parameterised fixture further down, which needs the same database helpers.
class SchemaV23V36Test : public SchemaAttenduTest {};

// Checks each step twice: on an object built directly, then through the registry. The second check
// shows that the keys 23 and 36 lead to the right classes, which a direct construction cannot
// tell.
TEST_F(SchemaV23V36Test, StepsCarryTheirVersionAndDescription)
{
    EXPECT_EQ(MigrationV23().version(), 23);
    EXPECT_EQ(MigrationV23().description(), "Création anticipée des tables « à la demande » (biens, proforma, école, santé...)");
    EXPECT_EQ(MigrationV36().version(), 36);
    EXPECT_EQ(MigrationV36().description(),
              "tables hotel_* (chambres, tarifs, réservations, séjours, consommations, factures, paiements, locataires, "
              "garanties, loyers) — secteur Hôtel/PMS");
    // ASSERT rather than EXPECT, because at() throws on an absent key. Stopping here gives a
    // readable failure instead of an exception from the lines below.
    ASSERT_TRUE(registreMigrations().count(23));
    ASSERT_TRUE(registreMigrations().count(36));
    // The registry holds factories, not objects: at(23) gives a callable, the extra parentheses
    // build the step, and the description is read from the result. Two steps registered under each
    // other's number would show up here.
    EXPECT_EQ(registreMigrations().at(23)()->description(), MigrationV23().description());
    EXPECT_EQ(registreMigrations().at(36)()->description(), MigrationV36().description());
}

// Runs version 23 alone on a file that has none of its tables, so what is compared is the creation
// lists plus what the version appends, with no older columns mixed in.
TEST_F(SchemaV23V36Test, NewFileGetsTheSixteenTablesWithTheirFlagKeyAndSyncIndex)
{
    migrer({23});
    EXPECT_EQ(version(), 23);
    // Guards the expected list itself. The loop checks only what the list holds, so an entry
    // dropped by accident would otherwise shorten the test without failing it.
    ASSERT_EQ(tablesV23.size(), 16u);
    // Taken by value on purpose: the next line may append a column, and the shared constant has to
    // stay as declared.
    for (Table t : tablesV23) {
        // The flag is expected after the listed columns, since SQLite puts an added column at the
        // end. For classes that means seven listed columns, then etat as the eighth. The other
        // eight tables already carry etat in their list and must not get a second one.
        if (sansDrapeau.contains(QString::fromUtf8(t.nom))) t.colonnes.push_back({"etat", "TEXT", false, "'no'"});
        // Defaults are kept in the spelling the schema uses. In classes, iu has the bare word no
        // while the appended etat has the quoted 'no'. SQLite stores the same text for both, but
        // the two spellings are different entries in the expected list.
        EXPECT_TRUE(colonnesConformes(db, t));
        // The index name is derived from the table name, for example idx_biens_sync. The same
        // three columns are expected for each of the sixteen tables, including those that received
        // etat only after their creation, so the flag has to be in place before the index is
        // built.
        EXPECT_EQ(colonnesIndex(db, t.nom, QStringLiteral("idx_%1_sync").arg(t.nom)), "idm, id_suc, etat") << t.nom;
    }
}

// Version 36 is run without version 23 in the list, which shows that the hotel tables do not
// depend on the earlier ones being there.
TEST_F(SchemaV23V36Test, NewFileGetsTheElevenHotelTablesWithTheirIndexes)
{
    migrer({36});
    EXPECT_EQ(version(), 36);
    ASSERT_EQ(tablesHotel.size(), 11u);
    for (const auto& h : tablesHotel) {
        EXPECT_TRUE(colonnesConformes(db, h.table));
        // Hotel indexes are named idx_ plus the table name, without the _sync ending of version
        // 23. The table name is streamed into the message because the loop would otherwise not say
        // which table failed.
        EXPECT_EQ(colonnesIndex(db, h.table.nom, QStringLiteral("idx_%1").arg(h.table.nom)), QString::fromUtf8(h.index))
            << h.table.nom;
    }
    // The defaults carry the hotel's meaning: a row written with nothing but its room number.
    db.execute("INSERT INTO hotel_chambres (numero) VALUES ('101')");
    // Reads back columns that the insert did not mention, so each value comes from a default and
    // not from the test. Changing one of these defaults changes what a sparsely written room
    // means: here a free room for one person.
    const auto chambre = db.query("SELECT type, capacite, statut, etat, iu FROM hotel_chambres").first();
    EXPECT_EQ(chambre.value("type").toString(), "chambre");
    EXPECT_EQ(chambre.value("capacite").toInt(), 1);
    EXPECT_EQ(chambre.value("statut").toString(), "libre");
    EXPECT_EQ(chambre.value("etat").toString(), "no");
    // The key defaults to an empty string, not to a generated value. A plain insert thus leaves
    // the row without a key, and code that needs one has to write it.
    EXPECT_EQ(chambre.value("iu").toString(), "");
    db.execute("INSERT INTO hotel_loyers (id_locataire) VALUES (1)");
    // Joining both columns with || checks two defaults at once. In SQL the result is NULL as soon
    // as one side is NULL, so the text "[]/impaye" also proves that neither column was left empty
    // of a value.
    EXPECT_EQ(db.scalaire("SELECT paiements_json || '/' || statut FROM hotel_loyers").toString(), "[]/impaye");
}

// Sets up three tables in three states before the version runs: proforma lacks most columns, tbl
// has all of its columns but gaps in its rows, and classes lacks only the flag. The version has to
// bring each one to the point where it can be uploaded without rebuilding it or losing its rows.
TEST_F(SchemaV23V36Test, TablesThatScreensAlreadyMadeKeepTheirColumnsAndGetFlagKeysAndIndex)
{
    // The pro-forma screen of an older build made its own table, without branch, flag or key.
    db.exec("CREATE TABLE proforma (id INTEGER PRIMARY KEY AUTOINCREMENT, produit TEXT, qte REAL, idm TEXT)");
    db.execute("INSERT INTO proforma (produit, qte, idm) VALUES ('Savon', 2, '7'), ('Riz', 1, '7')");
    // The restaurant screen made its table with this version's list; some rows lack a key.
    db.exec("CREATE TABLE tbl (id INTEGER PRIMARY KEY AUTOINCREMENT, nom_tbl TEXT, idm TEXT, id_suc TEXT, status TEXT, "
            "etat TEXT, serveur TEXT, iu TEXT)");
    // One row for each state a key can be in: NULL, empty, the text "no", and a real key. The
    // flags vary as well (empty, NULL, "ok", "no") so that filling the keys can be told apart from
    // touching the flags.
    db.execute("INSERT INTO tbl (nom_tbl, etat, iu) VALUES ('T1', '', NULL), ('T2', NULL, ''), ('T3', 'ok', 'no'), "
               "('T4', 'no', 'K4')");
    // A school class whose key is the default text "no" keeps it.
    db.exec(QStringLiteral("CREATE TABLE classes ") + "(id INTEGER PRIMARY KEY AUTOINCREMENT, nom TEXT NOT NULL DEFAULT no, "
            "idm TEXT NOT NULL DEFAULT no, id_suc TEXT NOT NULL DEFAULT no, iu TEXT NOT NULL DEFAULT no, "
            "code TEXT NOT NULL DEFAULT no, optiona TEXT NOT NULL DEFAULT no, status TEXT NOT NULL DEFAULT 0)");
    // The insert names no key, so the row takes the column default, the text no. The next row
    // stores an explicit empty string instead, and only that one counts as having no key.
    db.execute("INSERT INTO classes (nom) VALUES ('6e A')");
    db.execute("INSERT INTO classes (nom, iu) VALUES ('6e B', '')");

    migrer({23});
    EXPECT_EQ(version(), 23);

    // Only etat and iu are added. Columns of the creation list that this older table never had,
    // such as id_produit or id_suc, stay absent, and the existing ones keep their type and missing
    // default. The added iu has an empty string as default where the creation list has NULL, so
    // older rows start out with an empty key that the fill then replaces.
    EXPECT_TRUE(colonnesConformes(db, {"proforma", {
        {"produit", "TEXT", false, nullptr},
        {"qte", "REAL", false, nullptr},
        {"idm", "TEXT", false, nullptr},
        {"etat", "TEXT", false, "'no'"},
        {"iu", "TEXT", false, "''"},
    }}));
    const auto proforma = db.query("SELECT id, iu, etat FROM proforma ORDER BY id");
    ASSERT_EQ(proforma.size(), 2);
    for (const auto& l : proforma) {
        // The key of an older row is "LEG" followed by its own id: the two rows inserted above
        // have ids 1 and 2 and so get LEG1 and LEG2. Building it from the id makes it distinct
        // within the table and gives the same result if it is computed again.
        EXPECT_EQ(l.value("iu").toString(), "LEG" + QString::number(l.value("id").toLongLong()));
        // No row was given a flag before the run. The value comes from the default of the added
        // column, which SQLite applies to rows that already exist.
        EXPECT_EQ(l.value("etat").toString(), "no");
    }
    // Without a branch column the sync index falls back to (idm, etat).
    EXPECT_EQ(colonnesIndex(db, "proforma", "idx_proforma_sync"), "idm, etat");

    // Each row becomes name:flag:key so that one comparison covers all four. NULL is spelled out
    // because toString() gives an empty string for a NULL and for an empty flag alike, and the
    // difference matters here: T1 must still be empty and T2 still NULL.
    QStringList tbl;
    for (const auto& l : db.query("SELECT id, nom_tbl, etat, iu FROM tbl ORDER BY id"))
        tbl << QStringLiteral("%1:%2:%3").arg(l.value("nom_tbl").toString(),
                                                 l.value("etat").isNull() ? "NULL" : l.value("etat").toString(),
                                                 l.value("iu").toString());
    // Keys are filled; empty flags are left as they are by this version.
    EXPECT_EQ(tbl, QStringList({"T1::LEG1", "T2:NULL:LEG2", "T3:ok:no", "T4:no:K4"}));

    // The inner query sorts by id before the values are joined, so the text has a known order. The
    // first class keeps its default "no" and the second, whose key was empty, gets LEG2 from its
    // id. A key of "no" is thus treated as a value and not as a gap.
    EXPECT_EQ(db.scalaire("SELECT group_concat(iu, ',') FROM (SELECT iu FROM classes ORDER BY id)").toString(), "no,LEG2");
    // table_info lists columns in table order, and an added column goes last. Finding etat there
    // shows that it was appended to the existing table and that nothing was added after it.
    EXPECT_EQ(db.query("PRAGMA table_info(classes)").last().value("name").toString(), "etat");
}

// Protects the way the row number is turned into text. 9007199254740993 is 2^53 + 1, the first
// whole number that a double cannot hold. If the id passed through a floating-point value on its
// way into the key, it would come out as 9007199254740992 or in exponent form, and the key would
// no longer match the row.
TEST_F(SchemaV23V36Test, LegacyKeyHoldsTheRowNumberAsSqliteWritesIt)
{
    db.exec("CREATE TABLE biens (id INTEGER PRIMARY KEY AUTOINCREMENT, nom TEXT, iu TEXT)");
    db.execute("INSERT INTO biens (id, nom) VALUES (9007199254740993, 'Maison')");
    migrer({23});
    EXPECT_EQ(db.scalaire("SELECT iu FROM biens").toString(), "LEG9007199254740993");
}

// A step must bear being run on a database it has already upgraded. The rows inserted between the
// two runs show that data written in the meantime survives along with the schema.
TEST_F(SchemaV23V36Test, RunningTheStepsAgainChangesNothing)
{
    migrer({23, 36});
    // The key is real and the flag is empty. A second run that refilled keys or normalised flags
    // would alter this row, so it covers both.
    db.execute("INSERT INTO tbl (nom_tbl, iu, etat) VALUES ('T1', 'K1', '')");
    db.execute("INSERT INTO hotel_sejours (client_nom, iu) VALUES ('Ilunga', 'S1')");
    // Taken after the first run and before the second, so the comparison covers the second run
    // alone. Row contents are compared separately at the end of the test.
    const QStringList schema = instantaneSchema(db);
    // Calls upgrade() directly instead of going through migrer, so no check of the stored version
    // can stand between the test and a real second run.
    MigrationV23().upgrade(db, prefs());
    MigrationV36().upgrade(db, prefs());
    EXPECT_EQ(instantaneSchema(db), schema);
    // The expected text ends with the slash because the flag is still an empty string. Had it
    // become NULL, the whole concatenation would be NULL and K1 would vanish from the result too.
    EXPECT_EQ(db.scalaire("SELECT iu || '/' || etat FROM tbl").toString(), "K1/");
    EXPECT_EQ(db.scalaire("SELECT client_nom || '/' || iu FROM hotel_sejours").toString(), "Ilunga/S1");
}

// Version 36 treats an existing table differently from version 23: it adds no columns. The table
// built here lacks most of the listed ones, among them iu and etat, and has to stay that way.
TEST_F(SchemaV23V36Test, ExistingHotelStayTableIsLeftAsItWas)
{
    db.exec("CREATE TABLE hotel_sejours (id INTEGER PRIMARY KEY AUTOINCREMENT, id_chambre INTEGER NOT NULL DEFAULT 0, "
            "client_nom TEXT DEFAULT '', idm TEXT NOT NULL DEFAULT '0', id_suc TEXT NOT NULL DEFAULT '0', "
            "statut TEXT NOT NULL DEFAULT 'en_cours', status TEXT NOT NULL DEFAULT '0')");
    // sqlite_master keeps the CREATE statement of the table, and adding a column rewrites that
    // text. Comparing it before and after therefore detects an added column, a changed default and
    // a rebuild in one go.
    const QString avant = db.scalaire("SELECT sql FROM sqlite_master WHERE name='hotel_sejours'").toString();
    migrer({36});
    EXPECT_EQ(version(), 36);
    EXPECT_EQ(db.scalaire("SELECT sql FROM sqlite_master WHERE name='hotel_sejours'").toString(), avant);
    // The index is still created on the older table. That works because the table above happens to
    // have all five indexed columns, which is why they must stay in its CREATE statement.
    EXPECT_EQ(colonnesIndex(db, "hotel_sejours", "idx_hotel_sejours"), "idm, id_suc, id_chambre, statut, status");
}

// A table that cannot be created fails the version: the stored version stays at the one before,
// nothing the version made stays, and the next start runs the version again from its first table.
struct CasEchec {
    // The version under test. The database is first set to the number just below it, which is also
    // the number expected after the failure.
    int version;
    // The table whose name is taken by a view before the run, so that its creation fails.
    const char* bloquee;
    // Must be an empty string and not a null pointer in that case, because the test reads its
    // first character to decide whether to check it.
    const char* creeeAvant;   // empty when the blocked table is the first one
    // A table that must be absent after the failed run and present after the second. It may be the
    // same as the blocked one, as in the hotel_loyers case, where no later table exists to name.
    // This relies on tableExiste not counting the view of that name as a table.
    const char* pasEncore;
};

// GoogleTest finds this function by argument-dependent lookup, so it has to stay in the same
// namespace as CasEchec. Without it, a failing case would be printed as raw bytes instead of, for
// example, "v23 sections".
void PrintTo(const CasEchec& c, std::ostream* os) { *os << 'v' << c.version << ' ' << c.bloquee; }

// WithParamInterface is added beside the existing fixture because that fixture is not itself
// parameterised. The tests declared with TEST_F on the parent are not repeated for each case.
class CreationEchoueV23V36 : public SchemaV23V36Test, public ::testing::WithParamInterface<CasEchec> {};

// Plays two starts in a row on the same database: the first with one table name blocked, the
// second with the name free again. The first must leave no trace of the version, and the second
// must complete it without any repair in between.
TEST_P(CreationEchoueV23V36, StopsAtThePreviousVersionAndResumesAtTheNextStart)
{
    const CasEchec cas = GetParam();
    // Puts the database just below the version under test, for example at 22 for version 23, so
    // that this version is the one due to run and the number left behind can be checked exactly.
    MigrationService::writeDbVersion(db, cas.version - 1);
    // Tables and views share one set of names in SQLite, so as long as this view stands, no table
    // can exist under that name. The failure is real and needs no hook in the migration code, and
    // dropping the view is enough to lift it.
    db.exec(QStringLiteral("CREATE VIEW %1 AS SELECT 1 AS x").arg(cas.bloquee));
    {
        // Lives in an inner block so that the capture covers only the failing run. Output from the
        // second run is not mixed into the counts.
        CaptureConsole console;
        migrer({cas.version});
        // Exactly one line for the version and one for the blocked table. A higher count would
        // mean that the version was tried more than once or that the same creation was attempted
        // again.
        EXPECT_EQ(console.commencantPar(QStringLiteral("⚠️ Migration v%1 échouée (non bloquant) : ").arg(cas.version)).size(), 1);
        EXPECT_EQ(console.commencantPar(QStringLiteral("❌ Erreur création table ") + cas.bloquee).size(), 1);
    }
    EXPECT_EQ(version(), cas.version - 1);
    // The version number is also kept in the preferences, and both places have to agree after a
    // failure. The fallback of -1 makes an absent entry fail the test, since the expected value is
    // 22 or 35.
    EXPECT_EQ(prefs().getInt("database_version").value_or(-1), cas.version - 1);
    // This table comes before the blocked one in creation order, so it was made during the failed
    // run. Its absence shows that the work already done was undone and not merely that the version
    // stopped early. The check is skipped when the blocked table comes first and nothing precedes
    // it.
    if (*cas.creeeAvant) EXPECT_FALSE(tableExiste(db, cas.creeeAvant));
    EXPECT_FALSE(tableExiste(db, cas.pasEncore));

    db.exec(QStringLiteral("DROP VIEW %1").arg(cas.bloquee));
    // Same call as before, now with the name free. Reaching the full version depends on the stored
    // number not having moved, since a number already raised would make the version look finished.
    migrer({cas.version});
    EXPECT_EQ(version(), cas.version);
    EXPECT_TRUE(tableExiste(db, cas.bloquee));
    EXPECT_TRUE(tableExiste(db, cas.pasEncore));
}

// The cases block a table in the middle and one at an end of each version: biens is the first of
// version 23 and hotel_loyers the last of version 36. The generator builds names such as
// v23_sections. GoogleTest requires them to be unique and made of letters, digits and underscores,
// so a new case needs a pair of version and blocked table not used yet.
INSTANTIATE_TEST_SUITE_P(Versions, CreationEchoueV23V36,
                         ::testing::Values(CasEchec{23, "sections", "classes", "optionsEcole"},
                                           CasEchec{23, "biens", "", "litigeHopital"},
                                           CasEchec{36, "hotel_sejours", "hotel_reservations", "hotel_consommations"},
                                           CasEchec{36, "hotel_loyers", "hotel_garanties", "hotel_loyers"}),
                         [](const auto& info) { return "v" + std::to_string(info.param.version) + "_" + info.param.bloquee; });

// The counterpart of the test above: a table that cannot be created holds the version back, but an
// index that cannot be created does not. The version number still advances and the tables stay.
TEST_F(SchemaV23V36Test, FailuresAfterTheCreationsAreOnlyLogged)
{
    // A table holding an index's name makes that index fail.
    db.exec("CREATE TABLE idx_hotel_tarifs (x TEXT)");
    // Blocks one index of each version, so the same rule is checked for the sync indexes of
    // version 23 and for the hotel indexes of version 36.
    db.exec("CREATE TABLE idx_soins_sync (x TEXT)");
    CaptureConsole console;
    migrer({23, 36});
    EXPECT_EQ(version(), 36);
    const QStringList index = console.commencantPar("ℹ️ Index hotel_tarifs : ");
    // Stops here if the count differs, because the next line calls first() and needs an entry. The
    // whole captured output is added to the message, which shows what was logged instead.
    ASSERT_EQ(index.size(), 1) << console.lignes().join('\n').toStdString();
    EXPECT_TRUE(index.first().contains("idx_hotel_tarifs"));
    // hotel_paiements comes after hotel_tarifs in the expected list, and facturepatient after
    // soins. Finding both indexes shows that one refused index does not keep the other tables from
    // getting theirs.
    EXPECT_EQ(colonnesIndex(db, "hotel_paiements", "idx_hotel_paiements"), "idm, id_suc, id_facture, status");
    EXPECT_EQ(colonnesIndex(db, "facturepatient", "idx_facturepatient_sync"), "idm, id_suc, etat");
    // The table whose index was refused is still there, so the failure was confined to the index
    // and did not undo the creation.
    EXPECT_TRUE(tableExiste(db, "soins"));
}
}
