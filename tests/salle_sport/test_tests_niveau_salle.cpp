// The level tests of coached members: reading the marks, the trend, the members list, the
// member's history and chart, and recording a test, local and online.
#include "outils_salle.h"
#include "salle_sport/salle_sport_api.h"
#include "salle_sport/tests_niveau_salle.h"
#include "salle_sport/tests_niveau_salle_screen.h"
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QXYSeries>

using namespace zolt;
using namespace zolt::test;
using namespace zolt::salle;

// These helpers take plain values and return plain values, so the test needs neither the fixture
// nor a window.
TEST(TestsNiveauCalculs, MarquesTendanceEtEtiquettes)
{
    struct Saisie {
        QString texte;
        std::optional<double> attendu;
    };
    // A comma is read as the decimal point and outer spaces are dropped. No range applies, so 150
    // and -3 pass. Text that is not one number, such as "12,5,1" or an empty entry, gives no value
    // rather than 0.
    for (const Saisie& s : {Saisie{"12,5", 12.5}, Saisie{" 15 ", 15.0}, Saisie{"150", 150.0}, Saisie{"-3", -3.0}, Saisie{"douze", std::nullopt},
                            Saisie{"", std::nullopt}, Saisie{"12,5,1", std::nullopt}})
        EXPECT_EQ(lireMoyenneSaisie(s.texte), s.attendu) << s.texte.toStdString();
    // The mark is sent with a point and one decimal even when it is whole: 15 becomes "15.0".
    EXPECT_EQ(moyenneEnvoyee(15), "15.0");
    EXPECT_EQ(moyenneEnvoyee(12.5), "12.5");
    // A stored mark may come back as text or as a number. Unlike the typed entry, an unreadable or
    // absent one counts as 0.
    EXPECT_DOUBLE_EQ(moyenneTest(QVariant(" 14.5")), 14.5);
    EXPECT_DOUBLE_EQ(moyenneTest(QVariant(17)), 17);
    EXPECT_DOUBLE_EQ(moyenneTest(QVariant("abc")), 0);
    EXPECT_DOUBLE_EQ(moyenneTest(QVariant()), 0);

    const auto tests = [](std::initializer_list<QVariant> marques) {
        QVariantList l;
        for (const QVariant& m : marques) l << QVariantMap{{"moyenne", m}};
        return l;
    };
    // A trend compares two tests, so an empty list or a single test yields none.
    EXPECT_FALSE(tendance({}).has_value());
    EXPECT_FALSE(tendance(tests({12})).has_value());
    struct Cas {
        QVariantList tests;
        QString texte;
        bool hausse;
    };
    // The trend is the last mark minus the first, whatever lies between: 14, 20, 11 gives 11 - 14
    // = -3.0. An unchanged mark counts as a rise and shows +0.0.
    for (const Cas& c : {Cas{tests({12, "14.5"}), "▲ +2.5 depuis le 1er test", true}, Cas{tests({14, 20, 11}), "▼ -3.0 depuis le 1er test", false},
                         Cas{tests({13, 9, 13}), "▲ +0.0 depuis le 1er test", true}}) {
        const auto t = tendance(c.tests);
        ASSERT_TRUE(t.has_value());
        EXPECT_EQ(t->texte, c.texte);
        EXPECT_EQ(t->hausse, c.hausse);
    }
    // The label drops the year of a full date. A date without two-digit month and day comes back
    // unchanged.
    EXPECT_EQ(etiquetteDate("2026-12-18"), "12-18");
    EXPECT_EQ(etiquetteDate("2026-1-8"), "2026-1-8");
}

namespace {
// The parameter is the mode: true works online against the demo server, false on the device. Each
// TEST_P of this suite therefore runs twice and must hold in both.
class TestsNiveau : public SalleTest, public ::testing::WithParamInterface<bool> {
protected:
    std::unique_ptr<Fenetre> f;
    void SetUp() override
    {
        SalleTest::SetUp();
        enLigne(GetParam());
    }
    void TearDown() override
    {
        // The screens must still exist while their work is awaited, so the wait comes before the
        // window is destroyed, and the window goes before the base fixture closes down.
        if (f)
            for (auto* e : f->fenetre->findChildren<TestsNiveauSalleScreen*>()) attendreQue([e] { return !e->occupe(); });
        f.reset();
        SalleTest::TearDown();
    }
    // An empty member opens the list of coached members, a filled one opens that member's detail.
    // The window is created once per test, so the width counts only on the first call and later
    // screens are stacked on the earlier ones.
    TestsNiveauSalleScreen* ouvrir(const QVariantMap& abonne = {}, int largeur = 1366)
    {
        if (!f) f = std::make_unique<Fenetre>(largeur, 800);
        auto* e = new TestsNiveauSalleScreen(abonne);
        f->nav->push(e);
        // A timeout marks the test as failed, but the screen is still returned and the caller goes
        // on.
        EXPECT_TRUE(attendreQue([e] { return !e->occupe() && !e->chargement(); }));
        return e;
    }
    void test(const QString& iu, const QString& abonne, const QString& jour, const QVariant& moyenne, QVariantMap plus = {})
    {
        // Inserting one map into another replaces the keys they share, so the named arguments win
        // over the same keys in the extra columns.
        plus.insert({{"iu", iu}, {"iu_abonne", abonne}, {"date_test", jour}, {"moyenne", moyenne}});
        ajouter("tests_niveau_salle", plus);
    }
    static QStringList colonne(const QVariantList& l, const char* cle)
    {
        QStringList r;
        // A row without the key adds an empty string, so the result keeps one entry per row.
        for (const QVariant& v : l) r << v.toMap().value(QString::fromLatin1(cle)).toString();
        return r;
    }
    static QStringList textes(QWidget* dans, const QString& nom)
    {
        QStringList r;
        for (auto* l : dans->findChildren<QLabel*>(nom)) r << l->text();
        return r;
    }
    // Where a test was recorded: the device, or the demo server's store.
    Lignes enregistres()
    {
        // Sorting by id gives the recording order, which lets a test take the last row as the one
        // just saved. Deleted rows are left out.
        const QString sql = "SELECT * FROM tests_niveau_salle WHERE status = '0' ORDER BY id";
        return GetParam() ? serveur().stockage().query(sql) : bdd().rawQuery(sql);
    }
};
}

TEST_P(TestsNiveau, ListeDesAbonnesEnCoaching)
{
    abonne("A1", "zawadi", {}, {{"coaching", "oui"}});
    abonne("A2", "Bakari", "0990111222", {{"coaching", "oui"}});
    abonne("A3", "Sans coaching", "", {{"coaching", "non"}});
    abonne("A4", "Majuscule", "", {{"coaching", "Oui"}});
    abonne("A5", "Autre branche", "", {{"coaching", "oui"}, {"id_suc", "S2"}});
    abonne("A6", "Supprimé", "", {{"coaching", "oui"}, {"status", "1"}});
    auto* e = ouvrir();
    EXPECT_EQ(e->titre()->text(), "Tests & évolution");
    // Only the exact value "oui" counts as coached, so "Oui" is left out, as are the other branch
    // and the deleted member. The names come back sorted, not in the order of insertion.
    EXPECT_EQ(colonne(e->abonnesCoaching(), "nom"), (QStringList{"Bakari", "zawadi"}));
    EXPECT_EQ(textes(e, "telephoneAbonne"), (QStringList{"0990111222", "Sans téléphone"}));
    EXPECT_EQ(e->boutonNouveau(), nullptr);
    QPushButton* zawadi = nullptr;
    // All the rows share one object name, so the wanted one is found by its accessible name.
    for (auto* b : e->findChildren<QPushButton*>("ligneAbonne"))
        if (b->accessibleName() == "zawadi") zawadi = b;
    ASSERT_NE(zawadi, nullptr);
    zawadi->click();
    ASSERT_TRUE(attendreQue([&] { return f->courant() != e; }));
    auto* detail = qobject_cast<TestsNiveauSalleScreen*>(f->courant());
    ASSERT_NE(detail, nullptr);
    EXPECT_TRUE(detail->_detail());
    EXPECT_EQ(detail->titre()->text(), "Évolution — zawadi");
    ASSERT_TRUE(attendreQue([detail] { return !detail->occupe(); }));
    f->nav->pop();
    // Coming back shows the list as it was, without loading it again.
    EXPECT_EQ(f->courant(), e);
    EXPECT_FALSE(e->chargement());
}

TEST_P(TestsNiveau, AucunAbonneEnCoaching)
{
    abonne("A3", "Sans coaching", "", {{"coaching", "non"}});
    auto* e = ouvrir({}, 420);
    auto* vide = e->findChild<QLabel*>("videTests");
    ASSERT_NE(vide, nullptr);
    EXPECT_EQ(vide->text(), "Aucun abonné en coaching.");
}

TEST_P(TestsNiveau, HistoriqueGraphiqueEtTendance)
{
    // Two tests of one day keep their recording order; a test of another branch of the merchant
    // counts; another member's and a deleted one do not.
    test("T3", "A1", "2026-12-10", "14.5", {{"coach", "Amani"}, {"observation", "Bonne endurance"}});
    // The rows go in out of date order, T3 before T1, so the expected T1, T3, T2 can only come
    // from sorting by date and then by recording.
    test("T1", "A1", "2026-11-02", 12, {{"id_suc", "S2"}});
    test("T2", "A1", "2026-12-10", 13);
    test("T4", "A2", "2026-12-11", 19);
    test("T5", "A1", "2026-12-12", 2, {{"status", "1"}});
    auto* e = ouvrir({{"iu", "A1"}, {"nom", "Zawadi"}});
    EXPECT_EQ(colonne(e->tests(), "iu"), (QStringList{"T1", "T3", "T2"}));
    auto* tendance = e->findChild<QLabel*>("tendance");
    ASSERT_NE(tendance, nullptr);
    // From 12 (T1) to 13 (T2) makes +1.0. Had the two tests of 10 December been swapped, the last
    // mark would be 14.5 and the trend +2.5.
    EXPECT_EQ(tendance->text(), "▲ +1.0 depuis le 1er test");
    ASSERT_NE(e->graphique(), nullptr);
    QStringList etiquettes;
    auto* vue = qobject_cast<QChartView*>(e->graphique());
    ASSERT_NE(vue, nullptr);
    auto* axe = qobject_cast<QCategoryAxis*>(vue->chart()->axes(Qt::Horizontal).value(0));
    ASSERT_NE(axe, nullptr);
    // A category axis needs unique labels, yet two tests share a day. The zero-width spaces are
    // removed here so that only the visible text is compared.
    for (const QString& t : axe->categoriesLabels()) etiquettes << QString(t).remove(QChar(0x200B));
    EXPECT_EQ(etiquettes, (QStringList{"11-02", "12-10", "12-10"}));
    // The history, newest first, with the coach and the remark joined.
    EXPECT_EQ(textes(e, "noteTest"), (QStringList{"13.0", "14.5", "12.0"}));
    // Only T3 has a coach or a remark, so the other two tests add no detail label.
    EXPECT_EQ(textes(e, "detailTest"), (QStringList{"Coach: Amani · Bonne endurance"}));
    // The captures are optional and check nothing. The file name holds only the width, so the
    // second mode overwrites the pictures of the first.
    if (!qEnvironmentVariableIsEmpty("ZOLT_CAPTURES"))
        for (const int largeur : {1366, 600}) {
            f->fenetre->resize(largeur, 800);
            f->nav->setGeometry(0, 0, largeur, 800);
            QTest::qWait(200);   // the layout settles on the next turns
            f->fenetre->grab().save(qEnvironmentVariable("ZOLT_CAPTURES") + QStringLiteral("/tests_niveau_salle_%1.png").arg(largeur));
        }

    // One test is enough for a chart but not for a trend.
    auto* seul = ouvrir({{"iu", "A2"}, {"nom", "Bakari"}});
    EXPECT_EQ(seul->findChild<QLabel*>("tendance"), nullptr);
    EXPECT_NE(seul->graphique(), nullptr);
    // Without tests the chart is absent, and two separate labels say so, one of them for the
    // history.
    auto* aucun = ouvrir({{"iu", "A9"}, {"nom", "Nouveau"}});
    EXPECT_EQ(aucun->graphique(), nullptr);
    ASSERT_NE(aucun->findChild<QLabel*>("aucunTest"), nullptr);
    EXPECT_EQ(aucun->findChild<QLabel*>("aucunTest")->text(), "Aucun test enregistré.");
    EXPECT_EQ(aucun->findChild<QLabel*>("aucunHistorique")->text(), "Aucun test.");
}

TEST_P(TestsNiveau, NouveauTestAvecCoachChoisi)
{
    ajouter("coachs_salle", {{"iu", "C1"}, {"nom", "Amani"}, {"actif", "oui"}});
    ajouter("coachs_salle", {{"iu", "C2"}, {"nom", "Inactif"}, {"actif", "non"}});
    test("T1", "A1", "2026-12-01", 12);
    // The requests are kept from before the screen opens, so the one that records the test can be
    // read at the end.
    serveur().garderRequetes(50);
    auto* e = ouvrir({{"iu", "A1"}, {"nom", "Zawadi"}});
    EXPECT_EQ(colonne(e->coachs(), "nom"), (QStringList{"Amani"}));
    FeuilleTestNiveau* s = e->_addTest();
    // One active coach is enough for the form to offer a choice instead of a typed name. Nothing
    // is selected at first, so the user has to choose.
    EXPECT_EQ(s->coachSaisi(), nullptr);
    ASSERT_NE(s->choixCoach(), nullptr);
    EXPECT_EQ(s->choixCoach()->currentIndex(), -1);
    EXPECT_EQ(s->date()->date(), QDate(2026, 12, 18));

    // The mark is checked before the coach: a bad mark gives its own message although no coach is
    // chosen either. After both refusals the sheet is still open and T1 is still the only row.
    s->moyenne()->setText("douze");
    s->valider()->click();
    EXPECT_TRUE(f->aAffiche("Moyenne invalide."));
    s->moyenne()->setText("14,5");
    s->valider()->click();
    EXPECT_TRUE(f->aAffiche("Veuillez choisir le coach."));
    EXPECT_FALSE(s->estFermee());
    EXPECT_EQ(enregistres().size(), 1);

    s->choixCoach()->setCurrentIndex(0);
    s->date()->setDate(QDate(2026, 12, 17));
    s->observation()->setPlainText("  Progrès nets \n");
    s->valider()->click();
    ASSERT_TRUE(attendreQue([&] { return f->aAffiche("Test enregistré ✔") && !e->occupe(); }));
    EXPECT_EQ(colonne(e->tests(), "date_test"), (QStringList{"2026-12-01", "2026-12-17"}));
    // The new test is dated after T1, so it ends the list: 14.5 - 12 = +2.5.
    EXPECT_EQ(e->findChild<QLabel*>("tendance")->text(), "▲ +2.5 depuis le 1er test");
    const Lignes l = enregistres();
    ASSERT_EQ(l.size(), 2);
    const QVariantMap t = l.last();
    EXPECT_DOUBLE_EQ(t.value("moyenne").toDouble(), 14.5);
    EXPECT_EQ(t.value("coach").toString(), "Amani");
    EXPECT_EQ(t.value("iu_coach").toString(), "C1");
    // The remark is trimmed at both ends, line break included, before it is saved.
    EXPECT_EQ(t.value("observation").toString(), "Progrès nets");
    EXPECT_EQ(t.value("nom_abonne").toString(), "Zawadi");
    EXPECT_EQ(t.value("id_suc").toString(), "S1");
    EXPECT_EQ(t.value("iu").toString().size(), 12);
    if (GetParam()) {
        const auto envois = serveur().requetesVers(SalleSportApi::script);
        QString moyenne;
        // Other actions may go to the same script, so only add_test is read. If none was sent, the
        // text stays empty and the comparison fails.
        for (const auto& r : envois)
            if (r.champ("action") == "add_test") moyenne = r.champ("moyenne");
        EXPECT_EQ(moyenne, "14.5");
        // Online, nothing is written on the device beyond the fixture's own test.
        EXPECT_EQ(bdd().rawQuery("SELECT * FROM tests_niveau_salle").size(), 1);
    } else {
        EXPECT_EQ(t.value("etat").toString(), "no");
    }
}

TEST_P(TestsNiveau, SansCoachLeNomDeLUtilisateur)
{
    auto* e = ouvrir({{"iu", "A1"}, {"nom", "Zawadi"}});
    FeuilleTestNiveau* s = e->_addTest();
    // Without any coach in the register the form falls back to a text field, already filled with a
    // name. The test is then saved with that name and an empty coach key.
    EXPECT_EQ(s->choixCoach(), nullptr);
    ASSERT_NE(s->coachSaisi(), nullptr);
    EXPECT_EQ(s->coachSaisi()->text(), "Coach Amani");
    EXPECT_NE(s->findChild<QLabel*>("aideCoach"), nullptr);
    s->moyenne()->setText("150");
    s->valider()->click();
    ASSERT_TRUE(attendreQue([&] { return f->aAffiche("Test enregistré ✔") && !e->occupe(); }));
    const Lignes l = enregistres();
    ASSERT_EQ(l.size(), 1);
    EXPECT_DOUBLE_EQ(l.first().value("moyenne").toDouble(), 150);
    EXPECT_EQ(l.first().value("coach").toString(), "Coach Amani");
    EXPECT_EQ(l.first().value("iu_coach").toString(), "");
    EXPECT_EQ(e->findChild<QLabel*>("tendance"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Modes, TestsNiveau, ::testing::Values(false, true), [](const auto& i) { return i.param ? "EnLigne" : "Local"; });

// Only a server can refuse, so this test uses the base fixture and sets the online mode itself.
TEST_F(SalleTest, TestRefuseParLeServeur)
{
    enLigne(true);
    serveur().routeAction(SalleSportApi::script, "add_test", [](const demo::Requete&, demo::ServeurDemo&) {
        return demo::Reponse::erreur("Refusé");
    });
    Fenetre f(1366, 800);
    auto* e = new TestsNiveauSalleScreen({{"iu", "A1"}, {"nom", "Zawadi"}});
    f.nav->push(e);
    ASSERT_TRUE(attendreQue([e] { return !e->occupe(); }));
    // The sheet may be destroyed once it closes, so a guarded pointer is held and a null one
    // counts as closed.
    QPointer<FeuilleTestNiveau> s = e->_addTest();
    s->moyenne()->setText("12");
    s->valider()->click();
    ASSERT_TRUE(attendreQue([&] { return !e->occupe() && !f.messages().isEmpty(); }));
    ASSERT_EQ(f.messages().size(), 1);
    EXPECT_TRUE(f.messages().first().startsWith("Erreur : Échec enregistrement")) << f.messages().first().toStdString();
    EXPECT_TRUE(s.isNull() || s->estFermee());
    // A refused test is not kept on the device as a fallback.
    EXPECT_TRUE(bdd().rawQuery("SELECT * FROM tests_niveau_salle").isEmpty());
    // The server's table may not exist yet, and the second query would need it. It runs only when
    // the first has found the table.
    EXPECT_TRUE(serveur().stockage().query("SELECT name FROM sqlite_master WHERE name = 'tests_niveau_salle'").isEmpty() ||
                serveur().stockage().query("SELECT * FROM tests_niveau_salle").isEmpty());
}
