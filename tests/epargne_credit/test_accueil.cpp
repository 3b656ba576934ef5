// The savings-and-credit home: today's figures of the branch from the device or the server, the
// 30-second spacing of server requests, the tick skipped while a load runs, and the card grid.
#include "epargne_credit/dashboard_page.h"
#include "outils_epargne.h"
#include "components/icone.h"
#include "components/theme_provider.h"
#include "plateforme/dossiers.h"
#include "services/logo_telechargement.h"
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QPushButton>
#include <QGridLayout>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QApplication>
#include <QTest>

using namespace zolt;
using namespace zolt::test;

namespace {

// Rows added through operation() reach the device's database only, while those added through the
// inherited ajouter() go to the demo server too. The offline cases therefore insert first and call
// charge() afterwards, so that the first load already sees the rows.
class Accueil : public EpargneTest {
protected:
    // The default user is the e-mail that SetUp stores in the preferences, and the default day is
    // the day of the fixed clock. A row with neither argument given thus counts as the current
    // user's movement of today.
    void operation(const QString& op, double montant, const QString& devise, const QString& user = "caisse@coop.cd", const QString& jour = "2026-12-18")
    {
        bdd().insert("operations", {{"iu_membre", "MB1"}, {"operation", op}, {"montant", montant}, {"devise", devise}, {"id_user", user},
                                    {"date_operation", jour}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"}, {"iu", QStringLiteral("C%1").arg(++_n)}});
    }
    // Takes the shared controller and waits until both loading flags are down. A load that never
    // ends is reported as a failure, but the controller is still returned, so the checks after it
    // run on whatever figures it holds.
    DashboardController& charge()
    {
        auto& c = DashboardController::enregistre();
        EXPECT_TRUE(attendreQue([&] { return !c.isLoading && !c.chargementEnCours(); }));
        return c;
    }
    // Gives -1 for a currency missing from the list, which sets it apart from a currency present
    // with a total of 0. No case here may expect a real total of -1.
    static double montant(const MontantsDevises& m, const QString& d)
    {
        for (const auto& [k, v] : m)
            if (k == d) return v;
        return -1;
    }
    // Makes each operation's iu unique within a case: C1, C2 and so on. The fixture is built anew
    // for each test, so the numbering starts again.
    int _n = 0;
};

TEST_F(Accueil, TheDaysFiguresCountTheUsersMovementsAndTheBranchsExpenses)
{
    // FC in is 1000 + 300 = 1300 and FC out is 100, which leaves 1200. The repayment counts as
    // money in, like the deposit.
    operation("depot", 1000, "FC");
    operation("rembours", 300, "FC");
    operation("retrait", 100, "FC");
    operation("frais", 2, "FC");                       // a fee is neither in nor out
    operation("octroi", 500, "USD");
    // Interest is left out on both sides: money in shows no USD at all, and USD out stays at the
    // 500 of the loan granted.
    operation("Taux interet", 25, "USD");
    operation("depot", 999, "FC", "autre@coop.cd");    // another user's
    operation("depot", 999, "FC", "caisse@coop.cd", "2026-12-17");
    // The expense carries no user, yet it counts: expenses are taken for the whole branch, unlike
    // the operations, which are kept to the current user.
    bdd().insert("depenses", {{"montant", 40}, {"devise", "EURO"}, {"date_operation", "2026-12-18"}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"}});
    ajouter("membres_epargne", {{"nom", "Deux"}, {"iu", "MB2"}});
    ajouter("membres_epargne", {{"nom", "Parti"}, {"iu", "MB3"}, {"status", "1"}});
    auto& c = charge();
    // MB1 from SetUp and MB2 make two; MB3 has status 1 and is not counted.
    EXPECT_EQ(c.totalMembres, 2);
    // The whole list is compared, so a stray line for another currency would fail here, which a
    // lookup by currency would not show.
    EXPECT_EQ(c.totauxEntrees, (MontantsDevises{{"FC", 1300}}));
    EXPECT_EQ(montant(c.totauxSorties, "FC"), 100);
    EXPECT_EQ(montant(c.totauxSorties, "USD"), 500);
    EXPECT_EQ(montant(c.totauxSorties, "EURO"), 40);
    EXPECT_EQ(c.soldes.first(), (QPair<QString, double>("FC", 1200)));
    // A currency with nothing coming in still gets a balance, below zero: 0 - 500 in USD, and 0 -
    // 40 in EURO from the expense alone.
    EXPECT_EQ(montant(c.soldes, "USD"), -500);
    EXPECT_EQ(montant(c.soldes, "EURO"), -40);
}

TEST_F(Accueil, OnlineTheServerIsAskedAtMostEvery30SecondsAndItsTextNumbersAreRead)
{
    enLigne(true);
    serveur().garderRequetes(50);
    // The route is set before charge(), because the controller's first load already sends a
    // request. The reply mixes totals sent as text with totals sent as numbers, and its expense
    // names no currency.
    serveur().route("/zolt/mob/api_epargne_credit_mobile.php", [](const demo::Requete&, demo::ServeurDemo&) {
        return demo::Reponse::json({{"status", "success"},
                                    {"total_membres", "12"},
                                    {"entrees", QJsonArray{QJsonObject{{"devise", "FC"}, {"total", "1500.5"}}}},
                                    {"sorties", QJsonArray{QJsonObject{{"devise", "FC"}, {"total", 500}}}},
                                    {"depenses", QJsonArray{QJsonObject{{"total", 10}}}}});
    });
    auto& c = charge();
    EXPECT_EQ(c.totalMembres, 12);
    EXPECT_EQ(montant(c.totauxEntrees, "FC"), 1500.5);
    // 1500.5 - 500 = 1000.5. The expense of 10 is not taken from FC: having no currency, it forms
    // a balance of its own under the empty name.
    EXPECT_EQ(montant(c.soldes, "FC"), 1000.5);
    EXPECT_EQ(montant(c.soldes, ""), -10);
    const auto req = serveur().requetesVers("/zolt/mob/api_epargne_credit_mobile.php");
    ASSERT_EQ(req.size(), 1);
    EXPECT_EQ(req[0].champ("action"), "get_stats_jour");
    EXPECT_EQ(req[0].champ("date"), "2026-12-18");
    EXPECT_EQ(req[0].champ("id_user"), "caisse@coop.cd");
    // Three seconds after the first request the tick sends nothing; at exactly thirty seconds it
    // sends one, so the limit itself is included.
    Horloge::fixer(QDateTime(QDate(2026, 12, 18), QTime(10, 0, 3)));
    attendre(c.tic());
    EXPECT_EQ(c.requetesEnLigne(), 1);
    Horloge::fixer(QDateTime(QDate(2026, 12, 18), QTime(10, 0, 30)));
    attendre(c.tic());
    EXPECT_EQ(c.requetesEnLigne(), 2);
}

TEST_F(Accueil, ATickWhileALoadRunsIsSkipped)
{
    enLigne(true);
    serveur().garderRequetes(50);
    serveur().route("/zolt/mob/api_epargne_credit_mobile.php", [](const demo::Requete&, demo::ServeurDemo&) {
        demo::Reponse r = demo::Reponse::json({{"status", "success"}, {"total_membres", "x"}});
        // The delay holds the first load open long enough for the tick below to fall inside it.
        r.delaiMs = 600;
        return r;
    });
    // charge() would wait for the load to end, so the controller is taken directly and the case
    // waits for the load to start.
    auto& c = DashboardController::enregistre();
    ASSERT_TRUE(attendreQue([&] { return c.chargementEnCours(); }));
    // A full minute has passed, so the 30-second spacing would allow a request; only the running
    // load can hold this tick back.
    Horloge::fixer(QDateTime(QDate(2026, 12, 18), QTime(10, 1)));
    attendre(c.tic());
    EXPECT_EQ(c.requetesEnLigne(), 1);
    ASSERT_TRUE(attendreQue([&] { return !c.chargementEnCours(); }));
    // A member count that is not a number reads as 0, and the load still ends normally.
    EXPECT_EQ(c.totalMembres, 0);
}

TEST_F(Accueil, TheGridHasTwoThreeOrFourColumnsByWidthAndShowsTheFigures)
{
    // The widths stand on both sides of each limit: 600 is the first with three columns and 1000
    // the first with four.
    for (auto [l, n] : QList<QPair<int, int>>{{599, 2}, {600, 3}, {999, 3}, {1000, 4}}) EXPECT_EQ(DashboardPage::colonnesPour(l), n) << l;
    operation("depot", 1234.5, "FC");
    charge();
    Fenetre f(1366, 800);
    auto* p = new DashboardPage;
    f.nav->push(p);
    patienter(50);
    auto* entrees = p->findChild<QLabel*>("montant_FC");
    ASSERT_NE(entrees, nullptr);
    // Thousands are parted by a narrow no-break space (U+202F) and decimals by a comma, always two
    // of them here: 1234.5 becomes 1 234,50.
    EXPECT_EQ(entrees->text(), QStringLiteral("1\u202F234,50 FC"));
    EXPECT_EQ(p->findChild<QWidget*>("carte_Membres")->findChild<QLabel*>("valeur")->text(), "1");
    auto* grille = p->findChild<QWidget*>("grilleAccueil")->findChild<QGridLayout*>();
    ASSERT_NE(grille, nullptr);
    EXPECT_EQ(grille->columnCount(), 4);
    p->grab().save(QDir(qEnvironmentVariable("ZOLT_CAPTURES", dossier())).filePath("accueil_epargne_1366.png"));
    f.fenetre->resize(760, 800);
    f.nav->setGeometry(0, 0, 760, 800);
    patienter(50);
    p->grab().save(QDir(qEnvironmentVariable("ZOLT_CAPTURES", dossier())).filePath("accueil_epargne_760.png"));
    // A second home page shows the same controller's figures at once.
    DashboardPage autre;
    // Addresses are compared, since two separate controllers holding equal figures would pass a
    // comparison of values.
    EXPECT_EQ(&autre.controller, &p->controller);
    EXPECT_NE(autre.findChild<QLabel*>("montant_FC"), nullptr);
}

namespace {
// Counts the widgets a home shows anew (a screen reader is told of each one).
struct CompteurAffichages : QObject {
    // Must be set before the filter is installed, because eventFilter() uses it without a null
    // check.
    QWidget* sous = nullptr;
    int affiches = 0;
    bool eventFilter(QObject* o, QEvent* e) override
    {
        // The isWidgetType() test comes first because the filter sits on the application and
        // receives events for objects that are not widgets, for which the cast would be invalid.
        if (e->type() == QEvent::Show && o->isWidgetType() && sous->isAncestorOf(static_cast<QWidget*>(o))) ++affiches;
        return false;
    }
};
}

// The controller reloads every 3 s: a reload that changes no figure makes no widget and shows
// none (the cards were made and shown again at each one, a burst of events for a screen reader
// and the focus lost), and one that changes a figure changes only that card's line and name.
TEST_F(Accueil, AReloadChangesOnlyTheFiguresThatChangedAndTheFocusStays)
{
    operation("depot", 1200, "USD");
    charge();
    Fenetre f(1366, 800);
    auto* p = new DashboardPage;
    f.nav->push(p);
    f.fenetre->activateWindow();
    // Qt reports a focus widget only while one of the application's windows is active, so the
    // focus checks below depend on this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(f.fenetre.get()));
    patienter(50);
    auto* entrees = p->findChild<QWidget*>("carte_Entrees");
    ASSERT_NE(entrees, nullptr);
    EXPECT_EQ(entrees->accessibleName(), QStringLiteral("Entrées 1\u202F200,00 USD"));
    entrees->setFocus(Qt::TabFocusReason);
    // Keeps the pointers themselves: the later comparison fails if a child was deleted, added, or
    // replaced by an identical one.
    const QList<QWidget*> avant = p->findChildren<QWidget*>();
    CompteurAffichages compteur;
    compteur.sous = p;
    qApp->installEventFilter(&compteur);
    auto& c = DashboardController::enregistre();
    for (int i = 0; i < 3; ++i) {
        attendre(c.tic());
        ASSERT_TRUE(attendreQue([&] { return !c.chargementEnCours(); }));
        patienter(20);
    }
    EXPECT_EQ(compteur.affiches, 0);
    EXPECT_EQ(p->findChildren<QWidget*>(), avant);
    EXPECT_EQ(QApplication::focusWidget(), entrees);

    // A new deposit: the line of money in changes, the members' card is left alone.
    operation("depot", 300, "USD");
    // Only the label's address is kept, to be compared after the reload; it is never read through,
    // so a label destroyed meanwhile would fail the check without being touched.
    auto* membres = p->findChild<QWidget*>("carte_Membres")->findChild<QLabel*>("valeur");
    attendre(c.tic());
    // 1200 + 300 = 1500. The clock has not moved since SetUp, so reading the device again does not
    // wait for the spacing kept for server requests.
    ASSERT_TRUE(attendreQue([&] { return entrees->accessibleName() == QStringLiteral("Entrées 1\u202F500,00 USD"); }));
    qApp->removeEventFilter(&compteur);
    EXPECT_EQ(p->findChild<QWidget*>("carte_Membres")->findChild<QLabel*>("valeur"), membres);
    EXPECT_EQ(QApplication::focusWidget(), entrees);
    EXPECT_EQ(p->findChild<QLabel*>("montant_USD")->text(), QStringLiteral("1\u202F500,00 USD"));
}

// The home's menu for a sector and a role: its labels in order.
class MenuAccueil : public Accueil {
protected:
    QStringList entrees(const QString& secteur, const QString& role)
    {
        prefs().setString("secteur", secteur);
        prefs().setString("role", role);
        // The order matters: preferences first, then the old controller dropped, then a new load,
        // so that each combination starts from a controller made under its own sector and role.
        DashboardController::oublier();
        charge();
        DashboardPage p;
        return p.entreesMenu();
    }
};

TEST_F(MenuAccueil, TheMenuFollowsTheSectorsWordsAndTheAdministratorsRole)
{
    const QStringList complet{"Produits Epargne", "Produits Crédit", "Comptes de Trésorerie", "Importer les opérations", "Profil",
                              "Exporter les opérations", "Rapport de Trésorerie", "Situation des Membres", "Dépenses", "Succursales",
                              "Travailleurs", "Transactions Mobile Money", "Fichiers Sauvegardés", "Télécharger logo", "Déconnexion"};
    QStringList sansAdmin = complet;
    for (const char* n : {"Succursales", "Travailleurs", "Transactions Mobile Money"}) sansAdmin.removeAll(n);
    QStringList ong = complet;
    // For this sector only the first two labels change; the order and the other entries stay the
    // same.
    ong[0] = "Catégories Cotisations";
    ong[1] = "Catégories Emprunts";
    struct Cas {
        const char* secteur;
        const char* role;
        QStringList attendu;
    };
    // The role matches in any letter case, but the sector must be exactly "ONG": "ong" gets the
    // ordinary labels.
    const QList<Cas> cas{{"EPARGNE ET CREDIT", "Admin", complet}, {"EPARGNE ET CREDIT", "ADMIN", complet}, {"EPARGNE ET CREDIT", "admin", complet},
                         {"EPARGNE ET CREDIT", "User", sansAdmin}, {"ONG", "Admin", ong}, {"ong", "Admin", complet}};
    for (const auto& c : cas) EXPECT_EQ(entrees(c.secteur, c.role), c.attendu) << c.secteur << " " << c.role;
    // 15 - 3 = 12. removeAll() says nothing when a label is not found, so this catches a misspelt
    // name in the list above.
    EXPECT_EQ(sansAdmin.size(), 12);
}

TEST_F(MenuAccueil, CataloguesAndExpensesReplaceTheHomeAndTheOtherScreensOpenOverIt)
{
    prefs().setString("secteur", "ONG");
    charge();
    Fenetre f(1366, 800);
    // _onMenu() takes an entry's fixed value, not its displayed label: under this sector the menu
    // shows "Catégories Cotisations", while the value remains "Produits Epargne".
    const QList<QPair<QString, QString>> remplacent{{"Produits Epargne", "ProduitEpargneScreen"}, {"Produits Crédit", "ProduitCreditScreen"},
                                                    {"Dépenses", "DepensesScreen"}};
    for (const auto& [valeur, ecran] : remplacent) {
        auto* p = new DashboardPage;
        f.nav->push(p);
        // Measured with the home already on the stack: an equal depth afterwards means the home
        // was replaced, and one more means the screen opened over it.
        const int avant = f.nav->profondeur();
        p->_onMenu(valeur);
        EXPECT_EQ(f.route(), ecran) << valeur.toStdString();
        EXPECT_EQ(f.nav->profondeur(), avant) << valeur.toStdString();
    }
    const QList<QPair<QString, QString>> ouvrent{{"Rapport de Trésorerie", "RapportCaisseScreenFinances"},
                                                 {"Rapport Membres", "RecouvrementMembresScreen"},
                                                 {"Fichiers Sauvegardés", "MesFichiers"},
                                                 {"Comptes de Trésorerie", "GestionCompteScreen"}};
    for (const auto& [valeur, ecran] : ouvrent) {
        auto* p = new DashboardPage;
        f.nav->push(p);
        const int avant = f.nav->profondeur();
        p->_onMenu(valeur);
        EXPECT_EQ(f.route(), ecran) << valeur.toStdString();
        EXPECT_EQ(f.nav->profondeur(), avant + 1) << valeur.toStdString();
        patienter(30);
    }
}

TEST_F(MenuAccueil, EveryEntryAndTheThemeButtonHaveTheirIcons)
{
    charge();
    DashboardPage p;
    p.entreesMenu();
    for (QAction* a : p.menu()->actions()) EXPECT_FALSE(a->icon().isNull()) << a->text().toStdString();
    // The theme button lies outside the menu, so its two icon names are looked up here directly.
    for (const char* n : {"savings", "account_balance_wallet", "account_balance", "download_done", "upload", "bar_chart", "folder", "money_off",
                          "store", "groups", "smartphone", "folder_special", "download", "logout", "light_mode", "dark_mode"})
        EXPECT_TRUE(iconeConnue(n)) << n;
}

TEST_F(MenuAccueil, TheThemeButtonTogglesTheModeAndTheLogoMenuKeepsTheOldLogoOnAFailure)
{
    charge();
    Fenetre f(1366, 800);
    auto* p = new DashboardPage;
    f.nav->push(p);
    // The starting mode is read rather than assumed, and the second click restores it, since the
    // provider is shared with the other tests.
    const bool sombre = ThemeProvider::instance().estSombre();
    p->boutonTheme()->click();
    EXPECT_NE(ThemeProvider::instance().estSombre(), sombre);
    p->boutonTheme()->click();
    EXPECT_EQ(ThemeProvider::instance().estSombre(), sombre);

    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::green);
    QByteArray png;
    QBuffer tampon(&png);
    tampon.open(QIODevice::WriteOnly);
    image.save(&tampon, "PNG");
    // The lambda holds its own copy of the image bytes. The address ends in an upper-case .JPG
    // although the content is PNG, which shows below that the saved name takes its extension from
    // the address, in lower case.
    serveur().route("/logos/coop.JPG", [png](const demo::Requete&, demo::ServeurDemo&) { return demo::Reponse::brut(png, "image/png"); });
    serveur().route("/logos/absent.png", [](const demo::Requete&, demo::ServeurDemo&) { return demo::Reponse::brut("non", "text/plain", 404); });
    const QString img = Dossiers::donnees() + "/img";
    QDir().mkpath(img);
    image.save(img + "/logo.png");
    prefs().setString("logo", serveur().url() + "/logos/absent.png");
    // The menu is never opened on screen, so its signal is sent by hand, after the preference is
    // set, before the entry is looked up and triggered.
    emit p->menu()->aboutToShow();
    p->menu()->findChild<QAction*>("Télécharger")->trigger();
    EXPECT_TRUE(attendreQue([&] { return f.aAffiche("Erreur: Échec du téléchargement: 404"); }));
    EXPECT_EQ(fichierLogo(img), img + "/logo.png");
    prefs().setString("logo", serveur().url() + "/logos/coop.JPG");
    emit p->menu()->aboutToShow();
    p->menu()->findChild<QAction*>("Télécharger")->trigger();
    EXPECT_TRUE(attendreQue([&] { return f.aAffiche("Logo mis à jour avec succès"); }));
    EXPECT_EQ(fichierLogo(img), img + "/logo.jpg");
    // The new logo has another extension and so does not overwrite the old file; the old one has
    // to be removed for a single logo to remain.
    EXPECT_FALSE(QFile::exists(img + "/logo.png"));
    p->grab().save(QDir(qEnvironmentVariable("ZOLT_CAPTURES", dossier())).filePath("accueil_epargne_barre.png"));
}
}
