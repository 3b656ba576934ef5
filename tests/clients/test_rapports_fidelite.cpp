// The global loyalty report: its period sheet, its lines from the device or the server, and its document.
#include "clients/fidelite_donnees.h"
#include "clients/fidelite_rapports.h"
#include "components/barre_message.h"
#include "components/navigateur.h"
#include "plateforme/horloge.h"
#include "scripts_factures.h"
#include "services/database_service.h"
#include "fixture.h"
#include "navigateur_de_test.h"
#include "outils_impression.h"
#include "pilotage_ecrans.h"
#include <QDialog>
#include <QJsonArray>
#include <QJsonObject>
#include <QPushButton>
#include <QTest>

using namespace zolt;
using namespace zolt::test;

namespace test_rapports_fidelite {

// Checks the loyalty report from stored point movements to the printed PDF. The fixture class pins
// the clock, opens a database and shows a navigator, and its tests seed movements, load them for a
// period with chargerRapport, merge them with agreger and read the result as lines or as a
// document. The same rows are also sent through the test server, so the local and online paths are
// held to equal figures. Tests of the screen flow follow the loading callback, which goes true at
// the start and false once the run ends. Extracted text has its non-breaking spaces turned into
// plain ones and its whitespace collapsed, so expected phrases can be written on one line.
QString texteDe(const QByteArray& pdf) { return pdftotext(pdf, {"-raw"}).replace(QChar(0x202F), ' ').replace(QChar(0xA0), ' ').simplified(); }

class RapportsFidelite : public ZoltTest {
protected:
    // The pinned time of 09:30 on 18 February 2026 is what the document prints as its date. The
    // preferences are stored before the navigator is created, and M1 and S1 match the defaults of
    // mouvement, so rows added without overrides belong to the current branch.
    void SetUp() override
    {
        ZoltTest::SetUp();
        Horloge::fixer(QDateTime(QDate(2026, 2, 18), QTime(9, 30)));
        ouvrirBase();
        prefs().setString("idm", "M1");
        prefs().setString("idsuc", "S1");
        prefs().setString("devise", "USD");
        prefs().setString("entreprise", "Boutique Alpha");
        prefs().setString("nomsuccursale", "Centre");
        prefs().setString("nom", "Agent Un");
        nav = navigateurAffiche();
    }
    // Leftover dialogs are deleted while the navigator still exists, and the clock is released so
    // the pinned time does not reach the next test.
    void TearDown() override
    {
        supprimerDialoguesOuverts();
        nav.reset();
        Horloge::liberer();
        ZoltTest::TearDown();
    }
    // Inserts a movement that counts by default: status 0, M1 and S1. The counter rises before
    // use, giving iu values R1, R2 and so on, distinct within a test.
    void mouvement(const QString& client, const QString& type, double points, const QString& date, const QVariantMap& autres = {})
    {
        QVariantMap m{{"client", client}, {"date_operation", date}, {"status", "0"},  {"type", type},
                      {"point", points},  {"idm", "M1"},            {"id_suc", "S1"}, {"iu", QStringLiteral("R%1").arg(++_n)}};
        // Assigning by key replaces a default as well as adding a column, which is how a test
        // moves a row to S2 or gives it another status.
        for (auto it = autres.cbegin(); it != autres.cend(); ++it) m[it.key()] = it.value();
        bdd().insert("gestion_fidelite", m);
    }
    // For February in S1 the counted rows give Bola 40 earned and 10 used, Awa 10 + 5 = 15 earned
    // and 20 used, and Cito 3 used. The blank name, the March row, the status 1 row and the S2 row
    // must all leave these sums unchanged.
    void fixture()
    {
        mouvement("Awa", "Entree", 10, "2026-02-01");
        mouvement("Awa ", "Entree", 5, "2026-02-02");        // the same customer once trimmed
        mouvement("Awa", "Sortie", 20, "2026-02-03");        // more spent than earned
        mouvement("Bola", "Entree", 40, "2026-02-28");
        // Status 5 counts like status 0: without this row Bola's used points would be 0 instead of
        // 10.
        mouvement("Bola", "Sortie", 10, "2026-02-28", {{"status", "5"}});
        mouvement("Cito", "Sortie", 3, "2026-02-10");        // only spent
        mouvement("  ", "Entree", 50, "2026-02-10");         // blank name
        // One day past the period, while the rows of 28 February are inside it, so the pair pins
        // the inclusive end.
        mouvement("Bola", "Entree", 99, "2026-03-01");
        mouvement("Bola", "Entree", 99, "2026-02-10", {{"status", "1"}});
        mouvement("Bola", "Entree", 99, "2026-02-10", {{"id_suc", "S2"}});
    }
    // Reduces lines to nested pairs, which compare with ==, and keeps their order, so a comparison
    // also checks the sorting unless the caller sorts first.
    static QList<QPair<QString, QPair<double, double>>> aplati(const QList<fidelite::LigneRapport>& l)
    {
        QList<QPair<QString, QPair<double, double>>> r;
        for (const auto& x : l) r.append({x.client, {x.cumul, x.utilise}});
        return r;
    }
    std::unique_ptr<Navigateur> nav;
    int _n = 0;
};

TEST_F(RapportsFidelite, LinesAddUpTrimmedNamesAndAgreeOnBothSides)
{
    fixture();
    const auto c = fidelite::Contexte::lire();
    const auto local = fidelite::agreger(attendre(fidelite::chargerRapport(c, QDate(2026, 2, 1), QDate(2026, 2, 28))));
    using P = QPair<double, double>;
    // The order is part of the expectation: earned points fall from 40 to 15 to 0. Awa's place
    // shows that using more than was earned does not move a line down.
    const QList<QPair<QString, P>> attendu{{"Bola", P(40, 10)}, {"Awa", P(15, 20)}, {"Cito", P(0, 3)}};
    EXPECT_EQ(aplati(local), attendu);
    QJsonArray a;
    // The whole table goes to the server, including rows the report must leave out, so the online
    // path has to drop them as well to reach the same lines.
    for (const auto& l : bdd().rawQuery("SELECT * FROM gestion_fidelite")) a.append(QJsonObject::fromVariantMap(l));
    demo::lignes_recues::stocker(serveur(), "gestion_fidelite", "M1", a);
    prefs().setString("internet_only", "oui");
    // The context is read again because c was built before internet_only changed.
    auto distant = fidelite::agreger(attendre(fidelite::chargerRapport(fidelite::Contexte::lire(), QDate(2026, 2, 1), QDate(2026, 2, 28))));
    // Both lists are put in the same name order, so the online path is compared on its figures and
    // not on the order of its lines. Names are unique after merging, which makes this order
    // unambiguous.
    std::sort(distant.begin(), distant.end(), [](const auto& x, const auto& y) { return x.client > y.client; });
    auto trie = local;
    std::sort(trie.begin(), trie.end(), [](const auto& x, const auto& y) { return x.client > y.client; });
    EXPECT_EQ(aplati(distant), aplati(trie));
    // One day, and a reversed period.
    prefs().setString("internet_only", "non");
    // Bola has two movements on that day, 40 in and 10 out, yet one row comes back: loading
    // already groups by customer, and both bounds include their day.
    EXPECT_EQ(attendre(fidelite::chargerRapport(c, QDate(2026, 2, 28), QDate(2026, 2, 28))).size(), 1);
    EXPECT_TRUE(attendre(fidelite::chargerRapport(c, QDate(2026, 2, 28), QDate(2026, 2, 1))).isEmpty());
}

// With 2 for 1 point, Bola's 40 - 10 = 30 remaining points are worth 60,00. Awa's 15 - 20 is
// floored at 0, and so is Cito's 0 - 3. The remaining total adds the floored lines, giving 30 and
// not 55 - 33 = 22.
TEST_F(RapportsFidelite, TheDocumentValuesRemainingPointsAndTotalsThem)
{
    prefs().setString("montant_points", "2");
    prefs().setString("points_fidelite", "1");
    const QList<fidelite::LigneRapport> lignes{{"Bola", 40, 10}, {"Awa", 15, 20}, {"Cito", 0, 3}};
    const QByteArray pdf = fidelite::documentRapport(lignes, fidelite::Reglages::lire(), QDate(2026, 2, 1), QDate(2026, 2, 28));
    // 595.28 points is the width of an A4 page.
    EXPECT_NEAR(taillePagePdf(pdf).width(), 595.28, 1);
    const QString t = texteDe(pdf);
    for (const char* a : {"Boutique Alpha", "Centre", "RAPPORT FIDÉLITÉ CLIENTS", "Agent: Agent Un", "Date: 2026-02-18 09:30",
                          "Période: 01/02/2026 - 28/02/2026", "Clients: 3", "# Client Pts Cumulés Pts Utilisés Pts Restants Équivalent",
                          "1 Bola 40,00 10,00 30,00 60,00 USD", "2 Awa 15,00 20,00 0,00 0,00 USD", "3 Cito 0,00 3,00 0,00 0,00 USD",
                          "Total cumulés 55,00", "Total utilisés 33,00", "Total restants 30,00", "Équivalent total 60,00 USD",
                          "ZOLT par Norvanta • Page 1/1"})
        EXPECT_TRUE(t.contains(QString::fromUtf8(a))) << a << "\n" << t.toStdString();
    // SetUp stores no address, so its label must be absent too.
    EXPECT_FALSE(t.contains("Adresse"));
}

TEST_F(RapportsFidelite, ThePeriodSheetAsksForBothDatesThenReports)
{
    fixture();
    QList<bool> etats;
    auto* f = FeuilleRapportFidelite::ouvrir(nav->currentWidget(), [&](bool b) { etats << b; });
    // The first argument picks the bound: true sets the start of the period, false the end. With
    // the end still missing, the sheet must refuse and stay open.
    f->choisir(true, QDate(2026, 2, 1));
    cliquer(f, "genererRapport");
    EXPECT_TRUE(BarreMessage::textesVisibles(nav->currentWidget()).contains("Veuillez sélectionner une période."));
    EXPECT_TRUE(f->isVisible());
    f->choisir(false, QDate(2026, 2, 28));
    cliquer(f, "genererRapport");
    QDialog* d = nullptr;
    ASSERT_TRUE(attendreQue([&] { return (d = dialogue<QDialog>("DialogueRapportGenere")) != nullptr; }));
    EXPECT_EQ(etats, QList<bool>{true});   // loading lasts until the dialog closes
    // Closing the dialog lets the pending report finish, and that sends the second state, false.
    d->reject();
    ASSERT_TRUE(attendreQue([&] { return etats.size() == 2; }));
    EXPECT_EQ(etats.last(), false);
}

// No movement is seeded, so the first run ends on the empty message. The second is refused by the
// server. Each run must send its own true and false, or the screen would stay in its loading
// state.
TEST_F(RapportsFidelite, NoRowAndARefusalAreSaidAndEndTheLoading)
{
    QList<bool> etats;
    attendre(fidelite::genererRapportGlobal(nav->currentWidget(), QDate(2026, 2, 1), QDate(2026, 2, 28), [&](bool b) { etats << b; }));
    EXPECT_TRUE(BarreMessage::textesVisibles(nav->currentWidget()).contains("Aucune donnée fidélité pour cette période."));
    prefs().setString("internet_only", "oui");
    serveur().forcer("/zolt/mob/api_fidelite_mobile.php", demo::Reponse::erreur("Base en maintenance"));
    attendre(fidelite::genererRapportGlobal(nav->currentWidget(), QDate(2026, 2, 1), QDate(2026, 2, 28), [&](bool b) { etats << b; }));
    EXPECT_TRUE(BarreMessage::textesVisibles(nav->currentWidget()).contains("Erreur rapport fidélité: Exception: Base en maintenance"));
    EXPECT_EQ(etats, (QList<bool>{true, false, true, false}));
    EXPECT_EQ(dialogue<QDialog>("DialogueRapportGenere"), nullptr);
}

// Rows whose names are all blank still make a document: an empty table and zero totals.
TEST_F(RapportsFidelite, OnlyBlankNamesGiveAnEmptyDocument)
{
    mouvement(" ", "Entree", 5, "2026-02-01");
    // Started without waiting for its end, because the task stays pending while the dialog is
    // open. Loading finds a row, so the empty message is not used; the blank name is dropped
    // later, when lines are merged.
    executerEnBoucle(fidelite::genererRapportGlobal(nav->currentWidget(), QDate(2026, 2, 1), QDate(2026, 2, 28)), [](std::exception_ptr) {});
    QDialog* d = nullptr;
    ASSERT_TRUE(attendreQue([&] { return (d = dialogue<QDialog>("DialogueRapportGenere")) != nullptr; }));
    d->reject();
    const QString t = texteDe(fidelite::documentRapport(fidelite::agreger(attendre(fidelite::chargerRapport(
                                                            fidelite::Contexte::lire(), QDate(2026, 2, 1), QDate(2026, 2, 28)))),
                                                        fidelite::Reglages::lire(), QDate(2026, 2, 1), QDate(2026, 2, 28)));
    EXPECT_TRUE(t.contains("Clients: 0")) << t.toStdString();
    EXPECT_TRUE(t.contains("Total cumulés 0,00")) << t.toStdString();
}
}
