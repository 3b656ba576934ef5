/*
 * Registers five versions that prepare tables for the upload. Three of them pass a list of tables
 * to the shared column step, each with its own variant; one creates the two inventory tables, and
 * the last fills in the school year on attendance rows and indexes them. Within a version the
 * order of the steps counts, since later statements work on what earlier ones left.
 */
#include "services/schema/migrations_v19_v26.h"
#include "services/schema/colonnes_sync.h"
#include "services/schema/inscription_migration.h"
#include "services/schema/tables_v19_v51.h"
#include <QRegularExpression>

namespace zolt {

namespace {
InscriptionMigration<MigrationV19> v19;
InscriptionMigration<MigrationV22> v22;
InscriptionMigration<MigrationV24> v24;
InscriptionMigration<MigrationV25> v25;
InscriptionMigration<MigrationV26> v26;

void creerV19aV26(SqliteDb& db, const char* nom)
{
    MigrationService::createTableIfNotExists(db, QString::fromUtf8(nom), schema::tableV19aV51(QString::fromUtf8(nom))->definition());
}
}

const QStringList& MigrationV19::tables()
{
    static const QStringList l = {
        "categories", "produits", "ventes", "entre_sorties", "depenses", "clients", "fournisseurs", "journaliers",
        "bons_commandes", "proforma", "approvisionner_caisse", "solde_caisse", "biens", "paiementloyer", "tbl",
        "serveurs", "anneescolaire", "sections", "optionsEcole", "classes", "fraisAutres", "apprenants", "medecins",
        "personnelsHopital", "chambresHopital", "admissionHopital", "patients", "consultations", "facturepatient",
        "soins", "litigeHopital"};
    return l;
}

void MigrationV19::upgrade(SqliteDb& db, PreferencesStore&)
{
    // Lines without a real key cannot be acknowledged by the server: they count as sent.
    for (const char* table : {"ventes", "entre_sorties"}) {
        try {
            // This must run before the loop below, which gives rows with a null or empty key a
            // 'LEG' key; after that they could no longer be told from rows with a real one.
            db.exec(QStringLiteral("UPDATE %1 SET etat = 'ok' WHERE iu IS NULL OR iu = '' OR iu = 'no' OR iu = '0'")
                        .arg(QLatin1String(table)));
        } catch (const std::exception&) {
        }
    }
    for (const auto& t : tables()) appliquerColonnesSync(db, t, VarianteColonnesSync::vague1());
}

void MigrationV22::upgrade(SqliteDb& db, PreferencesStore&)
{
    creerV19aV26(db, "inventaires");
    creerV19aV26(db, "inventaire_lignes");
    // The three indexes share one guard: the first to fail skips those after it, and the version
    // still passes. The tables are created outside it, so an exception there fails the version.
    try {
        db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_inv_sync ON inventaires (idm, id_suc, etat)"));
        db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_inv_code ON inventaires (idm, id_suc, code)"));
        db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_invl_code ON inventaire_lignes (idm, id_suc, code, barcode)"));
    } catch (const std::exception&) {
    }
}

const QStringList& MigrationV24::tables()
{
    static const QStringList l = {
        "abonnes_salle", "abonnements_salle", "presences_gym", "tests_niveau_salle", "coachs_salle", "presences_coach",
        "parking_tarifs", "parking_places", "parking_abonnes", "parking_encaissements", "services_taxes",
        "libelles_taxes", "contribuables", "operations_paiement_taxes", "operations_changes", "produits_change",
        "operations_mobile_money", "resaux", "devises", "caisse_change", "membres_epargnes_cartes", "cartes_membres",
        "operations_epargne_carte", "travailleurs", "presences_travailleur", "sorties_travailleur", "horaires_service",
        "presences_ecole", "bus", "chauffeurs", "passagers", "destination_libelle"};
    return l;
}

void MigrationV24::upgrade(SqliteDb& db, PreferencesStore&)
{
    // This variant also treats the key 'inconnu' as missing: such a row with id 40 becomes
    // 'LEG40'.
    for (const auto& t : tables()) appliquerColonnesSync(db, t, VarianteColonnesSync::vague2());
}

const QStringList& MigrationV25::tables()
{
    static const QStringList l = {"parking_tickets", "sieges_engins", "loc_items", "loc_contrats"};
    return l;
}

void MigrationV25::upgrade(SqliteDb& db, PreferencesStore&)
{
    for (const auto& t : tables()) {
        // Not guarded: a file that cannot answer this fails the version.
        if (!db.tableExiste(t)) continue;
        // The upload flag goes into etat_sync; etat, which holds a business state in these tables,
        // is neither read nor written.
        appliquerColonnesSync(db, t, VarianteColonnesSync::vague3());
    }
}

void MigrationV26::upgrade(SqliteDb& db, PreferencesStore& prefs)
{
    if (!db.tableExiste(QStringLiteral("presences_ecole"))) return;

    // Both passes below share this condition, so a row given a year by the first is left alone by
    // the second. The texts 'no' and 'null' count as no year.
    const QString sansAnnee =
        QStringLiteral("(annee_scolaire IS NULL OR annee_scolaire = '' OR annee_scolaire = 'no' OR annee_scolaire = 'null')");

    // A school year named 2023-2024 claims the days from 2023-08-01 to 2024-07-31 (as text).
    try {
        static const QRegularExpression quatreChiffres(QStringLiteral("[0-9]{4}"));
        const Lignes annees = db.query(
            QStringLiteral("SELECT DISTINCT nom FROM anneescolaire WHERE nom IS NOT NULL AND nom <> ''"));
        for (const auto& a : annees) {
            const QString nom = a.value("nom").toString();
            // The first run of four digits is the starting year: "2023-2024" gives 2023. A name
            // without four digits in a row claims no days.
            const auto m = quatreChiffres.match(nom);
            if (!m.hasMatch()) continue;
            const int y = m.captured(0).toInt();
            // Dates written yyyy-MM-dd sort as text in calendar order, and the padding to four
            // digits keeps the bounds in that form. If two names start with the same year, the
            // first one read takes the days and the second finds none left.
            db.execute(QStringLiteral("UPDATE presences_ecole SET annee_scolaire = ? WHERE ") + sansAnnee
                           + QStringLiteral(" AND date_presence >= ? AND date_presence <= ?"),
                       {nom, QStringLiteral("%1-08-01").arg(y, 4, 10, QLatin1Char('0')),
                        QStringLiteral("%1-07-31").arg(y + 1, 4, 10, QLatin1Char('0'))});
        }
    } catch (const std::exception&) {
    }

    // The current year goes to whatever rows the dated pass left. Run earlier, it would also claim
    // the days of past years. A preference equal to "annee" is treated as not set.
    const QString annee = prefs.texte(QStringLiteral("annee"));
    if (!annee.isEmpty() && annee != QLatin1String("annee")) {
        try {
            db.execute(QStringLiteral("UPDATE presences_ecole SET annee_scolaire = ? WHERE ") + sansAnnee, {annee});
        } catch (const std::exception&) {
        }
    }

    // Without this index the rows are still right, so a failure here does not fail the version.
    try {
        db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_prese_mat_annee ON presences_ecole (idm, matricule, annee_scolaire)"));
    } catch (const std::exception&) {
    }
}
}
