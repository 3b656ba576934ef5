// The gym home: counters, panels, branch filter, online figures and their failures, menu.
#include "capture_console.h"
#include "outils_salle.h"
#include "recouvrements.h"
#include "salle_sport/dashboard_salle_sport.h"
#include "salle_sport/salle_sport_api.h"
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QToolButton>

using namespace zolt;
using namespace zolt::test;

namespace {
// Drives the gym home screen in a real window and checks the texts, columns and requests it
// produces. A test inserts its rows and sets preferences and mode, then calls ouvrir(), which
// pushes a fresh screen and waits for its first load; reading the counters or panels before that
// wait ends would catch them half filled. The day taken as today is 2026-12-18, and jour(n) counts
// days from it. Expected figures are worked out by hand from the inserted rows, so changing a row
// means working them out again.
class AccueilSalle : public SalleTest {
protected:
    std::unique_ptr<Fenetre> f;
    // The window and the screens in it go before the base fixture is taken down. Left to the
    // destructor, f would outlive SalleTest::TearDown(), because the fixture object is destroyed
    // after that call.
    void TearDown() override
    {
        f.reset();
        SalleTest::TearDown();
    }
    // Calling it again in the same test replaces the window, so a screen pointer from an earlier
    // call must not be used afterwards. The loops below therefore take a new pointer on each pass.
    DashboardSalleSportScreen* ouvrir(int largeur = 1366)
    {
        f = std::make_unique<Fenetre>(largeur, 800);
        auto* d = new DashboardSalleSportScreen;
        f->nav->push(d);
        // EXPECT rather than ASSERT, because the ASSERT macros cannot be used in a function that
        // returns a value. A load that never ends is recorded as a failure and the screen is still
        // returned.
        EXPECT_TRUE(attendreQue([d] { return !d->chargement(); }));
        return d;
    }
    // Saves an image for looking at; no test compares it with a reference. It goes to the
    // directory named by ZOLT_CAPTURES, or to dossier() when that variable is unset. The short
    // wait lets pending layout and painting finish first.
    void capture(QWidget* w, const QString& nom)
    {
        patienter(50);
        w->grab().save(QDir(qEnvironmentVariable("ZOLT_CAPTURES", dossier())).filePath(nom));
    }
    // Rows of every kind around the edges of each counter.
    void jeuDeCompteurs()
    {
        // With branch S1 the active members are A1 and A2. A3 is marked deleted, A4 belongs to S2
        // and joins them when no branch is chosen, which makes 3, and A5 sits under another idm.
        // Coaching follows the same filter: A1 alone, then A1 and A4.
        abonne("A1", "Alain", "0991", {{"coaching", "oui"}});
        abonne("A2", "Bea");
        abonne("A3", "Carl", {}, {{"status", "1"}});
        abonne("A4", "Dina", {}, {{"id_suc", "S2"}, {"coaching", "oui"}});
        abonne("A5", "Autre", {}, {{"idm", "M2"}});
        // Today's attendances are two in S1 and one in S2, hence 2 or 3. The row dated yesterday
        // proves that the counter looks at the day and not at the whole table.
        presence("A1", "Alain", jour(0));
        presence("A2", "Bea", jour(0), "18:05");
        presence("A4", "Dina", jour(0), "18:40", "S2");
        presence("A1", "Alain", jour(-1));
        int n = 0;
        // Gives E1 to E4, due yesterday, today, in six days and in seven. E2 and E3 are the two
        // renewals expected.
        for (int d : {-1, 0, 6, 7}) ajouter("abonnements_salle", {{"iu", QStringLiteral("E%1").arg(++n)}, {"date_echeance", jour(d)}});
        ajouter("presences_coach", {{"iu", "PC1"}, {"date_presence", jour(0)}});
        // Same day as PC1 but marked deleted, so one coach is counted as present and not two.
        ajouter("presences_coach", {{"iu", "PC2"}, {"date_presence", jour(0)}, {"status", "1"}});
    }
};
}

TEST_F(AccueilSalle, CompteursSelonLaSuccursaleEnLocalEtEnLigne)
{
    jeuDeCompteurs();
    struct Cas {
        bool enLigne;
        QString succursale;
        QStringList attendu;
    };
    // Due today and in six days count, in seven days or yesterday do not; M2 is never counted.
    const QList<Cas> cas{
        {false, "S1", {"Abonnés actifs=2", "Présences aujourd'hui=2", "Coaching=1", "Coachs présents=1", "Renouvellements ≤ 7j=2"}},
        {false, "", {"Abonnés actifs=3", "Présences aujourd'hui=3", "Coaching=2", "Coachs présents=1", "Renouvellements ≤ 7j=2"}},
        {true, "S1", {"Abonnés actifs=2", "Présences aujourd'hui=2", "Coaching=1", "Coachs présents=1", "Renouvellements ≤ 7j=2"}},
        {true, "", {"Abonnés actifs=3", "Présences aujourd'hui=3", "Coaching=2", "Coachs présents=1", "Renouvellements ≤ 7j=2"}},
    };
    // The rows are inserted once, before the loop, and the online cases must reach the same
    // figures as the local ones. Mode and branch are set before ouvrir() so that the first load
    // already uses them.
    for (const auto& c : cas) {
        enLigne(c.enLigne);
        prefs().setString("idsuc", c.succursale);
        auto* d = ouvrir();
        EXPECT_EQ(d->compteurs(), c.attendu) << c.enLigne << c.succursale.toStdString();
        EXPECT_EQ(d->titre(), "Salle Centre");
    }
}

TEST_F(AccueilSalle, DormantsALaLimiteDesQuatorzeJours)
{
    // The rows are inserted in the first, local pass only; the online pass reads the same set, and
    // inserting them again would double it.
    for (bool online : {false, true}) {
        SCOPED_TRACE(online);
        if (!online) {
            abonne("N", "Nouveau", "0990");
            abonne("L14", "Quatorze");
            abonne("L15", "Quinze");
            abonne("R", "Regulier");
            // Parti has no attendance and would be listed as never seen, were the member not
            // marked deleted.
            abonne("X", "Parti", {}, {{"status", "1"}});
            presence("L14", "Quatorze", jour(-14));
            presence("L15", "Quinze", jour(-15));
            presence("R", "Regulier", jour(-2));
        }
        enLigne(online);
        auto* d = ouvrir();
        // Never seen first; 14 days ago is not dormant, 15 days ago is.
        EXPECT_EQ(d->lignesPanneau("dormants"), (QStringList{"Nouveau | Jamais venu", "Quinze | Dernière venue : " + jour(-15)}));
        EXPECT_EQ(d->badgeDormants(), "2");
    }
}

TEST_F(AccueilSalle, PlusDeQuinzeDormantsLeBadgeCompteToutLaListeQuinze)
{
    // Twenty members without a single attendance are all dormant. The panel stops at fifteen lines
    // while the badge gives the full count, so the badge must not be taken from the lines
    // displayed.
    for (int i = 0; i < 20; ++i) abonne(QStringLiteral("D%1").arg(i), QStringLiteral("Dormant %1").arg(i));
    auto* d = ouvrir();
    EXPECT_EQ(d->badgeDormants(), "20");
    EXPECT_EQ(d->lignesPanneau("dormants").size(), 15);
}

TEST_F(AccueilSalle, PanneauxDeLaPeriode)
{
    abonne("A1", "Alain", "0991");
    abonne("A2", "Bea");
    presence("A1", "Alain", jour(0), "08:10");
    presence("A1", "Alain", jour(-1), "08:50");
    presence("A1", "Alain", jour(-1), "07:30");
    presence("A2", "Bea", jour(-1), "18:00");
    presence("A2", "Bea", jour(0), "18:30");
    presence("A2", "Bea", jour(-20), "06:00");   // outside the period
    // Inserted directly rather than through presence(), so that the row carries no name. Its
    // member A9 does not exist either, which leaves no name to find.
    ajouter("presences_gym", {{"iu", "SANSNOM"}, {"iu_abonne", "A9"}, {"date_presence", jour(0)}, {"heure", "09:00"}});
    // The last argument is a shift in days from today: 0 is inside the default period, -1 enters
    // once the period is widened, and -30 stays out in both cases.
    const auto vente = [&](const QString& iu, const QString& cat, const QString& devise, double total, int decalage) {
        ajouter("ventes", {{"iu", iu}, {"categorie_resto", cat}, {"devise", devise}, {"tot_pv", total}, {"date_operation", jour(decalage)}});
    };
    vente("V1", "SALLE_ACCES", "USD", 30, 0);
    vente("V2", "SALLE_COACHING", "USD", 20, -1);
    vente("V3", "SALLE_ACCES", "CDF", 50000, -1);
    vente("V4", "SALLE_JOUR", "USD", 5, 0);      // day passes are not revenue here
    vente("V5", "SALLE_ACCES", "USD", 99, -30);  // outside the period
    auto* d = ouvrir();
    // The period starts today: one day only.
    EXPECT_EQ(d->lignesPanneau("heures"), (QStringList{"08h | 1", "09h | 1", "18h | 1"}));
    // Of today's two sales only V1 counts, V4 being a day pass. Coaching is still listed at zero,
    // so a currency shows both lines as soon as it has one of them.
    EXPECT_EQ(d->lignesPanneau("revenus"), (QStringList{"USD", "Accès salle | 30,00 USD", "Coaching | 0,00 USD", "Total | 30,00 USD"}));
    // Widening to two days brings in yesterday's rows. The 08h line goes from 1 to 2 with Alain's
    // 08:50, 07h appears with his 07:30, and 18h gains Bea's 18:00. The wait is needed because
    // setPeriode() starts another load.
    d->setPeriode(QDate(2026, 12, 17), QDate(2026, 12, 18));
    EXPECT_TRUE(attendreQue([d] { return !d->chargement(); }));
    EXPECT_EQ(d->lignesPanneau("heures"), (QStringList{"07h | 1", "08h | 2", "09h | 1", "18h | 2"}));
    // A row without a name reads "Abonné".
    EXPECT_EQ(d->lignesPanneau("assidus"), (QStringList{"Alain | 3 visites", "Bea | 2 visites", "Abonné | 1 visites"}));
    QStringList revenus = d->lignesPanneau("revenus");
    // Thousands are separated by the narrow no-break space U+202F. An ordinary space in the
    // expected text would look the same and fail.
    const QString nb(QChar(0x202F));
    // Currencies are never added together. CDF has V3 alone, while USD has V1 and V2: 30 + 20 =
    // 50.
    EXPECT_EQ(revenus, (QStringList{"CDF", "Accès salle | 50" + nb + "000,00 CDF", "Coaching | 0,00 CDF", "Total | 50" + nb + "000,00 CDF", "USD",
                                    "Accès salle | 30,00 USD", "Coaching | 20,00 USD", "Total | 50,00 USD"}))
        << revenus.join("\n").toStdString();
    capture(d, "accueil_salle_1366.png");
    // The members' button of the bottom covers none of the figures, even when they fill the home.
    EXPECT_EQ(textesRecouvertsPar(d, d->findChild<QWidget*>("flottantAbonnes")), QStringList());
    // A start after the end empties the period's lists.
    d->setPeriode(QDate(2026, 12, 18), QDate(2026, 12, 17));
    EXPECT_TRUE(attendreQue([d] { return !d->chargement(); }));
    EXPECT_EQ(d->lignesPanneau("heures"), QStringList{"Aucune présence sur la période."});
    EXPECT_EQ(d->lignesPanneau("assidus"), QStringList{"Aucune donnée de fréquentation."});
    EXPECT_EQ(d->lignesPanneau("revenus"), QStringList{"Aucun encaissement sur la période."});
}

TEST_F(AccueilSalle, RevenusEnLigneToutAutreCategorieVaALAcces)
{
    enLigne(true);
    // Replaces the server's answer for this one action, to feed in amounts as text and as numbers,
    // an unreadable total, and a currency that is empty or absent.
    serveur().routeAction(SalleSportApi::script, "get_revenus_by_devise", [](const demo::Requete&, demo::ServeurDemo&) {
        return demo::Reponse::json({{"status", "success"},
                                    {"data", QJsonArray{QJsonObject{{"categorie", "SALLE_JOUR"}, {"devise", "USD"}, {"total", "5"}},
                                                        QJsonObject{{"categorie", "SALLE_COACHING"}, {"devise", "USD"}, {"total", 7.5}},
                                                        QJsonObject{{"categorie", "SALLE_ACCES"}, {"devise", ""}, {"total", "abc"}},
                                                        QJsonObject{{"categorie", "SALLE_ACCES"}, {"total", 3}}}}});
    });
    auto* d = ouvrir();
    // SALLE_JOUR is counted as access here, giving 5 + 7.5 = 12.5 USD. The empty and the missing
    // currency share one group shown as a dash, where "abc" counts as 0, so access is 0 + 3 = 3.
    EXPECT_EQ(d->lignesPanneau("revenus"), (QStringList{"USD", "Accès salle | 5,00 USD", "Coaching | 7,50 USD", "Total | 12,50 USD", "—",
                                                        "Accès salle | 3,00 —", "Coaching | 0,00 —", "Total | 3,00 —"}));
}

TEST_F(AccueilSalle, UnChargementEnLigneRateGardeLesChiffresEtLeDitALaConsole)
{
    abonne("A1", "Alain");
    enLigne(true);
    auto* d = ouvrir();
    const QStringList avant = d->compteurs();
    // A figure other than zero is required before the failures start; otherwise figures kept and
    // figures reset to zero would look alike.
    ASSERT_EQ(avant.first(), "Abonnés actifs=1");
    struct Cas {
        demo::Reponse reponse;
        QString console;
    };
    // Three ways to fail: an error reported by the server, a body that is not JSON, and an HTTP
    // 500. The last one has a body that says success, so the status code must win over the body.
    const QList<Cas> cas{{demo::Reponse::erreur("Session expirée"), "Dashboard salle: Session expirée"},
                         {demo::Reponse::brut("<html>panne</html>", "text/html"), "Dashboard salle: Réponse invalide"},
                         {demo::Reponse::json({{"status", "success"}}, 500), "Dashboard salle: HTTP 500"}};
    for (const auto& c : cas) {
        // Created anew for each case and before the load, so that a line printed by an earlier
        // failure cannot satisfy this one.
        CaptureConsole console;
        serveur().forcer(SalleSportApi::script, c.reponse);
        d->_loadAll();
        EXPECT_TRUE(attendreQue([d] { return !d->chargement(); }));
        EXPECT_TRUE(console.texte().contains(c.console)) << c.console.toStdString();
        EXPECT_EQ(d->compteurs(), avant);
        // The failure goes to the console alone; no message is shown to the user.
        EXPECT_TRUE(f->messages().isEmpty()) << f->messages().join("|").toStdString();
    }
}

TEST_F(AccueilSalle, EnLigneLesChampsEnvoyesPortentLaPeriodeEtLaSuccursale)
{
    enLigne(true);
    // Asked before the screen opens, since the requests examined are those of its first load.
    serveur().garderRequetes(10);
    prefs().setString("idsuc", "");
    auto* d = ouvrir();
    const auto reqs = serveur().requetesVers(SalleSportApi::script);
    ASSERT_EQ(reqs.size(), 3);
    QStringList actions;
    // The "?" stands in when the field is absent. The expected texts end with nothing after the
    // last colon, so id_suc is sent, and sent empty, when no branch is chosen.
    for (const auto& r : reqs) actions << r.champ("action") + ":" + r.champ("idm") + ":" + r.champ("id_suc", "?");
    EXPECT_EQ(actions, (QStringList{"get_dashboard_counts:M1:", "get_presences_stats:M1:", "get_revenus_by_devise:M1:"}));
    EXPECT_EQ(reqs.at(1).champ("date_debut"), "2026-12-18");
    EXPECT_EQ(reqs.at(1).champ("jours_dormant"), "14");
    EXPECT_EQ(reqs.at(2).champ("date_fin"), "2026-12-18");
    EXPECT_EQ(d->titre(), "Salle Centre");
}

TEST_F(AccueilSalle, MenuSelonLeRole)
{
    const QStringList admin{"Abonnés", "Pointage / Présences", "Coachs", "Tests & évolution", "Abonnés coaching", "Dépenses",
                            "Rapport de trésorerie", "Succursales", "Travailleurs", "Transactions Mobile Money", "Profil",
                            "Télécharger le logo", "Annonces", "Fichiers Sauvegardés", "Nous contacter", "Déconnexion"};
    QStringList autre = admin;
    // Other roles get the administrator's menu less these three entries, in the same order. A new
    // entry in the menu has to be added to the list above.
    for (const char* t : {"Succursales", "Travailleurs", "Transactions Mobile Money"}) autre.removeAll(QString::fromUtf8(t));
    for (const auto& [role, attendu] : QList<QPair<QString, QStringList>>{{"ADMIN", admin}, {"caissier", autre}}) {
        prefs().setString("role", role);
        auto* d = ouvrir();
        EXPECT_EQ(d->entreesMenu(), attendu) << role.toStdString();
        EXPECT_EQ(d->findChild<QToolButton*>("boutonSuccursale") != nullptr, role == "ADMIN");
    }
}

TEST_F(AccueilSalle, RelanceEtLogoSansAdresse)
{
    abonne("A1", "Alain", "0991000");
    abonne("A2", "Bea");
    prefs().setString("logo", "");
    auto* d = ouvrir();
    auto boutons = d->findChildren<QToolButton*>("relancer");
    // Both members are dormant because neither has an attendance, so each gets a reminder button.
    // The first belongs to Alain, who has a number, the second to Bea, who has none.
    ASSERT_EQ(boutons.size(), 2);
    boutons.at(0)->click();
    EXPECT_TRUE(f->aAffiche("Relancer Alain au 0991000"));
    boutons.at(1)->click();
    EXPECT_TRUE(f->aAffiche("Aucun numéro pour cet abonné."));
    d->_onMenu("logo");
    EXPECT_TRUE(attendreQue([&] { return f->aAffiche("Aucun logo configuré"); }));
}

TEST_F(AccueilSalle, ColonnesSelonLaLargeur)
{
    prefs().setString("nomsuccursale", "");
    struct Cas {
        int largeur, tuiles, panneaux;
    };
    // The counters go from four columns to two somewhere between 870 and 840, and the panels from
    // two to one between 1366 and 870. The two thresholds are separate: at 870 there are still
    // four counters across but a single panel.
    for (const auto& c : {Cas{1366, 4, 2}, Cas{870, 4, 1}, Cas{840, 2, 1}, Cas{600, 2, 1}}) {
        auto* d = ouvrir(c.largeur);
        EXPECT_EQ(d->colonnesCompteurs(), c.tuiles) << c.largeur;
        EXPECT_EQ(d->colonnesPanneaux(), c.panneaux) << c.largeur;
        EXPECT_EQ(d->titre(), "Ma succursale");
        if (c.largeur == 600) capture(d, "accueil_salle_600.png");
    }
}

TEST(SalleSportApi, EntierSelonLaRegleDesCompteurs)
{
    // Decimal numbers are cut towards zero (7.9 gives 7, -2.5 gives -2), but the text "4.5" gives
    // 0 and not 4, because a text must be a whole number once its surrounding spaces are removed.
    // Null, empty and unreadable values give 0.
    const QList<QPair<QVariant, int>> cas{{QVariant(), 0}, {QVariant(QString()), 0}, {QVariant(12), 12}, {QVariant(7.9), 7},
                                          {QVariant(-2.5), -2}, {QVariant(QString("42")), 42}, {QVariant(QString(" 5 ")), 5},
                                          {QVariant(QString("4.5")), 0}, {QVariant(QString("abc")), 0}};
    for (const auto& [v, attendu] : cas) EXPECT_EQ(SalleSportApi::entier(v), attendu) << v.toString().toStdString();
}
