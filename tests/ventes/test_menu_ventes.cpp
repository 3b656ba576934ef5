// The sales screen's menu: which entries each merchant sees, and where each one leads.
#include "components/navigateur.h"
#include "fixture.h"
#include "navigateur_de_test.h"
#include "pilotage_ecrans.h"
#include "services/preferences_service.h"
#include "ventes/ecrans_ventes.h"

#include <QApplication>
#include <QMenu>
#include <QToolButton>

using namespace zolt;
using namespace zolt::test;

namespace {
// Pushes a real sales screen onto a test navigator and compares its menu with what the account's
// preferences allow. entrees() announces the menu's opening and then reads its entries, so each
// reading reflects the preferences at that moment. The first case changes the mode and the report
// right under one open screen; the second triggers entries by value and waits for the screen or
// dialog each one leads to. The navigator holds the pushed screens and is released before the base
// fixture is torn down.
class MenuVentes : public ZoltTest {
protected:
    void SetUp() override
    {
        ZoltTest::SetUp();
        ouvrirBase();
        prefs().setString("idm", "M1");
        prefs().setString("idsuc", "S1");
        prefs().setString("role", "Admin");
        nav = navigateurAffiche();
    }
    void TearDown() override
    {
        supprimerDialoguesOuverts();
        nav.reset();
        ZoltTest::TearDown();
    }
    VentesScreen* ouvrir()
    {
        auto* e = new VentesScreen;
        nav->push(e);
        return e;
    }
    static QStringList entrees(VentesScreen* e)
    {
        // Emitted by hand, this lets the menu refresh itself without a popup being shown. Reading
        // the actions without it would miss a preference changed since the last opening.
        emit e->menu()->menu()->aboutToShow();
        QStringList r;
        for (QAction* a : e->menu()->menu()->actions()) r << a->text();
        return r;
    }
    std::unique_ptr<Navigateur> nav;
};

TEST_F(MenuVentes, TheEntriesFollowTheAccountModeAndTheReportRight)
{
    const QStringList debut{"Ventes avec Code barre"};
    const QStringList codes{"Ventes avec Codes-barres"};
    const QStringList toujours{"Factures", "Rafraîchir", "Ventes par Catégorie", "Vente par total : désactivée", "Chercher une facture"};
    const QStringList rapports{"Historique des Ventes - Recettes", "Rapport des Ventes - Recettes", "Rapport des Ventes par Client"};
    const QStringList synchro{"Importer les ventes", "Exporter les ventes"};
    struct Cas {
        const char* mode;
        const char* voir;
        QStringList attendu;
    };
    // The paid mode adds the two synchronisation entries after the first one, and only "oui" adds
    // the three reports: an empty right counts as none. The last row expects 1 + 2 + 1 + 3 + 5 =
    // 12 entries, in that order.
    const Cas cas[] = {
        {"gratuit", "non", debut + codes + toujours},
        {"gratuit", "oui", debut + codes + rapports + toujours},
        {"payant", "", debut + synchro + codes + toujours},
        {"payant", "oui", debut + synchro + codes + rapports + toujours},
    };
    auto* e = ouvrir();
    for (const Cas& c : cas) {
        prefs().setString("mode", c.mode);
        prefs().setString("voir_rapport_vente", c.voir);
        // Read again at each opening: the rights change while the screen stays open.
        EXPECT_EQ(entrees(e), c.attendu) << c.mode << " / " << c.voir;
    }
    // The menu still holds the list of the last row, the longest one, so the icon check covers all
    // twelve entries.
    for (QAction* a : e->menu()->menu()->actions()) EXPECT_FALSE(a->icon().isNull()) << a->text().toStdString();
}

TEST_F(MenuVentes, EachEntryOpensItsScreenOrItsReport)
{
    prefs().setString("mode", "payant");
    prefs().setString("voir_rapport_vente", "oui");
    auto* e = ouvrir();
    emit e->menu()->menu()->aboutToShow();
    const QList<QPair<QString, QString>> ecrans{
        {"Historique des Ventes", "HistoriqueVentes"},
        {"Factures", "HistoriqueFactureScreen"},
        {"chercher_facture", "ChercherFactureScreen"},
    };
    for (const auto& [valeur, ecran] : ecrans) {
        entreeMenu(e, "menuVentes", valeur);
        EXPECT_TRUE(attendreQue([&, ecran = ecran] { return nav->nomCourant() == ecran; })) << valeur.toStdString() << " → " << nav->nomCourant().toStdString();
        nav->pop();
        // Fatal on purpose: the next round triggers the menu of e, which must be the current
        // screen again.
        ASSERT_EQ(nav->courant(), e);
    }
    // The reports open over the sales screen, which stays where it is.
    const QList<QPair<QString, QString>> rapports{
        {"Rapport des Ventes", "dialogueRapportVentes"},
        {"category", "RapportCategorie"},
        {"rapport_client", "RapportVentesClient"},
        {"option1", "dialoguePeriode"},
        {"option2", "dialoguePeriode"},
    };
    for (const auto& [valeur, nom] : rapports) {
        entreeMenu(e, "menuVentes", valeur);
        EXPECT_TRUE(attendreQue([&, nom = nom] { return trouverPartout(nom) && trouverPartout(nom)->isVisible(); })) << valeur.toStdString();
        EXPECT_EQ(nav->courant(), e);
        // option1 and option2 wait for the same name, dialoguePeriode, so a dialog left by the
        // first would satisfy the second's wait without anything new having opened.
        supprimerDialoguesOuverts();
        if (QWidget* w = trouverPartout(nom)) w->deleteLater();
        QCoreApplication::processEvents();
    }
}
}
