// The operator console against the demo server: the merchants list page by page, its filters,
// its two forms around 820 px, the detail sheet, and the operator's token that alone opens the
// server's console script.
#include "fixture.h"
#include "pilotage_ecrans.h"
#include "requetes_console.h"
#include "comptes/logout_service.h"
#include "components/barre_message.h"
#include "components/feuille_bas.h"
#include "components/liste_adaptative.h"
#include "console_operateur/console_filtres.h"
#include "console_operateur/saas_notifications_screen.h"
#include "plateforme/horloge.h"
#include "plateforme/secrets.h"
#include "scripts_comptes.h"
#include "scripts_console_operateur.h"
#include "services/api_http.h"
#include "services/jeton_operateur.h"
#include "services/reglages_installation.h"
#include <QCalendarWidget>
#include <QComboBox>
#include <QDialog>
#include <QJsonArray>
#include <QLineEdit>
#include <QDir>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QUrlQuery>

using namespace zolt;
using namespace zolt::test;

namespace {
const QString scriptConsole = QStringLiteral("/zolt/mob/api_saas_notifications.php");

// Holds the one window under test in f, so opening another screen replaces the previous one. The
// helpers fill the demo server, store a token and read back the requests it received. A test calls
// marchands() and donnerJeton() before ouvrir(), because the screen sends its first requests on
// opening.
class ConsoleOperateur : public ZoltTest {
protected:
    std::unique_ptr<Fenetre> f;
    void SetUp() override
    {
        ZoltTest::SetUp();
        // The tests count past requests and read their fields, so the server has to keep them from
        // before the first screen opens.
        serveur().garderRequetes(500);
    }
    void TearDown() override
    {
        // The window goes first: its screen talks to the demo server, which must not be torn down
        // under it.
        f.reset();
        ZoltTest::TearDown();
    }
    // Adds merchants 1 to n with predictable values, which the expected counts rest on. Odd
    // numbers are in Congo, even ones in Gabon, so 25 merchants give 13 and 12. The day is i % 28
    // + 1, which stays between 1 and 28: merchant 1 gets 2026-12-02, merchant 27 gets 2026-12-28
    // and merchant 28 goes back to 2026-12-01.
    void marchands(int n)
    {
        for (int i = 1; i <= n; ++i)
            demo::console::ajouterMarchand(serveur(), {{"idm", QStringLiteral("7000000%1").arg(i, 2, 10, QLatin1Char('0'))},
                                                       {"entreprise", QStringLiteral("Boutique %1").arg(i)},
                                                       {"pays", i % 2 ? "Congo" : "Gabon"},
                                                       {"commune", i % 2 ? "Gombe" : "Akanda"},
                                                       {"nb_ventes", QString::number(i * 10)},
                                                       {"sys", QStringLiteral("2026-12-%1 09:00:00").arg(i % 28 + 1, 2, 10, QLatin1Char('0'))}});
    }
    // Issues a token on the server and stores it under the key the application reads. An ASSERT
    // that fails in here leaves this helper only; the test that called it goes on.
    void donnerJeton() { ASSERT_TRUE(attendre(Secrets::ecrire(JetonOperateur::cle(), demo::console::emettreJeton(serveur())))); }
    // Opens the console in a new window of the given width. Assigning f destroys the window of an
    // earlier call, so a screen pointer obtained before must not be used afterwards.
    SaasNotificationsScreen* ouvrir(int largeur = 1366)
    {
        f = std::make_unique<Fenetre>(largeur, 800);
        auto* e = new SaasNotificationsScreen;
        f->nav->push(e);
        return e;
    }
    QList<demo::Requete> requetes(const QString& action) { return requetesAction(serveur(), scriptConsole, action); }
    static QStringList nomsChamps(const demo::Requete& q) { return nomsChampsRequete(q); }
    // Covers the first page load only. The loading of a further page has its own flag,
    // chargementPlus(), which tests using the "chargerPlus" button wait on separately.
    static bool pret(SaasNotificationsScreen* e) { return e->pret() && !e->chargement(); }
    // Grabs the whole window rather than the widget passed in, so a sheet laid over the screen is
    // in the picture too. The short wait lets pending painting finish. Images go to the folder in
    // ZOLT_CAPTURES, or to the test's own folder when that variable is not set.
    void capture(QWidget* w, const QString& nom)
    {
        patienter(50);
        w->window()->grab().save(QDir(qEnvironmentVariable("ZOLT_CAPTURES", dossier())).filePath(nom));
    }
};
}

TEST_F(ConsoleOperateur, ChargeParPagesDeVingtAvecLesChampsDansLOrdreEtLeJeton)
{
    // 25 is more than one page of 20 and less than two, so the first page is full and the second
    // brings the remaining 5.
    marchands(25);
    donnerJeton();
    auto* e = ouvrir();
    // The rows and the count come from two separate calls, so both are waited for; checking the
    // label after the rows alone could read it too early.
    ASSERT_TRUE(attendreQue([&] { return pret(e) && e->lignes().size() == 20 && e->cibles() == 25; }));
    EXPECT_EQ(e->total(), 25);
    EXPECT_EQ(trouver<QLabel>(e, "ligneCibles")->text(), "25 cible(s) · 25 affichable(s)");
    auto* pied = trouver<QStackedWidget>(e, "piedListe");
    EXPECT_EQ(pied->currentWidget()->objectName(), "chargerPlus");

    const auto listes = requetes("list");
    // One request exactly: opening the screen must not load the list twice. The assertion also
    // protects the first() calls below from an empty list.
    ASSERT_EQ(listes.size(), 1);
    // Comparing the lists checks the order as well as the names. The filter fields are expected
    // although no filter is set, so they are sent even when empty.
    EXPECT_EQ(nomsChamps(listes.first()), (QStringList{"idm_admin", "search", "pays", "etat", "commune", "sys_debut", "sys_fin", "action",
                                                      "page", "per_page", "jeton"}));
    EXPECT_EQ(listes.first().champ("idm_admin"), ReglagesInstallation::idmOperateur());
    EXPECT_EQ(listes.first().champ("page"), "1");
    EXPECT_EQ(listes.first().champ("per_page"), "20");
    const auto lieux = requetes("lieux");
    ASSERT_EQ(lieux.size(), 1);
    EXPECT_EQ(nomsChamps(lieux.first()), (QStringList{"action", "idm_admin", "jeton"}));
    // The places feed the filters after "Tous".
    auto* pays = trouver<QComboBox>(e, "filtrePays");
    // The places arrive by their own call, possibly after the list. Three entries are "Tous" plus
    // the two countries that marchands() creates.
    ASSERT_TRUE(attendreQue([&] { return pays->count() == 3; }));
    EXPECT_EQ(pays->itemText(0), "Tous");
    EXPECT_EQ(pays->itemText(1), "Congo");

    cliquer(e, "chargerPlus");
    // The 5 new rows are added to the 20 already there; a second page that replaced the first
    // would leave 5.
    ASSERT_TRUE(attendreQue([&] { return e->lignes().size() == 25 && !e->chargementPlus(); }));
    EXPECT_EQ(requetes("list").last().champ("page"), "2");
    EXPECT_EQ(pied->currentWidget()->objectName(), "finListe");
    // Every merchant arrives once across the two pages.
    QStringList idms;
    for (const auto& l : e->lignes()) idms << l.value("idm").toString();
    idms.removeDuplicates();
    EXPECT_EQ(idms.size(), 25);
    // At the end of the list nothing more is asked for.
    e->_loadMore();
    // Nothing can be waited for when no request is expected, so a short delay gives an unwanted
    // one time to reach the server before the count is read.
    patienter(100);
    EXPECT_EQ(requetes("list").size(), 2);
}

TEST_F(ConsoleOperateur, LeServeurRefuseUneRequeteSansJetonValide)
{
    marchands(3);
    struct Cas {
        const char* nom;
        QString jeton;
    };
    // This token is issued but not stored on the client side, which is why the screen opened at
    // the end of the test still has none.
    const QString bon = demo::console::emettreJeton(serveur());
    for (const Cas& c : {Cas{"aucun", QString()}, Cas{"inconnu", QStringLiteral("FAUXJETON")}, Cas{"bon", bon}}) {
        ChampsFormulaire champs = champsDe(QStringLiteral("action"), QStringLiteral("count"), QStringLiteral("idm_admin"),
                                           ReglagesInstallation::idmOperateur());
        // With no token the field is left out of the request altogether, not sent empty.
        if (!c.jeton.isEmpty()) champs << qMakePair(QStringLiteral("jeton"), c.jeton);
        const ReponseApi r = attendre(ApiHttp::instance().post(scriptConsole, champs, std::chrono::seconds(5)));
        if (c.jeton == bon) {
            EXPECT_TRUE(r.succes()) << c.nom;
            EXPECT_EQ(r.json.value("total").toInt(), 3);
        } else {
            EXPECT_EQ(r.status(), "error") << c.nom;
            EXPECT_EQ(r.message(), "Accès refusé") << c.nom;
        }
    }
    // A console opened without the token lists nothing and says so.
    auto* e = ouvrir();
    // The posts above use the "count" action, so the single "list" request seen here can only come
    // from the screen.
    ASSERT_TRUE(attendreQue([&] { return pret(e) && requetes("list").size() == 1; }));
    ASSERT_TRUE(attendreQue([&] { return !e->chargement(); }));
    // Three merchants exist on the server, so an empty list here is the effect of the refusal and
    // not of missing data.
    EXPECT_TRUE(e->lignes().isEmpty());
    EXPECT_TRUE(trouver<QLabel>(e, "listeVide")->isVisible());
    EXPECT_EQ(requetes("list").first().champ("jeton"), "");
}

TEST_F(ConsoleOperateur, SeulLAdministrateurDeLOperateurRecoitLeJetonGardeJusquALaDeconnexion)
{
    const QJsonObject operateur = demo::comptes::creer(serveur(), {{"nom", "Op"}, {"entreprise", "Opérateur"}, {"email", "op@zolt.test"},
                                                                   {"telephone", "0811111111"}, {"devise", "USD"}, {"secteur", "Boutique"}},
                                                       QStringLiteral("secret12"));
    demo::comptes::creer(serveur(), {{"nom", "Client"}, {"entreprise", "Client"}, {"email", "client@zolt.test"}, {"telephone", "0822222222"},
                                     {"devise", "USD"}, {"secteur", "Boutique"}},
                         QStringLiteral("secret12"));
    // The account is created like any other; giving it the operator's identifier is what makes its
    // sign-in return a token. This must be done before connexion() is called.
    demo::comptes::modifier(serveur(), "op@zolt.test", "idm", ReglagesInstallation::idmOperateur());
    // Posts straight to the sign-in script and keeps nothing from the reply, so the test decides
    // when retenir() runs.
    auto connexion = [&](const QString& email) {
        return attendre(ApiHttp::instance().post(QStringLiteral("/zolt/mob/signin.php"),
                                                 champsDe(QStringLiteral("email"), email, QStringLiteral("mdp"), QStringLiteral("secret12")),
                                                 std::chrono::seconds(5)));
    };
    const ReponseApi op = connexion("op@zolt.test");
    ASSERT_TRUE(op.succes()) << op.message().toStdString();
    const QString jeton = op.json.value("jeton_operateur").toString();
    // An empty token would equal what lire() returns once it is forgotten, and the comparisons
    // below would prove nothing.
    ASSERT_FALSE(jeton.isEmpty());
    attendre(JetonOperateur::retenir(op.json.toVariantMap()));
    EXPECT_EQ(attendre(JetonOperateur::lire()), jeton);
    // The token is a secret: never in the preferences file.
    EXPECT_FALSE(prefs().contient(JetonOperateur::cle()));

    // The token opens the console script.
    const ReponseApi compte = attendre(ApiHttp::instance().post(
        scriptConsole, champsDe(QStringLiteral("action"), QStringLiteral("count"), QStringLiteral("jeton"), jeton), std::chrono::seconds(5)));
    // The request carries no idm_admin, so the token is enough without it.
    EXPECT_TRUE(compte.succes());

    // Another merchant's sign-in carries none, and forgets the one held.
    const ReponseApi client = connexion("client@zolt.test");
    ASSERT_TRUE(client.succes());
    EXPECT_FALSE(client.json.contains("jeton_operateur"));
    // The reply has no token field, and retenir() must then erase the stored token instead of
    // leaving it in place.
    attendre(JetonOperateur::retenir(client.json.toVariantMap()));
    EXPECT_EQ(attendre(JetonOperateur::lire()), "");

    // Sign-out forgets it too.
    attendre(JetonOperateur::retenir(op.json.toVariantMap()));
    // The token is put back and checked first; otherwise the empty value read after sign-out could
    // be left over from the previous step.
    ASSERT_EQ(attendre(JetonOperateur::lire()), jeton);
    attendre(LogoutService::logout(nullptr));
    EXPECT_EQ(attendre(JetonOperateur::lire()), "");
}

TEST_F(ConsoleOperateur, TableDepuis820PixelsCartesEnDessousEtFicheDetail)
{
    marchands(2);
    // Its date is later than those of the other two merchants, and it is expected first in the
    // list below. The commune, telephone and number of sales are left out to show how each view
    // handles missing values.
    demo::console::ajouterMarchand(serveur(), {{"idm", "700000099"}, {"entreprise", ""}, {"pays", "Congo"}, {"sys", "2026-12-31 10:00:00"}});
    donnerJeton();
    struct Cas {
        int largeur;
        bool table;
    };
    // 820 and 819 lie on either side of the limit. The order matters: the last pass leaves the 600
    // px window open, and the card checks after the loop use it.
    for (const Cas c : {Cas{1366, true}, Cas{820, true}, Cas{819, false}, Cas{600, false}}) {
        auto* e = ouvrir(c.largeur);
        ASSERT_TRUE(attendreQue([&] { return pret(e) && e->lignes().size() == 3; })) << c.largeur;
        // The rows are drawn once the list is shown and placed, after the merchants are in.
        ASSERT_NE(attendreLigneDessinee(e->liste()), nullptr) << c.largeur;
        EXPECT_EQ(e->liste()->enTable(), c.table) << c.largeur;
        capture(e, QStringLiteral("console_%1.png").arg(c.largeur));
    }
    // Narrow: the nameless merchant's card is titled by its identifier; its sales read 0.
    auto* e = qobject_cast<SaasNotificationsScreen*>(f->nav->currentWidget());
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(e->lignes().first().value("idm").toString(), "700000099");
    QWidget* carte = e->liste()->vueCartes()->findChildren<QWidget*>("carteAbonne").first();
    EXPECT_EQ(trouver<QLabel>(carte, "titreCarte")->text(), "idm 700000099");
    EXPECT_EQ(trouver<QLabel>(carte, "ventesCarte")->text(), "0 vente(s)");
    // The space after "Congo" is expected: it separates the country from the commune, which is
    // empty here.
    EXPECT_EQ(trouver<QLabel>(carte, "lieuCarte")->text(), "idm 700000099 · Congo ");
    // The table view has its rows even while the cards are shown. Its company cell stays empty,
    // whereas the card falls back to the identifier.
    EXPECT_EQ(e->liste()->vueTable()->findChildren<QPushButton*>("celluleEntreprise").first()->text(), "");

    // Tapping the card opens the detail: "Entreprise" as title, "—" for what is missing.
    QTest::mouseClick(carte, Qt::LeftButton, {}, QPoint(carte->width() - 10, carte->height() / 2));
    FeuilleBas* fiche = nullptr;
    // The search starts from the window, not from the screen. The condition stores the pointer it
    // finds, so fiche is set as soon as the wait succeeds.
    ASSERT_TRUE(attendreQue([&] { return (fiche = f->fenetre->findChild<FeuilleBas*>("detailAbonne")) != nullptr; }));
    EXPECT_EQ(trouver<QLabel>(fiche, "titreFeuille")->text(), "Entreprise");
    EXPECT_EQ(trouver<QLabel>(fiche, "valeur_idm")->text(), "700000099");
    EXPECT_EQ(trouver<QLabel>(fiche, "valeur_pays")->text(), "Congo");
    EXPECT_EQ(trouver<QLabel>(fiche, "valeur_telephone")->text(), "—");
    // A missing number of sales reads "—" in the sheet, although the card shows it as 0.
    EXPECT_EQ(trouver<QLabel>(fiche, "valeur_nb_ventes")->text(), "—");
    capture(e, QStringLiteral("console_detail.png"));
}

TEST_F(ConsoleOperateur, UnFiltreRechargeDepuisLaPremierePageEtLaRechercheAttendUnePause)
{
    marchands(25);
    donnerJeton();
    auto* e = ouvrir();
    ASSERT_TRUE(attendreQue([&] { return pret(e) && e->lignes().size() == 20; }));
    auto* pays = trouver<QComboBox>(e, "filtrePays");
    ASSERT_TRUE(attendreQue([&] { return pays->count() == 3; }));
    const int gabon = pays->findText("Gabon");
    pays->setCurrentIndex(gabon);
    // Changing the index from code does not emit activated, which Qt keeps for a choice made by
    // the user. The test emits it itself to stand for that choice.
    emit pays->activated(gabon);
    // The list empties at once and waits for the first page.
    EXPECT_TRUE(e->lignes().isEmpty());
    EXPECT_EQ(trouver<QStackedWidget>(e, "corpsConsole")->currentIndex(), 0);
    // The 12 even numbers from 2 to 24 are in Gabon. Rows and count must both follow the filter,
    // and they fit on one page.
    ASSERT_TRUE(attendreQue([&] { return pret(e) && e->lignes().size() == 12 && e->cibles() == 12; }));
    EXPECT_EQ(requetes("list").last().champ("pays"), "Gabon");
    EXPECT_EQ(requetes("list").last().champ("page"), "1");
    EXPECT_EQ(requetes("count").last().champ("pays"), "Gabon");
    for (const auto& l : e->lignes()) EXPECT_EQ(l.value("pays").toString(), "Gabon");

    // The checks below compare with this number, so they don't depend on how many requests the
    // steps above have made.
    const int avant = requetes("list").size();
    auto* recherche = trouver<QLineEdit>(e, "recherche");
    QTest::keyClicks(recherche, "Boutique 2");
    // Right after the last key: a fixed wait shorter than the pause would end past it on a
    // busy machine.
    QCoreApplication::processEvents();
    EXPECT_EQ(requetes("list").size(), avant) << "rien avant la pause de frappe";
    ASSERT_TRUE(attendreQue([&] { return requetes("list").size() == avant + 1 && pret(e); }));
    EXPECT_EQ(requetes("list").last().champ("search"), "Boutique 2");
    ASSERT_TRUE(attendreQue([&] { return e->lignes().size() == 4; }));   // 2, 20, 22, 24 in Gabon
    // Waits on after the search has answered, so that a second request sent late for the same
    // typing would be counted.
    patienter(500);
    EXPECT_EQ(requetes("list").size(), avant + 1) << "une seule requête pour toute la frappe";

    // The clear button applies at once.
    recherche->clear();
    // Read straight after the clear, before any event is processed: had the search been waiting
    // for its pause, the flag would still be false.
    EXPECT_TRUE(e->chargement()) << "le premier chargement part sans attendre la pause";
    // The list and its count are two calls: the count may answer after the list.
    ASSERT_TRUE(attendreQue([&] { return requetes("list").size() == avant + 2 && requetes("count").last().champ("search").isEmpty(); }));
    EXPECT_EQ(requetes("list").last().champ("search"), "");
}

// The current day is passed to datesPresetSys() as an argument, so these cases need no fixed
// clock.
TEST_F(ConsoleOperateur, LesPeriodesDInscriptionDonnentLeursDates)
{
    struct Cas {
        const char* preset;
        QDate aujourdhui;
        const char* du;
        const char* au;
    };
    // 1 March makes "yesterday" cross a month end: 2026 is not a leap year, so the answer is 28
    // February.
    const QDate lundi(2026, 12, 14), jeudi(2026, 12, 17), premier(2026, 3, 1);
    // Both bounds are inclusive. "7days" counts today, so from the 17th it starts on the 11th;
    // "2days" is the single day two days back. "week" starts on Monday, and on a Monday it covers
    // that day alone. An unknown preset gives empty dates, as no preset does.
    const Cas cas[] = {{"", jeudi, "", ""},
                       {"today", jeudi, "2026-12-17", "2026-12-17"},
                       {"yesterday", premier, "2026-02-28", "2026-02-28"},
                       {"2days", jeudi, "2026-12-15", "2026-12-15"},
                       {"7days", jeudi, "2026-12-11", "2026-12-17"},
                       {"week", jeudi, "2026-12-14", "2026-12-17"},
                       {"week", lundi, "2026-12-14", "2026-12-14"},
                       {"month", jeudi, "2026-12-01", "2026-12-17"},
                       {"inconnu", jeudi, "", ""}};
    for (const Cas& c : cas) {
        const auto [du, au] = datesPresetSys(QString::fromLatin1(c.preset), c.aujourdhui);
        EXPECT_EQ(du, QLatin1String(c.du)) << c.preset;
        EXPECT_EQ(au, QLatin1String(c.au)) << c.preset;
    }
}

TEST_F(ConsoleOperateur, UnePeriodePuisUneDateChoisieGardeLAutreBorne)
{
    marchands(5);
    donnerJeton();
    // Fixed before the screen opens, so that "Hier" is 16 December whatever day the test runs.
    Horloge::fixer(QDateTime(QDate(2026, 12, 17), QTime(10, 0)));
    auto* e = ouvrir();
    ASSERT_TRUE(attendreQue([&] { return pret(e) && e->lignes().size() == 5; }));
    auto* enregistre = trouver<QComboBox>(e, "filtreEnregistre");
    const int hier = enregistre->findText("Hier");
    enregistre->setCurrentIndex(hier);
    emit enregistre->activated(hier);
    // The merchants are registered from 2 to 6 December, so this period matches none of them. The
    // test therefore follows the dates sent in the request, not the rows.
    ASSERT_TRUE(attendreQue([&] { return pret(e) && requetes("list").last().champ("sys_debut") == "2026-12-16"; }));
    EXPECT_EQ(requetes("list").last().champ("sys_fin"), "2026-12-16");
    EXPECT_EQ(trouver<QPushButton>(e, "boutonDu")->text(), "2026-12-16");

    // The picker opens at the end's date; choosing a day clears the preset and keeps "Au".
    cliquer(e, "boutonDu");
    auto* choix = dialogue<QDialog>("choixDateSys");
    ASSERT_NE(choix, nullptr);
    auto* cal = trouver<QCalendarWidget>(choix, "calendrierSys");
    EXPECT_EQ(cal->selectedDate(), QDate(2026, 12, 16));
    EXPECT_EQ(cal->minimumDate(), QDate(2018, 1, 1));
    EXPECT_EQ(cal->maximumDate(), QDate(2027, 12, 31));
    // Selecting a day in the calendar is only half of the choice; the test then confirms it with
    // "validerDate", and the new request is expected after that.
    cal->setSelectedDate(QDate(2026, 12, 1));
    cliquer(choix, "validerDate");
    ASSERT_TRUE(attendreQue([&] { return pret(e) && requetes("list").last().champ("sys_debut") == "2026-12-01"; }));
    EXPECT_EQ(requetes("list").last().champ("sys_fin"), "2026-12-16");
    EXPECT_EQ(e->filtres().preset, "");
    EXPECT_EQ(enregistre->currentText(), "Toutes dates");

    // Dismissing the picker changes nothing.
    const int avant = requetes("list").size();
    cliquer(e, "boutonAu");
    choix = dialogue<QDialog>("choixDateSys");
    ASSERT_NE(choix, nullptr);
    cliquer(choix, "annulerDate");
    patienter(100);
    EXPECT_EQ(requetes("list").size(), avant);
    EXPECT_EQ(e->filtres().sysFin, "2026-12-16");
    // The clock is set through static calls and outlives this test's window, so it is released for
    // the tests that follow.
    Horloge::liberer();
}

TEST_F(ConsoleOperateur, UneReponseIllisibleGardeLesLignesEtUnTotalAbsentArreteLaListe)
{
    marchands(25);
    donnerJeton();
    auto* e = ouvrir();
    ASSERT_TRUE(attendreQue([&] { return pret(e) && e->lignes().size() == 20; }));
    // The forced reply is set for the script, not for one action. It is replaced by the next
    // forcer() call and withdrawn at the end of the test.
    serveur().forcer(scriptConsole, demo::Reponse::brut("<html>panne</html>", "text/html"));
    cliquer(e, "chargerPlus");
    ASSERT_TRUE(attendreQue([&] { return BarreMessage::textesVisibles(e).contains("Chargement impossible."); }));
    // The message may show before the loading flag drops, and _loadMore() below is to start from a
    // screen at rest.
    ASSERT_TRUE(attendreQue([&] { return !e->chargementPlus(); }));
    EXPECT_EQ(e->lignes().size(), 20);
    EXPECT_EQ(BarreMessage::visibles(e).last()->fond(), BarreMessage::rouge());

    // A refusal shows nothing more and keeps the rows.
    serveur().forcer(scriptConsole, demo::Reponse::json({{"status", "error"}, {"message", "Accès refusé"}}));
    // The earlier error message may still be on screen, so the check is that the number of
    // messages doesn't change, not that there is none.
    const int messages = BarreMessage::visibles(e).size();
    e->_loadMore();
    ASSERT_TRUE(attendreQue([&] { return !e->chargementPlus() && !e->chargement(); }));
    EXPECT_EQ(e->lignes().size(), 20);
    EXPECT_EQ(BarreMessage::visibles(e).size(), messages);

    // A page without total: the rows loaded are all there is.
    serveur().forcer(scriptConsole, demo::Reponse::json({{"status", "success"}, {"data", QJsonArray{QJsonObject{{"idm", "1"}}}}}));
    // Reloads from the start: the 20 rows are replaced by the single one in the reply, not
    // extended to 21.
    e->_load(true);
    ASSERT_TRUE(attendreQue([&] { return !e->chargement() && e->lignes().size() == 1; }));
    // With no total in the reply, the number of rows loaded takes its place. 1 row out of 1 means
    // nothing is left to load, so the foot of the list shows its end instead of the button.
    EXPECT_EQ(e->total(), 1);
    EXPECT_EQ(trouver<QStackedWidget>(e, "piedListe")->currentWidget()->objectName(), "finListe");
    serveur().nePlusForcer(scriptConsole);
}
