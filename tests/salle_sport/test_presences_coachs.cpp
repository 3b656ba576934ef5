// The coaches' attendance tab (manual sheet, scan, the day shown) and the coach documents: the
// two QR sheets, the list of coaches and the check-ins per coach over a period.
#include "outils_impression.h"
#include "outils_salle.h"
#include "components/feuille_bas.h"
#include "components/liste_adaptative.h"
#include "historique/scanner_screen.h"
#include "salle_sport/coachs_salle_screen.h"
#include "salle_sport/panneau_presences.h"
#include "salle_sport/rapports_coachs_salle.h"
#include <QDateEdit>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>

using namespace zolt;
using namespace zolt::test;

// Checks the grouping rule on plain maps, with no screen or database. The input is out of date
// order on purpose, so neither the order nor the latest date can come from the last row read.
TEST(ResumePresencesCoachs, ParCoachLePlusAssiduDabord)
{
    QVariantList l;
    // Appends one attendance row with the three fields the summary is tested on; the list is
    // captured by reference, so calls add up in order.
    const auto p = [&l](const QString& iu, const QString& nom, const QString& jour) { l << QVariantMap{{"iu_coach", iu}, {"nom_coach", nom}, {"date_presence", jour}}; };
    // Five for B (its later rows carry another name), two for A, five for C; one row without a key.
    for (int i = 1; i <= 5; ++i) p("B", i == 1 ? "Bora" : "Bora K.", QStringLiteral("2026-12-%1").arg(i, 2, 10, QChar('0')));
    p("A", "Amani", "2026-12-09");
    p("A", "Amani", "2026-12-03");
    for (int i = 0; i < 5; ++i) p("C", "", "2026-11-30");
    l << QVariantMap{{"nom_coach", "Sans clé"}};
    // Thirteen rows come down to four groups: B, C, A and one for the row that has no iu_coach,
    // which is kept and not dropped.
    const QList<salle::ResumeCoach> r = salle::resumerPresencesCoachs(l);
    ASSERT_EQ(r.size(), 4);
    QStringList ordre;
    for (const auto& c : r) ordre << QStringLiteral("%1:%2:%3:%4").arg(c.iu, c.nom).arg(c.presences).arg(c.derniere);
    // B keeps "Bora", the name of its first row, although four later rows say "Bora K.". C has an
    // empty name and gets "Coach". A shows 2026-12-09 even though its 2026-12-03 row comes after
    // it. The row without a key counts once, with an empty last date.
    EXPECT_EQ(ordre, (QStringList{"B:Bora:5:2026-12-05", "C:Coach:5:2026-11-30", "A:Amani:2:2026-12-09", ":Sans clé:1:"}));
}

namespace {
// Runs each test twice through its bool parameter, which goes to enLigne: the same expectations
// must hold when rows are written to the local database and when they are written to the demo
// server.
class PresencesCoachs : public SalleTest, public ::testing::WithParamInterface<bool> {
protected:
    // Owns the window under test. It stays null until ouvrir() is called, hence the check in
    // TearDown.
    std::unique_ptr<Fenetre> f;
    void SetUp() override
    {
        SalleTest::SetUp();
        enLigne(GetParam());
        // The three coaches differ on purpose: C1 and C3 have a token and a speciality, C2 has
        // neither but has a telephone and is inactive, and C3 has no actif value at all.
        ajouter("coachs_salle", {{"iu", "C1"}, {"nom", "Amani"}, {"qr_token", "TOK-C1"}, {"specialite", "Yoga"}, {"actif", "oui"}});
        ajouter("coachs_salle", {{"iu", "C2"}, {"nom", "Bora"}, {"telephone", "0822"}, {"actif", "non"}});
        ajouter("coachs_salle", {{"iu", "C3"}, {"nom", "Chance"}, {"qr_token", "TOK-C3"}, {"specialite", "Boxe"}});
    }
    void TearDown() override
    {
        // Screens work asynchronously, so each one must be idle before the window is destroyed and
        // the base fixture takes down what the pending work may still use.
        if (f)
            for (auto* e : f->fenetre->findChildren<CoachsSalleScreen*>()) attendreQue([e] { return !e->occupe(); });
        f.reset();
        SalleTest::TearDown();
    }
    // The width decides the layout of the attendance list: at 1366 the tests expect a table, at
    // 600 they expect none.
    CoachsSalleScreen* ouvrir(int largeur = 1366)
    {
        f = std::make_unique<Fenetre>(largeur, 800);
        auto* e = new CoachsSalleScreen;
        f->nav->push(e);
        // Waits for both the running action and the first load, so that tests read a filled coach
        // list. EXPECT is used because a gtest ASSERT cannot stand in a function that returns a
        // value.
        EXPECT_TRUE(attendreQue([e] { return !e->occupe() && !e->chargement(); }));
        // The screen is left on its second tab, the attendance one, which the tests of this
        // fixture work in.
        e->onglets()->setCurrentIndex(1);
        return e;
    }
    // Reads the stored rows from the side the mode writes to, the server's storage online or the
    // local database otherwise, so a row saved in the wrong place shows up as missing.
    Lignes enregistres()
    {
        const QString sql = "SELECT * FROM presences_coach WHERE status = '0' ORDER BY heure, iu";
        return GetParam() ? serveur().stockage().query(sql) : bdd().rawQuery(sql);
    }
    // Plays a whole scan without a camera: opens the scanner from its button, types the code in
    // its input field, submits with Return, then waits until the coach screen is back and idle.
    // Only then is the result message there to be checked.
    void scanner(CoachsSalleScreen* e, const QString& code)
    {
        cliquer(e, "Scanner un coach");
        ASSERT_TRUE(attendreQue([&] { return qobject_cast<ScannerScreen*>(f->nav->courant()) != nullptr; }));
        auto* champ = f->nav->courant()->findChild<QLineEdit*>("saisieScanner");
        champ->setText(code);
        QTest::keyClick(champ, Qt::Key_Return);
        ASSERT_TRUE(attendreQue([&] { return f->nav->courant() == e && !e->occupe(); }));
    }
};
}

TEST_P(PresencesCoachs, ManuelScanEtUneFoisParJour)
{
    auto* e = ouvrir();
    FeuilleBas* s = e->_manualCheckin();
    EXPECT_EQ(s->findChild<QLabel*>("titreFeuille")->text(), "Pointer un coach");
    auto* liste = s->findChild<QListWidget*>("listePointage");
    // All three coaches are offered, the inactive C2 included.
    ASSERT_EQ(liste->count(), 3);
    // The speciality under the name, the telephone when there is none.
    EXPECT_EQ(liste->item(1)->text(), "(B)  Bora — 0822");
    EXPECT_EQ(liste->item(2)->text(), "(C)  Chance — Boxe");
    // A search that matches nobody must show the empty label. isVisibleTo(s) asks whether it would
    // be visible once the sheet is, so the result does not depend on the sheet being on screen.
    s->findChild<QLineEdit*>("recherchePointage")->setText("zz");
    EXPECT_TRUE(s->findChild<QLabel*>("aucunePersonne")->isVisibleTo(s));
    EXPECT_EQ(s->findChild<QLabel*>("aucunePersonne")->text(), "Aucun coach.");
    // The search ignores case and surrounding spaces: " BOR " still finds Bora alone.
    s->findChild<QLineEdit*>("recherchePointage")->setText(" BOR ");
    ASSERT_EQ(liste->count(), 1);
    // An inactive coach can be checked in.
    emit liste->itemClicked(liste->item(0));
    // The message alone is not enough: the screen must also be idle before the next scan starts.
    ASSERT_TRUE(attendreQue([&] { return f->aAffiche("Présence enregistrée : Bora ✔") && !e->occupe(); })) << f->messages().join("|").toStdString();

    // A coach's key matches even when its token differs; the gym's address matches nobody.
    scanner(e, "C3");
    EXPECT_TRUE(f->aAffiche("Présence enregistrée : Chance ✔"));
    scanner(e, "https://127.0.0.1/zolt/mob/salle_checkin_coach.php?idm=M1&suc=S1");
    EXPECT_TRUE(f->aAffiche("Aucun coach ne correspond à ce QR."));
    // The token belongs to the coach already checked in by key through "C3", so both codes lead to
    // the same person and the once-a-day rule applies.
    scanner(e, "TOK-C3");
    EXPECT_TRUE(f->aAffiche("Chance a déjà pointé aujourd'hui."));

    const Lignes l = enregistres();
    // Four attempts leave two rows: the unknown address and the repeated check-in store nothing.
    ASSERT_EQ(l.size(), 2);
    QStringList sources;
    for (const auto& r : l) sources << r.value("nom_coach").toString() + "/" + r.value("source").toString();
    // The query orders by time and then by iu, and two check-ins at the same time would come in an
    // order the test does not control, so the pairs are sorted before they are compared.
    sources.sort();
    EXPECT_EQ(sources, (QStringList{"Bora/manuel", "Chance/qr_coach"}));
    // The shown list is reloaded after the check-in, separately from the stored rows, so it is
    // waited for.
    ASSERT_TRUE(attendreQue([e] { return e->presences()->presences().size() == 2; }));
    EXPECT_EQ(e->findChild<QLabel*>("comptePresences")->text(), "2 présence(s)");
    EXPECT_TRUE(e->presences()->liste()->enTable());
    QStringList sourcesAffichees;
    // Only the source labels of the table are kept; names and times are labels too and would upset
    // the comparison.
    for (auto* lab : e->presences()->liste()->vueTable()->findChildren<QLabel*>())
        if (lab->text().startsWith("Scan") || lab->text() == "Pointage manuel") sourcesAffichees << lab->text();
    sourcesAffichees.sort();
    EXPECT_EQ(sourcesAffichees, (QStringList{"Pointage manuel", "Scan QR coach (accueil)"}));
}

TEST_P(PresencesCoachs, PointageDuJourPendantQuHierEstAffiche)
{
    // The only row is dated the day before the test clock's 2026-12-18, so the tab opens empty on
    // today and has one entry on the 17th.
    ajouter("presences_coach", {{"iu", "P0"}, {"iu_coach", "C1"}, {"nom_coach", "Amani"}, {"date_presence", jour(-1)}, {"heure", "07:00"}, {"source", "qr_web"}});
    auto* e = ouvrir(600);
    EXPECT_TRUE(e->presences()->presences().isEmpty());
    EXPECT_EQ(e->findChild<QLabel*>("videPresences")->text(), "Aucune présence coach ce jour.");
    e->presences()->setJour(QDate(2026, 12, 17));
    // The load is awaited explicitly after the day changes; reading the list straight after
    // setJour could still give the previous day's content.
    attendre(e->_loadPresences());
    ASSERT_EQ(e->presences()->presences().size(), 1);
    EXPECT_FALSE(e->presences()->liste()->enTable());
    attendre(e->_addPresence({{"iu", "C1"}, {"nom", "Amani"}}, "manuel"));
    EXPECT_TRUE(f->aAffiche("Présence enregistrée : Amani ✔"));
    // Recorded for today; yesterday's list is left as it was.
    EXPECT_EQ(e->presences()->presences().size(), 1);
    bool aujourdhui = false;
    // Looks for a row other than P0 dated today, which proves that the date comes from the clock
    // and not from the day on display.
    for (const auto& r : enregistres()) aujourdhui = aujourdhui || (r.value("iu") != "P0" && r.value("date_presence") == jour(0));
    EXPECT_TRUE(aujourdhui);
}

// Names the two instances Local and EnLigne in the test output in place of a number.
INSTANTIATE_TEST_SUITE_P(Modes, PresencesCoachs, ::testing::Values(false, true), [](const auto& i) { return i.param ? "EnLigne" : "Local"; });

namespace {
// Starts without any coach, because the first report must be asked for with an empty list; each
// test adds its own rows.
class DocumentsCoachs : public SalleTest {
protected:
    std::unique_ptr<Fenetre> f;
    void TearDown() override
    {
        if (f)
            for (auto* e : f->fenetre->findChildren<CoachsSalleScreen*>()) attendreQue([e] { return !e->occupe(); });
        f.reset();
        SalleTest::TearDown();
    }
    CoachsSalleScreen* ouvrir()
    {
        f = std::make_unique<Fenetre>(1366, 800);
        auto* e = new CoachsSalleScreen;
        f->nav->push(e);
        EXPECT_TRUE(attendreQue([e] { return !e->occupe() && !e->chargement(); }));
        return e;
    }
    // Waits for the report dialog, reads the text of the latest PDF with that prefix, then closes
    // the dialog. It returns an empty string if no dialog comes, which makes the checks in
    // contient fail. Whitespace is collapsed, so a table row reads as one line such as "1 Amani 5
    // 2026-12-18".
    static QString texteGenere(const QString& prefixe)
    {
        if (!attendreQue([] { return dialogue<QDialog>("DialogueRapportGenere") != nullptr; })) return {};
        const QString t = pdftotext(dernierPdfSalle(prefixe)).simplified();
        dialogue<QDialog>("DialogueRapportGenere")->reject();
        // The dialog must be gone before returning, or the next wait would find this one and read
        // too early.
        attendreQue([] { return dialogue<QDialog>("DialogueRapportGenere") == nullptr; });
        return t;
    }
    // Case is ignored, so "SALLE CENTRE" also matches "Salle Centre". A failure prints the missing
    // text and the whole document.
    static void contient(const QString& t, std::initializer_list<const char*> attendus)
    {
        for (const char* a : attendus) EXPECT_TRUE(t.contains(QString::fromUtf8(a), Qt::CaseInsensitive)) << a << "\n" << t.toStdString();
    }
};
}

TEST_F(DocumentsCoachs, ListeEtPresencesParPeriode)
{
    prefs().setString("entreprise", "Salle Centre");
    auto* e = ouvrir();
    attendre(e->_reportCoachs());
    EXPECT_TRUE(f->aAffiche("Aucun coach à lister."));
    ajouter("coachs_salle", {{"iu", "C1"}, {"nom", "Amani"}, {"specialite", "Yoga"}, {"date_embauche", "2025-03-01"}});
    ajouter("coachs_salle", {{"iu", "C2"}, {"nom", "Bora"}, {"actif", "non"}});
    // The rows were added after the screen had loaded, so its list is still empty until this
    // reload.
    attendre(e->_fetchCoachs());
    // Not awaited here: texteGenere waits for the dialog instead and closes it.
    e->_reportCoachs();
    const QString liste = texteGenere("coachs_liste");
    // The branch label equals the company name: it is not repeated; no address nor telephone.
    contient(liste, {"SALLE CENTRE", "LISTE DES COACHS", "Amani", "Yoga", "2025-03-01", "Inactif", "Total: 2 coach(s)", "Édité le: 2026-12-18",
                     "ZOLT par Norvanta • Page 1/1"});
    EXPECT_EQ(liste.count("Salle Centre", Qt::CaseInsensitive), 1) << liste.toStdString();
    EXPECT_FALSE(liste.contains("Adresse")) << liste.toStdString();

    // The period opens on the last 30 days; none there yet.
    const auto periode = [&] {
        e->_reportPresencesCoach();
        QDialog* d = nullptr;
        attendreQue([&] { return (d = dialogue<QDialog>("choixPeriodeSalle")) != nullptr; });
        EXPECT_NE(d, nullptr);
        if (!d) return;
        // Both ends count: 12 days from 19 to 30 November and 18 in December make 30.
        EXPECT_EQ(d->findChild<QDateEdit*>("debutPeriode")->date(), QDate(2026, 11, 19));
        EXPECT_EQ(d->findChild<QDateEdit*>("finPeriode")->date(), QDate(2026, 12, 18));
        d->findChild<QPushButton*>("validerPeriode")->click();
    };
    periode();
    // The screen must be idle again before rows are added and the report is asked for a second
    // time.
    ASSERT_TRUE(attendreQue([&] { return f->aAffiche("Aucune présence coach sur la période.") && !e->occupe(); }));
    int n = 0;
    // Adds a row with its own key, P1, P2 and so on, so that no two check-ins share an iu.
    const auto presence = [&](const QString& iu, const QString& nom, const QString& j) {
        ajouter("presences_coach", {{"iu", QStringLiteral("P%1").arg(++n)}, {"iu_coach", iu}, {"nom_coach", nom}, {"date_presence", j}, {"heure", "08:00"}});
    };
    for (int i = 0; i < 5; ++i) presence("C1", "Amani", jour(-i));
    for (int i = 0; i < 2; ++i) presence("C2", "Bora", jour(-3 - i));
    for (int i = 0; i < 5; ++i) presence("C3", "Chance", jour(-10 - i));
    // Forty days back is 2026-11-08, before the period opens, so this row must stay out: the total
    // is 5 + 2 + 5 = 12 and Bora has 2, not 3.
    presence("C2", "Bora", jour(-40));
    periode();
    const QString t = texteGenere("presences_coachs");
    // Amani and Chance both have 5 and come before Bora with 2. Each date is the coach's latest
    // one in the period.
    contient(t, {"PRÉSENCES DES COACHS", "Période: 2026-11-19 → 2026-12-18", "Total présences: 12", "Coachs concernés: 3", "Dernière présence",
                 "1 Amani 5 2026-12-18", "2 Chance 5 2026-12-08", "3 Bora 2 2026-12-15"});
}

TEST_F(DocumentsCoachs, FeuillesQr)
{
    prefs().setString("entreprise", "Gym Kivu");
    prefs().setString("adresse", "Av. du Lac 12");
    ajouter("coachs_salle", {{"iu", "C1"}, {"nom", "Amani"}, {"qr_token", "TOK-C1"}});
    auto* e = ouvrir();
    QDialog* d = e->_showQr({{"iu", "C1"}, {"nom", "Amani"}, {"qr_token", "TOK-C1"}});
    cliquer(d, "PDF / Partager");
    ASSERT_TRUE(attendreQue([] { return dialogue<QDialog>("DialogueRapportGenere") != nullptr; }));
    const QByteArray pdf = dernierPdfSalle("qr_coach");
    EXPECT_EQ(pagesPdf(pdf), 1);
    EXPECT_NEAR(taillePagePdf(pdf).height(), 841.89, 1);
    // The code is decoded from the PDF itself, so this proves that the printed QR can be read and
    // carries the token, not the coach's key.
    EXPECT_EQ(lireCode(pdf), "TOK-C1");
    // Besides checking the text, this closes the first dialog; otherwise the wait further down
    // would be met by the old one.
    contient(texteGenere("qr_coach"), {"GYM KIVU", "QR DU COACH", "Amani", "À scanner pour enregistrer la présence du coach.", "Av. du Lac 12"});

    const QString adresse = "https://127.0.0.1/zolt/mob/salle_checkin_coach.php?idm=M1&suc=S1&s=abc";
    e->_shareCoachWebQrPdf(adresse);
    ASSERT_TRUE(attendreQue([] { return dialogue<QDialog>("DialogueRapportGenere") != nullptr; }));
    // The address must come back unchanged, with its "&s=" part, since a scan opens exactly what
    // is printed.
    EXPECT_EQ(lireCode(dernierPdfSalle("qr_pointage_coach")), adresse);
    contient(texteGenere("qr_pointage_coach"), {"POINTAGE DES COACHS", "Scannez pour pointer votre présence", "saisissez votre numéro de téléphone"});
}
