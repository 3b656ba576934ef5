#pragma once
// Helpers of the dashboard tests: a merchant's administrator signed in on this device (no
// server account needed), rows of the business tables, and the dashboard opened in a window.
#include "marchand_de_test.h"
#include "plateforme/horloge.h"
#include "tableau_de_bord/dashboard.h"
#include "tableau_de_bord/carte_chiffre.h"
#include "services/preferences_service.h"
#include <QDialog>
#include <QLabel>

namespace zolt::test {

class TableauTest : public ZoltTest {
protected:
    std::unique_ptr<Fenetre> f;

    void SetUp() override
    {
        ZoltTest::SetUp();
        ouvrirBase();
        Horloge::fixer(QDateTime(QDate(2026, 3, 18), QTime(10, 30, 0)));
        auto& p = prefs();
        p.setString("email", "kasa@boutique.cd");
        p.setString("nom", "Kasa Mbuyi");
        p.setString("idm", "M1");
        p.setString("idsuc", "S1");
        p.setString("nomsuccursale", "Principale");
        p.setString("entreprise", "Boutique Kasa");
        p.setString("secteur", "VENTE EN GROS ET DETAIL");
        p.setString("role", "Admin");
        p.setString("internet_only", "non");
        p.setString("voir_rapport_vente", "oui");
        p.setString("devise", "FC");
        // A category exists: the welcome prompt stays away unless a test empties the table.
        bdd().insert("categories", {{"categorie", "Divers"}, {"idm", "M1"}, {"status", 0}});
    }
    void TearDown() override
    {
        f.reset();
        Horloge::liberer();
        ZoltTest::TearDown();
    }

    static const QString& jour()
    {
        static const QString j = QStringLiteral("2026-03-18");
        return j;
    }

    // The dashboard, shown, with its figures loaded.
    Dashboard* ouvrir(int largeur = 1366, int hauteur = 800)
    {
        f = std::make_unique<Fenetre>(largeur, hauteur);
        f->nav->push(new Dashboard);
        auto* d = qobject_cast<Dashboard*>(f->courant());
        EXPECT_NE(d, nullptr);
        EXPECT_TRUE(attendreQue([d] { return !d->chargementFigures(); }));
        return d;
    }

    QStringList libellesCartes(Dashboard* d) const
    {
        QStringList l;
        for (auto* c : d->grille()->cartes()) l.append(c->accessibleName());
        return l;
    }
};
}
