/*
 * Carries a local database through schema versions 28 to 51, adding columns, tables and indexes
 * and, in 47 and 48, rewriting rows as well. Tables and most columns go through helpers that let
 * an exception leave upgrade, so the version fails; indexes go through one that absorbs it, so the
 * version still completes. Within an upgrade, a table or column therefore comes before the index
 * that uses it. The versions share no state except the database, and later ones widen tables made
 * by earlier ones.
 */
#include "services/schema/migrations_v28_v51.h"
#include "services/texte_valeur.h"
#include "plateforme/journal.h"
#include "services/schema/inscription_migration.h"
#include "services/schema/tables_v19_v51.h"

namespace zolt {

namespace {
// These objects exist for the effect of their construction, during static initialisation; no code
// here reads them. C++ leaves the construction order between source files open, so the run order
// has to come from version(), not from the order of these lines. The numbers need not be
// contiguous: 35 is followed by 37.
InscriptionMigration<MigrationV28> v28;
InscriptionMigration<MigrationV29> v29;
InscriptionMigration<MigrationV30> v30;
InscriptionMigration<MigrationV31> v31;
InscriptionMigration<MigrationV32> v32;
InscriptionMigration<MigrationV33> v33;
InscriptionMigration<MigrationV34> v34;
InscriptionMigration<MigrationV35> v35;
InscriptionMigration<MigrationV37> v37;
InscriptionMigration<MigrationV38> v38;
InscriptionMigration<MigrationV41> v41;
InscriptionMigration<MigrationV44> v44;
InscriptionMigration<MigrationV46> v46;
InscriptionMigration<MigrationV47> v47;
InscriptionMigration<MigrationV48> v48;
InscriptionMigration<MigrationV50> v50;
InscriptionMigration<MigrationV51> v51;

// Creation failures fail the version (the engine retries it at the next start).
void creerV28aV51(SqliteDb& db, const char* nom)
{
    // The columns come from the shared schema description. A table that already exists is not
    // rebuilt from it, so a column added there later also needs an ajouter step for older
    // databases.
    const QString n = QString::fromUtf8(nom);
    MigrationService::createTableIfNotExists(db, n, schema::tableV19aV51(n)->definition());
}

// The last argument is a piece of SQL, not a bare value: callers pass it with its leading space,
// as in " DEFAULT 0". Nothing is caught here, so a column that cannot be added stops the upgrade.
void ajouter(SqliteDb& db, const char* table, const char* colonne, const char* type, const char* defaut)
{
    MigrationService::addColumnIfNotExists(db, QString::fromUtf8(table), QString::fromUtf8(colonne),
                                           QString::fromUtf8(type), QString::fromUtf8(defaut));
}

// Runs one statement; a failure is written with the label (after an information sign) when
// one is given, and is otherwise silent.
void indexer(SqliteDb& db, const char* sql, const char* libelle = nullptr)
{
    // Each call has its own try: if the second of three indexes cannot be built, the third is
    // still attempted.
    try {
        db.exec(QString::fromUtf8(sql));
    } catch (const std::exception& e) {
        // The label is joined directly to the error text, so it has to bring its own separator, as
        // "Index panier : " does.
        if (libelle) journal(QStringLiteral("ℹ️ ") + QString::fromUtf8(libelle) + QString::fromUtf8(e.what()));
    }
}

}

// A database without the table completes this version without the column.
void MigrationV28::upgrade(SqliteDb& db, PreferencesStore&)
{
    if (db.tableExiste(QStringLiteral("inscriptions_ecole"))) ajouter(db, "inscriptions_ecole", "frais_detail", "TEXT", " DEFAULT ''");
}

void MigrationV29::upgrade(SqliteDb& db, PreferencesStore&)
{
    if (!db.tableExiste(QStringLiteral("fraisAutres"))) return;
    ajouter(db, "fraisAutres", "portee_classes", "TEXT", " DEFAULT ''");
    ajouter(db, "fraisAutres", "public_cible", "TEXT", " DEFAULT ''");
}

// The three indexes share the prefix idm, id_suc, status and differ in the last column, so a cart
// can be reached by invoice, by table or by product. A filter on tableid alone gains little from
// them, because SQLite uses an index from its leftmost column.
void MigrationV30::upgrade(SqliteDb& db, PreferencesStore&)
{
    indexer(db, "CREATE INDEX IF NOT EXISTS idx_ventes_panier_facture ON ventes (idm, id_suc, status, facture)", "Index panier : ");
    indexer(db, "CREATE INDEX IF NOT EXISTS idx_ventes_panier_table ON ventes (idm, id_suc, status, tableid)", "Index panier : ");
    indexer(db, "CREATE INDEX IF NOT EXISTS idx_ventes_panier_produit ON ventes (idm, id_suc, status, id_produit)", "Index panier : ");
}

// No UPDATE is needed for customers already stored: SQLite gives rows that predate an added column
// its default, so they read 'no' for validate and 0 for points.
void MigrationV31::upgrade(SqliteDb& db, PreferencesStore&)
{
    if (!db.tableExiste(QStringLiteral("clients"))) return;
    ajouter(db, "clients", "validate", "TEXT", " DEFAULT 'no'");
    ajouter(db, "clients", "sys", "TEXT", " DEFAULT ''");
    ajouter(db, "clients", "points", "INTEGER", " DEFAULT 0");
    ajouter(db, "clients", "total_achat", "REAL", " DEFAULT 0");
    ajouter(db, "clients", "derniere_visite", "TEXT", " DEFAULT ''");
}

// Both tables come first because an index on an absent table would fail, and indexer would log
// that and carry on without the index.
void MigrationV32::upgrade(SqliteDb& db, PreferencesStore&)
{
    creerV28aV51(db, "horaires_classe");
    creerV28aV51(db, "jours_feries");
    indexer(db, "CREATE INDEX IF NOT EXISTS idx_horaires_classe ON horaires_classe (idm, id_suc, status)", "Index présence config : ");
    indexer(db, "CREATE INDEX IF NOT EXISTS idx_jours_feries ON jours_feries (idm, id_suc, date_ferie)", "Index présence config : ");
}

void MigrationV33::upgrade(SqliteDb& db, PreferencesStore&)
{
    ajouter(db, "apprenants", "ecole_provenance", "TEXT", " DEFAULT ''");
}

// jours_feries was made by version 32, which has to run before this one. Its annuel flag is text,
// so the default is the string '0'.
void MigrationV34::upgrade(SqliteDb& db, PreferencesStore&)
{
    ajouter(db, "jours_feries", "annuel", "TEXT", " DEFAULT '0'");
    ajouter(db, "anneescolaire", "date_debut", "TEXT", " DEFAULT ''");
    ajouter(db, "anneescolaire", "date_fin", "TEXT", " DEFAULT ''");
    creerV28aV51(db, "vacances_ecole");
    indexer(db, "CREATE INDEX IF NOT EXISTS idx_vacances_ecole ON vacances_ecole (idm, id_suc, annee_scolaire)", "Index vacances_ecole : ");
}

// The index has no id_suc: it serves a lookup by merchant, whatever the branch.
void MigrationV35::upgrade(SqliteDb& db, PreferencesStore&)
{
    creerV28aV51(db, "categories_depenses");
    indexer(db, "CREATE INDEX IF NOT EXISTS idx_categories_depenses ON categories_depenses (idm, status)", "Index categories_depenses : ");
}

// The defaults describe the rows already stored: earlier stays read as paid at 'checkout' with
// nothing paid yet, earlier reservations as priced by 'nuitee' at 0.
void MigrationV37::upgrade(SqliteDb& db, PreferencesStore&)
{
    ajouter(db, "hotel_sejours", "infos_json", "TEXT", " DEFAULT ''");
    ajouter(db, "hotel_sejours", "acompte", "REAL", " DEFAULT 0");
    ajouter(db, "hotel_sejours", "montant_paye", "REAL", " DEFAULT 0");
    ajouter(db, "hotel_sejours", "paiement_timing", "TEXT", " DEFAULT 'checkout'");
    ajouter(db, "hotel_reservations", "mode_tarif", "TEXT", " DEFAULT 'nuitee'");
    ajouter(db, "hotel_reservations", "prix_unitaire", "REAL", " DEFAULT 0");
    ajouter(db, "hotel_reservations", "tarif_iu", "TEXT", " DEFAULT ''");
}

// The default is an empty JSON array rather than an empty string, so an older rent parses as a
// history with no instalment.
void MigrationV38::upgrade(SqliteDb& db, PreferencesStore&)
{
    ajouter(db, "hotel_loyers", "paiements_json", "TEXT", " DEFAULT '[]'");
}

// SQLite has no IF NOT EXISTS for ADD COLUMN, so a repeated run raises an error; sending the
// statement through indexer without a label absorbs it.
void MigrationV41::upgrade(SqliteDb& db, PreferencesStore&)
{
    // A column already there or an absent table: nothing to do, nothing to say.
    indexer(db, "ALTER TABLE operations_paiement_taxes ADD COLUMN nom_service TEXT DEFAULT ''");
}

// The index on numero_course leaves out the branch, so a trip number is found across the
// merchant's branches. The column on depenses comes last and is the step after the table creation
// that can still fail the version.
void MigrationV44::upgrade(SqliteDb& db, PreferencesStore&)
{
    creerV28aV51(db, "courses_transport");
    indexer(db, "CREATE INDEX IF NOT EXISTS idx_courses_transport ON courses_transport (idm, id_suc, date_operation)");
    indexer(db, "CREATE INDEX IF NOT EXISTS idx_courses_transport_num ON courses_transport (idm, numero_course)");
    indexer(db, "CREATE INDEX IF NOT EXISTS idx_courses_transport_sync ON courses_transport (idm, id_suc, etat)");
    ajouter(db, "depenses", "numero_course", "TEXT", " DEFAULT ''");
}

// Sales already stored read 'oui', 'non' and an empty string for the three new columns, in that
// order.
void MigrationV46::upgrade(SqliteDb& db, PreferencesStore&)
{
    ajouter(db, "ventes", "controle_stock", "TEXT", " DEFAULT 'oui'");
    ajouter(db, "ventes", "vente_stock_insuffisant", "TEXT", " DEFAULT 'non'");
    ajouter(db, "ventes", "vendre_sans_stock", "TEXT", " DEFAULT ''");
    ajouter(db, "comptes_credit", "taux", "REAL", " DEFAULT 0");
    ajouter(db, "comptes_credit", "taux_interet", "REAL", " DEFAULT 0");
}

void MigrationV47::upgrade(SqliteDb& db, PreferencesStore&)
{
    ajouter(db, "inventaire_lignes", "iu", "TEXT", " DEFAULT ''");
    ajouter(db, "inventaire_lignes", "etat", "TEXT", " DEFAULT 'no'");
    // The two columns above stay outside this try, so failing to add them fails the version.
    // Inside it, the first failing statement skips the rest without a log line and the version
    // completes.
    try {
        // Builds the row key from the inventory code and the barcode: code INV7 with barcode 123
        // gives INV7_123. A key already filled is left alone, so a second run changes nothing. In
        // SQL a NULL on either side makes the result NULL.
        db.exec(QStringLiteral("UPDATE inventaire_lignes SET iu = code || '_' || barcode WHERE iu IS NULL OR iu = ''"));
        // Needed where etat existed before this version with no value; a column just added already
        // reads 'no'.
        db.exec(QStringLiteral("UPDATE inventaire_lignes SET etat = 'no' WHERE etat IS NULL OR etat = ''"));
        db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_invl_sync ON inventaire_lignes (idm, id_suc, etat)"));
    } catch (const std::exception&) {
    }
}

// Merges categories that have the same merchant and name. Within each group the lowest id is kept,
// products and sales naming a duplicate are moved to the kept row, and the duplicate is deleted
// once both moves have succeeded.
void MigrationV48::upgrade(SqliteDb& db, PreferencesStore&)
{
    ajouter(db, "categories", "iu", "TEXT", " DEFAULT ''");
    ajouter(db, "categories", "etat", "TEXT", " DEFAULT 'no'");
    try {
        const Lignes groupes = db.query(QStringLiteral(
            "SELECT idm, categorie, COUNT(*) AS n FROM categories WHERE categorie IS NOT NULL AND categorie <> '' "
            "GROUP BY idm, categorie HAVING COUNT(*) > 1"));
        if (groupes.isEmpty()) return;

        // Both indexes match the WHERE of the re-pointing UPDATE below, which runs once or twice
        // per duplicate and would otherwise scan the whole table each time. If one cannot be
        // built, the merge is slower but gives the same result.
        indexer(db, "CREATE INDEX IF NOT EXISTS idx_v_categorie ON ventes (idm, id_categorie)");
        indexer(db, "CREATE INDEX IF NOT EXISTS idx_p_categorie ON produits (idm, id_categorie)");

        // False when a table that exists could not be re-pointed: the duplicate it names must
        // then stay, or products and sales would name a category that is gone.
        auto repointer = [&db](const QString& nouveau, const QString& marchand, const QString& ancien) {
            bool toutRepointe = true;
            for (const char* table : {"produits", "ventes"}) {
                try {
                    // An absent table holds no reference, so it does not count as a failure.
                    if (!db.tableExiste(QLatin1String(table))) continue;
                    // A table name cannot be a bound parameter, so it is pasted in from the fixed
                    // list above; the three values are bound.
                    db.execute(QStringLiteral("UPDATE %1 SET id_categorie = ? WHERE idm = ? AND id_categorie = ?")
                                   .arg(QLatin1String(table)),
                               {nouveau, marchand, ancien});
                } catch (const std::exception& e) {
                    journal(QStringLiteral("⚠️ V48 : références de %1 non modifiées (%2)").arg(QLatin1String(table), QString::fromUtf8(e.what())));
                    // The loop goes on to the other table, but the false result keeps the
                    // duplicate.
                    toutRepointe = false;
                }
            }
            return toutRepointe;
        };

        int supprimees = 0;
        for (const auto& g : groupes) {
            const QString marchand = texteOuVide(g.value("idm"));
            const QString nom = texteOuVide(g.value("categorie"));
            const Lignes lignes = db.query(
                QStringLiteral("SELECT id, id_enligne FROM categories WHERE idm = ? AND categorie = ? ORDER BY id ASC"),
                {marchand, nom});
            // Rows whose idm is NULL are grouped above but not returned by this lookup, since SQL
            // equality does not match NULL; they are left as they are.
            if (lignes.size() < 2) continue;

            // The oldest row is kept; it takes the first server number found among its duplicates.
            const qint64 gardee = lignes.first().value("id").toLongLong();
            QString k = texteOuVide(lignes.first().value("id_enligne"));
            // Take ids 3, 8 and 9 with server numbers empty, 40 and 52. At 8, row 3 takes 40,
            // references to 8 become 40 and row 8 goes. At 9, references to 52 and then to 9
            // become 40 and row 9 goes. Row 3 remains, with number 40.
            for (qsizetype i = 1; i < lignes.size(); ++i) {
                const qint64 id = lignes[i].value("id").toLongLong();
                const QString d = texteOuVide(lignes[i].value("id_enligne"));
                if (k.isEmpty() && !d.isEmpty()) {
                    try {
                        db.execute(QStringLiteral("UPDATE categories SET id_enligne = ? WHERE id = ?"), {d, gardee});
                        // Set after the UPDATE has succeeded, so k never holds a number the kept
                        // row lacks.
                        k = d;
                    } catch (const std::exception&) {
                    }
                }
                // The number could not be handed over, so this row is still its holder and stays;
                // the next duplicate with a number gets its own try.
                if (k.isEmpty() && !d.isEmpty()) continue;
                bool repointe = true;
                // Products and sales may name a category by server number or by local id, so both
                // forms are moved.
                if (!k.isEmpty() && !d.isEmpty() && k != d) repointe = repointer(k, marchand, d);
                // The call stands before the && so that it runs even when the first move failed.
                // Without any server number the kept local id is the target: for ids 3 and 8,
                // references to 8 become 3.
                repointe = repointer(k.isEmpty() ? QString::number(gardee) : k, marchand, QString::number(id)) && repointe;
                if (!repointe) continue;   // kept, for the rows that still name it
                db.execute(QStringLiteral("DELETE FROM categories WHERE id = ?"), {id});
                ++supprimees;
            }
        }

        // Runs after the merge, so a kept row that has just taken a server number gets it as iu.
        // Rows without a server number keep the iu they have.
        db.exec(QStringLiteral("UPDATE categories SET iu = id_enligne WHERE (iu IS NULL OR iu = '' OR iu LIKE 'LEG%') "
                               "AND id_enligne IS NOT NULL AND id_enligne <> ''"));
        if (supprimees > 0) journal(QStringLiteral("🧹 V48 : %1 categorie(s) en double supprimee(s)").arg(supprimees));
    } catch (const std::exception& e) {
        journal(QStringLiteral("⚠️ V48 (non bloquant) : ") + QString::fromUtf8(e.what()));
    }
}

// The index failures are silent here, while a failed table creation still fails the version.
void MigrationV50::upgrade(SqliteDb& db, PreferencesStore&)
{
    creerV28aV51(db, "charges_produit");
    indexer(db, "CREATE INDEX IF NOT EXISTS idx_charges_produit ON charges_produit (idm, id_suc, barcode)");
    indexer(db, "CREATE INDEX IF NOT EXISTS idx_charges_produit_sync ON charges_produit (idm, id_suc, etat)");
}

void MigrationV51::upgrade(SqliteDb& db, PreferencesStore&)
{
    creerV28aV51(db, "services_transport");
    indexer(db, "CREATE INDEX IF NOT EXISTS idx_services_transport ON services_transport (idm, id_suc, status)");
    indexer(db, "CREATE INDEX IF NOT EXISTS idx_services_transport_sync ON services_transport (idm, id_suc, etat)");
}
}
