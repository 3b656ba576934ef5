/*
 * Carries a database from the base schema through versions 2 to 18, mostly one business sector at
 * a time. An upgrade creates its tables, widens older ones, then runs a constant list of indexes
 * through one of two helpers that differ in how much a failed index skips. A failing table or
 * column step leaves upgrade as an exception, except in 11, 12 and 13, where table steps are
 * logged and passed over. Later versions widen tables of earlier ones, such as 7 for a table of 3
 * and 16 to 18 for those of 2, so the order must be ascending.
 */
#include "services/schema/migrations_v2_v18.h"
#include "plateforme/journal.h"
#include "services/schema/inscription_migration.h"
#include "services/schema/tables_v1.h"
#include "services/schema/tables_v2_v18.h"
#include <functional>
#include <span>

namespace zolt {

namespace {

// Holds plain pointers to string literals, which live as long as the program, so the lists below
// own nothing.
struct IndexSchema {
    // Index names are shared by the whole SQLite database, not by table. With IF NOT EXISTS, a
    // name already in use would leave the second index uncreated without an error, so each name
    // has to be unique.
    const char* nom;
    const char* table;
    // Comma-separated, in index order. The order matters: "idm, id_suc, status" helps a filter on
    // idm, or on idm and id_suc, but hardly one on status alone.
    const char* colonnes;
};

// For the single entry of indexV15 this gives CREATE INDEX IF NOT EXISTS idx_sorties_trav ON
// sorties_travailleur (idm, id_suc, date_sortie). The parts are pasted in as SQL text, so they
// have to be constants and not input.
QString sqlIndex(const IndexSchema& i)
{
    return QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (%3)")
        .arg(QString::fromUtf8(i.nom), QString::fromUtf8(i.table), QString::fromUtf8(i.colonnes));
}

QString texteErreur(const std::exception& e) { return QString::fromUtf8(e.what()); }

// The indexes lead with the merchant, then the branch, the date or the holder's key that the
// sector screens filter on. They exist for speed only: every query stays correct without them,
// which is why their failures never fail a version.
const IndexSchema indexV3[] = {
    {"idx_presg_suc_date", "presences_gym", "idm, id_suc, date_presence"},
    {"idx_presg_abonne_date", "presences_gym", "idm, iu_abonne, date_presence"},
    {"idx_abons_echeance", "abonnements_salle", "idm, id_suc, categorie, date_echeance"},
    {"idx_tests_abonne_date", "tests_niveau_salle", "idm, iu_abonne, date_test"},
    {"idx_abonnes_salle_suc", "abonnes_salle", "idm, id_suc, status"},
};

// Attendance is reached by branch, by class or by pupil. The date stands last in each of those
// three, so equality on the leading columns can be followed by a range of days.
const IndexSchema indexV4[] = {
    {"idx_prese_suc_date", "presences_ecole", "idm, id_suc, date_presence"},
    {"idx_prese_classe_date", "presences_ecole", "idm, classe, date_presence"},
    {"idx_prese_matricule_date", "presences_ecole", "idm, matricule, date_presence"},
    {"idx_apprenants_suc", "apprenants", "idm, id_suc, status"},
    {"idx_apprenants_code", "apprenants", "idm, code"},
};

// The two iu indexes leave out the branch, so a member or a card is found by key anywhere within
// the merchant.
const IndexSchema indexV5[] = {
    {"idx_mec_suc", "membres_epargnes_cartes", "idm, id_suc, status"},
    {"idx_mec_iu", "membres_epargnes_cartes", "idm, iu"},
    {"idx_cmb_membre", "cartes_membres", "idm, id_suc, iu_membre, status"},
    {"idx_cmb_iu", "cartes_membres", "idm, iu"},
    {"idx_cmb_retrait", "cartes_membres", "idm, id_suc, status_retrait, status"},
    {"idx_oec_carte", "operations_epargne_carte", "idm, id_suc, iu_carte, operation, status"},
    {"idx_oec_date", "operations_epargne_carte", "idm, id_suc, date_operation, status"},
    {"idx_oec_user", "operations_epargne_carte", "idm, id_suc, user, date_operation"},
};

// Two entries put the key before idm. A filter with equality on both columns works in either
// order, and this one also serves a search on the key alone.
const IndexSchema indexV6[] = {
    {"idx_services_taxes_idm", "services_taxes", "idm, status"},
    {"idx_libelles_taxes_idm", "libelles_taxes", "idm, id_suc, status"},
    {"idx_contribuables_idm", "contribuables", "idm, status"},
    {"idx_contribuables_code", "contribuables", "code_contribuable, idm"},
    {"idx_ops_taxes_idm", "operations_paiement_taxes", "idm, id_suc, date_operation, status"},
    {"idx_ops_taxes_iu", "operations_paiement_taxes", "iu, idm"},
};

// The qr_token index has no branch column, so a scanned code is matched across the merchant's
// branches.
const IndexSchema indexV7[] = {
    {"idx_coachs_salle_suc", "coachs_salle", "idm, id_suc, status"},
    {"idx_coachs_salle_qr", "coachs_salle", "idm, qr_token"},
    {"idx_presc_suc_date", "presences_coach", "idm, id_suc, date_presence"},
    {"idx_presc_coach_date", "presences_coach", "idm, iu_coach, date_presence"},
};

const IndexSchema indexV8[] = {
    {"idx_horaires_suc", "horaires_service", "idm, id_suc, jour"},
    {"idx_prest_suc_date", "presences_travailleur", "idm, id_suc, date_presence"},
    {"idx_prest_trav_date", "presences_travailleur", "idm, iu_travailleur, date_presence"},
};

// status comes right after the merchant. The first index then covers a date range over all
// branches, and the third, with id_suc before the date, the same range in one branch.
const IndexSchema indexV10[] = {
    {"idx_ventes_idm_date", "ventes", "idm, status, date_operation"},
    {"idx_ventes_idm_bc", "ventes", "idm, status, barcode"},
    {"idx_ventes_idm_suc_date", "ventes", "idm, status, id_suc, date_operation"},
    {"idx_journ_idm_date", "journaliers", "idm, status, date_operation"},
    {"idx_produits_idm_nom", "produits", "idm, status, produit"},
    {"idx_produits_idm_bc", "produits", "idm, status, barcode"},
};

// Ticket code and badge are looked up without the branch; the ticket state and the payment dates
// are looked up within one.
const IndexSchema indexV11[] = {
    {"idx_pk_tickets_etat", "parking_tickets", "idm, id_suc, etat"},
    {"idx_pk_tickets_code", "parking_tickets", "idm, code_ticket"},
    {"idx_pk_enc_date", "parking_encaissements", "idm, id_suc, date_operation"},
    {"idx_pk_abonnes_badge", "parking_abonnes", "idm, badge"},
};

// The first index fixes the cashier and the currency before the date, so the movements of one
// cashier in one currency can be read in date order. The second does the same for the whole
// branch.
const IndexSchema indexV12[] = {
    {"idx_cc_solde", "caisse_change", "idm, id_suc, caissier_iu, devise, date_operation"},
    {"idx_cc_suc", "caisse_change", "idm, id_suc, devise, date_operation"},
    {"idx_cc_iu", "caisse_change", "idm, iu"},
};

const IndexSchema indexV15[] = {
    {"idx_sorties_trav", "sorties_travailleur", "idm, id_suc, date_sortie"},
};

// The second index needs the zone column, which upgrade adds before it runs this list.
const IndexSchema indexV16[] = {
    {"idx_zones_ab", "zones_abonnes", "idm, id_suc, status"},
    {"idx_ab_zone", "abonnes_service", "idm, zone"},
};

const IndexSchema indexV18[] = {
    {"idx_prest_vente", "prestation_abonnes", "idm, iu_vente"},
};

// The name and the columns come from the same schema entry. A table that exists is left as it is,
// which is why some upgrades also call ajouterColonne for a column that a new table already has.
void creerV2aV18(SqliteDb& db, const char* table)
{
    const schema::Table& t = schema::tableV2V18(QString::fromUtf8(table));
    MigrationService::createTableIfNotExists(db, QString::fromUtf8(t.nom), t.definition());
}

void creerV1(SqliteDb& db, const char* table)
{
    const schema::Table* t = schema::tableV1(QString::fromUtf8(table));
    // An unknown name is a slip in the code, not in the data. Version 13 wraps this call in
    // etapeSure, so there the exception is logged and the remaining tables are still attempted.
    if (!t) throw std::logic_error("table de la version 1 inconnue");
    MigrationService::createTableIfNotExists(db, QString::fromUtf8(t->nom), t->definition());
}

// The default is a piece of SQL with its leading space. Left empty, the column has no default and
// rows already stored read NULL.
void ajouterColonne(SqliteDb& db, const char* table, const char* colonne, const char* type, const char* defaut = "")
{
    MigrationService::addColumnIfNotExists(db, QString::fromUtf8(table), QString::fromUtf8(colonne),
                                           QString::fromUtf8(type), QString::fromUtf8(defaut));
}

// One guarded block: the indexes run one after the other and the first failure ends the block;
// it is logged under the label (nothing when the label is empty) and the version completes.
void blocIndex(SqliteDb& db, std::span<const IndexSchema> index, const QString& etiquette)
{
    // With the five entries of indexV3, a failure at the third means the first two have been run
    // and the last two are not attempted.
    try {
        for (const auto& i : index) db.exec(sqlIndex(i));
    } catch (const std::exception& e) {
        if (!etiquette.isEmpty()) journal(QStringLiteral("ℹ️ ") + etiquette + texteErreur(e));
    }
}

// Each index on its own: a failure skips only that index, logged under the label when given.
void chaqueIndex(SqliteDb& db, std::span<const IndexSchema> index, const QString& etiquette)
{
    // With the six entries of indexV10, a failure at the second still leaves the other five to be
    // attempted.
    for (const auto& i : index) {
        try {
            db.exec(sqlIndex(i));
        } catch (const std::exception& e) {
            if (!etiquette.isEmpty()) journal(QStringLiteral("ℹ️ ") + etiquette + texteErreur(e));
        }
    }
}

// Runs the step before returning, so a lambda may capture the caller's locals by reference. It
// catches std::exception and logs it, which lets the caller go on to its next step and the version
// complete.
void etapeSure(const QString& libelle, const std::function<void()>& etape)
{
    try {
        etape();
    } catch (const std::exception& e) {
        journal(QStringLiteral("ℹ️ ") + libelle + texteErreur(e));
    }
}

// Within this file the objects are constructed in the order written, but nothing relies on that:
// the version number identifies each step.
InscriptionMigration<MigrationV2> v2;
InscriptionMigration<MigrationV3> v3;
InscriptionMigration<MigrationV4> v4;
InscriptionMigration<MigrationV5> v5;
InscriptionMigration<MigrationV6> v6;
InscriptionMigration<MigrationV7> v7;
InscriptionMigration<MigrationV8> v8;
InscriptionMigration<MigrationV9> v9;
InscriptionMigration<MigrationV10> v10;
InscriptionMigration<MigrationV11> v11;
InscriptionMigration<MigrationV12> v12;
InscriptionMigration<MigrationV13> v13;
InscriptionMigration<MigrationV14> v14;
InscriptionMigration<MigrationV15> v15;
InscriptionMigration<MigrationV16> v16;
InscriptionMigration<MigrationV17> v17;
InscriptionMigration<MigrationV18> v18;
}

QString MigrationV2::description() const
{
    return QStringLiteral("Tables abonnes_service et prestation_abonnes (secteur SERVICE ABONNEMENT)");
}

// Makes no index; the ones on these two tables come with versions 16 and 18, together with the
// columns they cover.
void MigrationV2::upgrade(SqliteDb& db, PreferencesStore&)
{
    creerV2aV18(db, "abonnes_service");
    creerV2aV18(db, "prestation_abonnes");
}

QString MigrationV3::description() const
{
    return QStringLiteral("Tables abonnes_salle, abonnements_salle, presences_gym, tests_niveau_salle (secteur SALLE DE SPORT)");
}

void MigrationV3::upgrade(SqliteDb& db, PreferencesStore&)
{
    creerV2aV18(db, "abonnes_salle");
    creerV2aV18(db, "abonnements_salle");
    creerV2aV18(db, "presences_gym");
    creerV2aV18(db, "tests_niveau_salle");
    // Widens a members table made before this version existed; a new one already has it.
    ajouterColonne(db, "abonnes_salle", "profession", "TEXT");
    // Runs last because its indexes name the four tables above; on an absent table the first entry
    // would fail and end the block.
    blocIndex(db, indexV3, QStringLiteral("Index SALLE DE SPORT: "));
}

QString MigrationV4::description() const
{
    return QStringLiteral("Table presences_ecole + colonnes sync apprenants (secteur ECOLE)");
}

// apprenants is widened, not created, here. Pupils already stored read 'no' for etat and 0 for
// id_enligne.
void MigrationV4::upgrade(SqliteDb& db, PreferencesStore&)
{
    creerV2aV18(db, "presences_ecole");
    ajouterColonne(db, "apprenants", "etat", "TEXT", " DEFAULT 'no'");
    ajouterColonne(db, "apprenants", "id_enligne", "INTEGER", " DEFAULT 0");
    blocIndex(db, indexV4, QStringLiteral("Index ECOLE: "));
}

QString MigrationV5::description() const
{
    return QStringLiteral("Tables membres_epargnes_cartes + cartes_membres + operations_epargne_carte (secteur EPARGNE A LA CARTE)");
}

// A table that cannot be created stops the upgrade before the indexes, and the version fails; a
// failed index is logged and the version completes.
void MigrationV5::upgrade(SqliteDb& db, PreferencesStore&)
{
    creerV2aV18(db, "membres_epargnes_cartes");
    creerV2aV18(db, "cartes_membres");
    creerV2aV18(db, "operations_epargne_carte");
    blocIndex(db, indexV5, QStringLiteral("Index EPARGNE A LA CARTE: "));
}

QString MigrationV6::description() const { return QStringLiteral("Tables secteur COLLECTE DES TAXES"); }

void MigrationV6::upgrade(SqliteDb& db, PreferencesStore&)
{
    creerV2aV18(db, "services_taxes");
    creerV2aV18(db, "libelles_taxes");
    creerV2aV18(db, "contribuables");
    creerV2aV18(db, "operations_paiement_taxes");
    // The empty label turns logging off, so an index that fails here leaves no trace.
    chaqueIndex(db, indexV6, {});
}

QString MigrationV7::description() const
{
    return QStringLiteral("Tables coachs_salle, presences_coach + colonne iu_coach (secteur SALLE DE SPORT)");
}

void MigrationV7::upgrade(SqliteDb& db, PreferencesStore&)
{
    creerV2aV18(db, "coachs_salle");
    creerV2aV18(db, "presences_coach");
    // The table dates from version 3. The column has no default, so tests recorded earlier read
    // NULL, meaning no coach is recorded.
    ajouterColonne(db, "tests_niveau_salle", "iu_coach", "TEXT");
    blocIndex(db, indexV7, QStringLiteral("Index COACHS SALLE: "));
}

QString MigrationV8::description() const
{
    return QStringLiteral("Tables horaires_service + presences_travailleur (présence des travailleurs, tous secteurs)");
}

void MigrationV8::upgrade(SqliteDb& db, PreferencesStore&)
{
    creerV2aV18(db, "horaires_service");
    creerV2aV18(db, "presences_travailleur");
    blocIndex(db, indexV8, QStringLiteral("Index PRESENCE TRAVAILLEUR: "));
}

QString MigrationV9::description() const
{
    return QStringLiteral("Colonne photo travailleurs + motif/retour prématuré presences_ecole");
}

// Attendance rows already stored read 'non' for sortie_prematuree and NULL for motif_sortie, so
// code reading the reason has to accept NULL.
void MigrationV9::upgrade(SqliteDb& db, PreferencesStore&)
{
    ajouterColonne(db, "travailleurs", "photo", "TEXT", " DEFAULT 'no'");
    ajouterColonne(db, "presences_ecole", "motif_sortie", "TEXT");
    ajouterColonne(db, "presences_ecole", "sortie_prematuree", "TEXT", " DEFAULT 'non'");
}

QString MigrationV10::description() const
{
    return QStringLiteral("Index d'analyse ventes/journaliers/produits (dashboard analytique)");
}

// Creates no table and changes no row. The indexes cover three separate tables, so each is tried
// alone: trouble with journaliers does not cost the ones on produits.
void MigrationV10::upgrade(SqliteDb& db, PreferencesStore&)
{
    chaqueIndex(db, indexV10, QStringLiteral("Index analytique ignoré : "));
}

QString MigrationV11::description() const { return QStringLiteral("Tables du secteur PARKING"); }

// No failing step stops this version: tables and indexes are each guarded and logged under the
// same label.
void MigrationV11::upgrade(SqliteDb& db, PreferencesStore&)
{
    const QString etiquette = QStringLiteral("Migration PARKING (V11) — étape ignorée : ");
    // Each table has its own guard, so if parking_places fails the other four are still attempted.
    // The lambda captures t by reference, which holds because etapeSure calls it within the same
    // iteration.
    for (const char* t : {"parking_tarifs", "parking_places", "parking_abonnes", "parking_tickets", "parking_encaissements"})
        etapeSure(etiquette, [&] { creerV2aV18(db, t); });
    chaqueIndex(db, indexV11, etiquette);
}

QString MigrationV12::description() const
{
    return QStringLiteral("Solde de caisse (secteur CHANGE ET MOBILE MONEY) — table caisse_change");
}

// Guarded in the same way as version 11. If the table cannot be made, the three indexes fail one
// by one, each with its own log line, and the version completes.
void MigrationV12::upgrade(SqliteDb& db, PreferencesStore&)
{
    const QString etiquette = QStringLiteral("Migration CAISSE CHANGE (V12) — étape ignorée : ");
    etapeSure(etiquette, [&] { creerV2aV18(db, "caisse_change"); });
    chaqueIndex(db, indexV12, etiquette);
}

QString MigrationV13::description() const
{
    return QStringLiteral("Rattrapage tables secteur CHANGE ET MOBILE MONEY (resaux, operations_*, produits_change, devises, bus)");
}

// For files that reached a later version without the exchange tables: they are made again with
// their base-schema definitions.
void MigrationV13::upgrade(SqliteDb& db, PreferencesStore&)
{
    // A table already present is left alone, so a database that has all six passes through
    // unchanged.
    for (const char* t : {"operations_mobile_money", "operations_changes", "produits_change", "bus", "devises", "resaux"})
        etapeSure(QStringLiteral("Migration RATTRAPAGE CHANGE (V13) — étape ignorée : "), [&] { creerV1(db, t); });
}

QString MigrationV14::description() const
{
    return QStringLiteral("Colonne sms_sendername (nom expéditeur SMS) sur la table login");
}

// Accounts already stored read an empty sender name rather than NULL.
void MigrationV14::upgrade(SqliteDb& db, PreferencesStore&)
{
    ajouterColonne(db, "login", "sms_sendername", "TEXT", " DEFAULT ''");
}

QString MigrationV15::description() const
{
    return QStringLiteral("Table sorties_travailleur (sorties/déplacements pendant le service)");
}

// Despite the wording of the label, only index failures are passed over; a failed table creation
// still fails the version.
void MigrationV15::upgrade(SqliteDb& db, PreferencesStore&)
{
    creerV2aV18(db, "sorties_travailleur");
    chaqueIndex(db, indexV15, QStringLiteral("Migration V15 sorties_travailleur — étape ignorée : "));
}

QString MigrationV16::description() const
{
    return QStringLiteral("Table zones_abonnes + colonne zone sur abonnes_service (gestion par zone)");
}

void MigrationV16::upgrade(SqliteDb& db, PreferencesStore&)
{
    creerV2aV18(db, "zones_abonnes");
    // SQLite refuses to add a NOT NULL column without a non-null default, so the empty string is
    // required here. Subscribers already stored then have an empty zone. The column must also
    // exist before the index on it is created below.
    ajouterColonne(db, "abonnes_service", "zone", "TEXT", " NOT NULL DEFAULT ''");
    blocIndex(db, indexV16, {});
}

QString MigrationV17::description() const { return QStringLiteral("Colonne photo sur abonnes_service (cartes abonnés)"); }

// An absent photo reads as an empty string here, whereas travailleurs.photo from version 9
// defaults to 'no'; a test for a missing photo has to follow the table.
void MigrationV17::upgrade(SqliteDb& db, PreferencesStore&)
{
    ajouterColonne(db, "abonnes_service", "photo", "TEXT", " DEFAULT ''");
    ajouterColonne(db, "abonnes_service", "photo_url", "TEXT", " DEFAULT ''");
}

QString MigrationV18::description() const
{
    return QStringLiteral("Colonnes iu_vente + montant_reduit sur prestation_abonnes (annulation d'un paiement)");
}

// Payments recorded before this version read an empty iu_vente and a reduction of 0, so they carry
// no link to a sale. The column comes before its index, whose failure would otherwise pass in
// silence.
void MigrationV18::upgrade(SqliteDb& db, PreferencesStore&)
{
    ajouterColonne(db, "prestation_abonnes", "iu_vente", "TEXT", " DEFAULT ''");
    ajouterColonne(db, "prestation_abonnes", "montant_reduit", "REAL", " DEFAULT 0");
    chaqueIndex(db, indexV18, {});
}
}
