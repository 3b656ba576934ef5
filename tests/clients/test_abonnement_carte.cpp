// A customer's card opens the subscription sheets and the services screen when the merchant
// offers subscriptions.
#include "clients/abonnement.h"
#include "clients/gestion_clients.h"
#include "outils_gestion_clients.h"
#include "clients/gestion_clients_state.h"
#include "clients/paiement_abonne.h"
#include "test_abonnement_commun.h"
#include <QAction>
#include <QLabel>
#include <QMenu>

namespace zolt::test {
namespace test_abonnement_carte {

// Checks which entries a customer's card menu holds, depending on the subscription preference, the
// customer's own state and the user's role, and that choosing an entry opens the right sheet or
// screen. Rows are written first, then the screen is opened, and the helpers read the rows it
// displays. The entries are compared by the object names of the menu's actions.
class CarteAbonne : public AvecGestionClients<AvecAbonnes> {
protected:
    // Only displayed rows are searched, so a name that is not on screen gives an empty list.
    QStringList entrees(GestionClients* e, const QString& nom)
    {
        QStringList r;
        for (const auto& l : e->etat().clientsAffiches)
            if (l.value("client") == nom)
                for (QAction* a : e->menuCarte(l)->actions()) r << a->objectName();
        return r;
    }
    // The menu handler is given the row as the screen holds it, not one read again from the
    // database. An unknown name gives an empty map.
    QVariantMap ligneAffichee(GestionClients* e, const QString& nom)
    {
        for (const auto& l : e->etat().clientsAffiches)
            if (l.value("client") == nom) return l;
        return {};
    }
};

TEST_F(CarteAbonne, TheCardOffersTheEntriesOfItsSubscriptionState)
{
    client("Libre", "C1");
    client("Abonne", "C2", {{"nature_garantie", "souscrit"}, {"description_garantie", "Or"}, {"prix_loyer", 25.0}, {"frequence", "Mois"},
                            {"date_debut", "2025-03-10"}, {"bien", "USD"}, {"iutable", "1740992700001"}});
    {
        // This window lives in its own block, so it is gone before the preference changes and the
        // next screen opens with the new value.
        Fenetre f;
        GestionClients* e = ouvrir(f);
        EXPECT_FALSE(entrees(e, "Libre").contains("Souscrire")) << "sans l'offre d'abonnement";
    }
    prefs().setString("service_abonnement", "oui");
    Fenetre f;
    GestionClients* e = ouvrir(f);
    EXPECT_TRUE(entrees(e, "Libre").contains("Souscrire"));
    EXPECT_FALSE(entrees(e, "Libre").contains("Prester"));
    const QStringList abonne = entrees(e, "Abonne");
    EXPECT_TRUE(abonne.contains("PaiementAbonne") && abonne.contains("Prester") && !abonne.contains("Souscrire")) << abonne.join(",").toStdString();

    e->_handlePopupMenu("PaiementAbonne", ligneAffichee(e, "Abonne"));
    FeuillePaiementAbonnement* p = nullptr;
    // The sheet may appear later than the call, so the condition both looks for it and keeps the
    // pointer used below.
    ASSERT_TRUE(attendreQue([&] { return (p = f.superpose<FeuillePaiementAbonnement>("feuillePaiementAbonnement")) != nullptr; }));
    EXPECT_EQ(trouver<QLabel>(p, "sousTitreFeuille")->text(), "Abonne - 0811111111\nOr - 25.00USD\nMois");
    p->fermer();

    e->_handlePopupMenu("Souscrire", ligneAffichee(e, "Libre"));
    EXPECT_TRUE(attendreQue([&] { return f.superpose<FeuilleSouscription>("feuilleSouscription") != nullptr; }));
    f.superpose<FeuilleSouscription>("feuilleSouscription")->fermer();

    e->_handlePopupMenu("Prester", ligneAffichee(e, "Abonne"));
    ASSERT_EQ(f.route(), "PaiementAbonneScreen");
    EXPECT_EQ(trouver<QLabel>(f.courant(), "nomClient")->text(), "Abonne");

    // A new screen is opened under the other role: paying is no longer offered, while recording a
    // service still is.
    prefs().setString("role", "User");
    Fenetre g;
    GestionClients* u = ouvrir(g);
    EXPECT_FALSE(entrees(u, "Abonne").contains("PaiementAbonne"));
    EXPECT_TRUE(entrees(u, "Abonne").contains("Prester"));
}
}
}
