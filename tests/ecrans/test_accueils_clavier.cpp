// Every sector's home by keyboard alone: each Tab stop says what it is (a screen reader hears a
// name, never a bare pane), every card is a Tab stop named by what it shows, title and figure,
// and Space or Return opens it.
#include "secteur_test.h"
#include "components/registre_ecrans.h"
#include "navigateur_de_test.h"
#include <QAbstractButton>
#include <algorithm>
#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QTest>

namespace zolt::test {
namespace {

// What a screen reader hears for a widget: its accessible name, else its text as a button shows it.
QString nomEntendu(QWidget* w)
{
    if (QAccessibleInterface* i = QAccessible::queryAccessibleInterface(w)) return i->text(QAccessible::Name).simplified();
    return {};
}

QString decrire(QWidget* w)
{
    QStringList parents;
    for (QWidget* p = w->parentWidget(); p && parents.size() < 4; p = p->parentWidget())
        parents << QString::fromLatin1(p->metaObject()->className()) + QLatin1Char('#') + p->objectName();
    return QStringLiteral("%1 « %2 » (%3) dans %4").arg(QString::fromLatin1(w->metaObject()->className()), nomEntendu(w), w->objectName(), parents.join(QLatin1Char('<')));
}

// A card and the screen Space or Return opens from it (none for a card of figures).
struct Carte {
    QString titre;
    QString ecran = {};
    QString montre = {};   // a figure its name must carry, when the case knows it
};

// Spaces of any width read as plain ones.
QString espacesSimples(QString t) { return t.replace(QChar(0x202F), QLatin1Char(' ')).replace(QChar(0x00A0), QLatin1Char(' ')); }

struct Accueil {
    const char* nom;
    const char* secteur;
    const char* ecran;
    // Its cards, each a Tab stop named by its title then what it shows.
    QList<Carte> cartes;
};
void PrintTo(const Accueil& a, std::ostream* os) { *os << a.nom; }

class AccueilsAuClavier : public SecteurTest, public testing::WithParamInterface<Accueil> {
protected:
    void SetUp() override
    {
        SecteurTest::SetUp();
        preparerSecteur({{"idm", "M1"},
                         {"idsuc", "S1"},
                         {"email", "amani@zolt.cd"},
                         {"nom", "Amani Kasa"},
                         {"role", "Admin"},
                         {"entreprise", "Établissements Kasa"},
                         {"nomsuccursale", "Principale"},
                         {"secteur", QString::fromUtf8(GetParam().secteur)},
                         {"internet_only", "non"},
                         {"devise", "USD"}},
                        50);
        // The address check's dialog would take the focus from the home.
        prefs().setBool("email_verifie", true);
        // And the shop's first-start dialog, with no category yet.
        DatabaseService::instance().insert("categories", {{"idm", "M1"}, {"id_suc", "S1"}, {"libelle", "Divers"}, {"status", "0"}});
        // A deposit and an expense of the day: the savings home's cards show amounts.
        DatabaseService::instance().insert("operations", {{"idm", "M1"}, {"id_suc", "S1"}, {"operation", "depot"}, {"status", "0"}, {"devise", "USD"},
                                                          {"montant", 1200}, {"date_operation", "2026-12-18"}, {"id_user", "amani@zolt.cd"}});
        DatabaseService::instance().insert("depenses", {{"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"}, {"devise", "USD"}, {"montant", 200},
                                                        {"date_operation", "2026-12-18"}, {"libelle", "Transport"}});
    }
    QWidget* ouvrir(int largeur)
    {
        // The window before goes first: its end unsets the navigator the new one sets.
        f.reset();
        f = std::make_unique<Fenetre>(largeur, 800);
        QWidget* e = creerEcran(QString::fromLatin1(GetParam().ecran));
        f->nav->push(e);
        f->fenetre->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(f->fenetre.get()));
        patienter(800);
        // A home fills its cards after its first frame, some after a read: the case reads them
        // once each is drawn, a stop named by its title and showing what it shows.
        EXPECT_TRUE(attendreQue([this] { return cartesDessinees(); }));
        // With ZOLT_CAPTURES=<folder> the home is also written there as a PNG.
        if (const QString d = qEnvironmentVariable("ZOLT_CAPTURES"); !d.isEmpty()) {
            QDir().mkpath(d);
            f->fenetre->grab().save(QStringLiteral("%1/accueil_%2_%3.png").arg(d, QString::fromLatin1(GetParam().nom)).arg(largeur));
        }
        return e;
    }
    // The Tab stops of the window, in order, from the first one Tab reaches until Tab comes back.
    QList<QWidget*> arrets()
    {
        QList<QWidget*> l;
        f->fenetre->setFocus();
        for (int i = 0; i < 400; ++i) {
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : f->fenetre.get(), Qt::Key_Tab);
            QWidget* w = QApplication::focusWidget();
            if (!w || l.contains(w)) break;
            l << w;
        }
        return l;
    }
    bool cartesDessinees() const
    {
        const QList<QWidget*> ws = f->fenetre->findChildren<QWidget*>();
        for (const Carte& c : GetParam().cartes) {
            const bool la = std::any_of(ws.cbegin(), ws.cend(), [&c](QWidget* w) {
                if (!(w->focusPolicy() & Qt::TabFocus) || !w->isVisible()) return false;
                const QString n = nomEntendu(w);
                return n.startsWith(c.titre + QLatin1Char(' ')) && (c.montre.isEmpty() || espacesSimples(n).contains(c.montre));
            });
            if (!la) return false;
        }
        return true;
    }
    // The Tab stop whose heard name starts with the card's title (and goes on: its figure or the
    // line under it).
    static QWidget* arretDeCarte(const QList<QWidget*>& arrets, const QString& titre)
    {
        for (QWidget* w : arrets)
            if (nomEntendu(w).startsWith(titre + QLatin1Char(' '))) return w;
        return nullptr;
    }
};

// Each Tab stop of the home says what it is, and each card is a stop named by its title and what
// it shows; with the focus mark drawn over it while it has the focus.
TEST_P(AccueilsAuClavier, ChaqueArretSeNommeEtChaqueCarteEnEstUn)
{
    ouvrir(1366);
    const QList<QWidget*> l = arrets();
    QStringList trace;
    for (QWidget* w : l) trace << decrire(w);
    SCOPED_TRACE(trace.join(QLatin1Char('\n')).toStdString());
    ASSERT_FALSE(l.isEmpty());
    for (QWidget* w : l)
        if (nomEntendu(w).isEmpty()) ADD_FAILURE() << "arrêt sans nom : " << decrire(w).toStdString();
    for (const Carte& c : GetParam().cartes) {
        QWidget* arret = arretDeCarte(l, c.titre);
        if (!arret) {
            ADD_FAILURE() << "carte sans arrêt ou sans ce qu'elle montre : " << c.titre.toStdString();
            continue;
        }
        if (!c.montre.isEmpty()) EXPECT_TRUE(espacesSimples(nomEntendu(arret)).contains(c.montre)) << nomEntendu(arret).toStdString();
        arret->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        // The ring drawn over a card the kit made a stop, shown only while it has the focus.
        bool anneau = false;
        for (QWidget* w : arret->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            if (w->testAttribute(Qt::WA_TransparentForMouseEvents) && w->isVisible() && w->geometry() == arret->rect()) anneau = true;
        EXPECT_TRUE(anneau) << "pas de marque de focus sur " << c.titre.toStdString();
        if (const QString d = qEnvironmentVariable("ZOLT_CAPTURES"); !d.isEmpty() && &c == &GetParam().cartes.first())
            f->fenetre->grab().save(QStringLiteral("%1/accueil_%2_focus.png").arg(d, QString::fromLatin1(GetParam().nom)));
    }
    // Narrow, the cards stand in fewer columns: every stop still says what it is.
    ouvrir(800);
    for (QWidget* w : arrets())
        if (nomEntendu(w).isEmpty()) ADD_FAILURE() << "arrêt sans nom à 800 px : " << decrire(w).toStdString();
}

// Space or Return on a card opens what a click opens.
TEST_P(AccueilsAuClavier, EspaceOuEntreeOuvreLaCarte)
{
    int i = 0;
    for (const Carte& c : GetParam().cartes) {
        if (c.ecran.isEmpty()) continue;
        SCOPED_TRACE(c.titre.toStdString());
        ouvrir(1366);
        const QString accueil = f->route();
        QWidget* arret = arretDeCarte(arrets(), c.titre);
        ASSERT_NE(arret, nullptr);
        arret->setFocus(Qt::TabFocusReason);
        QTest::keyClick(arret, i++ % 2 ? Qt::Key_Return : Qt::Key_Space);
        EXPECT_TRUE(attendreQue([&] { return f->route() == c.ecran; }, 5000)) << f->route().toStdString() << " au lieu de " << c.ecran.toStdString()
                                                                              << " (accueil " << accueil.toStdString() << ")";
        f.reset();
        supprimerDialoguesOuverts();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Accueils, AccueilsAuClavier,
    testing::Values(
        Accueil{"epargne",
                "EPARGNE ET CREDIT",
                "DashboardPage",
                {{"Membres", "MembresEpargneScreen"},
                 {"Entrées", "RecouvrementMembresScreen", "1 200,00 USD"},
                 {"Sorties", "DepensesScreen", "200,00 USD"},
                 {"Solde", "RapportCaisseScreenFinances", "1 000,00 USD"}}},
        Accueil{"transport",
                "TRANSPORT ET LOGISTIQUE",
                "TransportLogistiqueDashboard",
                {{"Passagers", "PassagersPage"}, {"Sièges", "EnginsPage"}, {"Ventes / Entrées"}, {"Dépenses"}, {"Solde"}}},
        Accueil{"mobile_money", "CHANGE ET MOBILE MONEY", "DashboardMobileMoney", {{"Devises"}, {"Changes"}, {"Réseaux"}}},
        Accueil{"coopec", "LUMBank", "DashboardCoopecScreen", {{"Nombre de membres", "MembresCoopecScreen"}, {"Opérations du"}}},
        Accueil{"abonnement",
                "SERVICE ABONNEMENT",
                "DashboardServiceAbonnement",
                {{"Abonnés", "AbonnesServiceScreen"}, {"Total Entrées", "ApprovisionCaissePage"}, {"Dépenses"}, {"Solde"}}},
        Accueil{"bus", "LOCATION BUS AUX ENTREPRISES", "DashboardBusScreen", {{"Services", "ProduitsScreen"}, {"Bus", "BusScreen"}, {"Clients"}, {"Flux du mois"}}},
        Accueil{"salle", "SALLE DE SPORT", "DashboardSalleSportScreen", {{"Abonnés actifs"}, {"Présences aujourd'hui"}, {"Coaching"}, {"Renouvellements"}}},
        Accueil{"epargne_carte", "EPARGNE A LA CARTE", "DashboardEpargneCarteScreen", {{"Membres"}, {"Cartes vendues"}, {"Cartes actives"}, {"Devises"}}},
        Accueil{"taxes", "COLLECTE DES TAXES / PAIEMENTS", "DashboardTaxesScreen", {{"Services"}, {"Libellés"}, {"Contribuables"}}},
        Accueil{"parking", "PARKING", "DashboardParkingScreen", {{"Présents"}, {"Tickets/jour"}, {"Abonnés"}}},
        Accueil{"hotel", "HOTEL", "HotelDashboard", {{"Chambres", "HotelChambresScreen"}, {"Planning", "HotelPlanningScreen"}, {"Rapport de caisse"}}},
        Accueil{"boutique", "VENTE EN GROS ET DETAIL", "Dashboard", {{"Produits"}, {"Ventes"}, {"Total Entrées", "ApprovisionCaissePage"}, {"Solde"}}},
        Accueil{"ecole", "ECOLE", "Dashboard", {{"Apprenants"}, {"Classes"}, {"Présence"}}},
        Accueil{"hopital", "HOPITAL", "Dashboard", {{"Patients"}, {"Médecins"}}},
        Accueil{"salon", "SALON DE COIFFURE MIXTE", "Dashboard", {}},
        Accueil{"location", "LOCATION DES BIENS", "Dashboard", {}},
        // A few registers the homes open.
        Accueil{"registre_salle", "SALLE DE SPORT", "AbonnesSalleScreen", {}},
        Accueil{"registre_epargne", "EPARGNE ET CREDIT", "MembresEpargneScreen", {}},
        Accueil{"registre_parking", "PARKING", "ParkingAbonnesScreen", {}},
        Accueil{"registre_taxes", "COLLECTE DES TAXES / PAIEMENTS", "ContribuablesTaxesScreen", {}}),
    [](const testing::TestParamInfo<Accueil>& i) { return std::string(i.param.nom); });
}
}
