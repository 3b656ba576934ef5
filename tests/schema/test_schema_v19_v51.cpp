/*
 * Checks what schema steps leave in a SQLite file: its tables and columns, the indexes that
 * lookups read, and the rows that upgrades rewrite. Tests work in one of two ways. Some take the
 * database that ouvrirBase() opens, already at the last version, and compare it with expected
 * tables and query plans. The others start from an empty file, run chosen steps by number, insert
 * rows in the shape those steps must handle, run the step under test and read the result back.
 * Many then run the step again and compare snapshots, since a step must change nothing when
 * repeated. The last tests drive MigrationService itself through a failed run, a resumed run and a
 * file newer than the program.
 */
#include "aide_schema_v19_v51.h"
#include "colonnes_attendues_v51.h"
#include "fixture.h"
#include "plateforme/horloge.h"
#include "services/database_service.h"
#include "services/preferences_service.h"
#include <QSet>

using namespace zolt;

namespace {

// Fixture for the tests that run steps one at a time, with short readers over SQLite's own
// catalogue. It creates no schema, so a test must first run the step that makes the tables it
// fills, usually step 1, or create a table by hand when none of the steps it runs does so.
class SchemaV19aV51Test : public test::ZoltTest {
protected:
    // The base set-up runs first, then the file is opened under the test's own folder. It starts
    // without tables.
    void SetUp() override
    {
        test::ZoltTest::SetUp();
        db.ouvrir(dossier() + "/schema.db");
        // SQLite then stops waiting for the disk after its writes, which makes the many schema
        // changes quicker. What is lost is durability after a power cut, and no test here depends
        // on that.
        db.exec("PRAGMA synchronous = OFF");
    }
    // Calls upgrade() directly instead of going through MigrationService. Steps therefore run in
    // the order given, with gaps if the test wants them, they can be run again at will, and an
    // exception reaches the test itself. The step 22 test relies on that last point, whereas a run
    // by the service stops at the failing step without throwing.
    void versions(std::initializer_list<int> vs)
    {
        for (int v : vs) test::etape(v)->upgrade(db, prefs());
    }
    // Reads the query's single value as text. A NULL also comes out as an empty string, so an
    // expected "" does not tell NULL from ''. Where the difference matters, test isNull() on the
    // value, as the enrolment test does for devise.
    QString texte(const QString& sql, const QVariantList& args = {}) { return db.scalaire(sql, args).toString(); }
    // The type is part of the match, so a view holding a table's name does not count as that
    // table. Two tests below put such a view in a step's way.
    bool existe(const QString& nom, const QString& type = "table")
    {
        return !db.query("SELECT 1 FROM sqlite_master WHERE type = ? AND name = ?", {type, nom}).isEmpty();
    }
    QStringList colonnesIndex(const QString& index)
    {
        QStringList l;
        for (const auto& c : db.query("PRAGMA index_info(" + index + ")")) l << c.value("name").toString();
        return l;
    }
    // Gives the columns in the order the table holds them, the local id first. SQLite puts a
    // column added by ALTER TABLE at the end, which is why some tests look at the last names. An
    // absent table gives an empty list.
    QStringList colonnes(const QString& table)
    {
        QStringList l;
        for (const auto& c : db.query("PRAGMA table_info(" + identifiant(table) + ")")) l << c.value("name").toString();
        return l;
    }

    // The file for steps run by hand. The tests that call ouvrirBase() work on that other database
    // and leave this one empty.
    SqliteDb db;
};

// ---- A new file ------------------------------------------------------------------------------

TEST_F(SchemaV19aV51Test, ANewFileReachesTheLastVersionWithEveryTableAsSpecified)
{
    // With a target below 52 the test is skipped, not failed, because the expected tables could
    // not all be there yet.
    if (MigrationService().versionCible() < 52)
        GTEST_SKIP() << "le programme n'enregistre pas encore toutes les versions 1 à 52 (cible actuelle v"
                     << MigrationService().versionCible() << ")";

    SqliteDb& base = ouvrirBase();
    // The version is kept twice, as text in the file's _zolt_meta table and as a number in the
    // preferences, and both must agree after opening. The number is written out here, so adding a
    // step to the program means changing it on both lines.
    EXPECT_EQ(base.scalaire("SELECT valeur FROM _zolt_meta WHERE cle = 'schema_version'").toString(), "102");
    EXPECT_EQ(prefs().getInt("database_version").value_or(0), 102);
    // The exchange desk's balances read a covering index, not the ledger's rows.
    const Lignes plan = base.query("EXPLAIN QUERY PLAN SELECT SUM(CASE WHEN sens = 'entree' THEN montant ELSE -montant END) FROM caisse_change "
                                   "WHERE status = '0' AND idm = 'M' AND id_suc = 'S' AND caissier_iu = 'C' AND devise = 'FC'");
    // Stops the test before first() is called, which must not be done on an empty list.
    ASSERT_FALSE(plan.isEmpty());
    // SQLite says COVERING when it answers from the index alone without going to the table. If the
    // balance query came to need a column outside idx_cc_soldes, the word would vanish from the
    // plan and this check would fail although the index was still used.
    EXPECT_TRUE(plan.first().value("detail").toString().contains("COVERING INDEX idx_cc_soldes")) << plan.first().value("detail").toString().toStdString();
    // A tax home's period over every branch and the parking's present vehicles read their own rows only.
    for (const auto& [requete, index] : QList<QPair<QString, QString>>{
             {"SELECT devise, SUM(montant) FROM operations_paiement_taxes WHERE idm = 'M' AND date_operation BETWEEN '2026-12-01' AND '2026-12-18' "
              "AND status = '0' GROUP BY devise",
              "COVERING INDEX idx_ops_taxes_periode"},
             {"SELECT * FROM parking_tickets WHERE idm = 'M' AND status = '0' AND etat = 'en_cours'", "INDEX idx_pk_tickets_presents"},
             {"SELECT COUNT(*) FROM parking_tickets WHERE idm = 'M' AND status = '0' AND date_operation = '2026-12-18' AND id_suc = 'S'",
              "INDEX idx_pk_tickets_jour"},
             // A products import asks for the merchant's categories in each batch that makes one.
             {"SELECT categorie, id_enligne FROM categories WHERE idm = 'M'", "INDEX idx_categories_idm (idm=?)"},
             // An exchange operation coming back from the server is found by its key.
             {"SELECT status FROM operations_changes WHERE iu = 'K' AND idm = 'M'", "INDEX idx_operations_changes_cle"},
             // A hotel branch's balances and payments of one currency are one range of an index each.
             {"SELECT COUNT(*), TOTAL(solde), MAX(id) FROM hotel_factures WHERE idm = 'M' AND id_suc = 'S' AND status = '0' AND devise = 'FC' "
              "AND statut IS NOT 'annulee' AND solde > 0.0001 AND solde < 9e999",
              "COVERING INDEX idx_hotel_factures_devise_solde (idm=? AND id_suc=? AND status=? AND devise=? AND solde>? AND solde<?)"},
             {"SELECT TOTAL(montant_paye), MAX(id) FROM hotel_factures WHERE idm = 'M' AND id_suc = 'S' AND status = '0' AND devise = 'FC' "
              "AND statut IS NOT 'annulee' AND montant_paye > 0 AND montant_paye < 9e999",
              "COVERING INDEX idx_hotel_factures_devise_paye (idm=? AND id_suc=? AND status=? AND devise=? AND montant_paye>? AND montant_paye<?)"}}) {
        // The text looked for is part of the plan's first line. Where it includes the bracketed
        // terms, as in (idm=? AND id_suc=? AND status=? ...), it also pins how many leading
        // columns the search uses; a name alone would still match if the search narrowed on fewer
        // of them.
        const Lignes p = base.query("EXPLAIN QUERY PLAN " + requete);
        ASSERT_FALSE(p.isEmpty());
        EXPECT_TRUE(p.first().value("detail").toString().contains(index)) << p.first().value("detail").toString().toStdString();
    }

    // Two sets to be compared both ways: the tables listed with their expected columns, and those
    // found in the file. The sqlite_ tables are SQLite's own and _zolt_meta is the version record,
    // so the query leaves them out.
    QSet<QString> attendues, presentes;
    for (const auto& t : test::colonnesAttenduesV51()) attendues.insert(QString::fromUtf8(t.table));
    for (const auto& l : base.query("SELECT name FROM sqlite_master WHERE type='table' "
                                    "AND name NOT LIKE 'sqlite_%' AND name <> '_zolt_meta'"))
        presentes.insert(l.value("name").toString());
    // The totals the database keeps beside the exchange ledger, the operation tables, the
    // receipts and expenses of each trip, the tax payments of each day and the savings members'
    // operations; the school year whose fees the learners' paid totals count.
    for (const QString t : {"caisse_change_soldes", "operations_mobile_money_jours", "operations_changes_jours", "recettes_courses", "depenses_courses",
                            "taxes_par_jour", "operations_membres", "ecole_annee_courante", "totaux_ecriture"})
        EXPECT_TRUE(presentes.remove(t)) << "table des totaux absente : " << t.toStdString();
    // The index of the products' name and barcode pieces, the tables the database keeps it in,
    // the products changed since it was last brought up to date, and the six-letter pieces.
    for (const QString t : {"produits_fragments", "produits_fragments_data", "produits_fragments_idx", "produits_fragments_content",
                            "produits_fragments_docsize", "produits_fragments_config", "produits_fragments_attente", "produits_morceaux"})
        EXPECT_TRUE(presentes.remove(t)) << "index des fragments absent : " << t.toStdString();
    // The same for the learners' searched columns.
    for (const QString t : {"apprenants_fragments", "apprenants_fragments_data", "apprenants_fragments_idx", "apprenants_fragments_content",
                            "apprenants_fragments_docsize", "apprenants_fragments_config", "apprenants_fragments_attente"})
        EXPECT_TRUE(presentes.remove(t)) << "index des fragments des apprenants absent : " << t.toStdString();
    // What this device made once, by key: the local network's requests with their first answers,
    // and the writes made after waiting for a long write.
    for (const QString t : {"demandes_reseau_recues", "ecritures_attente_faites"})
        EXPECT_TRUE(presentes.remove(t)) << "table des écritures faites une fois absente : " << t.toStdString();
    // What an opening balance laid from the server's figure counts beyond the rows held when laid.
    EXPECT_TRUE(presentes.remove(QStringLiteral("reports_serveur"))) << "table des reports posés d'après le serveur absente";
    // What the server holds of the stock rows a change here keeps waiting to go up.
    EXPECT_TRUE(presentes.remove(QStringLiteral("etats_envoyes"))) << "table des états que le serveur tient des lignes en attente absente";
    // The stock rows this device holds exactly as the server last gave them.
    EXPECT_TRUE(presentes.remove(QStringLiteral("copies_recues"))) << "table des lignes tenues telles que le serveur les a données absente";
    // The server's figures of the kept totals a reception is about to move.
    EXPECT_TRUE(presentes.remove(QStringLiteral("totaux_recus"))) << "table des chiffres du serveur des totaux reçus absente";
    // A hotel invoice's live payments per currency, which its balance and status read.
    EXPECT_TRUE(presentes.remove(QStringLiteral("hotel_factures_payes"))) << "table des paiements des factures par devise absente";
    // A hotel invoice's totals owed per currency, read from its lines when it is written.
    EXPECT_TRUE(presentes.remove(QStringLiteral("hotel_factures_dus"))) << "table des montants dus des factures par devise absente";
    // What a hotel invoice showed paid that an upgrade could not tie to a payment, and the
    // payments whose link it could not know.
    EXPECT_TRUE(presentes.remove(QStringLiteral("hotel_factures_avant"))) << "table des montants payés avant la mise à jour absente";
    // remove() returns false when the name was not in the set, so one line both proves that the
    // table exists and takes it out before the search for unexpected tables further down. The same
    // holds for the lines around it.
    EXPECT_TRUE(presentes.remove(QStringLiteral("hotel_paiements_avant"))) << "table des paiements au lien inconnu absente";
    // The record of the products' code changes, by their key.
    EXPECT_TRUE(presentes.remove(QStringLiteral("codes_quittes"))) << "table des changements de code des produits absente";
    // The counts this device made, whose record names the rows it makes or deletes in their minute.
    EXPECT_TRUE(presentes.remove(QStringLiteral("comptes_ici"))) << "table des comptes faits sur cet appareil absente";
    // The deletions this device made, by key, which a reception writing over the row keeps.
    EXPECT_TRUE(presentes.remove(QStringLiteral("suppressions_ici"))) << "table des suppressions faites sur cet appareil absente";
    // The two differences catch opposite mistakes: a listed table that no step made, and a table
    // made by a step but listed nowhere. A new table must therefore be added either to the
    // expected columns or to the removals above. ADD_FAILURE lets the test go on, so one run names
    // all the tables concerned.
    for (const auto& t : attendues - presentes) ADD_FAILURE() << "table absente : " << t.toStdString();
    for (const auto& t : presentes - attendues) ADD_FAILURE() << "table inattendue : " << t.toStdString();

    for (const auto& t : test::colonnesAttenduesV51()) {
        const QString table = QString::fromUtf8(t.table);
        const Lignes info = base.query("PRAGMA table_info(" + identifiant(table) + ")");
        if (info.isEmpty()) continue;
        // Column 0 is the local row number.
        ASSERT_GE(info.size(), 1) << t.table;
        EXPECT_EQ(info[0].value("name").toString(), "id") << t.table;
        EXPECT_EQ(info[0].value("type").toString(), "INTEGER") << t.table;
        EXPECT_EQ(info[0].value("pk").toInt(), 1) << t.table;
        QStringList obtenu, attendu;
        // Starts at 1 because the id column was checked on its own just above. Each remaining
        // column becomes one line of text with its name, type, NOT NULL flag and default, so a
        // difference in any of the four shows plainly in the failure message.
        for (qsizetype i = 1; i < info.size(); ++i) {
            const auto& c = info[i];
            obtenu << QString("%1 %2 notnull=%3 default=%4")
                          .arg(c.value("name").toString(), c.value("type").toString())
                          .arg(c.value("notnull").toInt())
                          .arg(c.value("dflt_value").isNull() ? "∅" : c.value("dflt_value").toString());
        }
        // The expected side must be formatted exactly like the obtained one, since whole strings
        // are compared. Here a null defaut pointer means no default and gives the same ∅.
        for (const auto& c : t.colonnes)
            attendu << QString("%1 %2 notnull=%3 default=%4")
                           .arg(QString::fromUtf8(c.nom), QString::fromUtf8(c.type))
                           .arg(c.nonNul)
                           .arg(c.defaut ? QString::fromUtf8(c.defaut) : QString("∅"));
        // Compares whole lists, so the columns' order counts as well as their definitions. A
        // column added in another place fails even when its name and type are right.
        EXPECT_EQ(obtenu, attendu) << "table " << t.table;
    }
}

// Each sector screen's lookups read the index the schema made for them, on a new file, before
// any screen has opened: the trip journal, the passengers, the bus rental, the savings
// operations, the card savings archive, the gym, the hotel overview, the staff attendance, the
// expenses, the salon and the stock screens.
TEST_F(SchemaV19aV51Test, EachSectorLookupReadsTheIndexOfItsSchemaStep)
{
    SqliteDb& base = ouvrirBase();
    // The trips of a month, used as a subquery in the first two cases. They require the totals
    // tables to be searched by their full key, one search per trip number, instead of being read
    // through. SQLite writes USING PRIMARY KEY for a table stored by its key without a row number;
    // an ordinary table would show an automatic index there.
    const QString trips = "SELECT numero_course FROM courses_transport WHERE idm = 'M' AND id_suc = 'S' AND status = '0' "
                          "AND date_operation BETWEEN '2026-12-01' AND '2026-12-31' AND numero_course <> ''";
    // True for a rent with something left to pay, and also for one whose figures cannot be trusted
    // as numbers. With 100 due, 60 paid and 40 taken from the deposit, 0 is left, below 0.005, and
    // the row drops out; with only the 60 paid, 40 is left and it stays. 9e999 overflows to
    // infinity, and SQLite sorts text above numbers, so a missing or textual amount due fails the
    // range test and the NOT keeps the row.
    const QString loyerDu = "NOT ((COALESCE(montant_du, '') < 9e999 AND COALESCE(montant_du, '') > -9e999) AND "
                            "(COALESCE(montant_paye, 0) < 9e999 AND COALESCE(montant_paye, 0) > -9e999) AND "
                            "(COALESCE(deduit_garantie, 0) < 9e999 AND COALESCE(deduit_garantie, 0) > -9e999) AND "
                            "montant_du - COALESCE(montant_paye, 0) - COALESCE(deduit_garantie, 0) < 0.005)";
    // Each pair holds a query and a piece of text its plan must contain. The queries' exact
    // wording matters: the unary plus in +id_suc, for example, bars that column from index use, so
    // the search there goes by idm and iu alone. When one of these queries changes in the program,
    // its copy here must follow for the check to keep its meaning.
    const QList<QPair<QString, QString>> cas{
        {"SELECT numero, devise, montant FROM recettes_courses WHERE idm = 'M' AND id_suc = 'S' AND numero IN (" + trips + ")",
         "SEARCH recettes_courses USING PRIMARY KEY (idm=? AND id_suc=? AND numero=?)"},
        {"SELECT numero, devise, montant FROM depenses_courses WHERE idm = 'M' AND id_suc = 'S' AND numero IN (" + trips + ")",
         "SEARCH depenses_courses USING PRIMARY KEY (idm=? AND id_suc=? AND numero=?)"},
        {"SELECT jour, devise, montant FROM taxes_par_jour WHERE idm = 'M' AND id_suc = 'S'", "SEARCH taxes_par_jour USING PRIMARY KEY (idm=? AND id_suc=?)"},
        {"SELECT id, montant, iu, nom, telephone, adresse, destination, siege, heure, mode_paiement, date_operation, sys FROM passagers "
         "WHERE status = '0' AND idm = 'M' AND id_suc = 'S' AND date_operation BETWEEN '2026-11-01' AND '2026-11-30'",
         "COVERING INDEX idx_passagers_liste (idm=? AND id_suc=? AND status=? AND date_operation>? AND date_operation<?)"},
        {"SELECT devise, SUM(tot_pv) FROM ventes WHERE status = '0' AND idm = 'M' AND id_suc = 'S' AND date_operation >= '2026-12-01' "
         "AND date_operation < '2027-01-01' GROUP BY devise",
         "COVERING INDEX idx_ventes_periode_montants"},
        {"SELECT id_produit, client, devise, SUM(tot_pv) FROM ventes WHERE status = '6' AND idm = 'M' AND id_suc = 'S' GROUP BY id_produit, client, devise",
         "COVERING INDEX idx_ventes_bus_impayes"},
        {"SELECT devise, SUM(montant) FROM depenses WHERE status = '0' AND idm = 'M' AND id_suc = 'S' AND date_operation >= '2026-12-01' "
         "AND date_operation < '2027-01-01' GROUP BY devise",
         "COVERING INDEX idx_depenses_bus_mois"},
        {"SELECT devise, numero_compte, SUM(montant) FROM operations WHERE iu_membre = 'A' AND status = '0' GROUP BY devise, numero_compte",
         "COVERING INDEX idx_operations_membre"},
        {"SELECT * FROM operations WHERE idm = 'M' AND id_suc = 'S' AND date_operation = '2026-12-18'", "INDEX idx_operations_jour"},
        {"SELECT status FROM operations WHERE iu = 'K' AND idm = 'M'", "INDEX idx_operations_iu"},
        // A receipts row just written, read back by its key for its direct upload.
        {"SELECT * FROM ventes WHERE idm = 'M' AND +id_suc = 'S' AND iu = 'K' ORDER BY id DESC LIMIT 1", "INDEX idx_v_iu_bc (idm=? AND iu=?)"},
        {"SELECT * FROM comptes_epargne WHERE iu_membre = 'A' AND status = '0'", "INDEX idx_comptes_epargne_membre"},
        {"SELECT * FROM comptes_credit WHERE iu_membre = 'A' AND status = '0'", "INDEX idx_comptes_credit_membre"},
        {"SELECT iu_carte, MAX(date_operation) FROM operations_epargne_carte WHERE idm = 'M' AND operation = 'Retrait' AND status = '0' GROUP BY iu_carte",
         "COVERING INDEX idx_oec_retraits"},
        {"SELECT iu_carte, MAX(date_operation) FROM operations_epargne_carte WHERE idm = 'M' AND operation = 'retrait' AND status = '0' "
         "AND date_operation >= '2026-01-01' GROUP BY iu_carte",
         "COVERING INDEX idx_oec_retraits"},
        {"SELECT COUNT(*) FROM presences_gym WHERE idm = 'M' AND id_suc = 'S' AND status = '0' AND date_presence = '2026-12-18'",
         "COVERING INDEX idx_presences_gym_jour"},
        {"SELECT MAX(date_presence) FROM presences_gym WHERE idm = 'M' AND iu_abonne = 'A' AND status = '0'", "COVERING INDEX idx_presences_gym_abonne"},
        {"SELECT COUNT(*) FROM abonnements_salle WHERE idm = 'M' AND id_suc = 'S' AND status = '0' AND date_echeance >= '2026-12-18' "
         "AND date_echeance <= '2026-12-25'",
         "COVERING INDEX idx_abonnements_salle_echeance"},
        {"SELECT iu_abonne, categorie, date_echeance FROM abonnements_salle WHERE idm = 'M' AND id_suc = 'S' AND status = '0' "
         "ORDER BY iu_abonne DESC, categorie DESC, date_echeance DESC",
         "COVERING INDEX idx_abonnements_salle_resume"},
        {"SELECT COUNT(*) FROM abonnes_salle WHERE idm = 'M' AND id_suc = 'S' AND status = '0' AND coaching = 'oui'", "COVERING INDEX idx_abonnes_salle_registre"},
        {"SELECT iu, nom, telephone, sexe, adresse, profession, qr_token, coaching, devise, montant_acces, montant_coaching FROM abonnes_salle "
         "WHERE idm = 'M' AND id_suc = 'S' AND status = '0' ORDER BY nom COLLATE NOCASE",
         "COVERING INDEX idx_abonnes_salle_registre"},
        {"SELECT categorie_resto, devise, SUM(tot_pv) FROM ventes WHERE idm = 'M' AND id_suc = 'S' AND status = '0' "
         "AND categorie_resto IN ('SALLE_ACCES', 'SALLE_COACHING') AND date_operation BETWEEN '2026-12-01' AND '2026-12-31' GROUP BY categorie_resto, devise",
         "INDEX idx_ventes_salle_revenus"},
        {"SELECT COUNT(*) FROM hotel_sejours WHERE idm = 'M' AND id_suc = 'S' AND status = '0' AND statut = 'en_cours'",
         "COVERING INDEX idx_hotel_sejours_statut_sortie"},
        {"SELECT COUNT(*) FROM hotel_reservations WHERE idm = 'M' AND id_suc = 'S' AND status = '0' AND statut = 'confirmee'",
         "COVERING INDEX idx_hotel_reservations_statut"},
        {"SELECT id_locataire, periode, montant_du, montant_paye, deduit_garantie, devise FROM hotel_loyers WHERE idm = 'M' AND id_suc = 'S' "
         "AND status = '0' AND periode <= '2026-12' AND " + loyerDu + " ORDER BY periode DESC",
         "INDEX idx_hotel_loyers_dus"},
        {"SELECT id FROM presences_travailleur WHERE idm = 'M' AND iu = 'K'", "INDEX idx_presences_travailleur_iu"},
        {"SELECT * FROM depenses WHERE idm = 'M' AND date_operation BETWEEN '2026-12-01' AND '2026-12-31'", "INDEX idx_depenses_periode"},
        {"SELECT id_produit, tableid, tot_pv, devise FROM ventes WHERE idm = 'M' AND id_suc = 'S' AND status = '0' "
         "AND date_operation BETWEEN '2026-01-01' AND '2026-12-31'",
         "COVERING INDEX idx_ventes_periode_montants"},
        {"SELECT produit, barcode FROM produits WHERE idm = 'M' AND id_suc = 'S' AND status = '0' ORDER BY produit", "COVERING INDEX idx_produits_nom"},
        {"SELECT id FROM produits_morceaux WHERE morceau = 'uit 12' ORDER BY produit, id LIMIT 30", "SEARCH produits_morceaux USING PRIMARY KEY (morceau=?)"},
        {"SELECT devise FROM produits WHERE barcode = 'B'", "COVERING INDEX idx_produits_devise"},
        {"SELECT * FROM entre_sorties WHERE id_produit = 'P' AND date_operation = '2026-12-18'", "INDEX idx_entre_sorties_jour"},
        {"SELECT * FROM entre_sorties WHERE idm = 'M' AND id_suc = 'S' AND date_operation = '2026-12-18'", "INDEX idx_entre_sorties_idm"},
        {"SELECT id FROM entre_sorties WHERE idm = 'M' AND id_suc = 'S' AND barcode = 'B' AND operation = 'Report initial'", "INDEX idx_es_reports"},
        // A count's rows of its day, at its save and at its validation.
        {"SELECT iu FROM entre_sorties WHERE idm = 'M' AND id_suc = 'S' AND barcode = 'B' AND date_operation >= '2026-12-18' "
         "AND operation IS NOT 'Report initial'",
         "INDEX idx_es_produit_jour (idm=? AND id_suc=? AND barcode=? AND date_operation>?)"},
        {"SELECT iu FROM ventes WHERE idm = 'M' AND id_suc = 'S' AND barcode = 'B' AND date_operation >= '2026-12-18'",
         "INDEX idx_v_produit_jour (idm=? AND id_suc=? AND barcode=? AND date_operation>?)"},
    };
    for (const auto& [requete, index] : cas) {
        // A plan can have several lines, for a subquery, a sort or a grouping, and the expected
        // index may be on any of them. They are joined before the search, and the failure message
        // shows the whole plan.
        QStringList details;
        for (const auto& l : base.query("EXPLAIN QUERY PLAN " + requete)) details << l.value("detail").toString();
        EXPECT_TRUE(details.join('|').contains(index)) << index.toStdString() << " : " << details.join(" | ").toStdString();
    }
}

// The shop's own screens read the indexes of their schema step on a new file, before any
// screen has opened: invoices and credit, the sales history, the checkout, the loyalty ledger,
// the catalogue, the customers, the pro-forma and order histories, the dashboard, the savings
// members, the school and the hospital.
TEST_F(SchemaV19aV51Test, EachShopLookupReadsTheIndexOfItsSchemaStep)
{
    SqliteDb& base = ouvrirBase();
    // Pairs as in the sector test. In the school case +date_operation keeps the sort from steering
    // SQLite to an index by date, so the equality columns choose idx_v_recalc. The ranges on
    // patients' names carry COLLATE NOCASE because SQLite uses an index for a text comparison only
    // when both have the same collation.
    const QList<QPair<QString, QString>> cas{
        {"SELECT * FROM ventes WHERE idm = 'M' AND facture = 'F1'", "INDEX idx_ventes_facture (idm=? AND facture=?)"},
        {"SELECT * FROM ventes WHERE idm = 'M' AND client = 'C' AND id_suc = 'S' AND status = '0' AND date_operation >= '2026-12-01'",
         "INDEX idx_ventes_client_periode (idm=? AND client=? AND id_suc=? AND status=? AND date_operation>?)"},
        {"SELECT DISTINCT client FROM ventes WHERE idm = 'M' AND status = '2' AND delete_time = 'no'", "COVERING INDEX idx_ventes_credit_vivant"},
        {"SELECT * FROM journaliers WHERE idm = 'M' AND client = 'C'", "INDEX idx_journaliers_client (idm=? AND client=?)"},
        {"SELECT * FROM clients WHERE idm = 'M' AND client = 'C'", "INDEX idx_clients_nom (idm=? AND client=?)"},
        {"SELECT devise, TOTAL(tot_pv), TOTAL(tot_pa) FROM ventes WHERE idm = 'M' AND date_operation >= '2026-01-01' AND date_operation < '2027-01-01' "
         "AND status = 0 GROUP BY devise",
         "COVERING INDEX idx_ventes_montants_periode"},
        {"SELECT * FROM produits WHERE idm = 'M' AND id_suc = 'S' AND status = '0' AND nature = 'Produit'",
         "INDEX idx_produits_idm_suc_status_nature (idm=? AND id_suc=? AND status=? AND nature=?)"},
        {"SELECT * FROM produits WHERE idm = 'M' AND id_suc = 'S' AND barcode = 'B'", "INDEX idx_produits_idm_suc_barcode (idm=? AND id_suc=? AND barcode=?)"},
        {"SELECT * FROM ventes WHERE id_produit = 'P' AND status = '0'", "INDEX idx_ventes_idproduit_status (id_produit=? AND status=?)"},
        {"SELECT * FROM produits WHERE idm = 'M' AND id_suc = 'S' AND status = '0' ORDER BY qte DESC, produit COLLATE NOCASE LIMIT 50",
         "INDEX idx_produits_catalogue (idm=? AND id_suc=? AND status=?)"},
        {"SELECT COUNT(*) FROM ventes WHERE facture = 'FS20261218120000' AND id_suc = 'S'", "COVERING INDEX idx_ventes_numero_facture"},
        {"SELECT * FROM gestion_fidelite WHERE iu = 'K'", "INDEX idx_gestion_fidelite_iu (iu=?)"},
        {"SELECT COALESCE(SUM(point), 0) FROM gestion_fidelite WHERE client = 'C' AND status = '0' AND type = 'Sortie'", "INDEX idx_gestion_fidelite_client (client=? AND type=?)"},
        {"SELECT id FROM journaliers WHERE idm = 'M' AND iu = 'K'", "INDEX idx_journaliers_iu (idm=? AND iu=?)"},
        {"SELECT id, barcode FROM produits WHERE idm = 'M' AND id_suc = 'S' AND status = '0' ORDER BY qte DESC, produit COLLATE NOCASE, id LIMIT 50",
         "COVERING INDEX idx_produits_catalogue"},
        {"SELECT * FROM clients WHERE idm = 'M' AND status = '0' AND id_suc = 'S'", "INDEX idx_clients_idm_status (idm=? AND status=? AND id_suc=?)"},
        {"SELECT facture, client, date_operation, TOTAL(pv * qte) - TOTAL(remise) + TOTAL(tva) FROM proforma WHERE idm = 'M' AND id_suc = 'S' "
         "AND status = '0' GROUP BY facture, client, date_operation ORDER BY facture, client, date_operation",
         "COVERING INDEX idx_proforma_historique"},
        {"SELECT num, fournisseur, date_operation, TOTAL(pa * qte) FROM bons_commandes WHERE idm = 'M' AND id_suc = 'S' AND fournisseur IS NOT NULL "
         "AND status <> '1' GROUP BY num, fournisseur, date_operation ORDER BY num, fournisseur, date_operation",
         "COVERING INDEX idx_bons_commandes_historique"},
        // The dashboard's day of sales, expenses and products read the wider indexes that hold
        // the narrower ones it made before.
        {"SELECT * FROM ventes WHERE idm = 'M' AND date_operation = '2026-12-18'", "INDEX idx_ventes_montants_periode (idm=? AND date_operation=?)"},
        {"SELECT * FROM depenses WHERE idm = 'M' AND date_operation = '2026-12-18'", "INDEX idx_depenses_periode (idm=? AND date_operation=?)"},
        {"SELECT * FROM ventes WHERE idm = 'M' AND id_suc = 'S' AND status = '0'", "INDEX idx_v_panier (idm=? AND id_suc=? AND status=?)"},
        {"SELECT * FROM journaliers WHERE idm = 'M' AND date_operation = '2026-12-18'", "INDEX idx_tdb_journaliers_jour (idm=? AND date_operation=?)"},
        {"SELECT * FROM entre_sorties WHERE idm = 'M' AND date_operation = '2026-12-18'", "INDEX idx_tdb_entrees_jour (idm=? AND date_operation=?)"},
        {"SELECT * FROM approvisionner_caisse WHERE idm = 'M' AND date_operation = '2026-12-18'", "INDEX idx_tdb_appro_jour (idm=? AND date_operation=?)"},
        {"SELECT * FROM solde_caisse WHERE idm = 'M' AND date_operation = '2026-12-18'", "INDEX idx_tdb_solde_jour (idm=? AND date_operation=?)"},
        {"SELECT * FROM membres_epargne WHERE iu = 'K' AND idm = 'M' AND id_suc = 'S'", "INDEX idx_membres_epargne_iu (iu=? AND idm=? AND id_suc=?)"},
        {"SELECT MIN(date_presence), MAX(date_presence) FROM presences_ecole WHERE idm = 'M' AND classe = '1A' AND annee_scolaire = '2026-2027'",
         "INDEX idx_prese_classe_annee_date"},
        {"SELECT * FROM ventes WHERE idm = 'M' AND id_suc = 'S' AND barcode = 'E1' AND status = 0 ORDER BY +date_operation DESC, id DESC",
         "INDEX idx_v_recalc (idm=? AND id_suc=? AND barcode=? AND status=?)"},
        {"SELECT * FROM inscriptions_ecole WHERE idm = 'M' AND id_suc = 'S' AND status = '0' AND matricule = 'E1' AND annee_scolaire = '2026-2027'",
         "INDEX idx_inscriptions_matricule (idm=? AND id_suc=? AND matricule=? AND annee_scolaire=?)"},
        {"SELECT id FROM apprenants WHERE code = 'E1' AND idm = 'M' AND id_suc = 'S'", "INDEX idx_apprenants_code_branche (code=? AND idm=? AND id_suc=?)"},
        {"SELECT code_chambre, COUNT(*) AS n FROM patients WHERE status = '0' AND idm = 'M' AND id_suc = 'S' AND code_chambre <> 'no' GROUP BY code_chambre",
         "COVERING INDEX idx_patients_occupation"},
        {"SELECT * FROM patients WHERE idm = 'M' AND id_suc = 'S' AND nom >= 'ka' COLLATE NOCASE AND nom < 'kb' COLLATE NOCASE",
         "INDEX idx_patients_nom"},
        {"SELECT * FROM patients WHERE idm = 'M' AND id_suc = 'S' AND prenom >= 'ka' COLLATE NOCASE AND prenom < 'kb' COLLATE NOCASE",
         "INDEX idx_patients_prenom"},
        {"SELECT * FROM consultations WHERE status = '0' AND idm = 'M' AND id_suc = 'S' ORDER BY id DESC LIMIT 50", "INDEX idx_consultations_branche"},
        {"SELECT TOTAL(montant_paye) FROM consultations WHERE idm = 'M' AND id_suc = 'S' AND date_consultation = '2026-12-18'",
         "INDEX idx_consultations_jour (idm=? AND id_suc=? AND date_consultation=?)"},
    };
    for (const auto& [requete, index] : cas) {
        QStringList details;
        for (const auto& l : base.query("EXPLAIN QUERY PLAN " + requete)) details << l.value("detail").toString();
        EXPECT_TRUE(details.join('|').contains(index)) << index.toStdString() << " : " << details.join(" | ").toStdString();
    }
    // A file whose screens made the indexes that wider ones hold loses them at the step, and
    // keeps the ones it made as the step makes them.
    const QList<QPair<QString, QString>> anciens{{"idx_ventes_credit", "ventes (idm, status, client)"},
                                                 {"idx_proforma_branche", "proforma (idm, id_suc, status, facture)"},
                                                 {"idx_ventes_idm_suc_status", "ventes (idm, id_suc, status)"},
                                                 {"idx_tdb_ventes_jour", "ventes(idm, date_operation)"},
                                                 {"idx_tdb_depenses_jour", "depenses(idm, date_operation)"},
                                                 {"idx_tdb_produits_suc_barcode", "produits(idm, id_suc, barcode)"},
                                                 {"idx_produits_page_ventes", "produits (idm, id_suc, status, qte DESC, produit COLLATE NOCASE)"}};
    // Puts back by hand the narrower indexes an older file could hold. There is no IF NOT EXISTS,
    // so this line would also fail if the finished schema still had an index of one of these
    // names.
    for (const auto& [nom, cible] : anciens) base.exec("CREATE INDEX " + nom + " ON " + cible);
    // The index's text is read before the step runs, to show afterwards that it was left as it was
    // and not made anew in another form.
    const QString gardee = base.scalaire("SELECT sql FROM sqlite_master WHERE name = 'idx_clients_idm_status'").toString();
    // Step 62 is run on a file already at the last version, so it must bear finding its own
    // indexes in place while it drops the old ones.
    test::etape(62)->upgrade(base, prefs());
    for (const auto& [nom, cible] : anciens)
        EXPECT_TRUE(base.query("SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = ?", {nom}).isEmpty()) << nom.toStdString();
    // Without this check, an index missing both before and after would give two empty strings, and
    // the comparison below would pass.
    EXPECT_FALSE(gardee.isEmpty());
    EXPECT_EQ(base.scalaire("SELECT sql FROM sqlite_master WHERE name = 'idx_clients_idm_status'").toString(), gardee);
}

// ---- Versions 19, 24 and 25: upload flags and row keys ----------------------------------------

TEST_F(SchemaV19aV51Test, Version19MarksKeylessLinesSentAndGivesLegacyKeys)
{
    // Step 1 alone, so that the rows below go in before step 19 and look like those of an old
    // file.
    versions({1});
    struct Cas { QVariant iu; const char* etatAttendu; QString iuAttendu; };
    // A NULL or empty key is replaced, while 'no' and '0' stay as they are; in these four cases
    // the row is marked 'ok', as already sent. A real key such as V-17 leaves the row at 'no',
    // still to be sent. LEG in the expected column is a mark for the test, completed with the
    // row's id below.
    const std::vector<Cas> cas = {
        {QVariant(), "ok", "LEG"}, {"", "ok", "LEG"}, {"no", "ok", "no"}, {"0", "ok", "0"}, {"V-17", "no", "V-17"}};
    // Every row goes in with etat 'no', so an 'ok' found afterwards can only come from the step.
    for (const char* table : {"ventes", "entre_sorties"})
        for (const auto& c : cas)
            db.execute(QString("INSERT INTO %1 (iu, etat) VALUES (?, 'no')").arg(table), {c.iu});
    db.execute("INSERT INTO categories (categorie, idm) VALUES ('Boissons', 'M1')");

    versions({19});
    for (const char* table : {"ventes", "entre_sorties"}) {
        const Lignes l = db.query(QString("SELECT id, iu, etat FROM %1 ORDER BY id").arg(table));
        ASSERT_EQ(l.size(), qsizetype(cas.size()));
        for (size_t i = 0; i < cas.size(); ++i) {
            // The new key is LEG followed by the row's local id, so the second row gets LEG2. It
            // depends on the row, not on a count of the rows repaired.
            const QString iu = cas[i].iuAttendu == "LEG" ? "LEG" + l[i].value("id").toString() : cas[i].iuAttendu;
            EXPECT_EQ(l[i].value("etat").toString(), cas[i].etatAttendu) << table << " " << i;
            EXPECT_EQ(l[i].value("iu").toString(), iu) << table << " " << i;
        }
    }
    // categories had no key: it gets one, and its flag; without a branch column its index is (idm, etat).
    EXPECT_EQ(texte("SELECT iu FROM categories"), "LEG1");
    EXPECT_EQ(texte("SELECT etat FROM categories"), "no");
    EXPECT_EQ(colonnesIndex("idx_categories_sync"), QStringList({"idm", "etat"}));
    EXPECT_EQ(colonnesIndex("idx_ventes_sync"), QStringList({"idm", "id_suc", "etat"}));
    // Tables created later (ahead of their screens) get nothing yet.
    EXPECT_FALSE(existe("proforma"));
    EXPECT_FALSE(existe("idx_proforma_sync", "index"));
}

// Steps 24 and 25 also count 'inconnu' as a missing key, and must not overwrite a table whose etat
// column already has a meaning of its own.
TEST_F(SchemaV19aV51Test, Versions24And25TreatUnknownKeysAsMissingAndKeepBusinessStates)
{
    versions({1});
    db.execute("INSERT INTO passagers (iu) VALUES ('inconnu'), ('P-1'), (NULL)");
    db.execute("INSERT INTO devises (idm) VALUES ('M1')");
    db.execute("INSERT INTO sieges_engins (etat, iu, idm, id_suc) VALUES ('occupe', 'inconnu', 'M1', 'S1')");

    versions({24, 25});
    // The numbers are the rows' ids: the first and third rows are repaired and get LEG1 and LEG3,
    // with P-1 left between them. The inner SELECT puts the rows in order, because group_concat
    // promises no order by itself.
    EXPECT_EQ(texte("SELECT group_concat(iu, '|') FROM (SELECT iu FROM passagers ORDER BY id)"), "LEG1|P-1|LEG3");
    EXPECT_EQ(texte("SELECT group_concat(etat, '|') FROM passagers"), "no|no|no");
    EXPECT_EQ(texte("SELECT iu FROM devises"), "LEG1");
    EXPECT_EQ(colonnesIndex("idx_devises_sync"), QStringList({"idm", "etat"}));
    EXPECT_EQ(colonnesIndex("idx_passagers_sync"), QStringList({"idm", "id_suc", "etat"}));

    // In sieges_engins, etat already says whether the seat is taken, so the upload flag goes to a
    // separate column, etat_sync, and the index is built on that one. Writing the flag to etat
    // would have lost 'occupe'. value(0) gives an empty row if none was found, so the checks fail
    // instead of reading past the list.
    const auto siege = db.query("SELECT etat, etat_sync, iu FROM sieges_engins").value(0);
    EXPECT_EQ(siege.value("etat").toString(), "occupe");
    EXPECT_EQ(siege.value("etat_sync").toString(), "no");
    EXPECT_EQ(siege.value("iu").toString(), "LEG1");
    EXPECT_EQ(colonnesIndex("idx_sieges_engins_syncflag"), QStringList({"idm", "id_suc", "etat_sync"}));
    // A table of the third wave that does not exist stays absent.
    EXPECT_FALSE(existe("parking_tickets"));

    // A second run changes nothing.
    const QStringList avant = test::instantane(db);
    // The keys given by the first run no longer count as missing, so the second run finds nothing
    // to replace.
    versions({24, 25});
    EXPECT_EQ(test::instantane(db), avant);
}

// ---- Version 22: inventory tables -----------------------------------------------------------

TEST_F(SchemaV19aV51Test, Version22CreatesTheInventoryTablesAndFailsOnlyWhenATableCannotBeCreated)
{
    // A view takes the name that the step needs for its second table, which makes the step throw.
    // inventaires exists after the failure, so the step's earlier work stays in the file and the
    // next run has to cope with a half-made schema.
    db.exec("CREATE VIEW inventaire_lignes AS SELECT 1 AS x");
    EXPECT_THROW(versions({22}), std::exception);
    EXPECT_TRUE(existe("inventaires"));

    db.exec("DROP VIEW inventaire_lignes");
    versions({22});
    // The lines have neither iu nor etat at this point; step 47, tested further down, adds both.
    // The list is exact, so a column brought forward into step 22 would fail here.
    EXPECT_EQ(colonnes("inventaire_lignes"), QStringList({"id", "code", "idm", "id_suc", "barcode", "produit",
                                                          "stock_theorique", "stock_compte", "pa", "date_operation"}));
    EXPECT_EQ(colonnesIndex("idx_inv_sync"), QStringList({"idm", "id_suc", "etat"}));
    EXPECT_EQ(colonnesIndex("idx_inv_code"), QStringList({"idm", "id_suc", "code"}));
    EXPECT_EQ(colonnesIndex("idx_invl_code"), QStringList({"idm", "id_suc", "code", "barcode"}));
    const QStringList avant = test::instantane(db);
    versions({22});
    EXPECT_EQ(test::instantane(db), avant);
}

// ---- Version 26: school year of attendance rows ----------------------------------------------

TEST_F(SchemaV19aV51Test, Version26GivesAttendanceRowsTheSchoolYearOfTheirDate)
{
    versions({1});
    // Without the attendance table the version has nothing to do.
    EXPECT_NO_THROW(versions({26}));

    // Step 1 does not make this table, so it is created by hand with the few columns step 26
    // needs.
    db.exec("CREATE TABLE IF NOT EXISTS presences_ecole (id INTEGER PRIMARY KEY AUTOINCREMENT, idm TEXT, "
            "matricule TEXT, date_presence TEXT, annee_scolaire TEXT)");
    // The step must find the two years inside a name, however they are separated, and give rows
    // the name as it is written: 'Année 2021/2022' is copied whole. A name without years covers no
    // dates and must not upset the others.
    db.execute("INSERT INTO anneescolaire (nom, idm) VALUES ('2023-2024', 'M1'), ('Année 2021/2022', 'M1'), "
               "('Sans chiffres', 'M1')");
    struct Cas { QVariant annee; const char* date; const char* attendu; };
    // A school year runs from 1 August to 31 July. Both 2023-08-01 and 2024-07-31 fall in
    // 2023-2024, while 2019-01-01 falls in no known year and takes the current one from the
    // preferences. NULL, '', 'no' and 'null' count as no year; any other value, such as 2020-2021
    // on a date of 2023, is left alone even if the date disagrees.
    const std::vector<Cas> cas = {
        {QVariant(), "2023-09-10", "2023-2024"},
        {"", "2023-08-01", "2023-2024"},
        {"no", "2024-07-31", "2023-2024"},
        {"null", "2024-07-31 10:00", "2025-2026"},    // beyond the last day as text: the current year
        {QVariant(), "2021-10-01", "Année 2021/2022"},
        {QVariant(), "2019-01-01", "2025-2026"},
        {"2020-2021", "2023-09-10", "2020-2021"},    // a year already set is kept
    };
    for (const auto& c : cas)
        db.execute("INSERT INTO presences_ecole (idm, matricule, date_presence, annee_scolaire) VALUES ('M1', 'X', ?, ?)",
                   {c.date, c.annee});
    prefs().setString("annee", "2025-2026");
    versions({26});
    const Lignes l = db.query("SELECT annee_scolaire FROM presences_ecole ORDER BY id");
    for (size_t i = 0; i < cas.size(); ++i)
        EXPECT_EQ(l[qsizetype(i)].value("annee_scolaire").toString(), cas[i].attendu) << cas[i].date;
    EXPECT_EQ(colonnesIndex("idx_prese_mat_annee"), QStringList({"idm", "matricule", "annee_scolaire"}));
}

// A preference holding the word 'annee' itself means that no current year was chosen. The date
// 2019-01-01 matches no school year either, so the row must stay without one instead of receiving
// that word as its year.
TEST_F(SchemaV19aV51Test, Version26LeavesRowsEmptyWhenTheCurrentYearIsTheLiteralPlaceholder)
{
    versions({1});
    db.exec("CREATE TABLE IF NOT EXISTS presences_ecole (id INTEGER PRIMARY KEY AUTOINCREMENT, idm TEXT, "
            "matricule TEXT, date_presence TEXT, annee_scolaire TEXT)");
    db.execute("INSERT INTO presences_ecole (date_presence, annee_scolaire) VALUES ('2019-01-01', '')");
    prefs().setString("annee", "annee");
    versions({26});
    EXPECT_EQ(texte("SELECT annee_scolaire FROM presences_ecole"), "");
}

// ---- Version 27: enrolments and their history -----------------------------------------------

class InscriptionsTest : public SchemaV19aV51Test {
protected:
    // Adds to the bare file what the rebuilding of enrolments reads: the register and sales tables
    // from step 1, an attendance table made by hand, a merchant and a branch. The current school
    // year is left for each test to set, since it decides whether the register is used.
    void SetUp() override
    {
        SchemaV19aV51Test::SetUp();
        versions({1});
        db.exec("CREATE TABLE IF NOT EXISTS presences_ecole (id INTEGER PRIMARY KEY AUTOINCREMENT, idm TEXT, status TEXT "
                "DEFAULT '0', matricule TEXT, annee_scolaire TEXT, classe TEXT, section TEXT, optiona TEXT, "
                "nom_complet TEXT, date_presence TEXT)");
        instant = QDateTime(QDate(2024, 9, 2), QTime(8, 30, 15, 250), Qt::LocalTime);
        // The clock is held still because the step takes both the dates and the keys of the new
        // rows from it. With a moving clock neither could be compared exactly.
        Horloge::fixer(instant);
        prefs().setString("idm", "M1");
        prefs().setString("idsuc", "S1");
    }
    // Class, section, option and the 100 paid are the same for each learner, so the expected rows
    // for the register share them. What varies is what the step must interpret: the name in up to
    // three parts, the entry year as a code or a name, and fees that may not be a number.
    void apprenant(const QString& code, const QString& nom, const QString& postnom, const QString& prenom,
                   const QString& entree, const QVariant& frais, const QString& idm = "M1")
    {
        db.execute("INSERT INTO apprenants (code, nom, postnom, prenom, sexe, classe, section, optiona, annee_entree, "
                   "tot_frais, paye, idm, status) VALUES (?, ?, ?, ?, 'F', '5e', 'Sciences', 'Bio', ?, ?, 100, ?, 0)",
                   {code, nom, postnom, prenom, entree, frais, idm});
    }
    // A school fee is stored as a sale, with the sales columns reused: barcode holds the
    // registration number, operation the school year, print_resto the class, tableid the section
    // and pv the amount. The step reads them back in that sense, and takes the learner's name from
    // client.
    void paiement(const QString& matricule, const QString& annee, const QString& classe, const QVariant& client, double pv)
    {
        db.execute("INSERT INTO ventes (idm, nature, status, barcode, operation, print_resto, tableid, client, pv) "
                   "VALUES ('M1', 'PAIEMENT FRAIS', '0', ?, ?, ?, 'Lettres', ?, ?)",
                   {matricule, annee, classe, client, pv});
    }
    // Kept by the fixture because the test computes the expected keys from the same instant.
    QDateTime instant;
};

// Three sources are read in order of preference, and a learner already enrolled for a year by an
// earlier source is not added again by a later one. The rows below give each source something to
// contribute and something to leave out.
TEST_F(InscriptionsTest, TheHistoryIsRebuiltFromRegisterThenFeesThenAttendance)
{
    // The current year is held by name, while the register may give the entry year by code. The
    // step needs the anneescolaire rows below to see that A24 and 2024-2025 are the same year.
    prefs().setString("annee", "2024-2025");
    db.execute("INSERT INTO anneescolaire (code, nom, idm) VALUES ('A24', '2024-2025', 'M1'), ('A23', '2023-2024', 'M1')");
    apprenant("MAT1", "Kasongo", "", "Jean", "A24", 300);        // entered with the code of the current year
    apprenant("MAT2", "Mbuyi", "Kalala", "Ana", "2024-2025", "abc");   // entered with its name; fees unreadable
    apprenant("MAT3", "Ilunga", "", "", "A23", 250);            // entered earlier
    apprenant("", "Sans", "Code", "", "A24", 1);                 // no registration number: no row
    apprenant("MAT9", "Autre", "", "", "A24", 1, "M2");          // another merchant
    paiement("MAT1", "2024-2025", "6e", "Payeur", 50);           // the register wins
    // Payments of the same learner, year and class are added up: 100 and 50 give the 150 expected
    // for MAT6. MAT7 paid in two classes, which makes two groups, and only the first one counts,
    // so 10 is expected and not 30.
    paiement("MAT6", "2023-2024", "6e", QVariant(), 100);
    paiement("MAT6", "2023-2024", "6e", QVariant(), 50);
    paiement("MAT7", "2023-2024", "A", "Premier", 10);           // two classes: the first group read wins
    paiement("MAT7", "2023-2024", "B", "Second", 20);
    // MAT1 is already enrolled for 2024-2025 from the register, so its X values must not show up.
    // MAT8 appears nowhere else and gets a row; MAT10 has no school year and gets none. With three
    // rows from the register and two from the fees, that makes six.
    db.execute("INSERT INTO presences_ecole (idm, matricule, annee_scolaire, classe, section, optiona, nom_complet) VALUES "
               "('M1', 'MAT1', '2024-2025', 'X', 'X', 'X', 'X'), ('M1', 'MAT8', '2022-2023', '4e', 'Sc', 'Op', 'Nkulu'), "
               "('M1', 'MAT10', '', '4e', 'Sc', 'Op', 'Sans annee')");

    versions({27});
    const Lignes l = db.query("SELECT * FROM inscriptions_ecole ORDER BY id");
    // Must stop the test, since the loop below reads six rows by position. Their order by id is
    // the order in which the sources are read.
    ASSERT_EQ(l.size(), 6);
    struct Attendu { const char* matricule; const char* annee; const char* code; const char* nom; const char* classe;
                     const char* type; double frais; double paye; const char* source; };
    // The type compares the entry year with the current one: A24 and 2024-2025 both give
    // 'nouveau', while A23 gives 'reinscription', as do the rows drawn from fees or attendance.
    // Unreadable fees such as 'abc' count as 0, and MAT8's code is empty because 2022-2023 is not
    // among the known years.
    const Attendu attendus[] = {
        {"MAT1", "2024-2025", "A24", "Kasongo Jean", "5e", "nouveau", 300, 100, "backfill_apprenants"},
        {"MAT2", "2024-2025", "A24", "Mbuyi Kalala Ana", "5e", "nouveau", 0, 100, "backfill_apprenants"},
        {"MAT3", "2024-2025", "A24", "Ilunga", "5e", "reinscription", 250, 100, "backfill_apprenants"},
        {"MAT6", "2023-2024", "A23", "", "6e", "reinscription", 0, 150, "backfill_ventes"},
        {"MAT7", "2023-2024", "A23", "Premier", "A", "reinscription", 0, 10, "backfill_ventes"},
        {"MAT8", "2022-2023", "", "Nkulu", "4e", "reinscription", 0, 0, "backfill_presences"},
    };
    // Keys start from the clock in microseconds and go up by one per row across the three sources.
    // The clock is fixed at 250 ms, so the keys end in 250000, 250001 and so on. Without the
    // increment, rows made in the same instant would share a key.
    const qint64 base = instant.toMSecsSinceEpoch() * 1000;
    for (int i = 0; i < 6; ++i) {
        const auto& r = l[i];
        const auto& a = attendus[i];
        EXPECT_EQ(r.value("matricule").toString(), a.matricule);
        EXPECT_EQ(r.value("annee_scolaire").toString(), a.annee) << a.matricule;
        EXPECT_EQ(r.value("annee_code").toString(), a.code) << a.matricule;
        EXPECT_EQ(r.value("nom_complet").toString(), a.nom) << a.matricule;
        EXPECT_EQ(r.value("classe").toString(), a.classe) << a.matricule;
        EXPECT_EQ(r.value("type_inscription").toString(), a.type) << a.matricule;
        EXPECT_DOUBLE_EQ(r.value("frais_total").toDouble(), a.frais) << a.matricule;
        EXPECT_DOUBLE_EQ(r.value("montant_paye").toDouble(), a.paye) << a.matricule;
        EXPECT_EQ(r.value("source").toString(), a.source) << a.matricule;
        EXPECT_EQ(r.value("iu").toString(), "INS" + QString::number(base + i)) << a.matricule;
        EXPECT_EQ(r.value("statut").toString(), "inscrit");
        EXPECT_EQ(r.value("etat").toString(), "no");
        EXPECT_EQ(r.value("status").toString(), "0");
        EXPECT_EQ(r.value("idm").toString(), "M1");
        EXPECT_EQ(r.value("id_suc").toString(), "S1");
        EXPECT_EQ(r.value("date_inscription").toString(), "2024-09-02");
        EXPECT_EQ(r.value("date_creation").toString(), "2024-09-02T08:30:15.250");
        // No source gives a currency, so the column must be NULL. The check uses isNull() because
        // an empty text would look the same once read as a string.
        EXPECT_TRUE(r.value("devise").isNull());
    }
    // One row from each source: the section from the register, the section from a fee's tableid,
    // and the option from the attendance sheet.
    EXPECT_EQ(l[0].value("section").toString(), "Sciences");
    EXPECT_EQ(l[3].value("section").toString(), "Lettres");
    EXPECT_EQ(l[5].value("optiona").toString(), "Op");
    for (const char* index : {"idx_insc_mat_annee", "idx_insc_annee_classe", "idx_insc_iu", "idx_insc_syncflag"})
        EXPECT_TRUE(existe(index, "index")) << index;

    // The table is no longer empty: a second run rebuilds nothing.
    const QStringList avant = test::instantane(db);
    versions({27});
    EXPECT_EQ(test::instantane(db), avant);
}

// Two conditions are removed, then one is put back. Without a merchant the step makes the table
// but fills nothing. Since the table is still empty, a later run tries again, and with idm set it
// takes MAT6 from the fees. MAT1 is still left out, because a register row needs a current year
// and the preference holds only the placeholder word.
TEST_F(InscriptionsTest, WithoutCurrentYearTheRegisterIsPassedOverAndWithoutMerchantNothingIsRebuilt)
{
    apprenant("MAT1", "Kasongo", "", "", "A24", 300);
    paiement("MAT6", "2023-2024", "6e", "Payeur", 100);
    prefs().setString("annee", "annee");
    prefs().remove("idm");
    versions({27});
    EXPECT_TRUE(existe("inscriptions_ecole"));
    EXPECT_EQ(db.scalaire("SELECT COUNT(*) FROM inscriptions_ecole").toInt(), 0);

    prefs().setString("idm", "M1");
    versions({27});
    EXPECT_EQ(texte("SELECT group_concat(matricule) FROM inscriptions_ecole"), "MAT6");
}

TEST_F(InscriptionsTest, AFailingRegisterReadRebuildsNothingAndTheVersionStillSucceeds)
{
    prefs().setString("annee", "2024-2025");
    // On its own this payment would give one row. The count of 0 below therefore shows that a
    // failure in the register also stops the sources after it, instead of leaving a history
    // without its best source.
    paiement("MAT6", "2023-2024", "6e", "Payeur", 100);
    db.exec("ALTER TABLE apprenants RENAME TO apprenants_v1");
    // The table has the right name but lacks the columns the step reads, so the query itself
    // fails. The old table is set aside under another name to make room.
    db.exec("CREATE TABLE apprenants (id INTEGER PRIMARY KEY, code TEXT)");
    test::CaptureConsole console;
    EXPECT_NO_THROW(versions({27}));
    EXPECT_EQ(db.scalaire("SELECT COUNT(*) FROM inscriptions_ecole").toInt(), 0);
    // The failure is told in the console and not thrown, so the upgrade goes on. Only the start of
    // the message is compared, because what follows depends on the error.
    EXPECT_TRUE(console.texte().contains("ℹ️ Backfill inscriptions_ecole : "));
}

// ---- Versions 28 to 51 -----------------------------------------------------------------------

TEST_F(SchemaV19aV51Test, ColumnVersionsPassOverAbsentTablesAndRunTwiceWithoutChange)
{
    // On a file without tables these steps must neither fail nor create the table they meant to
    // extend. The three checks below look for such by-products.
    EXPECT_NO_THROW(versions({28, 29, 31, 33, 37, 38, 41, 46}));
    EXPECT_FALSE(existe("inscriptions_ecole"));
    EXPECT_FALSE(existe("fraisAutres"));
    EXPECT_FALSE(existe("clients"));

    versions({1});
    db.execute("INSERT INTO depenses (motif) VALUES ('Carburant')");
    // Made by hand with two columns, so that nom_service can only come from one of the steps run
    // next.
    db.exec("CREATE TABLE IF NOT EXISTS operations_paiement_taxes (id INTEGER PRIMARY KEY AUTOINCREMENT, idm TEXT)");
    versions({31, 41, 44, 46});
    EXPECT_EQ(texte("SELECT numero_course FROM depenses"), "");
    // Takes the last five names, to check both that the new columns are there and that they were
    // added in this order after the existing ones.
    EXPECT_EQ(colonnes("clients").mid(colonnes("clients").size() - 5),
              QStringList({"validate", "sys", "points", "total_achat", "derniere_visite"}));
    EXPECT_TRUE(colonnes("comptes_credit").contains("taux_interet"));
    EXPECT_TRUE(colonnes("operations_paiement_taxes").contains("nom_service"));

    const QStringList avant = test::instantane(db);
    test::CaptureConsole console;
    versions({41});
    // Step 41 has already run, so its second run must stay silent as well as change nothing.
    EXPECT_TRUE(console.texte().isEmpty());
    versions({28, 29, 30, 31, 32, 33, 34, 35, 37, 38, 44, 46, 50, 51});
    // The snapshot is taken after the first run of the list and compared after the second. The
    // size check that follows shows that the first run did add something, so the equality does not
    // come from steps that do nothing.
    const QStringList apres = test::instantane(db);
    versions({28, 29, 30, 31, 32, 33, 34, 35, 37, 38, 44, 46, 50, 51});
    EXPECT_EQ(test::instantane(db), apres);
    EXPECT_GT(apres.size(), avant.size());
    for (const char* t : {"horaires_classe", "jours_feries", "vacances_ecole", "categories_depenses", "courses_transport",
                          "charges_produit", "services_transport"})
        EXPECT_TRUE(existe(t)) << t;
    EXPECT_EQ(colonnes("jours_feries").last(), "annuel");
    for (const char* i : {"idx_ventes_panier_facture", "idx_ventes_panier_table", "idx_ventes_panier_produit",
                          "idx_horaires_classe", "idx_jours_feries", "idx_vacances_ecole", "idx_categories_depenses",
                          "idx_courses_transport", "idx_courses_transport_num", "idx_courses_transport_sync",
                          "idx_charges_produit", "idx_charges_produit_sync", "idx_services_transport",
                          "idx_services_transport_sync"})
        EXPECT_TRUE(existe(i, "index")) << i;
}

// The key is built from the inventory's code and the barcode, INV17 and 123 giving INV17_123, so
// it can be worked out again from the line itself and does not depend on the local id. Step 22
// alone is enough to prepare the table.
TEST_F(SchemaV19aV51Test, Version47KeysInventoryLinesByInventoryAndBarcode)
{
    versions({22});
    db.execute("INSERT INTO inventaire_lignes (code, barcode) VALUES ('INV17', '123')");
    versions({47});
    EXPECT_EQ(texte("SELECT iu FROM inventaire_lignes"), "INV17_123");
    EXPECT_EQ(texte("SELECT etat FROM inventaire_lignes"), "no");
    EXPECT_EQ(colonnesIndex("idx_invl_sync"), QStringList({"idm", "id_suc", "etat"}));
}

// Duplicates are rows of one merchant with exactly the same category name. The lowest id is kept,
// takes a server number from a duplicate if it has none, and the products and sales naming the
// others are turned to it. Snacks and snacks differ by case, so they stay apart.
TEST_F(SchemaV19aV51Test, Version48MergesDuplicateCategoriesAndRepointsTheirReferences)
{
    versions({1, 19});
    // Boissons: 4 (no server number), 9 ('77'), 12 (none). Jus: 20 ('5'), 21 ('8'). Divers: 30, 31 (none).
    db.exec("INSERT INTO categories (id, categorie, id_enligne, idm) VALUES "
            "(4, 'Boissons', '', 'M1'), (9, 'Boissons', '77', 'M1'), (12, 'Boissons', NULL, 'M1'), "
            "(20, 'Jus', '5', 'M1'), (21, 'Jus', '8', 'M1'), (30, 'Divers', '', 'M1'), (31, 'Divers', '', 'M1'), "
            "(40, 'Snacks', '', 'M1'), (41, 'snacks', '', 'M1'), (50, 'Boissons', '', 'M2')");
    db.exec("UPDATE categories SET iu = 'LEG' || id");
    // A reference may be a server number or a local id, and both kinds are tried. 9 and 12 become
    // 77, the number row 4 takes over; 8 and 21 become 5. 4 and 20 already name a kept row and do
    // not change. 31 becomes 30, a local id, because no Divers row has a server number. 41 is no
    // duplicate and stays.
    const QStringList refs = {"77", "9", "12", "4", "8", "21", "20", "31", "41"};
    for (const auto& r : refs) {
        db.execute("INSERT INTO produits (idm, id_categorie) VALUES ('M1', ?)", {r});
        db.execute("INSERT INTO ventes (idm, id_categorie) VALUES ('M1', ?)", {r});
    }
    // This 9 belongs to another merchant, so it must stay although M1's row 9 is deleted. Local
    // numbers have to be compared within one merchant.
    db.execute("INSERT INTO produits (idm, id_categorie) VALUES ('M2', '9')");

    test::CaptureConsole console;
    versions({48});
    EXPECT_TRUE(console.texte().contains("🧹 V48 : 4 categorie(s) en double supprimee(s)"));

    // Rows 9, 12, 21 and 31 are gone, the four the message counts. Row 50 has the name Boissons
    // too, but under M2.
    EXPECT_EQ(texte("SELECT group_concat(id) FROM (SELECT id FROM categories ORDER BY id)"), "4,20,30,40,41,50");
    EXPECT_EQ(texte("SELECT id_enligne FROM categories WHERE id = 4"), "77");
    // A kept row with a server number takes that number as its key: row 4 goes from LEG4 to 77,
    // and row 20 from LEG20 to 5. Row 30 has none and keeps LEG30.
    EXPECT_EQ(texte("SELECT iu FROM categories WHERE id = 4"), "77");
    EXPECT_EQ(texte("SELECT iu FROM categories WHERE id = 20"), "5");
    EXPECT_EQ(texte("SELECT iu FROM categories WHERE id = 30"), "LEG30");
    const QStringList attendus = {"77", "77", "77", "4", "5", "5", "20", "30", "41"};
    for (const char* table : {"produits", "ventes"}) {
        const Lignes l = db.query(QString("SELECT id_categorie FROM %1 WHERE idm = 'M1' ORDER BY id").arg(table));
        QStringList obtenus;
        for (const auto& r : l) obtenus << r.value("id_categorie").toString();
        EXPECT_EQ(obtenus, attendus) << table;
    }
    EXPECT_EQ(texte("SELECT id_categorie FROM produits WHERE idm = 'M2'"), "9");
    EXPECT_TRUE(existe("idx_v_categorie", "index"));

    const QStringList avant = test::instantane(db);
    versions({48});
    EXPECT_EQ(test::instantane(db), avant);
}

TEST_F(SchemaV19aV51Test, Version48WithoutDuplicatesOnlyAddsTheColumns)
{
    versions({1});
    db.exec("INSERT INTO categories (categorie, id_enligne, idm) VALUES ('Boissons', '7', 'M1')");
    // Run after the insertion so that the category gets the key LEG1. Step 48 must then leave it,
    // although the row has the server number 7: keys are rewritten only for a category that had
    // duplicates.
    versions({19});
    versions({48});
    EXPECT_EQ(texte("SELECT iu FROM categories"), "LEG1");
    // The index on the sales' category is made for the merge, as the test above shows, so a file
    // without duplicates does not get it.
    EXPECT_FALSE(existe("idx_v_categorie", "index"));
}

// Repointing and deleting are tied together: a duplicate may go only when nothing names it any
// longer. Otherwise a sale would be left with a category that does not exist. The failure must not
// stop the step either, since versions() would let an exception through.
TEST_F(SchemaV19aV51Test, Version48KeepsADuplicateWhoseReferencesCouldNotBeRepointed)
{
    versions({1, 19});
    db.exec("INSERT INTO categories (id, categorie, id_enligne, idm) VALUES "
            "(4, 'Boissons', '', 'M1'), (9, 'Boissons', '77', 'M1'), (12, 'Boissons', '', 'M1')");
    db.exec("INSERT INTO produits (idm, id_categorie) VALUES ('M1', '12')");
    db.exec("INSERT INTO ventes (idm, id_categorie) VALUES ('M1', '77'), ('M1', '12')");
    // The sales cannot be changed: the merge must not delete what they name.
    db.exec("CREATE TRIGGER ventes_figees BEFORE UPDATE OF id_categorie ON ventes BEGIN SELECT RAISE(ABORT, 'ventes figées'); END");

    test::CaptureConsole console;
    versions({48});
    // Nothing names 9 (its number 77 is the keeper's now): it goes. 12 is still named by a sale.
    EXPECT_TRUE(console.texte().contains("🧹 V48 : 1 categorie(s) en double supprimee(s)"));
    // The product could be moved from 12 to 77, but the sale could not, so row 12 stays for it.
    // The sale naming 77 needs no change, because row 4 now holds that number.
    EXPECT_EQ(texte("SELECT group_concat(id) FROM (SELECT id FROM categories ORDER BY id)"), "4,12");
    EXPECT_EQ(texte("SELECT id_categorie FROM produits"), "77");
    // Every reference still names a category that exists.
    for (const char* table : {"produits", "ventes"})
        EXPECT_EQ(texte(QString("SELECT COUNT(*) FROM %1 WHERE id_categorie NOT IN "
                                "(SELECT id_enligne FROM categories WHERE id_enligne <> '' UNION SELECT CAST(id AS TEXT) FROM categories)")
                            .arg(table)),
                  "0")
            << table;

    // Once the sales can change, the merge of the same rows deletes them.
    db.exec("DROP TRIGGER ventes_figees");
    // The half-finished merge is taken up again from the file's state alone: 4 and 12 are still
    // duplicates, the sale can now move to 77, and 12 is deleted.
    versions({48});
    EXPECT_EQ(texte("SELECT group_concat(id) FROM (SELECT id FROM categories ORDER BY id)"), "4");
    EXPECT_EQ(texte("SELECT group_concat(id_categorie) FROM ventes"), "77,77");
}

// ---- The engine over these versions ----------------------------------------------------------

TEST_F(SchemaV19aV51Test, AStepThatCannotCreateItsTableStopsTheRunAndTheNextRunResumes)
{
    // The view blocks the table's name, so the run ends at the step that needs it. Unlike the
    // direct calls above, migrate() does not throw; the stop shows only in the version reached.
    db.exec("CREATE VIEW horaires_classe AS SELECT 1 AS x");
    MigrationService(test::etapesDe(1, 51)).migrate(db, prefs());
    // Both records hold 31, the last step completed, and not the one that failed. This is what
    // lets the next run start again in the right place.
    EXPECT_EQ(MigrationService::readDbVersion(db), 31);
    EXPECT_EQ(prefs().getInt("database_version").value_or(0), 31);
    EXPECT_FALSE(existe("vacances_ecole"));

    db.exec("DROP VIEW horaires_classe");
    // Starts at -1 so that a run publishing no progress cannot pass for a count. The lambda leaves
    // the total alone when enCours is false, because the closing publication carries a total of 0
    // and would wipe out the number wanted.
    int total = -1;
    auto connexion = QObject::connect(&ProgresMigration::instance(), &ProgresMigration::change,
                                      [&](bool enCours, int, int t, const QString&) { if (enCours) total = t; });
    MigrationService(test::etapesDe(1, 51)).migrate(db, prefs());
    // The lambda holds a reference to a local variable while the sender is a shared instance that
    // outlives the test. Left connected, it would write to a dead variable at the next
    // publication.
    QObject::disconnect(connexion);
    // From 31 to 51 there are 20 steps left. A total of 51 would mean that the run had started
    // again from the beginning.
    EXPECT_EQ(total, 20);
    EXPECT_EQ(MigrationService::readDbVersion(db), 51);
    EXPECT_EQ(prefs().getInt("database_version").value_or(0), 51);
    EXPECT_TRUE(existe("horaires_classe"));
    EXPECT_TRUE(existe("services_transport"));
}

// A file marked 52 is opened by a service that knows steps up to 51. It must keep its mark and
// gain no table: lowering the number would make a later program run steps again on a file that
// already had them.
TEST_F(SchemaV19aV51Test, AFileOfANewerVersionIsLeftAlone)
{
    MigrationService::writeDbVersion(db, 52);
    MigrationService(test::etapesDe(1, 51)).migrate(db, prefs());
    EXPECT_EQ(MigrationService::readDbVersion(db), 52);
    EXPECT_FALSE(existe("produits"));
    EXPECT_FALSE(existe("services_transport"));
}
}
