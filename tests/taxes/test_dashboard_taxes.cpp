// The tax home: the periods' days, the administrator's totals, counts and per-service lines for
// a period and branch, the agent's own day, the ten-second refresh online, the menus of each
// role, the layouts at their widths and the logo download.
#include "fixture_taxes.h"
#include "plateforme/dossiers.h"
#include "scripts_tableau_de_bord.h"
#include "outils_impression.h"
#include "taxes/dashboard_taxes.h"
#include "taxes/libelles_taxes_screen.h"
#include <QDialog>
#include <QElapsedTimer>
#include <tuple>
#include <QApplication>
#include <QListWidget>
#include <QFile>
#include <QJsonArray>
#include <QLabel>
#include <QTimer>
#include <QToolButton>

using namespace zolt;
using namespace zolt::test;

namespace {

// Works on the payments table directly and opens the home over it. Payments are inserted before
// the home is opened, or are followed by a reload or a refresh tick, since a row written behind
// its back is not on the page yet.
class AccueilTaxes : public TaxesTest {
protected:
    // By default a live payment of the signed-in agent in his own branch. Status "1" makes it a
    // deleted one. The stored service name is deliberately outdated, so a page showing "Ancien
    // nom" reads the wrong source.
    static void paiement(const QString& iu, double montant, const QString& devise, const QString& date, const QString& suc = "S1",
                         const QString& user = "agent@mairie.cd", const QString& nomUser = "Kalala", const QString& status = "0",
                         const QString& service = "SV1")
    {
        DatabaseService::instance().insert("operations_paiement_taxes",
                                           {{"iu", iu}, {"montant", montant}, {"devise", devise}, {"date_operation", date}, {"id_suc", suc}, {"user", user},
                                            {"nom_user", nomUser}, {"idm", "M1"}, {"status", status}, {"iu_service_taxes", service},
                                            {"nom_service", "Ancien nom"}});
    }
    DashboardTaxesScreen* ouvrir(int largeur = 1366)
    {
        auto* e = ouvrirEcran<DashboardTaxesScreen>(largeur);
        // Both conditions are needed: before the screen has started, loading is false as well and
        // the wait would end at once.
        EXPECT_TRUE(attendreQue([&] { return e->demarre() && !e->loading(); }));
        return e;
    }
    // Collects the texts of all labels with this name at any depth, hidden ones included. A page
    // that has been replaced but not yet destroyed can therefore still contribute its labels.
    static QStringList textes(QWidget* e, const QString& nom)
    {
        QStringList r;
        for (auto* l : e->findChildren<QLabel*>(nom)) r << l->text();
        return r;
    }
};

TEST_F(AccueilTaxes, PeriodsCoverWholeDaysFromTheirFirstDate)
{
    // The clock is fixed before the screen opens, on the last day of a 31-day month, so that the
    // first day of each period is a known date.
    Horloge::fixer(QDateTime(QDate(2027, 3, 31), QTime(9, 0)));
    auto* e = ouvrir();
    struct Cas {
        const char* cle;
        const char* du;
        const char* legende;
    };
    for (const Cas& c : QList<Cas>{{"day", "2027-03-31", "Aujourd'hui"}, {"week", "2027-03-24", "7 derniers jours"}, {"month", "2027-03-01", "Ce mois"},
                                   {"year", "2027-01-01", "Cette année"}}) {
        // The week starts seven days back, 31 − 7 = 24 March; the month and the year start on
        // their first day, and all of them end today.
        e->setPeriode(QString::fromLatin1(c.cle));
        EXPECT_EQ(e->_dateFrom(), c.du) << c.cle;
        EXPECT_EQ(e->_dateTo(), "2027-03-31");
        EXPECT_EQ(e->_periodLabel(), QString::fromUtf8(c.legende));
    }
    // A custom span of a single day has the same start and end, and its end replaces today as the
    // last date.
    e->setPeriode("custom", qMakePair(QDate(2027, 2, 3), QDate(2027, 2, 3)));
    EXPECT_EQ(e->_dateFrom(), "2027-02-03");
    EXPECT_EQ(e->_dateTo(), "2027-02-03");
    EXPECT_EQ(e->_periodLabel(), QString::fromUtf8("03/02/27 — 03/02/27"));
}

// FC adds 1000 and the 500.50 stored without currency. The payment of the day before and the
// deleted one stay out. Branch S2 counts although the session is in S1, because an administrator
// starts on all branches.
TEST_F(AccueilTaxes, TheAdministratorSeesThePeriodTotalsPerCurrencyCountsAndServices)
{
    DatabaseService::instance().insert("services_taxes", {{"iu", "SV1"}, {"nom_service", QString::fromUtf8("Marché")}, {"idm", "M1"}, {"status", "1"}});
    DatabaseService::instance().insert("contribuables", {{"iu", "C1"}, {"nom_contribuable", "A"}, {"code_contribuable", "1"}, {"idm", "M1"}, {"status", "0"}});
    paiement("P1", 1000, "FC", "2026-12-18");
    paiement("P2", 500.5, "", "2026-12-18", "S2");
    paiement("P3", 20, "USD", "2026-12-18", "S2", "autre@mairie.cd", "Autre");
    paiement("P4", 999, "FC", "2026-12-17");
    paiement("P5", 777, "FC", "2026-12-18", "S1", "agent@mairie.cd", "Kalala", "1");
    auto* e = ouvrir();
    EXPECT_EQ(e->totaux(), (QMap<QString, double>{{"FC", 1500.5}, {"USD", 20}}));
    // The only service is deleted and does not count, while it still gives its name to the payment
    // lines below.
    EXPECT_EQ(e->nbServices(), 0);
    EXPECT_EQ(e->nbContribuables(), 1);
    EXPECT_EQ(textes(e, "montant"), QStringList({QString::fromUtf8("1 500,50"), QString::fromUtf8("20,00")}));
    // The per-service lines name the service by its key, even deleted.
    EXPECT_EQ(textes(e, "ligneService"), QStringList({QString::fromUtf8("Marché"), QString::fromUtf8("Marché")}));
    EXPECT_EQ(e->filterSucNom(), "Toutes les succursales");
    capture(f->fenetre.get(), "accueil_taxes_admin_1366.png");

    // A week counts yesterday too; the refresh keeps the counts and the period.
    trouver<QAbstractButton>(e, "periode_week")->click();
    // Waiting for the end of the loading alone could succeed before the reload begins; a total
    // above 2000 can only come from the week.
    ASSERT_TRUE(attendreQue([&] { return !e->loading() && e->totaux().value("FC") > 2000; }));
    // 1500.50 of today plus 999 of yesterday; the deleted 777 is still left out.
    EXPECT_DOUBLE_EQ(e->totaux().value("FC"), 2499.5);
    // A tick that finds the same figures keeps the page; one after a payment writes its total
    // into the same page, and a new currency builds the page again with its card.
    const QPointer<QWidget> page = trouver<QWidget>(e, "contenuTaxes");
    attendre(e->_refreshTick());
    // Lets queued work run, such as a delayed replacement of the page, before checking that
    // nothing was replaced.
    patienter(50);
    EXPECT_EQ(trouver<QWidget>(e, "contenuTaxes"), page.data());
    paiement("P6", 0.5, "FC", "2026-12-18");
    attendre(e->_refreshTick());
    EXPECT_DOUBLE_EQ(e->totaux().value("FC"), 2500);
    patienter(50);
    EXPECT_EQ(trouver<QWidget>(e, "contenuTaxes"), page.data());
    ASSERT_FALSE(page.isNull());
    EXPECT_TRUE(page->isVisible());
    // The new total must be on screen, not only in the map. Thousands are separated by a narrow
    // no-break space (U+202F), which an ordinary space in the expected text would not match.
    EXPECT_TRUE(textes(e, "montant").contains(QStringLiteral("2\u202F500,00"))) << textes(e, "montant").join('|').toStdString();
    // A tick also brings the counts up to date, again by writing into the existing page.
    DatabaseService::instance().insert("contribuables", {{"iu", "C2"}, {"nom_contribuable", "B"}, {"code_contribuable", "2"}, {"idm", "M1"}, {"status", "0"}});
    attendre(e->_refreshTick());
    EXPECT_EQ(trouver<QWidget>(e, "contenuTaxes"), page.data());
    EXPECT_EQ(trouver<QLabel>(trouver<QWidget>(e, "compte_people"), "valeur")->text(), "2");
    // A third currency has no card to write into, so this is the case where the page is replaced.
    paiement("P7", 3, "EURO", "2026-12-18");
    attendre(e->_refreshTick());
    patienter(50);
    // The old page may already be destroyed or only hidden while it waits for its deletion; both
    // are accepted.
    EXPECT_TRUE(page.isNull() || !page->isVisible());
    // The cards follow the alphabetical order of the currencies, not the order in which the
    // payments came.
    EXPECT_EQ(textes(e, "devise"), QStringList({"EURO", "FC", "USD"}));
    EXPECT_TRUE(e->minuterie()->isActive());
    EXPECT_EQ(e->minuterie()->interval(), 10000);

    for (const int largeur : {699, 500, 501}) {
        // The window and the navigator are both resized, so that the screen really gets the width
        // before it is captured.
        f->fenetre->resize(largeur, 800);
        f->nav->setGeometry(0, 0, largeur, 800);
        patienter(300);
        capture(f->fenetre.get(), QString("accueil_taxes_admin_%1.png").arg(largeur));
    }
    // The shortcut to the labels is still present after the changes of width.
    EXPECT_NE(trouver<QWidget>(e, "rapide_Libellés"), nullptr);
}

// A payment belongs to the agent by e-mail or by name: P1 matches by e-mail in another branch, P2
// by the name Kalala under another e-mail, P3 by neither, and P4 is of the day before. The total
// is 100 + 50.
TEST_F(AccueilTaxes, AnAgentSeesHisOwnCollectionsOfTheDayInAnyBranch)
{
    // The role is compared exactly, so the lower-case form gives the agent's page.
    prefs().setString("role", "admin");
    paiement("P1", 100, "FC", "2026-12-18", "S9");
    paiement("P2", 50, "FC", "2026-12-18", "S1", "autre@mail.cd", "Kalala");
    paiement("P3", 70, "FC", "2026-12-18", "S1", "autre@mail.cd", "Autre");
    paiement("P4", 10, "USD", "2026-12-17");
    auto* e = ouvrir(1366);
    EXPECT_FALSE(e->isAdmin()) << "only \"Admin\" is an administrator";
    EXPECT_EQ(e->totaux(), (QMap<QString, double>{{"FC", 150}}));
    EXPECT_EQ(textes(e, "salutation"), QStringList({"Bonjour, Kalala"}));
    EXPECT_EQ(textes(e, "dateJour"), QStringList({"vendredi 18 décembre 2026"}));
    capture(f->fenetre.get(), "accueil_taxes_agent_1366.png");
    // Deleting every payment must empty the totals at the next tick, with a sentence in place of
    // the cards.
    DatabaseService::instance().execute("UPDATE operations_paiement_taxes SET status = '1'");
    attendre(e->_refreshTick());
    EXPECT_TRUE(e->totaux().isEmpty());
    EXPECT_EQ(textes(e, "aucuneCollecte"), QStringList({"Aucune collecte aujourd'hui"}));
    f->fenetre->resize(600, 800);
    f->nav->setGeometry(0, 0, 600, 800);
    // The change of layout follows the resize events; they have to be handled before the labels
    // are read again.
    QCoreApplication::processEvents();
    // The narrow layout has its own, longer sentence, and the list shows that the wide layout's
    // label is no longer there.
    EXPECT_EQ(textes(e, "aucuneCollecte"), QStringList({QString::fromUtf8("Aucune collecte enregistrée aujourd'hui")}));
    capture(f->fenetre.get(), "accueil_taxes_agent_600.png");
}

// The logo and the choice of a branch are for the administrator, the receipt search also for the
// Appro role. The export entry depends on the connection, not on the role: it is missing when the
// application works online only.
TEST_F(AccueilTaxes, EachRoleHasItsMenu)
{
    struct Cas {
        const char* role;
        const char* internet;
        bool admin, chercher, local;
    };
    for (const Cas& c : QList<Cas>{{"User", "non", false, false, true}, {"Appro", "non", false, true, true}, {"Admin", "oui", true, true, false}}) {
        SCOPED_TRACE(c.role);
        // The preferences are set before the screen is opened, and each case opens a screen of its
        // own.
        prefs().setString("role", c.role);
        prefs().setString("internet_only", c.internet);
        auto* e = ouvrir();
        const QStringList m = e->entreesMenu();
        EXPECT_EQ(m.contains(QString::fromUtf8("Télécharger logo")), c.admin);
        EXPECT_EQ(m.contains("Choisir une succursale"), c.admin);
        EXPECT_EQ(m.contains(QString::fromUtf8("Chercher reçu")), c.chercher);
        EXPECT_EQ(m.contains(QString::fromUtf8("Exporter les données en ligne")), c.local);
        // Whatever the role, signing out is the last entry.
        EXPECT_EQ(m.last(), QString::fromUtf8("Déconnexion"));
        EXPECT_NE(e->findChild<QAction*>("Deconnexion"), nullptr);
    }
}

// Online, one answer gives the totals and possibly the counts. Its totals replace the former ones,
// while anything the answer does not contain stays as it was.
TEST_F(AccueilTaxes, OnlineTheRefreshReadsOneAnswerAndKeepsCountsItLacks)
{
    enLigne();
    demo::stockerLignes(serveur(), "services_taxes", "M1", {QJsonObject{{"iu", "SV1"}, {"nom_service", "Voirie"}, {"idm", "M1"}, {"status", "0"}}});
    demo::stockerLignes(serveur(), "operations_paiement_taxes", "M1",
                        {QJsonObject{{"iu", "P1"}, {"montant", "1000"}, {"devise", "FC"}, {"date_operation", "2026-12-18"}, {"id_suc", "S1"}, {"idm", "M1"},
                                     {"status", "0"}, {"iu_service_taxes", "SV1"}}});
    auto* e = ouvrir();
    EXPECT_EQ(e->totaux(), (QMap<QString, double>{{"FC", 1000}}));
    EXPECT_EQ(e->nbServices(), 1);
    EXPECT_EQ(textes(e, "ligneService"), QStringList({"Voirie"}));
    // Opening the home as an administrator also asks the server for the list of users.
    EXPECT_FALSE(postes("get_users").isEmpty());
    QJsonArray lignes;
    // The two USD lines, one with its total as text and one as number, add up to 7; the line
    // without currency goes to FC.
    lignes.append(QJsonObject{{"devise", "USD"}, {"total", "5"}});
    lignes.append(QJsonObject{{"devise", "USD"}, {"total", 2}});
    lignes.append(QJsonObject{{"total", 1}});
    QJsonObject reponse;
    reponse.insert("status", "success");
    reponse.insert("totaux", lignes);
    serveur().forcer("/zolt/mob/api_taxes_mobile.php", demo::Reponse::json(reponse));
    attendre(e->_refreshTick());
    // FC falls from 1000 to 1, which shows that the totals are replaced and not added to.
    EXPECT_EQ(e->totaux(), (QMap<QString, double>{{"FC", 1}, {"USD", 7}}));
    EXPECT_EQ(e->nbServices(), 1) << "a refresh without stats keeps the counts";
    // A non-200 answer changes nothing.
    serveur().forcer("/zolt/mob/api_taxes_mobile.php", demo::Reponse::erreur("panne", 503));
    attendre(e->_refreshTick());
    EXPECT_EQ(e->totaux(), (QMap<QString, double>{{"FC", 1}, {"USD", 7}}));
    // Gives the script back its normal answers. The request checked next was recorded while the
    // answers were forced, and its empty id_suc means all branches.
    serveur().nePlusForcer("/zolt/mob/api_taxes_mobile.php");
    EXPECT_EQ(postes("refresh_dashboard").last().champ("id_suc"), "");
}

// Covers a missing address, the value "no", a logo that exists and one that does not; after each
// attempt checked for it, the screen is no longer busy.
TEST_F(AccueilTaxes, TheLogoIsDownloadedIntoTheDocumentsImageFolder)
{
    auto* e = ouvrir();
    attendre(e->_downloadLogo());
    EXPECT_TRUE(f->aAffiche(QString::fromUtf8("Aucune URL de logo configurée")));
    // A new account's record holds "no" for its logo: that is no address, and no download fails.
    for (const char* rien : {"no", " no "}) {
        // The bars of the previous attempt are hidden first, otherwise the same message still on
        // screen would satisfy the check without the new call having shown it.
        for (BarreMessage* b : BarreMessage::visibles(f->fenetre.get())) b->hide();
        prefs().setString("logo", rien);
        attendre(e->_downloadLogo());
        EXPECT_TRUE(f->aAffiche(QString::fromUtf8("Aucune URL de logo configurée"))) << rien << " " << f->messages().join('|').toStdString();
        EXPECT_TRUE(f->messages().filter(QString::fromUtf8("Erreur")).isEmpty()) << rien << " " << f->messages().join('|').toStdString();
        EXPECT_FALSE(e->busy());
    }
    // None of the attempts without an address may have created the file.
    EXPECT_FALSE(QFile::exists(Dossiers::documents() + "/img/logo.png"));
    prefs().setString("logo", demo::tableau::adresseLogo(serveur()));
    attendre(e->_downloadLogo());
    EXPECT_TRUE(f->aAffiche(QString::fromUtf8("Logo téléchargé avec succès")));
    EXPECT_TRUE(QFile::exists(Dossiers::documents() + "/img/logo.png"));
    EXPECT_FALSE(e->busy());
    prefs().setString("logo", serveur().url() + "/zolt/images_logos/absent.png");
    attendre(e->_downloadLogo());
    // The reason follows the prefix and varies, so only the prefix is looked for.
    EXPECT_FALSE(f->messages().filter(QString::fromUtf8("Erreur téléchargement logo: ")).isEmpty()) << f->messages().join('|').toStdString();
    EXPECT_FALSE(e->busy());
}
}

namespace {

// The same fixture under its own suite name, for the report and the sheet of operations.
class RapportEtOperations : public AccueilTaxes {};

// The PDF is read back as text. Over 1 to 18 December, FC has two payments, 1000 + 500, and USD
// one of 20; the payment of 30 November and the deleted one must not appear. P3 points to a
// service without a row, which the report prints as a dash.
TEST_F(RapportEtOperations, TheReportTotalsEachCurrencyAndListsEveryPaymentOfTheSpanAndUser)
{
    DatabaseService::instance().insert("services_taxes", {{"iu", "SV1"}, {"nom_service", "Voirie"}, {"idm", "M1"}, {"status", "0"}});
    paiement("P1", 1000, "FC", "2026-12-18", "S1", "agent@mairie.cd", "Kalala");
    paiement("P2", 20, "USD", "2026-12-17", "S2", "AUTRE@mairie.cd", "Mwamba");
    paiement("P3", 500, "FC", "2026-12-01", "S2", "agent@mairie.cd", "Kalala", "0", "ABSENT");
    paiement("P4", 999, "FC", "2026-11-30");
    paiement("P5", 777, "FC", "2026-12-18", "S1", "agent@mairie.cd", "Kalala", "1");
    auto* e = ouvrir();
    // One report: its span, the user filter, the texts it must and must not contain, and its
    // closing line. An empty user means no filter, and then the report has no "Utilisateur" line.
    struct Cas {
        const char* du;
        const char* au;
        const char* utilisateur;
        QStringList attendus, absents;
        const char* total;
    };
    const QList<Cas> cas{
        {"2026-12-01", "2026-12-18", "", {"RAPPORT COLLECTE DES TAXES", "Période : 2026-12-01 au 2026-12-18", "TOTAUX PAR DEVISE", "FC 2 1 500,00", "USD 1 20,00",
                                          "Voirie", "—"}, {"Utilisateur", "999", "777"}, "Total : 3 opération(s)"},
        {"2026-12-01", "2026-12-18", "autre", {"Utilisateur : autre", "USD 1 20,00"}, {"1 000,00"}, "Total : 1 opération(s)"},
        {"2026-12-18", "2026-12-01", "", {"TOTAUX PAR DEVISE"}, {"1 000,00"}, "Total : 0 opération(s)"},
        {"2026-12-01", "2026-12-18", "x' OR '1'='1", {}, {"1 000,00"}, "Total : 0 opération(s)"},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.utilisateur);
        const QString avant = e->dernierRapport();
        // Each report is a new file, named by its millisecond.
        Horloge::avancer(3);
        attendre(e->_generateRapportPdf(c.du, c.au, QString::fromUtf8(c.utilisateur)));
        EXPECT_FALSE(e->busy());
        ASSERT_NE(e->dernierRapport(), avant);
        ASSERT_TRUE(e->dernierRapport().startsWith(Dossiers::documents() + "/rapport_taxes_"));
        // Inside the loop this name hides the fixture's window, which is also called f.
        QFile f(e->dernierRapport());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // Every run of blanks, narrow ones and line breaks included, becomes one space, so a row
        // of the table reads as "FC 2 1 500,00": currency, number of payments, sum.
        const QString t = pdftotext(f.readAll()).simplified();
        for (const QString& a : c.attendus) EXPECT_TRUE(t.contains(a)) << a.toStdString() << "\n" << t.toStdString();
        for (const QString& a : c.absents) EXPECT_FALSE(t.contains(a)) << a.toStdString();
        EXPECT_TRUE(t.contains(QString::fromUtf8(c.total))) << t.toStdString();
        // The actions dialog follows each report.
        QWidget* d = nullptr;
        ASSERT_TRUE(attendreQue([&] { return (d = dialogue<QWidget>("DialogueRapportGenere")) != nullptr; }));
        d->close();
        // The dialog has to be gone before the next turn, which would otherwise find this one
        // instead of its own.
        ASSERT_TRUE(attendreQue([&] { return dialogue<QWidget>("DialogueRapportGenere") == nullptr; }));
    }
}

// The sheet opens on today over all branches, and the month adds the payment of the 10th.
// Cancelling a payment sets its status to "1" and removes it from the list; the row stays in the
// table.
TEST_F(RapportEtOperations, TheOperationsSheetListsThePeriodAndCancelsAPaymentAfterConfirmation)
{
    paiement("P1", 1000, "FC", "2026-12-18", "S1");
    paiement("P2", 20, "", "2026-12-18", "S2", "autre@m.cd", "Autre");
    paiement("P3", 5, "FC", "2026-12-10", "S2");
    auto* e = ouvrir();
    cliquer(e, "rapide_Opérations");
    ASSERT_TRUE(attendreQue([&] { return e->feuilleOperations() != nullptr; }));
    EXPECT_EQ(e->ops().size(), 2) << "today, every branch";
    QWidget* p = e->feuilleOperations()->panneau();
    auto* liste = trouver<QListWidget>(p, "listeOperations");
    // The order of the two payments is left open, so either row may be the one that shows FC for
    // an empty currency.
    ASSERT_EQ(liste->count(), 2);
    EXPECT_TRUE(liste->item(0)->text().endsWith(QString::fromUtf8("20,00 FC")) || liste->item(1)->text().endsWith(QString::fromUtf8("20,00 FC")))
        << "a payment without currency counts in FC";
    cliquer(p, "ops_month");
    ASSERT_TRUE(attendreQue([&] { return liste->count() == 3; }));
    capture(f->fenetre.get(), "operations_taxes_1366.png");
    liste->setCurrentRow(0);
    // The payment's key is kept in the item's data and read before the deletion, since the item
    // disappears with it.
    const QString iu = liste->item(0)->data(Qt::UserRole).toString();
    cliquer(p, "supprimerOperation");
    repondreSuppression("Supprimer");
    ASSERT_TRUE(attendreQue([&] { return liste->count() == 2; }));
    EXPECT_EQ(requete("SELECT status, etat FROM operations_paiement_taxes WHERE iu = ?", {iu}).first().value("status").toString(), "1");
    cliquer(p, "ops_year");
    ASSERT_TRUE(attendreQue([&] { return e->opsPeriod() == "year"; }));
}
}

namespace {

// A missing or empty service name goes under "Autre" and a missing currency under FC. In FC this
// gives Voirie 300, Autre 100 + 50 = 150 and Marché 50; the total "abc" counts as 0.
TEST(GraphiquesTaxes, RingsFoldPerCurrencyThenServiceInOrderOfAppearance)
{
    QList<QVariantMap> lignes;
    for (const auto& [service, devise, total] : QList<std::tuple<QVariant, QVariant, QVariant>>{
             {"Voirie", "FC", 300}, {"Marché", "USD", "20"}, {QVariant(), "FC", 100}, {"", QVariant(), 50}, {"Voirie", "FC", "abc"}, {"Marché", "FC", 50}})
        lignes << QVariantMap{{"nom_service", service}, {"devise", devise}, {"total", total}};
    const auto r = DashboardTaxesScreen::repartition(lignes);
    ASSERT_EQ(r.size(), 2);
    EXPECT_EQ(r.at(0).devise, "FC");
    QStringList noms;
    QList<double> sommes;
    for (const auto& p : r.at(0).parts) noms << p.nom, sommes << p.valeur;
    // Each service keeps the place of its first row, so "Autre" stands between the two others
    // although it is not a service of its own.
    EXPECT_EQ(noms, QStringList({"Voirie", "Autre", QString::fromUtf8("Marché")}));
    EXPECT_EQ(sommes, QList<double>({300, 150, 50}));
    // Shares of the ring's own total: 300, 150 and 50 out of 500.
    EXPECT_EQ(graphiques::pourcentages(r.at(0).parts), QStringList({"60%", "30%", "10%"}));
    // With a sum of zero the shares are 0% rather than a division by zero.
    EXPECT_EQ(graphiques::pourcentages({{"A", 0, {}}, {"B", 0, {}}}), QStringList({"0%", "0%"}));
    // The tenth service takes the first colour again.
    QList<QVariantMap> dix;
    for (int i = 0; i < 10; ++i) dix << QVariantMap{{"nom_service", QString("S%1").arg(i)}, {"devise", "FC"}, {"total", 1}};
    const auto r10 = DashboardTaxesScreen::repartition(dix);
    // Nine colours are used in turn, so the part at index 9 has the same colour as the one at
    // index 0.
    EXPECT_EQ(r10.first().parts.at(9).couleur, QColor(0x002060));
    EXPECT_EQ(r10.first().parts.at(1).couleur, QColor(0x0057B8));
}

// The axis holds the months of all currencies together, sorted, and each curve has one value for
// each of them. USD therefore gets zeros everywhere but in February, and FC a zero in that month.
TEST(GraphiquesTaxes, TheTrendSortsMonthsAndFillsMissingOnesWithZero)
{
    QList<QVariantMap> lignes;
    for (const auto& [mois, devise, total] : QList<std::tuple<QString, QVariant, QVariant>>{
             {"2024-01", "FC", 10}, {"2023-12", "FC", 5}, {"2024-03", "FC", 7}, {"2024-02", "USD", "3"}, {"2024-01", QVariant(), 99}})
        lignes << QVariantMap{{"mois", mois}, {"devise", devise}, {"total", total}};
    QStringList mois;
    const auto courbes = DashboardTaxesScreen::tendance(lignes, mois);
    EXPECT_EQ(mois, QStringList({"2023-12", "2024-01", "2024-02", "2024-03"}));
    ASSERT_EQ(courbes.size(), 2);
    EXPECT_EQ(courbes.at(0).nom, "FC");
    // The 99 without currency also falls under FC for January 2024, but that month already has its
    // 10, so it is neither added nor put in its place.
    EXPECT_EQ(courbes.at(0).valeurs, QList<double>({5, 10, 0, 7})) << "the first row of a month counts";
    EXPECT_EQ(courbes.at(1).valeurs, QList<double>({0, 0, 3, 0}));
}

// Each write below touches the kept totals in its own way: a new amount, a payment restored, one
// deleted, one moved to another day and branch, one row removed and one replaced. The totals must
// follow without being computed again from the payments.
TEST_F(AccueilTaxes, TheTrendReadsTheDailyTotalsKeptThroughEveryWriteOfAPayment)
{
    auto* e = ouvrir();
    paiement("P1", 1000, "FC", "2026-12-18");
    paiement("P2", 500.5, "", "2026-12-18", "S2");
    paiement("P3", 20, "USD", "2026-11-03", "S2");
    paiement("P4", 7, "USD", "2026-11-03", "S1", "agent@mairie.cd", "Kalala", "1");
    paiement("P5", 300, "FC", "2025-01-31");
    paiement("P6", 40, "FC", "2026-12-01", "S3");
    auto& db = DatabaseService::instance();
    db.rawUpdate("UPDATE operations_paiement_taxes SET montant = 1250 WHERE iu = 'P1'", {});
    db.rawUpdate("UPDATE operations_paiement_taxes SET status = '0' WHERE iu = 'P4'", {});
    db.rawUpdate("UPDATE operations_paiement_taxes SET status = '1' WHERE iu = 'P2'", {});
    // Changing the day and the branch must take the 20 USD out of the old total and add it to the
    // new one, not only correct an amount in place.
    db.rawUpdate("UPDATE operations_paiement_taxes SET date_operation = '2026-10-30', id_suc = 'S1' WHERE iu = 'P3'", {});
    db.rawUpdate("DELETE FROM operations_paiement_taxes WHERE iu = 'P6'", {});
    // In SQLite, the row removed by a REPLACE does not fire the delete triggers unless recursive
    // triggers are on. The old 300 must nevertheless leave the total, which has to be 310 and not
    // 610.
    db.rawUpdate("INSERT OR REPLACE INTO operations_paiement_taxes (id, iu, montant, devise, date_operation, id_suc, idm, status) "
                 "SELECT id, iu, 310, devise, date_operation, id_suc, idm, status FROM operations_paiement_taxes WHERE iu = 'P5'", {});
    // Each merchant, branch, day and currency holds what its live payments sum to.
    const QString parJour = "SELECT idm, id_suc, jour, devise, montant FROM (%1) ORDER BY 1, 2, 3, 4";
    // Both sides are sorted on the same four columns, so the lists can be compared directly. The
    // live payments give no group for a day whose payments are all deleted, so the kept table may
    // not hold a leftover line at zero for it either.
    EXPECT_EQ(db.rawQuery(parJour.arg("SELECT idm, id_suc, jour, devise, montant FROM taxes_par_jour"), {}),
              db.rawQuery(parJour.arg("SELECT idm, IFNULL(id_suc, '') AS id_suc, date_operation AS jour, IFNULL(devise, '') AS devise, TOTAL(montant) AS montant "
                                      "FROM operations_paiement_taxes WHERE status = '0' GROUP BY 1, 2, 3, 4"),
                          {}));
    attendre(e->_loadLineData());
    QStringList lu;
    for (const QVariantMap& l : e->lineData()) lu << l.value("mois").toString() + " " + l.value("devise").toString() + " " + l.value("total").toString();
    // December holds P1 alone at its new amount, as P2 is deleted and P6 removed. November holds
    // P4, which came back to life, and October the moved P3.
    EXPECT_EQ(lu, QStringList({"2025-01 FC 310", "2026-10 USD 20", "2026-11 USD 7", "2026-12 FC 1250"}));
    // A file without the kept totals sums its payments as before.
    for (const char* t : {"ai", "ad", "au_avant", "au_apres"}) db.rawUpdate(QString("DROP TRIGGER taxes_par_jour_") + t, {});
    db.rawUpdate("DROP TABLE taxes_par_jour", {});
    paiement("P7", 5, "FC", "2026-12-20");
    attendre(e->_loadLineData());
    lu.clear();
    for (const QVariantMap& l : e->lineData()) lu << l.value("mois").toString() + " " + l.value("devise").toString() + " " + l.value("total").toString();
    // December becomes 1250 + 5, so the fallback reads the payments themselves and includes the
    // one written after the totals were dropped.
    EXPECT_EQ(lu, QStringList({"2025-01 FC 310", "2026-10 USD 20", "2026-11 USD 7", "2026-12 FC 1255"}));
}

// The November payment belongs to the trend only: the rings cover the chosen day, the trend the
// months.
TEST_F(AccueilTaxes, TheChartsShowNoDataOrOneRingPerCurrencyAndTheTrendLegend)
{
    auto* e = ouvrir();
    // With no payment, the rings and the trend each show their own notice.
    EXPECT_EQ(textes(e, "aucuneDonnee").size(), 2);
    paiement("P1", 1000, "FC", "2026-12-18");
    paiement("P2", 20, "USD", "2026-11-18");
    paiement("P3", 20, "USD", "2026-12-18");
    // The payments were written after the opening, and choosing the period makes the home load
    // them.
    trouver<QAbstractButton>(e, "periode_day")->click();
    ASSERT_TRUE(attendreQue([&] { return !e->loading() && e->pieData().size() == 2; }));
    EXPECT_EQ(textes(e, "titreRepartition"), QStringList({"Repartition FC", "Repartition USD"}));
    // The legend follows the first appearance in the trend: November, the earliest month, has USD
    // only, so USD comes before FC.
    EXPECT_EQ(textes(e, "legendeDevise"), QStringList({"USD", "FC"}));
    EXPECT_EQ(e->findChildren<QWidget*>("anneau").size(), 2);
    EXPECT_EQ(e->findChildren<QWidget*>("courbes").size(), 1);
    // The charts grow into place in 150 ms.
    patienter(400);
    capture(f->fenetre.get(), "accueil_taxes_graphiques_1366.png");
}
}

namespace {

// The same fixture again, for paths that go through dialogs and other screens.
class AccueilParcours : public AccueilTaxes {};

// The dates offered come from the period chosen on the home, here the month up to today, and not
// from the dialog's own defaults.
TEST_F(AccueilParcours, TheReportDialogStartsOnThePeriodAndGeneratesWithItsTrimmedFields)
{
    paiement("P1", 1000, "FC", "2026-12-18");
    auto* e = ouvrir();
    trouver<QAbstractButton>(e, "periode_month")->click();
    ASSERT_TRUE(attendreQue([&] { return !e->loading(); }));
    cliquer(e, "rapide_Rapport");
    QDialog* d = nullptr;
    ASSERT_TRUE(attendreQue([&] { return (d = qobject_cast<QDialog*>(e->dialogueRapport())) != nullptr && d->isVisible(); }));
    EXPECT_EQ(d->windowTitle(), "Generer un rapport");
    EXPECT_EQ(trouver<QLineEdit>(d, "dateDebut")->text(), "2026-12-01");
    EXPECT_EQ(trouver<QLineEdit>(d, "dateFin")->text(), "2026-12-18");
    // The blanks must be gone from the report's "Utilisateur" line, and the lower-case name must
    // still find the payment of Kalala.
    saisir(d, "utilisateur", "  kalala ");
    cliquer(d, "Generer");
    // The path of the report appears before the work is over, so both conditions are awaited
    // before the file is read.
    ASSERT_TRUE(attendreQue([&] { return !e->dernierRapport().isEmpty() && !e->busy(); }));
    QFile fichier(e->dernierRapport());
    ASSERT_TRUE(fichier.open(QIODevice::ReadOnly));
    const QString t = pdftotext(fichier.readAll()).simplified();
    EXPECT_TRUE(t.contains("Utilisateur : kalala")) << t.toStdString();
    EXPECT_TRUE(t.contains(QString::fromUtf8("Total : 1 opération(s)"))) << "a name matches in any case";
    QWidget* actions = nullptr;
    ASSERT_TRUE(attendreQue([&] { return (actions = dialogue<QWidget>("DialogueRapportGenere")) != nullptr; }));
    // Closes the actions dialog so that it does not outlive the test.
    actions->close();
}

// A report the server never answers gives up after its own 30 s, says so, and leaves the home
// neither busy nor loading. The server keeps its answer for ten minutes: the report ends by its
// own time-out or not at all.
TEST_F(AccueilParcours, AHungReportGivesUpAfterThirtySecondsAndFreesTheHome)
{
    enLigne();
    auto* e = ouvrir();
    // Only the report's action is held back; the other actions of the same script still answer, so
    // the home itself keeps working.
    serveur().routeAction("/zolt/mob/api_taxes_mobile.php", "rapport_user", [](const demo::Requete&, demo::ServeurDemo&) {
        demo::Reponse r = demo::Reponse::json(QJsonObject{{"status", "success"}});
        r.delaiMs = 600'000;
        return r;
    });
    QElapsedTimer montre;
    montre.start();
    bool fini = false;
    // The lambda captures nothing and takes what it needs as parameters: the lambda object is gone
    // at the end of this statement, while the coroutine is still suspended and would read captures
    // that no longer exist.
    [](DashboardTaxesScreen* ecran, bool& f) -> QCoro::Task<> {
        co_await ecran->_generateRapportPdf("2026-12-01", "2026-12-18", "");
        f = true;
    }(e, fini);
    // The coroutine runs up to its first suspension before the call returns, so the home is
    // already busy here.
    EXPECT_TRUE(e->busy());
    // Ten times the time-out, for a hang only.
    ASSERT_TRUE(attendreQue([&] { return fini; }, 300'000));
    // One second is left as a margin below the 30 s for the precision of the timers.
    EXPECT_GE(montre.elapsed(), 29'000) << "the report's own time-out, not a shorter one";
    EXPECT_FALSE(e->busy());
    EXPECT_FALSE(e->loading());
    // No file is recorded for a report that failed, so nothing can be opened in its place.
    EXPECT_TRUE(e->dernierRapport().isEmpty());
    EXPECT_FALSE(f->messages().filter("Erreur PDF: ").isEmpty()) << f->messages().join('|').toStdString();
    // The request is sent once and not repeated after the time-out.
    EXPECT_EQ(postes("rapport_user").size(), 1);
}

// Follows an agent through the whole path: home, labels, payment sheet, receipt, and back to the
// home, which stays at the bottom of the stack. That is why e can still be read at the end.
TEST_F(AccueilParcours, AnAgentRecordsFromTheHomeAndFindsTheDayTotalOnReturn)
{
    prefs().setString("role", "Caissier");
    DatabaseService::instance().insert("libelles_taxes", {{"iu", "L1"}, {"libelle", "Boutique"}, {"montant", 250}, {"devise", "FC"}, {"idm", "M1"}, {"status", "0"}});
    // In place before the payment, because the receipt screen opens its print dialog without being
    // asked.
    FauxDialogue impression;
    auto* e = ouvrir();
    EXPECT_TRUE(e->totaux().isEmpty());
    cliquer(e, "enregistrerPaiement");
    ASSERT_TRUE(attendreQue([&] { return f->route() == "LibellesTaxesScreen"; }));
    auto* libelles = qobject_cast<LibellesTaxesScreen*>(f->courant());
    // The button of label L1 exists only once the labels are loaded.
    ASSERT_TRUE(attendreQue([&] { return !libelles->chargement(); }));
    cliquer(libelles, "payer_L1");
    QWidget* feuille = nullptr;
    // The payment sheet lies over the labels screen and is not a route of its own, so it is looked
    // up among the overlays.
    ASSERT_TRUE(attendreQue([&] { return (feuille = f->superpose("feuillePaiement")) != nullptr; }));
    // The home has a button of the same name, so the search starts from the sheet.
    cliquer(feuille, "enregistrerPaiement");
    ASSERT_TRUE(attendreQue([&] { return f->route() == "ImprimerRecuTaxesScreen"; }));
    ASSERT_TRUE(attendreQue([&] { return impression.ouvertures().size() == 1; }));
    f->nav->pop();
    ASSERT_TRUE(attendreQue([&] { return f->route() == "LibellesTaxesScreen"; }));
    f->nav->pop();
    // The return alone must bring the new payment into the total: the test neither calls a refresh
    // nor chooses a period.
    ASSERT_TRUE(attendreQue([&] { return e->totaux() == QMap<QString, double>{{"FC", 250}}; }));
}
}
