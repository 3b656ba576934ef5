// The hotel home: its title, the free-room card, the fifteen cards and the menu's rules.
#include "hotel/hotel_dashboard.h"
#include "outils_hotel.h"
#include "pilotage_ecrans.h"
#include "recouvrements.h"
#include "services/auto_sync_service.h"
#include "synchronisation/badge_import.h"
#include <QAction>
#include <QDir>
#include <QMenu>

using namespace zolt;
using namespace zolt::test;

namespace {
class HotelAccueil : public HotelTest {
protected:
    std::unique_ptr<Fenetre> f;
    void TearDown() override
    {
        f.reset();
        HotelTest::TearDown();
    }
    HotelDashboard* ouvrir(int largeur = 1366)
    {
        f = std::make_unique<Fenetre>(largeur, 800);
        auto* d = new HotelDashboard;
        f->nav->push(d);
        return d;
    }
    QStringList entreesMenu(HotelDashboard* d)
    {
        emit d->menu()->aboutToShow();
        QStringList l;
        // As the menu shows them (a doubled "&" shows one).
        for (QAction* a : d->menu()->actions()) l << QString(a->text()).replace("&&", "&");
        return l;
    }
};
}

TEST_F(HotelAccueil, CompteLesChambresLibresEtLesRecompteAuRetour)
{
    HotelService h;
    for (const char* s : {"libre", "occupee", "reservee", "maintenance"}) attendre(h.saveChambre({{"numero", s}, {"statut", s}}));
    // A room saved without a status is free.
    attendre(h.saveChambre({{"numero", "Z"}}));
    HotelDashboard* d = ouvrir();
    EXPECT_EQ(d->titre(), "Hôtel — Tableau de bord");
    ASSERT_TRUE(attendreQue([d] { return d->totalChambres() == 5; }));
    EXPECT_EQ(d->chambresLibres(), 2);
    EXPECT_EQ(d->cartes().at(2)->sousTitre(), "2 libres / 5");
    // Heard as shown: the title, then the line under it.
    EXPECT_EQ(d->cartes().at(2)->accessibleName(), "Chambres 2 libres / 5");

    QStringList titres;
    for (auto* c : d->cartes()) titres << c->titre();
    EXPECT_EQ(titres, (QStringList{"Tableau de bord", "Planning", "Chambres", "Configuration & tarifs", "Réservations",
                                   "Séjours / Check-in", "Consommations", "Historique clients", "Factures", "Locataires",
                                   "Clients / Sociétés", "Dépenses", "Ventes", "Produits / Stock", "Rapport de caisse"}));
    // Stays and consumptions open the same screen.
    EXPECT_EQ(d->cartes().at(5)->objectName(), d->cartes().at(6)->objectName());

    // A room added from a screen opened by a card shows once that screen is closed.
    d->cartes().at(2)->click();
    ASSERT_EQ(f->route(), "HotelChambresScreen");
    attendre(h.saveChambre({{"numero", "N"}}));
    f->nav->pop();
    EXPECT_TRUE(attendreQue([d] { return d->cartes().at(2)->sousTitre() == "3 libres / 6"; }));
    d->grab().save(QDir(qEnvironmentVariable("ZOLT_CAPTURES", dossier())).filePath("accueil_hotel_1366.png"));
}

TEST_F(HotelAccueil, TitreEtMenuSelonLaSuccursaleLeRoleEtLeMode)
{
    prefs().setString("nomsuccursale", "Gombe");
    prefs().setString("role", "admin");
    HotelDashboard* d = ouvrir(700);
    // Before the first load: no branches entry, import and export offered.
    EXPECT_EQ(entreesMenu(d), (QStringList{"Profil", "Configuration & tarifs", "Comptes de trésorerie", "Importer les données",
                                           "Exporter les données", "Déconnexion"}));
    ASSERT_TRUE(attendreQue([d] { return d->titre() == "Gombe — Hôtel"; }));
    EXPECT_FALSE(entreesMenu(d).contains("Succursales"));
    EXPECT_EQ(HotelDashboard::colonnesPour(700), 2);
    EXPECT_EQ(HotelDashboard::colonnesPour(760), 3);
    EXPECT_EQ(HotelDashboard::colonnesPour(1100), 4);

    prefs().setString("role", "Admin");
    prefs().setString("internet_only", "oui");
    attendre(d->_load());
    EXPECT_EQ(entreesMenu(d), (QStringList{"Profil", "Configuration & tarifs", "Succursales", "Comptes de trésorerie", "Déconnexion"}));
    d->grab().save(QDir(qEnvironmentVariable("ZOLT_CAPTURES", dossier())).filePath("accueil_hotel_700.png"));
}

TEST_F(HotelAccueil, LeBadgeDImportNeCouvreAucunTexte)
{
    for (const int largeur : {1366, 600}) {
        HotelDashboard* d = ouvrir(largeur);
        auto* badge = new BadgeImport(f->fenetre.get());
        AutoSyncService::instance().evaluerImportInitial();
        QWidget* b = nullptr;
        ASSERT_TRUE(attendreQue([&] { return (b = f->fenetre->findChild<QWidget*>("badgeImportInitial")) && b->isVisible(); })) << largeur;
        QTest::qWait(500);   // the badge takes its place once the home has laid out its cards
        EXPECT_EQ(textesRecouvertsPar(f->fenetre.get(), b), QStringList()) << largeur;
        // The cards fill the home: the badge finds its place elsewhere than on one of them.
        EXPECT_EQ(controlesRecouvertsPar(f->fenetre.get(), b), QStringList()) << largeur;
        if (qEnvironmentVariableIsSet("ZOLT_CAPTURES"))
            f->fenetre->grab().save(QDir(qEnvironmentVariable("ZOLT_CAPTURES")).filePath(QStringLiteral("hotel_accueil_badge_%1.png").arg(largeur)));
        AutoSyncService::instance().masquerBadgeImport();
        delete badge;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Q_UNUSED(d);
    }
}

