// The totals the database keeps as sums of rows, read from their one list: each kept table
// follows its rows through every kind of write (a row added, its amount or key changed, cancelled,
// removed), and the step of the school, consultation and account totals puts drifted totals back
// on their rows, marks those it moves, and leaves those whose rows are elsewhere as they came.
#include "fixture.h"
#include "services/database_service.h"
#include "services/schema/totaux_ecole.h"
#include "services/schema/totaux_liste.h"
#include "aide_schema_v19_v51.h"
#include "services/migration_service.h"
#include "services/schema/version_v71.h"
#include <QRegularExpression>
#include <functional>

using namespace zolt;

namespace {

// Opening the base is left to each test, because one of them has to set its preferences first.
class TotauxTenus : public test::ZoltTest {
protected:
    // The differences of one kept table's totals, as the failure's text.
    static std::string ecartsDe(SqliteDb& db, const totaux::TableTenue& d)
    {
        // One line per difference: the total's name, its key, the kept value and then the sum of
        // the rows. An empty text means that every sum of the table agrees, so the tests compare
        // it with "".
        std::string r;
        // The map's key is the column of the kept table. Joined to the table's name with a dot, it
        // gives the name under which totaux::ecarts finds the total, such as
        // caisse_change_soldes.entrees.
        for (const auto& [c, e] : d.tenus.sommes)
            for (const auto& x : totaux::ecarts(db, d.tenus.table + QLatin1Char('.') + c))
                r += x.total.toStdString() + " [" + x.cle.toStdString() + "] " + std::to_string(x.tenu) + " / " + std::to_string(x.frais) + "\n";
        return r;
    }
};

// A row of the source with every column the totals read: keys of one of two values, amounts,
// a live status, a readable date.
QVariantMap rangee(const totaux::TableTenue& d, const QString& cle, double montant)
{
    // Never reset, so iu stays different from row to row across all the tables of a run. A row
    // built only to update another one gets a new iu too.
    static int rang = 0;
    QVariantMap r{{QStringLiteral("iu"), QStringLiteral("T%1").arg(++rang)}};
    // The columns come from the table's own description, so a source that starts reading another
    // column gets it filled here. A column that none of the branches names takes the key: a new
    // amount column must be added to the list of amounts, or it would hold "A" or "B".
    for (QString c : d.tenus.colonnesLues.split(QLatin1Char(','))) {
        c = c.trimmed();
        // The branch on sens depends on the amount: 40 and 55.75 give entree, 15.25 and 2.5 give
        // sortie. Both directions are thus covered, and the change from 40 to 55.75 keeps its
        // direction. The deductions take a tenth, so 40 comes with 4.
        if (c == QLatin1String("status")) r.insert(c, QStringLiteral("0"));
        else if (c == QLatin1String("date_operation")) r.insert(c, QStringLiteral("2026-01-05"));
        else if (c == QLatin1String("sens")) r.insert(c, montant > 20 ? QStringLiteral("entree") : QStringLiteral("sortie"));
        else if (QStringList{"montant", "montant_recu", "montant_remis", "profit", "tot_pv"}.contains(c)) r.insert(c, montant);
        else if (QStringList{"remise", "tva"}.contains(c)) r.insert(c, montant / 10);
        else r.insert(c, cle);
    }
    return r;
}

// Nothing here computes an expected figure. After each write the kept totals are compared with the
// sums of their rows, so the same steps serve tables whose keys and formulas differ.
TEST_F(TotauxTenus, ChaqueTableTenueSuitSesLignesAChaqueEcriture)
{
    ouvrirBase();
    auto& b = DatabaseService::instance();
    // Every source in this list must have the columns id, id_suc and status, since the steps below
    // write or filter on them by name.
    for (const totaux::TableTenue* d : {&totaux::soldesCaisseChange(), &totaux::joursMobileMoney(), &totaux::joursChanges(), &totaux::recettesCourses(),
                                        &totaux::depensesCourses(), &totaux::taxesParJour()}) {
        const QString source = d->tenus.source;
        SCOPED_TRACE(d->tenus.table.toStdString());
        ASSERT_TRUE(b.db().tableExiste(d->tenus.table));
        // Declared outside the steps, which capture them by reference: the first step fills them
        // and the later ones use them to find their row.
        qint64 premier = 0, second = 0;
        struct Ecriture {
            const char* quoi;
            std::function<void()> faire;
        };
        // The order matters, as each step starts from the rows the one before left. Taking the
        // amounts alone, A goes from 40 to 42.5, then to 58.25. The first row then leaves for
        // branch B with its other keys still at A, the 15.25 goes out and comes back, and the
        // removals empty the source.
        const QList<Ecriture> ecritures{
            {"deux lignes ajoutées", [&] {
                 premier = b.insert(source, rangee(*d, "A", 40));
                 second = b.insert(source, rangee(*d, "B", 15.25));
             }},
            {"une troisième sous la même clé", [&] { b.insert(source, rangee(*d, "A", 2.5)); }},
            {"un montant changé", [&] {
                 // The whole row is written again under the same key, so the key columns are named
                 // in the update though their values do not move. The total must change by the
                 // difference, 15.75, and not by the full new amount.
                 QVariantMap m = rangee(*d, "A", 55.75);
                 b.update(source, m, "id = ?", {premier});
             }},
            {"une ligne passée sous l'autre branche", [&] { b.update(source, {{"id_suc", "B"}}, "id = ?", {premier}); }},
            {"une ligne annulée", [&] { b.update(source, {{"status", "1"}}, "id = ?", {second}); }},
            {"une ligne annulée rendue vivante", [&] { b.update(source, {{"status", "0"}}, "id = ?", {second}); }},
            {"une ligne effacée", [&] { b.remove(source, "id = ?", {premier}); }},
            {"toutes effacées", [&] { b.remove(source); }},
        };
        for (const Ecriture& e : ecritures) {
            e.faire();
            // Checked after each write rather than once at the end: a later removal could hide a
            // wrong total, and the step's label tells which kind of write went wrong.
            EXPECT_EQ(ecartsDe(b.db(), *d), "") << e.quoi;
        }
        // Counts the rows themselves, so a total left behind at zero fails here as well.
        EXPECT_EQ(b.db().scalaire("SELECT COUNT(*) FROM " + d->tenus.table).toInt(), 0) << "a key without rows keeps no total";
    }
}

// A school payment as every fee sheet writes it, and a shop's sale line.
void paiementEcole(SqliteDb& db, const char* code, const char* frais, double pv, const char* annee, const char* status = "0", const char* nature = "PAIEMENT FRAIS")
{
    // The fee's code goes into both id_categorie and id_produit, the amount into both pv and
    // tot_pv, and the school year into operation. The iu joins code, fee, year and amount, as in
    // E1FRSC2025-2026100, so two payments alike in all four would share it. A test below finds its
    // payment by that text.
    db.execute("INSERT INTO ventes (barcode, id_categorie, id_produit, pv, tot_pv, operation, status, idm, id_suc, iu, etat, nature) "
               "VALUES (?, ?, ?, ?, ?, ?, ?, 'M1', 'S1', ?, 'ok', ?)",
               {code, frais, frais, pv, pv, annee, status, QStringLiteral("%1%2%3%4").arg(code, frais, annee).arg(pv), nature});
}

// Gives the rows' etat in the order of their key, as in "E1:no,E2:ok". The key is pasted into the
// SQL as it is, so it may be an expression of several columns.
QString etats(SqliteDb& db, const QString& table, const QString& cle)
{
    return db.scalaire(QStringLiteral("SELECT GROUP_CONCAT(k || ':' || etat) FROM (SELECT %1 AS k, etat FROM %2 ORDER BY 1)").arg(cle, table)).toString();
}

// Three learners cover the cases: E1's totals have drifted, E2's is already right, and E3 has
// figures but no payment in this file. The step must move the first, leave the second unmarked and
// not bring the third to zero.
TEST_F(TotauxTenus, LEtapeDesEcolesRemetLesTotauxEnRetardSurLeursLignesEtLaisseLesAutres)
{
    prefs().setString("annee", "2025-2026");
    SqliteDb& db = ouvrirBase();
    // A file of the program before the step: its totals moved only where a road moved them.
    for (const auto& l : db.query("SELECT name FROM sqlite_master WHERE type = 'trigger' AND name LIKE 'totaux_ecole_%'"))
        db.exec("DROP TRIGGER " + l.value("name").toString());
    // With this table gone as well as the triggers, the step has to work on a file that has
    // neither. The rows written below then keep the drifted figures they are given.
    db.exec("DROP TABLE ecole_annee_courante");
    paiementEcole(db, "E1", "FRSC", 100, "2025-2026");
    // TRANS counts for the enrolment but not for the learner's own total. For 2025-2026, E1 has
    // 100 + 7 = 107 on his enrolment and 100 in paye, and the cancelled 9 is in neither.
    paiementEcole(db, "E1", "TRANS", 7, "2025-2026");
    paiementEcole(db, "E1", "FRSC", 40, "2024-2025");
    paiementEcole(db, "E1", "FRSC", 9, "2025-2026", "1");
    paiementEcole(db, "E2", "FRSC", 50, "2025-2026");
    // A shop's sale line whose barcode happens to read as a matricule is no payment.
    paiementEcole(db, "E2", "77", 13, "2025-2026", "0", "Produit");
    // E3's payments are on another device: his figure came from the server.
    for (const auto& [code, paye] : {std::pair{"E1", 0.0}, std::pair{"E2", 50.0}, std::pair{"E3", 77.0}})
        db.execute("INSERT INTO apprenants (code, paye, idm, id_suc, etat) VALUES (?, ?, 'M1', 'S1', 'ok')", {code, paye});
    // E1's enrolment of 2025-2026 already holds its right sum, 107, while the one of 2024-2025
    // holds 80 against a single payment of 40. Only the second has to move.
    for (const auto& [code, annee, paye] : {std::tuple{"E1", "2025-2026", 107.0}, std::tuple{"E1", "2024-2025", 80.0}, std::tuple{"E3", "2024-2025", 30.0}})
        db.execute("INSERT INTO inscriptions_ecole (iu, matricule, annee_scolaire, montant_paye, idm, id_suc, status, etat) "
                   "VALUES (?, ?, ?, ?, 'M1', 'S1', '0', 'ok')",
                   {QStringLiteral("INS") + code + annee, code, annee, paye});
    // Makes sure the drift is there before the step runs. Without it, the checks that follow could
    // pass on a step that does nothing.
    EXPECT_FALSE(totaux::ecarts(db, "inscriptions_ecole.montant_paye").isEmpty());

    MigrationV71().upgrade(db, prefs());
    EXPECT_TRUE(totaux::ecarts(db).isEmpty());
    const auto paye = [&](const char* code) { return db.scalaire("SELECT paye FROM apprenants WHERE code = ?", {code}).toDouble(); };
    const auto inscrit = [&](const char* code, const char* annee) {
        return db.scalaire("SELECT montant_paye FROM inscriptions_ecole WHERE matricule = ? AND annee_scolaire = ?", {code, annee}).toDouble();
    };
    // Only the live FRSC payment of the current year is left: the TRANS 7, the 40 of the year
    // before and the cancelled 9 are all out.
    EXPECT_DOUBLE_EQ(paye("E1"), 100);
    EXPECT_DOUBLE_EQ(paye("E2"), 50);
    EXPECT_DOUBLE_EQ(paye("E3"), 77);
    EXPECT_DOUBLE_EQ(inscrit("E1", "2024-2025"), 40);
    EXPECT_DOUBLE_EQ(inscrit("E3", "2024-2025"), 30);
    // Only the rows it moved go up again.
    EXPECT_EQ(etats(db, "apprenants", "code"), "E1:no,E2:ok,E3:ok");
    // The enrolment of 2025-2026 stays at ok because its 107 was already the sum. Marking a row
    // that did not change would send it for nothing.
    EXPECT_EQ(etats(db, "inscriptions_ecole", "matricule || ' ' || annee_scolaire"), "E1 2024-2025:no,E1 2025-2026:ok,E3 2024-2025:ok");
    // Run again, it changes nothing.
    db.exec("UPDATE apprenants SET etat = 'ok'; UPDATE inscriptions_ecole SET etat = 'ok'");
    MigrationV71().upgrade(db, prefs());
    // Both tables were set to ok just before, so one row marked by the second run is enough to
    // make this sum differ from 0.
    EXPECT_EQ(db.scalaire("SELECT COUNT(*) FROM apprenants WHERE etat = 'no'").toInt() + db.scalaire("SELECT COUNT(*) FROM inscriptions_ecole WHERE etat = 'no'").toInt(), 0);
    // Without a current year the learners' totals are left as they are, and nothing goes up.
    totaux_ecole::suivreAnnee(db, QString());
    // 100 + 50 + 77: all three learners keep the figures they had under 2025-2026.
    EXPECT_DOUBLE_EQ(db.scalaire("SELECT TOTAL(paye) FROM apprenants").toDouble(), 227);
    EXPECT_EQ(db.scalaire("SELECT COUNT(*) FROM apprenants WHERE etat = 'no'").toInt(), 0);
    EXPECT_TRUE(totaux::ecarts(db).isEmpty());
    // A year chosen again counts its payments for the learners whose payments are here.
    totaux_ecole::suivreAnnee(db, "2024-2025");
    EXPECT_DOUBLE_EQ(paye("E1"), 40);
    // E2 has payments in this file but none for 2024-2025, so his total is a true 0. E3 has none
    // for any year, so his 77 stays: nothing here could replace it.
    EXPECT_DOUBLE_EQ(paye("E2"), 0);
    EXPECT_DOUBLE_EQ(paye("E3"), 77);
    EXPECT_EQ(etats(db, "apprenants", "code"), "E1:no,E2:no,E3:ok");
    EXPECT_TRUE(totaux::ecarts(db).isEmpty());
}

// Covers both ways an account can be late: a withdrawal cancelled but still counted in sortie, and
// a repayment present but not yet counted in rembours.
TEST_F(TotauxTenus, LEtapeDesComptesRemetLesComptesEnRetardSurLeursOperationsPuisLesSuit)
{
    SqliteDb& db = ouvrirBase();
    // A file of the program before the step: an operation deleted from the history left its
    // account as it was.
    for (const auto& l : db.query("SELECT name FROM sqlite_master WHERE type = 'trigger' AND name LIKE 'totaux_comptes_%'"))
        db.exec("DROP TRIGGER " + l.value("name").toString());
    // The 4 in sortie is the withdrawal C2, which is cancelled below. The sum of the live
    // operations is therefore 0, and the step must bring the column down to it.
    db.exec("INSERT INTO comptes_epargne (iu_membre, numero_compte, iu_produit, devise, entree, sortie, interet, status) VALUES ('MB1', 'A1', 'PE1', 'FC', 90, 4, 0, '0')");
    db.exec("INSERT INTO comptes_credit (iu_membre, numero_compte, iu_produit, devise, octroi, rembours, penalite, taux, status) "
            "VALUES ('MB1', 'K1', 'PC1', 'FC', 500, 0, 0, 25, '0')");
    // An account received with its figures, its operations on another device.
    db.exec("INSERT INTO comptes_epargne (iu_membre, numero_compte, iu_produit, devise, entree, sortie, interet, status) VALUES ('MB2', 'A2', 'PE1', 'FC', 300, 20, 5, '0')");
    // Member, account number, product and currency together tie an operation to its account. The
    // currency is fixed to FC here, as on the accounts above, so a call has to repeat the other
    // three exactly.
    const auto op = [&](const char* iu, const char* membre, const char* numero, const char* produit, const char* type, const char* operation, double montant,
                        const char* statut) {
        db.execute("INSERT INTO operations (iu, iu_membre, numero_compte, iu_produit, type, operation, montant, devise, status, idm, id_suc) "
                   "VALUES (?, ?, ?, ?, ?, ?, ?, 'FC', ?, 'M1', 'S1')",
                   {iu, membre, numero, produit, type, operation, montant, statut});
    };
    op("C1", "MB1", "A1", "PE1", "Epargne", "depot", 90, "0");
    op("C2", "MB1", "A1", "PE1", "Epargne", "retrait", 4, "1");   // deleted
    op("C3", "MB1", "K1", "PC1", "Credit", "octroi", 500, "0");
    op("C4", "MB1", "K1", "PC1", "Credit", "Taux interet", 25, "0");
    op("C5", "MB1", "K1", "PC1", "Credit", "remboursement", 60, "0");   // received, its account not moved
    // Both drifts are checked one by one before the step: sortie holds 4 for a sum of 0, rembours
    // holds 0 for a sum of 60.
    EXPECT_FALSE(totaux::ecarts(db, "comptes_epargne.sortie").isEmpty());
    EXPECT_FALSE(totaux::ecarts(db, "comptes_credit.rembours").isEmpty());

    MigrationV71().upgrade(db, prefs());
    EXPECT_TRUE(totaux::ecarts(db).isEmpty());
    EXPECT_DOUBLE_EQ(db.scalaire("SELECT sortie FROM comptes_epargne WHERE iu_membre = 'MB1'").toDouble(), 0);
    EXPECT_DOUBLE_EQ(db.scalaire("SELECT rembours FROM comptes_credit").toDouble(), 60);
    // Compared as text, so the three figures are checked together. The ".0" shows that SQLite
    // gives them back as reals.
    EXPECT_EQ(db.scalaire("SELECT entree || ' ' || sortie || ' ' || interet FROM comptes_epargne WHERE iu_membre = 'MB2'").toString(), "300.0 20.0 5.0");
    // From then on the accounts follow their operations.
    db.exec("UPDATE operations SET status = '1' WHERE iu = 'C5'; UPDATE operations SET status = '0' WHERE iu = 'C2'");
    // C5 was the only repayment, so cancelling it brings 60 back to 0. C2 made live again puts its
    // 4 back into sortie. No step is run in between: the triggers alone do it.
    EXPECT_DOUBLE_EQ(db.scalaire("SELECT rembours FROM comptes_credit").toDouble(), 0);
    EXPECT_DOUBLE_EQ(db.scalaire("SELECT sortie FROM comptes_epargne WHERE iu_membre = 'MB1'").toDouble(), 4);
    // The received account's first operation here defines it.
    op("C6", "MB2", "A2", "PE1", "Epargne", "depot", 10, "0");
    // The sum replaces the received figures and is not added to them: entree becomes 10 and not
    // 310, and sortie and interet fall from 20 and 5 to 0.
    EXPECT_EQ(db.scalaire("SELECT entree || ' ' || sortie || ' ' || interet FROM comptes_epargne WHERE iu_membre = 'MB2'").toString(), "10.0 0.0 0.0");
    EXPECT_TRUE(totaux::ecarts(db).isEmpty());
}

// A file of the previous release, at version 67, brought to the last version: the totals whose
// rows are here are put back on them, nothing else is touched or sent, and the triggers of the
// versions between, when a file had them, are replaced.
class TotauxMontee : public test::ZoltTest {
protected:
    void SetUp() override
    {
        ZoltTest::SetUp();
        preparer("v67");
    }
    void preparer(const QString& nom)
    {
        // The same db object serves several files in one test, so the previous file is closed
        // before the next one is opened.
        if (db.estOuverte()) db.fermer();
        db.ouvrir(dossier() + "/" + nom + ".db");
        db.exec("PRAGMA synchronous = OFF");
        db.exec("PRAGMA recursive_triggers = ON");   // as the program opens its file
        // The preferences outlive the file. A version noted there for an earlier one must not be
        // taken for that of this new file, which starts from step 1.
        prefs().remove("database_version");
        MigrationService(test::etapesDe(1, 67)).migrate(db, prefs());
        // A failed ASSERT leaves only this function, not the test that called it. A test that
        // calls preparer itself therefore has to look at HasFatalFailure before going on.
        ASSERT_EQ(MigrationService::readDbVersion(db), 67);
        for (const char* t : {"ventes", "apprenants", "inscriptions_ecole", "consultations", "operations", "comptes_epargne"}) ASSERT_TRUE(db.tableExiste(t)) << t;
        // A school profile of three learners: E1 and E2 paid here, E4's payments elsewhere.
        paiementEcole(db, "E1", "FRSC", 100, "2025-2026");
        // E2's live payment is 70, while his learner row below says 60 and the 5 is cancelled. He
        // is the one learner whose figure a migration may change, and only once a current year is
        // known.
        paiementEcole(db, "E2", "FRSC", 70, "2025-2026");
        paiementEcole(db, "E2", "FRSC", 5, "2025-2026", "1");
        for (const auto& [code, paye] : {std::pair{"E1", 100.0}, std::pair{"E2", 60.0}, std::pair{"E4", 15.0}})
            db.execute("INSERT INTO apprenants (code, paye, idm, id_suc, etat) VALUES (?, ?, 'M1', 'S1', 'ok')", {code, paye});
        // E2 has no enrolment on purpose. The two enrolments are either already right (E1, 100) or
        // without payments here (E4, 15), so neither may move.
        for (const auto& [code, paye] : {std::pair{"E1", 100.0}, std::pair{"E4", 15.0}})
            db.execute("INSERT INTO inscriptions_ecole (iu, matricule, annee_scolaire, montant_paye, idm, id_suc, status, etat) "
                       "VALUES (?, ?, '2025-2026', ?, 'M1', 'S1', '0', 'ok')",
                       {QStringLiteral("INS") + code, code, paye});
        // A consultation received without its receipts, one paid here.
        db.exec("INSERT INTO consultations (iu, montant_paye, cout_consultation, statut_paiement, idm, id_suc, etat) VALUES "
                "('CS1', 3000, 5000, 'Incomplet', 'M1', 'S1', 'ok'), ('CS2', 0, 5000, 'Non Payé', 'M1', 'S1', 'ok')");
        // The receipt points to its consultation through id_produit. Its 5000 covers the whole
        // cost of CS2, so both the amount and the payment status of that consultation are due to
        // change.
        db.exec("INSERT INTO ventes (id_produit, id_categorie, nature, pv, status, idm, id_suc, iu, etat) VALUES ('CS2', 'CONSULTATION', 'CONSULTATION', 5000, '0', 'M1', 'S1', 'R2', 'ok')");
        // An account received without its operations.
        db.exec("INSERT INTO comptes_epargne (iu_membre, numero_compte, iu_produit, devise, entree, sortie, interet, status) VALUES ('MB9', 'A9', 'PE1', 'FC', 300, 20, 5, '0')");
    }
    QString figures()
    {
        // Four parts joined by " | ": learners, enrolments, consultations and savings accounts. In
        // SQL a NULL in a concatenation makes the whole text NULL, and GROUP_CONCAT over no rows
        // is NULL, so each of the four tables needs at least one row or the result is empty.
        return db.scalaire("SELECT (SELECT GROUP_CONCAT(code || '=' || paye || ':' || etat) FROM (SELECT * FROM apprenants ORDER BY code)) || ' | ' || "
                           "(SELECT GROUP_CONCAT(matricule || '=' || montant_paye || ':' || etat) FROM (SELECT * FROM inscriptions_ecole ORDER BY matricule)) || ' | ' || "
                           "(SELECT GROUP_CONCAT(iu || '=' || montant_paye || ' ' || statut_paiement || ':' || etat) FROM (SELECT * FROM consultations ORDER BY iu)) || ' | ' || "
                           "(SELECT GROUP_CONCAT(iu_membre || '=' || entree || '/' || sortie || '/' || interet) FROM comptes_epargne)")
            .toString();
    }
    // Opened by preparer on a file of its own, so that a test can stop the migration at a chosen
    // version before going on.
    SqliteDb db;
};

TEST_F(TotauxMontee, UnFichierDeLaVersion67NePerdAucunChiffreEtNEnvoieQueCeQueSesLignesChangent)
{
    struct Cas {
        const char* quoi;
        const char* annee;   // the preference, none when empty
        const char* apres;
    };
    // The two cases differ only in E2. Without a year his 60 stays, though 70 is paid here, since
    // nothing tells which year to count. With the year he goes to 70 and is marked no. CS2 does
    // not depend on the year and becomes 5000 Payé in both, while CS1, E4 and MB9 have no rows
    // here and keep their figures.
    const QList<Cas> cas{
        {"sans année courante", "",
         "E1=100.0:ok,E2=60.0:ok,E4=15.0:ok | E1=100.0:ok,E4=15.0:ok | CS1=3000.0 Incomplet:ok,CS2=5000.0 Payé:no | MB9=300.0/20.0/5.0"},
        {"avec l'année courante", "2025-2026",
         "E1=100.0:ok,E2=70.0:no,E4=15.0:ok | E1=100.0:ok,E4=15.0:ok | CS1=3000.0 Incomplet:ok,CS2=5000.0 Payé:no | MB9=300.0/20.0/5.0"},
    };
    // Taken on the file SetUp made. Each case's own file must show the same figures before it is
    // migrated, so a difference found afterwards comes from the migration.
    const QString avant = figures();
    int n = 0;
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.quoi);
        preparer(QStringLiteral("v67_%1").arg(++n));   // a fresh v67 file for each case
        if (HasFatalFailure()) return;
        // The preference is removed rather than skipped, since a value set earlier would otherwise
        // still be read.
        if (QByteArray(c.annee).isEmpty()) prefs().remove("annee");
        else prefs().setString("annee", c.annee);
        EXPECT_EQ(figures(), avant);
        MigrationService().migrate(db, prefs());
        EXPECT_EQ(MigrationService::readDbVersion(db), MigrationService().versionCible());
        EXPECT_EQ(figures(), QString::fromUtf8(c.apres));
        EXPECT_TRUE(totaux::ecarts(db).isEmpty());
        // The year chosen later counts what is here, and only that.
        totaux_ecole::suivreAnnee(db, "2025-2026");
        // Both cases end on the same learners. In the first, E2 moves from 60 to 70 only now; in
        // the second he is already at 70, and his mark comes from the migration.
        EXPECT_TRUE(figures().startsWith("E1=100.0:ok,E2=70.0:no,E4=15.0:ok | ")) << figures().toStdString();
    }
}

TEST_F(TotauxMontee, LesTriggersDesVersions68A70SontRemplacesEtLEtapeRejoueeNeChangeRien)
{
    // A file that ran the earlier steps: its triggers rewrote a learner from rows that are not
    // here. Stand-ins under the same names show that they are gone.
    db.exec("CREATE TRIGGER totaux_ecole_apprenant_ajout AFTER INSERT ON apprenants BEGIN UPDATE apprenants SET paye = 0 WHERE rowid = NEW.rowid; END");
    db.exec("CREATE TRIGGER totaux_comptes_operation_ajout AFTER INSERT ON operations BEGIN UPDATE comptes_epargne SET entree = 0; END");
    MigrationService::writeDbVersion(db, 70);
    prefs().setString("annee", "2025-2026");
    MigrationService().migrate(db, prefs());
    db.exec("INSERT INTO apprenants (code, paye, idm, id_suc, etat) VALUES ('E5', 44, 'M1', 'S1', 'ok')");
    db.exec("INSERT INTO operations (iu, iu_membre, numero_compte, iu_produit, type, operation, montant, devise, status) "
            "VALUES ('X1', 'MB1', 'A1', 'PE1', 'Epargne', 'depot', 5, 'FC', '0')");
    EXPECT_DOUBLE_EQ(db.scalaire("SELECT paye FROM apprenants WHERE code = 'E5'").toDouble(), 44);
    EXPECT_DOUBLE_EQ(db.scalaire("SELECT entree FROM comptes_epargne WHERE iu_membre = 'MB9'").toDouble(), 300);
    // This name is no longer in use, so its absence can be checked directly. The school's trigger
    // is judged by its effect instead, because a real one still goes by that name at version 73.
    EXPECT_TRUE(db.query("SELECT 1 FROM sqlite_master WHERE type = 'trigger' AND name = 'totaux_comptes_operation_ajout'").isEmpty());
    // Run again after a partial run, the step leaves the file as it was.
    db.exec("UPDATE apprenants SET etat = 'ok'; UPDATE inscriptions_ecole SET etat = 'ok'; UPDATE consultations SET etat = 'ok'");
    // Each object's name and SQL, sorted by type and name, so triggers dropped and created again
    // in another order still compare equal. Automatic indexes have a NULL sql and are left out by
    // GROUP_CONCAT.
    const auto schema = [&] { return db.scalaire("SELECT GROUP_CONCAT(name || ' ' || sql, char(10)) FROM (SELECT * FROM sqlite_master ORDER BY type, name)").toString(); };
    const QString avant = figures(), schemaAvant = schema();
    MigrationV71().upgrade(db, prefs());
    EXPECT_EQ(figures(), avant);
    EXPECT_EQ(schema(), schemaAvant);
}

TEST_F(TotauxMontee, LEtapeDesEcolesRefaitLeursTriggersSurUnFichierQuiALesPrecedents)
{
    // A file that ran every step up to 73: stand-ins under the school triggers' names, which
    // rewrite a learner and an enrolment from rows that are not here, show that they are gone.
    prefs().setString("annee", "2025-2026");
    // Only steps 68 to 73 run here, which leaves the file just before the steps that have to renew
    // the school triggers.
    MigrationService(test::etapesDe(68, 73)).migrate(db, prefs());
    ASSERT_EQ(MigrationService::readDbVersion(db), 73);
    db.exec("DROP TRIGGER totaux_ecole_apprenant_ajout; DROP TRIGGER totaux_ecole_inscription_ajout");
    db.exec("CREATE TRIGGER totaux_ecole_apprenant_ajout AFTER INSERT ON apprenants BEGIN UPDATE apprenants SET paye = 0 WHERE rowid = NEW.rowid; END");
    db.exec("CREATE TRIGGER totaux_ecole_inscription_ajout AFTER INSERT ON inscriptions_ecole BEGIN "
            "UPDATE inscriptions_ecole SET montant_paye = 0 WHERE rowid = NEW.rowid; END");
    MigrationService().migrate(db, prefs());
    EXPECT_EQ(MigrationService::readDbVersion(db), MigrationService().versionCible());
    db.exec("INSERT INTO apprenants (code, paye, idm, id_suc, etat) VALUES ('E5', 44, 'M1', 'S1', 'ok')");
    db.exec("INSERT INTO inscriptions_ecole (iu, matricule, annee_scolaire, montant_paye, idm, id_suc, status, etat) "
            "VALUES ('INS5', 'E5', '2025-2026', 44, 'M1', 'S1', '0', 'ok')");
    EXPECT_DOUBLE_EQ(db.scalaire("SELECT paye FROM apprenants WHERE code = 'E5'").toDouble(), 44);
    EXPECT_DOUBLE_EQ(db.scalaire("SELECT montant_paye FROM inscriptions_ecole WHERE matricule = 'E5'").toDouble(), 44);
    // The learners whose payments are here still take their sums when written.
    db.exec("INSERT INTO inscriptions_ecole (iu, matricule, annee_scolaire, montant_paye, idm, id_suc, status, etat) "
            "VALUES ('INS2', 'E2', '2025-2026', 1, 'M1', 'S1', '0', 'ok')");
    db.exec("UPDATE apprenants SET paye = 1 WHERE code = 'E2'");
    // The row was inserted with 1 and takes 70, E2's one live payment of the year; the cancelled 5
    // is not counted. The learner row just set to 1 comes back to 70 the same way.
    EXPECT_DOUBLE_EQ(db.scalaire("SELECT montant_paye FROM inscriptions_ecole WHERE matricule = 'E2'").toDouble(), 70);
    EXPECT_DOUBLE_EQ(db.scalaire("SELECT paye FROM apprenants WHERE code = 'E2'").toDouble(), 70);
    EXPECT_TRUE(totaux::ecarts(db).isEmpty());
}

TEST_F(TotauxTenus, UnApprenantOuUneInscriptionSansPaiementsIciNEcritRienDePlusQueSansLesTriggersDeLEcole)
{
    prefs().setString("annee", "2025-2026");
    SqliteDb& db = ouvrirBase();
    totaux_ecole::suivreAnnee(db, "2025-2026");
    paiementEcole(db, "E1", "FRSC", 100, "2025-2026");
    // The triggers already act on these inserts: E1 has a payment here, so his 3 becomes 100,
    // while E2 has none and keeps 5.
    db.execute("INSERT INTO apprenants (code, paye, idm, id_suc, etat) VALUES ('E1', 3, 'M1', 'S1', 'ok'), ('E2', 5, 'M1', 'S1', 'ok')");
    db.execute("INSERT INTO inscriptions_ecole (iu, matricule, annee_scolaire, montant_paye, idm, id_suc, status, etat) "
               "VALUES ('I1', 'E1', '2025-2026', 3, 'M1', 'S1', '0', 'ok'), ('I2', 'E2', '2025-2026', 5, 'M1', 'S1', '0', 'ok')");
    // The rows every write of a case changes, triggers included: once with the school's triggers,
    // once on a copy of the file without them.
    const QStringList ecritures{
        "INSERT INTO apprenants (code, paye, idm, id_suc, etat) VALUES ('E3', 7, 'M1', 'S1', 'ok')",
        "UPDATE apprenants SET paye = 9 WHERE code = 'E2'",
        "INSERT INTO inscriptions_ecole (iu, matricule, annee_scolaire, montant_paye, idm, id_suc, status, etat) "
        "VALUES ('I3', 'E3', '2025-2026', 7, 'M1', 'S1', '0', 'ok')",
        "UPDATE inscriptions_ecole SET montant_paye = 9 WHERE matricule = 'E2'",
    };
    // total_changes() counts the rows changed since the connection was opened, those changed by
    // triggers included, which changes() would leave out. The difference around one statement is
    // thus all that the statement wrote.
    const auto lignesEcrites = [](SqliteDb& base, const QString& sql) {
        const qint64 avant = base.scalaire("SELECT total_changes()").toLongLong();
        base.exec(sql);
        return base.scalaire("SELECT total_changes()").toLongLong() - avant;
    };
    // VACUUM INTO copies the file as it stands, so the copy is taken after the rows are in place.
    // Both bases then start the comparison with the same content.
    db.exec("VACUUM INTO '" + dossier() + "/sans_triggers.db'");
    SqliteDb copie;
    copie.ouvrir(dossier() + "/sans_triggers.db");
    // This setting belongs to the connection and is not stored in the file. The copy needs it set
    // again for its remaining triggers to run under the same rule.
    copie.exec("PRAGMA recursive_triggers = ON");
    for (const auto& l : copie.query("SELECT name FROM sqlite_master WHERE type = 'trigger' AND name LIKE 'totaux_ecole_%'"))
        copie.exec("DROP TRIGGER " + l.value("name").toString());
    // Each write goes to both bases, so they move on together and each comparison starts from
    // equal rows. A trigger that rewrote a row with its own value would already show here as one
    // more row.
    for (const QString& e : ecritures) EXPECT_EQ(lignesEcrites(db, e), lignesEcrites(copie, e)) << e.toStdString();
    // The figures written stand; a learner whose payments are here takes their sum.
    EXPECT_EQ(db.scalaire("SELECT GROUP_CONCAT(code || '=' || paye) FROM (SELECT * FROM apprenants ORDER BY code)").toString(), "E1=100.0,E2=9.0,E3=7.0");
    db.exec("UPDATE apprenants SET paye = 4 WHERE code = 'E1'");
    EXPECT_DOUBLE_EQ(db.scalaire("SELECT paye FROM apprenants WHERE code = 'E1'").toDouble(), 100);
}

// A payment's status changed alone, or written with its keys as they were (a row received whole),
// or with its amount or its learner: the school's, the consultations' and the stays' totals count
// it once.
TEST_F(TotauxTenus, UnStatutChangeSeulOuAvecSaLigneEntiereCompteUneFois)
{
    prefs().setString("annee", "2025-2026");
    SqliteDb& db = ouvrirBase();
    totaux_ecole::suivreAnnee(db, "2025-2026");
    db.execute("INSERT INTO apprenants (code, paye, idm, id_suc, etat) VALUES ('E1', 0, 'M1', 'S1', 'ok'), ('E2', 0, 'M1', 'S1', 'ok')");
    db.execute("INSERT INTO inscriptions_ecole (iu, matricule, annee_scolaire, montant_paye, idm, id_suc, status, etat) "
               "VALUES ('I1', 'E1', '2025-2026', 0, 'M1', 'S1', '0', 'ok'), ('I2', 'E2', '2025-2026', 0, 'M1', 'S1', '0', 'ok')");
    db.execute("INSERT INTO consultations (iu, montant_paye, cout_consultation, idm, id_suc, etat) VALUES ('C1', 0, 100, 'M1', 'S1', 'ok')");
    // With the next payment, E1 stands at 130. The consultation's receipts make 60 + 25 = 85, and
    // the stay's make 200 + 50 = 250.
    paiementEcole(db, "E1", "FRSC", 100, "2025-2026");
    paiementEcole(db, "E1", "FRSC", 30, "2025-2026");
    db.execute("INSERT INTO ventes (id_categorie, id_produit, pv, tot_pv, status, idm, id_suc, iu, etat) "
               "VALUES ('CONSULTATION', 'C1', 60, 60, '0', 'M1', 'S1', 'R1', 'ok'), ('CONSULTATION', 'C1', 25, 25, '0', 'M1', 'S1', 'R2', 'ok')");
    // A stay and its patient in a bed, with two receipts.
    db.execute("INSERT INTO litigeHopital (iu, iu_hospital, idpatient, montant, paye, status, idm, id_suc) VALUES ('L1', 'H1', 'P1', 500, 0, 0, 'M1', 'S1')");
    db.execute("INSERT INTO patients (iu, iu_hospital, total_paye_hospit, total_hospit, idm, id_suc, etat) VALUES ('P1', 'H1', 0, 0, 'M1', 'S1', 'ok')");
    db.execute("INSERT INTO ventes (nature, id_produit, pv, tot_pv, status, idm, id_suc, iu, etat) "
               "VALUES ('HOSPITALISATION', 'H1', 200, 200, '0', 'M1', 'S1', 'H1R1', 'ok'), ('HOSPITALISATION', 'H1', 50, 50, '0', 'M1', 'S1', 'H1R2', 'ok')");
    // The first text is the iu that paiementEcole builds for the payment of 100. The second names
    // the receipts of 60 and 200, so the 30, the 25 and the 50 are never touched and remain as the
    // floor of each total.
    const QString ecole = "iu = 'E1FRSC2025-2026100'", recu = "iu = 'R1' OR iu = 'H1R1'";
    struct Cas {
        const char* quoi;
        QString sql;
        const char* figures;   // E1's paid, E2's paid, C1's paid, the stay's paid, its patient's
    };
    // Each case starts from the rows the previous one left. Cancelling gives 130 - 100 = 30, 85 -
    // 60 = 25 and 250 - 200 = 50. In the second, the columns set to themselves still fire triggers
    // declared on them, so a row could be counted twice. The third raises a row while cancelling
    // it, so its 10 must not show. The last brings the payment back under E2 at 110.
    const QList<Cas> cas{
        {"le statut seul", "UPDATE ventes SET status = '1', etat = 'no' WHERE " + ecole + " OR " + recu, "30/0/25/50/50"},
        {"le statut avec la ligne entière telle qu'elle était",
         "UPDATE ventes SET status = '0', idm = idm, id_suc = id_suc, barcode = barcode, operation = operation, id_categorie = id_categorie, pv = pv, "
         "nature = nature, id_produit = id_produit WHERE " + ecole + " OR " + recu,
         "130/0/85/250/250"},
        {"le statut et le montant", "UPDATE ventes SET status = '1', pv = pv + 10 WHERE " + ecole + " OR " + recu, "30/0/25/50/50"},
        {"le statut et l'apprenant", "UPDATE ventes SET status = '0', barcode = 'E2' WHERE " + ecole, "30/110/25/50/50"},
    };
    // Five figures in one text, with ".0" removed so that whole amounts read simply. A missing row
    // would give NULL and so an empty text, which matches none of the cases.
    const auto figures = [&] {
        return db.scalaire("SELECT (SELECT paye FROM apprenants WHERE code = 'E1') || '/' || (SELECT paye FROM apprenants WHERE code = 'E2') || '/' || "
                           "(SELECT montant_paye FROM consultations WHERE iu = 'C1') || '/' || (SELECT paye FROM litigeHopital WHERE iu = 'L1') || '/' || "
                           "(SELECT total_paye_hospit FROM patients WHERE iu = 'P1')")
            .toString()
            .replace(".0", "");
    };
    for (const Cas& c : cas) {
        db.exec(c.sql);
        EXPECT_EQ(figures(), c.figures) << c.quoi;
        EXPECT_TRUE(totaux::ecarts(db).isEmpty()) << c.quoi;
    }
}

// These lookups run inside triggers, at each write of a row. Without an index, each one would read
// its whole table.
TEST_F(TotauxTenus, LesTriggersTrouventLeursTotauxEtLeursLignesParUnIndex)
{
    SqliteDb& db = ouvrirBase();
    // Each query is paired with the text its plan must contain. COVERING INDEX asks for more than
    // the name: the index must hold every column read, pv included, so that the sum is made
    // without going to the sales rows.
    for (const auto& [requete, index] : QList<QPair<QString, QString>>{
             {"SELECT 1 FROM ventes v WHERE v.nature = 'PAIEMENT FRAIS' AND v.idm = 'M' AND v.id_suc = 'S' AND v.barcode = 'E' AND v.operation = 'A'",
              "idx_ventes_frais_scolaires"},
             {"SELECT TOTAL(v.pv) FROM ventes v WHERE v.nature = 'PAIEMENT FRAIS' AND v.idm = 'M' AND v.id_suc = 'S' AND v.barcode = 'E' "
              "AND v.operation = 'A' AND v.id_categorie = 'FRSC' AND v.status = '0'",
              "COVERING INDEX idx_ventes_frais_scolaires"},
             {"SELECT 1 FROM ventes v WHERE v.id_categorie = 'CONSULTATION' AND v.idm = 'M' AND v.id_suc = 'S' AND v.id_produit = 'C'",
              "idx_ventes_recus_consultation"},
             {"SELECT rowid FROM inscriptions_ecole WHERE idm = 'M' AND id_suc = 'S' AND matricule = 'E' AND annee_scolaire = 'A' AND status = '0'",
              "idx_inscriptions_matricule"},
             {"SELECT rowid FROM apprenants WHERE idm = 'M' AND id_suc = 'S' AND code = 'E'", "idx_apprenants_code_branche"},
             {"SELECT rowid FROM consultations WHERE idm = 'M' AND id_suc = 'S' AND iu = 'C'", "idx_consultations_cle"},
             {"SELECT 1 FROM operations o WHERE o.iu_membre = 'B' AND o.numero_compte = 'N' AND o.iu_produit = 'P' AND o.devise = 'FC' "
              "AND o.type IN ('Epargne', 'Cotisation')",
              "idx_operations_compte"},
             {"SELECT rowid FROM comptes_epargne WHERE iu_membre = 'B' AND numero_compte = 'N' AND iu_produit = 'P' AND devise = 'FC' AND status = '0'",
              "idx_comptes_epargne_compte"},
             {"SELECT rowid FROM comptes_credit WHERE iu_membre = 'B' AND numero_compte = 'N' AND iu_produit = 'P' AND devise = 'FC' AND status = '0'",
              "idx_comptes_credit_compte"}}) {
        // EXPLAIN QUERY PLAN gives the plan without running the query, so the values need not
        // match any row. Each query reads a single table, and the first line of the plan tells how
        // it is reached.
        const Lignes p = db.query("EXPLAIN QUERY PLAN " + requete);
        ASSERT_FALSE(p.isEmpty());
        EXPECT_TRUE(p.first().value("detail").toString().contains(index)) << requete.toStdString() << " : " << p.first().value("detail").toString().toStdString();
    }
}

TEST_F(TotauxTenus, LaListeNommeChaqueTotalUneFoisAvecSesTablesEtSesDeuxRequetes)
{
    QSet<QString> noms;
    for (const auto& t : totaux::liste()) {
        EXPECT_FALSE(noms.contains(t.nom)) << t.nom.toStdString();
        noms.insert(t.nom);
        EXPECT_TRUE(t.nom.contains(QLatin1Char('.'))) << t.nom.toStdString();
        // The part before the dot is the table that holds the total, and it must be among the
        // tables the entry declares.
        EXPECT_TRUE(t.tables.contains(t.nom.section(QLatin1Char('.'), 0, 0))) << t.nom.toStdString();
        // Both queries must give cle first and valeur last, right before FROM. The dot of the
        // pattern does not match a line break, so the text between the two names has to stay on
        // one line.
        for (const QString& q : {t.tenu, t.frais}) EXPECT_TRUE(q.contains(QRegularExpression("AS cle, .+ AS valeur FROM "))) << q.toStdString();
    }
    // A total renamed or dropped from the list fails here by its name. A new one passes without
    // being added, but still goes through the checks of the loop above.
    for (const char* n : {"inscriptions_ecole.montant_paye", "apprenants.paye", "caisse_change_soldes.entrees", "caisse_change_soldes.sorties",
                          "operations_mobile_money_jours.montant", "operations_changes_jours.profit", "recettes_courses.montant",
                          "depenses_courses.montant", "taxes_par_jour.montant", "consultations.montant_paye", "hotel_factures.montant_paye",
                          "comptes_epargne.entree", "comptes_epargne.sortie", "comptes_epargne.interet", "comptes_credit.octroi", "comptes_credit.rembours",
                          "comptes_credit.penalite", "comptes_credit.taux", "operations_membres.depots", "operations_membres.lignes", "totaux_epargne_carte.solde", "totaux_epargne_carte.lignes", "produits.qte"})
        EXPECT_TRUE(noms.contains(QString::fromLatin1(n))) << n;
}
}
