// The trip journal: periods, what counts for a trip, the cards, totals and report, online.
#include "outils_impression.h"
#include "outils_transport.h"
#include "services/schema/version_v65.h"
#include "transport/journal_course_screen.h"
#include <QDir>
#include <QLabel>
#include <QRandomGenerator>
#include <QToolButton>

using namespace zolt;
using namespace zolt::test;
using namespace zolt::transport;

namespace {
// Checks the trip journal from its date helpers up to its screen, locally and online. Trips,
// receipts and expenses are written as rows tied together by the trip's number, then read back
// through the screen that ouvrir shows or directly with journalCourses. Further down,
// argentParCourse sums the rows of one trip with plain SQL and serves as the reference for the
// journal's figures. The last test turns both sides into lists of texts and compares them after
// random writes, after the schema step and without the tables of totals.
class Journal : public TransportTest {
protected:
    std::unique_ptr<Fenetre> f;
    void TearDown() override
    {
        f.reset();
        TransportTest::TearDown();
    }
    // Inserts a trip with usual values, which plus completes or replaces column by column. The day
    // must be written yyyy-MM-dd, because the departure time is built by adding 08:00:00 to it.
    void course(const QString& iu, const QString& numero, const QString& jour, const QVariantMap& plus = {})
    {
        QVariantMap l{{"iu", iu}, {"numero_course", numero}, {"date_operation", jour}, {"date_depart", jour + " 08:00:00"}, {"destination", "Goma"},
                      {"chauffeur", "Jean"}, {"devise", "FC"}, {"km_depart", 100.0}, {"statut", "en_cours"}};
        // insert() overwrites a key already there: {"statut", "cloturee"} replaces the default
        // en_cours.
        for (auto it = plus.cbegin(); it != plus.cend(); ++it) l.insert(it.key(), it.value());
        ajouter("courses_transport", l);
    }
    // A receipt of the trip, whose number goes into tableid. The default status "0" is one that
    // counts.
    void vente(const QString& numero, const QString& devise, double montant, const QString& status = "0")
    {
        // Static, so the numbering goes on from call to call and two receipts never share an iu.
        static int n = 0;
        bdd().insert("ventes", {{"iu", QString("J%1").arg(++n)}, {"tableid", numero}, {"devise", devise}, {"tot_pv", montant}, {"status", status},
                                {"idm", "M1"}, {"id_suc", "S1"}});
    }
    // An expense of the trip, tied to it by numero_course and not by tableid as receipts are.
    void depense(const QString& numero, const QString& devise, double montant, const QString& status = "0")
    {
        bdd().insert("depenses", {{"numero_course", numero}, {"devise", devise}, {"montant", montant}, {"status", status}, {"idm", "M1"}, {"id_suc", "S1"}});
    }
    JournalCourseScreen* ouvrir()
    {
        f = std::make_unique<Fenetre>(1366, 800);
        auto* j = new JournalCourseScreen;
        f->nav->push(j);
        EXPECT_TRUE(attendreQue([j] { return !j->chargement(); }));
        return j;
    }
};
}

// Plain functions of their arguments, so the test needs neither the fixture nor a database.
TEST(JournalPeriodes, SemaineEtMoisAutourDuJour)
{
    struct Cas {
        const char* cle;
        QDate jour, debut, fin;
    };
    // The same week from both of its ends: the 14th is a Monday and the 20th a Sunday, and each
    // must give the 14th to the 20th. February is taken in a leap year and in an ordinary one.
    const Cas cas[] = {{"semaine", {2026, 12, 14}, {2026, 12, 14}, {2026, 12, 20}}, {"semaine", {2026, 12, 20}, {2026, 12, 14}, {2026, 12, 20}},
                       {"mois", {2028, 2, 10}, {2028, 2, 1}, {2028, 2, 29}}, {"mois", {2027, 2, 10}, {2027, 2, 1}, {2027, 2, 28}},
                       {"jour", {2026, 12, 18}, {2026, 12, 18}, {2026, 12, 18}}};
    for (const Cas& c : cas) EXPECT_EQ(periodePour(c.cle, c.jour), qMakePair(c.debut, c.fin)) << c.cle << c.jour.toString().toStdString();
    // One decimal at most, dropped when it is zero: 120.0 gives 120 and 7.25 is rounded up to 7.3.
    const QList<QPair<double, QString>> km{{12.5, "12.5"}, {120.0, "120"}, {7.25, "7.3"}};
    for (const auto& [v, t] : km) EXPECT_EQ(kilometres(v), t);
    EXPECT_EQ(dateHeureCourte("2026-12-18 09:05:00"), "18/12 09:05");
    EXPECT_EQ(dateHeureCourte(""), "—");
    // A text that is not a date is shown as it stands, while an empty one becomes a dash.
    EXPECT_EQ(dateHeureCourte("hier"), "hier");
}

TEST_F(Journal, CeQuiCompteParCourseEtParDevise)
{
    course("C1", "20261218080000", "2026-12-18", {{"km_retour", 250.0}, {"statut", "cloturee"}, {"date_retour", "2026-12-18 18:00:00"}, {"bus", "KV-1"}});
    // A trip with neither number nor destination, to see that it is listed but collects no money.
    course("C2", "", "2026-12-18", {{"destination", ""}});
    course("C3", "20261217080000", "2026-12-17");
    // Of the four receipts, 40 and 10 count, which makes 50 USD. Statuses 1 and 3 are left out,
    // status 5 is not.
    vente("20261218080000", "USD", 40);
    vente("20261218080000", "USD", 10, "5");
    vente("20261218080000", "USD", 99, "1");
    vente("20261218080000", "USD", 99, "3");
    depense("20261218080000", "FC", 3000);
    depense("20261218080000", "FC", 500, "1");
    // An expense without a number must not land on C2, whose number is empty too.
    depense("", "FC", 700);
    auto* j = ouvrir();
    ASSERT_EQ(j->courses().size(), 2);
    EXPECT_EQ(j->ligneperiode(), "Du 18/12/2026 au 18/12/2026 · 2 courses");
    // Both trips leave at the same time on the same day, so the test does not lean on their order
    // and picks the one that has a number.
    const CourseJournal& c = j->courses().first().numero.isEmpty() ? j->courses().last() : j->courses().first();
    EXPECT_EQ(c.recettes, (QMap<QString, double>{{"USD", 50.0}}));
    EXPECT_EQ(c.depenses, (QMap<QString, double>{{"FC", 3000.0}}));
    // The currencies of both sides together: FC comes from the expenses alone and USD from the
    // receipts alone.
    EXPECT_EQ(c.devises(), (QStringList{"FC", "USD"}));
    // FC is in the red, and shown so.
    EXPECT_TRUE(j->findChild<QLabel*>("reste_FC")->styleSheet().contains("#c62828"));
    QStringList kms;
    // The cards' labels share one object name, so findChildren brings back one per trip.
    for (auto* l : j->findChildren<QLabel*>("kilometres")) kms << l->text();
    // 250 less 100 makes 150 km. Without a return reading, the other card shows a dash and no
    // distance.
    EXPECT_TRUE(kms.contains("Km départ : 100   Km retour : 250   Distance : 150 km")) << kms.join("|").toStdString();
    EXPECT_TRUE(kms.contains("Km départ : 100   Km retour : —"));
    const QString rapport = pdftotext(rapportJournal(j->courses(), "Trans Kivu ✓", j->debut(), j->fin()));
    EXPECT_TRUE(rapport.contains("JOURNAL DE COURSE"));
    EXPECT_TRUE(rapport.contains("Trans Kivu")) << rapport.toStdString();
    // The tick in the company's name is left out of the PDF while the words around it are printed.
    EXPECT_FALSE(rapport.contains("✓"));
    // The search minds the case, so the title JOURNAL DE COURSE cannot satisfy it.
    EXPECT_TRUE(rapport.contains("Course")) << "trip without destination";
    // The franc balance: no receipts less 3000 of expenses.
    EXPECT_TRUE(rapport.contains("-3 000,00"));
    EXPECT_TRUE(j->findChild<QToolButton*>("exporterPdf")->isEnabled());
    patienter(50);
    j->grab().save(QDir(qEnvironmentVariable("ZOLT_CAPTURES", dossier())).filePath("journal_1366.png"));
    // The month holds yesterday's trip as well.
    j->_appliquerPeriode("mois");
    // Runs a load to its end, so the line below is read once the month's trips are in.
    attendre(j->_charger());
    EXPECT_EQ(j->ligneperiode(), "Du 01/12/2026 au 31/12/2026 · 3 courses");
    // A period without trips: nothing to export, no totals.
    j->setPeriode(QDate(2026, 1, 1), QDate(2026, 1, 2));
    ASSERT_TRUE(attendreQue([j] { return !j->chargement(); }));
    EXPECT_EQ(j->ligneperiode(), "Du 01/01/2026 au 02/01/2026 · 0 course");
    EXPECT_FALSE(j->findChild<QToolButton*>("exporterPdf")->isEnabled());
    EXPECT_EQ(j->findChild<QLabel*>("messageJournal")->text(), "Aucune course sur cette période.");
}

TEST_F(Journal, EnLigneLeServeurDonneLesCourses)
{
    // Set before the screen opens, so that its first load already goes to the server.
    enLigne(true);
    serveur().forcer(TransportApi::script,
                     demo::Reponse::json({{"status", "success"},
                                          {"courses", QJsonArray{QJsonObject{{"numero_course", "N1"}, {"destination", "Uvira"}, {"km_depart", "10,5"},
                                                                             {"recettes", QJsonArray{}}, {"depenses", QJsonObject{{"USD", "12.5"}}}}}}}));
    auto* j = ouvrir();
    ASSERT_EQ(j->courses().size(), 1);
    // PHP writes an empty array as a list, [], even where a filled one would be an object. The
    // journal must read it as no receipts.
    EXPECT_TRUE(j->courses().first().recettes.isEmpty());
    EXPECT_EQ(j->courses().first().depenses.value("USD"), 12.5);
    // The kilometres arrive as the text "10,5" with a comma, and the expense above as "12.5" with
    // a point; both must become numbers.
    EXPECT_EQ(j->courses().first().kmDepart, 10.5);
    // The answer gives no status, and such a trip is taken as still open.
    EXPECT_EQ(j->courses().first().statut, "en_cours");
    // A failed reload shows the error and keeps the trips for the footer and the export.
    serveur().forcer(TransportApi::script, demo::Reponse::brut("[]", "application/json"));
    // The forced answer is valid JSON but a list where an object is expected, so it counts as an
    // error and not as an empty journal.
    attendre(j->_charger());
    EXPECT_EQ(j->findChild<QLabel*>("messageJournal")->text(), "Erreur : Réponse invalide");
    EXPECT_EQ(j->courses().size(), 1);
    // The demo script counts a trip's receipts and expenses by its number.
    serveur().nePlusForcer(TransportApi::script);
    courseOuverte();
    // Written straight into the demo server's table, under the number of the trip just opened.
    demo::transport::ajouterLigneTransport(serveur(), "ventes", {{"iu", "W1"}, {"tableid", "20261218080000"}, {"devise", "FC"}, {"tot_pv", 5000.0},
                                                                 {"status", "0"}, {"idm", "M1"}, {"id_suc", "S1"}});
    attendre(j->_charger());
    ASSERT_EQ(j->courses().size(), 1);
    EXPECT_EQ(j->courses().first().recettes.value("FC"), 5000.0);
}

namespace {
// What a trip earned and cost, read trip by trip with one statement per table: the journal's
// grouped reads must give the same figures.
QPair<QMap<QString, double>, QMap<QString, double>> argentParCourse(const QString& numero)
{
    QMap<QString, double> recettes, depenses;
    // A receipt is worth its total less the discount plus the tax, a null counting as 0. The
    // status is compared as text so that 1 and '1' are left out alike.
    for (const auto& r : bdd().rawQuery("SELECT devise, SUM(COALESCE(tot_pv, 0) - COALESCE(remise, 0) + COALESCE(tva, 0)) AS t FROM ventes "
                                        "WHERE idm = 'M1' AND id_suc = 'S1' AND tableid = ? AND CAST(status AS TEXT) NOT IN ('1', '3') GROUP BY devise",
                                        {numero}))
        recettes.insert(r.value("devise").toString(), r.value("t").toDouble());
    // Expenses follow a narrower rule than receipts: status 0 alone counts, as a number or as
    // text.
    for (const auto& r : bdd().rawQuery("SELECT devise, SUM(COALESCE(montant, 0)) AS t FROM depenses WHERE idm = 'M1' AND id_suc = 'S1' "
                                        "AND numero_course = ? AND CAST(status AS TEXT) = '0' GROUP BY devise",
                                        {numero}))
        depenses.insert(r.value("devise").toString(), r.value("t").toDouble());
    // A currency without a counted row has no entry at all, rather than a zero. The journal has to
    // agree on that too, since whole maps are compared.
    return {recettes, depenses};
}
}

TEST_F(Journal, LesLecturesGroupeesDonnentLesMemesMontantsQueCourseParCourse)
{
    course("C1", "N1", "2026-12-02");
    course("C2", "N2", "2026-12-03", {{"devise", "USD"}});
    course("C3", "N3", "2026-12-04");
    course("C4", "N1", "2026-12-05");   // the same number twice: both show the same money
    course("C5", "", "2026-12-06");
    course("C6", "N6", "2026-11-30");   // before the period
    course("C7", "N7", "2026-12-07", {{"status", "1"}});   // deleted
    course("C8", "N8", "2026-12-08", {{"id_suc", "S2"}});   // another branch
    // One receipt to insert, its table being the trip's number. The status is a QVariant so that
    // it can be stored as a number or as text.
    struct Vente {
        const char* table;
        const char* devise;
        double total, remise, tva;
        QVariant status;
        const char* succursale;
    };
    // For N1 in francs, 5000 and 2500 - 250 + 100 = 2350 count, which makes 7350. The 900, 800 and
    // 700 fall out by their status and the 600 by its branch. In dollars, 12.5 + 0.25 makes 12.75.
    const Vente ventes[] = {{"N1", "FC", 5000, 0, 0, "0", "S1"},  {"N1", "FC", 2500, 250, 100, "2", "S1"}, {"N1", "USD", 12.5, 0, 0.25, "5", "S1"},
                            {"N1", "FC", 900, 0, 0, "1", "S1"},   {"N1", "FC", 800, 0, 0, "3", "S1"},     {"N1", "FC", 700, 0, 0, 1, "S1"},
                            {"N1", "FC", 600, 0, 0, "0", "S2"},   {"N2", "USD", 40, 5, 0, 0, "S1"},       {"N2", "FC", 1000, 0, 0, "0", "S1"},
                            {"N3", "FC", 300, 0, 0, "1", "S1"},   {"N6", "FC", 400, 0, 0, "0", "S1"},     {"N7", "FC", 450, 0, 0, "0", "S1"},
                            {"N8", "FC", 350, 0, 0, "0", "S1"},   {"", "FC", 999, 0, 0, "0", "S1"},       {"N2", "FC", 75.5, 0, 0, "4", "S1"}};
    int n = 0;
    for (const Vente& v : ventes)
        bdd().insert("ventes", {{"iu", QString("G%1").arg(++n)}, {"tableid", v.table}, {"devise", v.devise}, {"tot_pv", v.total}, {"remise", v.remise},
                                {"tva", v.tva}, {"status", v.status}, {"idm", "M1"}, {"id_suc", v.succursale}});
    struct Depense {
        const char* course;
        const char* devise;
        double montant;
        QVariant status;
        const char* succursale;
    };
    // N1 keeps 3000 and 200 in francs, so 3200, and 7.5 in dollars. The 100 has a status that does
    // not count and the 50 belongs to another branch.
    const Depense depenses[] = {{"N1", "FC", 3000, "0", "S1"}, {"N1", "FC", 200, 0, "S1"},   {"N1", "USD", 7.5, "0", "S1"}, {"N1", "FC", 100, "1", "S1"},
                                {"N1", "FC", 50, "0", "S2"},   {"N3", "FC", 1200, "0", "S1"}, {"N6", "FC", 80, "0", "S1"},  {"", "FC", 60, "0", "S1"}};
    for (const Depense& d : depenses)
        bdd().insert("depenses", {{"numero_course", d.course}, {"devise", d.devise}, {"montant", d.montant}, {"status", d.status}, {"idm", "M1"},
                                  {"id_suc", d.succursale}});

    const QList<CourseJournal> journal = attendre(journalCourses({"M1", "S1", false}, QDate(2026, 12, 1), QDate(2026, 12, 31)));
    QStringList numeros;
    for (const CourseJournal& c : journal) numeros << c.numero;
    // Latest day first, from the 6th back to the 2nd. C6, C7 and C8 are missing, being before the
    // period, deleted and of another branch.
    EXPECT_EQ(numeros, (QStringList{"", "N1", "N3", "N2", "N1"}));
    for (const CourseJournal& c : journal) {
        // A trip without a number is expected to have no money. Asking the reference for an empty
        // number would return the 999 and 60 francs entered without a trip.
        const auto [recettes, depenses] = c.numero.isEmpty() ? QPair<QMap<QString, double>, QMap<QString, double>>{} : argentParCourse(c.numero);
        EXPECT_EQ(c.recettes, recettes) << c.numero.toStdString();
        EXPECT_EQ(c.depenses, depenses) << c.numero.toStdString();
    }
    // The reference itself counts what it should: kept statuses, the branch, every currency.
    EXPECT_EQ(argentParCourse("N1"), qMakePair(QMap<QString, double>{{"FC", 7350.0}, {"USD", 12.75}}, QMap<QString, double>{{"FC", 3200.0}, {"USD", 7.5}}));
    EXPECT_EQ(argentParCourse("N2").first, (QMap<QString, double>{{"FC", 1075.5}, {"USD", 35.0}}));
    // N3's one receipt has status 1, so its receipts are an empty map while its expense still
    // counts.
    EXPECT_EQ(argentParCourse("N3"), qMakePair(QMap<QString, double>{}, QMap<QString, double>{{"FC", 1200.0}}));
}

namespace {
// Flattens the journal's money into texts such as N1/R/FC=7350.0000, R for receipts and D for
// expenses. QMap runs through its keys in order, so two lists over the same trips can be compared
// as they are.
QStringList soldesDuJournal(const QList<CourseJournal>& journal)
{
    QStringList r;
    for (const CourseJournal& c : journal) {
        for (auto it = c.recettes.cbegin(); it != c.recettes.cend(); ++it) r << c.numero + "/R/" + it.key() + "=" + QString::number(it.value(), 'f', 4);
        for (auto it = c.depenses.cbegin(); it != c.depenses.cend(); ++it) r << c.numero + "/D/" + it.key() + "=" + QString::number(it.value(), 'f', 4);
    }
    return r;
}
// The same texts computed from the rows. The journal passed in supplies nothing but the trips'
// numbers and their order.
QStringList soldesDesLignes(const QList<CourseJournal>& journal)
{
    QStringList r;
    for (const CourseJournal& c : journal) {
        // Trips without a number are skipped, for the reference would gather rows that belong to
        // no trip.
        if (c.numero.isEmpty()) continue;
        const auto [recettes, depenses] = argentParCourse(c.numero);
        for (auto it = recettes.cbegin(); it != recettes.cend(); ++it) r << c.numero + "/R/" + it.key() + "=" + QString::number(it.value(), 'f', 4);
        for (auto it = depenses.cbegin(); it != depenses.cend(); ++it) r << c.numero + "/D/" + it.key() + "=" + QString::number(it.value(), 'f', 4);
    }
    return r;
}
}

// The journal reads totals the database keeps with each write of the receipts and expenses:
// after any mix of inserts, cancellations, edits, a trip number changed, rows written again under
// their number, upload marks and deletions, they equal the sums over the rows; the schema step
// counts the rows already there, and a base without the totals sums the rows.
TEST_F(Journal, TheKeptTotalsFollowEveryWriteOfTheReceiptsAndExpenses)
{
    for (int k = 1; k <= 4; ++k) course(QString("C%1").arg(k), QString("N%1").arg(k), QString("2026-12-0%1").arg(k));
    // A fixed seed: each run makes the same writes, so a failure can be replayed.
    QRandomGenerator hasard(20261230);
    // Draws one entry of a list. Repeating an entry makes it likelier: from "0", "0", "1", a zero
    // comes out two times in three.
    const auto un = [&](const QStringList& l) { return l.at(int(hasard.bounded(int(l.size())))); };
    // Gives a null about one time in eight, so that missing trips and currencies go through the
    // totals as well.
    const auto nulOu = [&](const QString& v) { return hasard.bounded(8) == 0 ? QVariant() : QVariant(v); };
    // The highest id in the table, or 0 when it is empty. The table's name is joined to the text
    // because SQL cannot bind a name as a parameter.
    const auto dernier = [](const char* table) { return bdd().db().scalaire(QString("SELECT IFNULL(MAX(id), 0) FROM ") + table).toLongLong(); };
    for (int i = 0; i < 500; ++i) {
        const qint64 v = dernier("ventes"), d = dernier("depenses");
        const int quoi = int(hasard.bounded(9));
        // Draws 0 to 2 insert. So does an empty table, which also keeps the draws below from being
        // given a bound of 0.
        if (quoi < 3 || v == 0 || d == 0) {
            // The amounts are multiples of a quarter, which a double holds exactly, so adding and
            // removing them in a different order cannot drift from the sum over the rows. T9 is a
            // trip that the journal does not list.
            bdd().db().execute("INSERT INTO ventes (iu, tableid, devise, tot_pv, remise, tva, status, idm, id_suc) VALUES (?, ?, ?, ?, ?, ?, ?, 'M1', ?)",
                               {QString("R%1").arg(i), nulOu(un({"N1", "N2", "N3", "", "T9"})), nulOu(un({"FC", "USD"})), double(hasard.bounded(4000)) / 4,
                                hasard.bounded(3) ? 0.0 : double(hasard.bounded(40)) / 4, hasard.bounded(3) ? 0.25 : 0.0,
                                un({"0", "0", "2", "5", "1", "3"}), un({"S1", "S1", "S2"})});
            bdd().db().execute("INSERT INTO depenses (numero_course, devise, montant, status, idm, id_suc) VALUES (?, ?, ?, ?, 'M1', ?)",
                               {nulOu(un({"N1", "N2", "N4", ""})), nulOu(un({"FC", "USD"})), hasard.bounded(5) ? QVariant(double(hasard.bounded(900)) / 2) : QVariant(),
                                un({"0", "0", "1"}), un({"S1", "S1", "S2"})});
        } else if (quoi == 3) {   // cancelled, deleted, restored
            // Ids are drawn from 1 to the highest one, so some point at a row already deleted; the
            // statement then changes nothing.
            bdd().db().execute("UPDATE ventes SET status = ? WHERE id = ?", {un({"0", "1", "3", "5"}), hasard.bounded(v) + 1});
            bdd().db().execute("UPDATE depenses SET status = ? WHERE id = ?", {un({"0", "1"}), hasard.bounded(d) + 1});
        } else if (quoi == 4) {   // an edited line: its amounts, its currency, its trip
            // The amount, currency and trip change in one statement: the old total must lose the
            // old amount and the new one gain the new amount.
            bdd().db().execute("UPDATE ventes SET tot_pv = ?, remise = ?, devise = ?, tableid = ? WHERE id = ?",
                               {double(hasard.bounded(800)) / 4, double(hasard.bounded(8)), un({"FC", "USD"}), un({"N1", "N3", "N4", ""}), hasard.bounded(v) + 1});
            bdd().db().execute("UPDATE depenses SET montant = ?, numero_course = ?, id_suc = ? WHERE id = ?",
                               {double(hasard.bounded(90)), un({"N2", "N3", ""}), un({"S1", "S2"}), hasard.bounded(d) + 1});
        } else if (quoi == 5) {   // a row written again under its number
            // SQLite removes the row being replaced without firing delete triggers unless
            // recursive triggers are on, so the old amount needs care of its own. When the id is
            // free, this is a plain insert.
            bdd().db().execute("INSERT OR REPLACE INTO ventes (id, iu, tableid, devise, tot_pv, status, idm, id_suc) VALUES (?, 'X', 'N2', 'USD', 7.5, '0', 'M1', 'S1')",
                               {hasard.bounded(v) + 1});
            bdd().db().execute("INSERT OR REPLACE INTO depenses (id, numero_course, devise, montant, status, idm, id_suc) VALUES (?, 'N1', 'FC', 40, '0', 'M1', 'S1')",
                               {hasard.bounded(d) + 1});
        } else if (quoi == 6) {   // an upload's mark changes nothing
            bdd().db().execute("UPDATE ventes SET etat = 'ok' WHERE id = ?", {hasard.bounded(v) + 1});
        } else {
            // Draws 7 and 8, so deletions come up twice as often as each kind of update.
            bdd().db().execute("DELETE FROM ventes WHERE id = ?", {hasard.bounded(v) + 1});
            bdd().db().execute("DELETE FROM depenses WHERE id = ?", {hasard.bounded(d) + 1});
        }
    }
    const auto journal = [] { return attendre(journalCourses({"M1", "S1", false}, QDate(2026, 12, 1), QDate(2026, 12, 31))); };
    const QList<CourseJournal> apres = journal();
    ASSERT_EQ(apres.size(), 4);
    // Computed once from the rows. The steps below touch the tables of totals and not the rows, so
    // the same list serves for all of them.
    const QStringList attendus = soldesDesLignes(apres);
    EXPECT_EQ(soldesDuJournal(apres), attendus);
    // Guards against two nearly empty lists agreeing with each other.
    EXPECT_GT(attendus.size(), 8) << attendus.join(" ").toStdString();

    // The step run on a base that already holds rows counts them, once however often it runs.
    bdd().db().exec("DELETE FROM recettes_courses; DELETE FROM depenses_courses");
    // The rows are still there, yet the journal shows nothing: it does read the kept totals and
    // not the rows.
    EXPECT_TRUE(soldesDuJournal(journal()).isEmpty());
    MigrationV65 etape;
    etape.upgrade(bdd().db(), prefs());
    // Run a second time on purpose: a step that added to the totals already there would double
    // them.
    etape.upgrade(bdd().db(), prefs());
    EXPECT_EQ(soldesDuJournal(journal()), attendus);

    // Without the kept totals, the journal sums the rows.
    bdd().db().exec("DROP TABLE recettes_courses; DROP TABLE depenses_courses");
    // With the two tables gone, the figures must be the same, this time summed from the rows.
    EXPECT_EQ(soldesDuJournal(journal()), attendus);
}
