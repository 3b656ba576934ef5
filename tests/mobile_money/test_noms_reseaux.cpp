// What a screen reader hears of the networks screen: every button says what it does, the icons
// of the search field included, and each history card's delete button says its operation.
#include "components/feuille_bas.h"
#include "mobile_money/resaux.h"
#include "outils_agent.h"
#include <QAbstractButton>
#include <QAccessible>
#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

using namespace zolt;
using namespace zolt::test;

namespace {

class NomsReseaux : public AgentTest {
protected:
    void photo(QWidget* w, const QString& nom)
    {
        patienter(150);
        w->window()->grab().save(QDir(qEnvironmentVariable("ZOLT_CAPTURES", dossier())).filePath("reseaux_" + nom + ".png"));
    }
};

TEST_F(NomsReseaux, LesIconesDeLaRechercheDisentCeQuEllesFont)
{
    struct Cas {
        const char* saisie;
        int largeur;
        QStringList icones;   // the names heard of the field's icons, sorted
    };
    for (const Cas& c : {Cas{"", 1366, {"Effacer la recherche", "Rechercher"}}, Cas{"Orange", 1366, {"Effacer la recherche", "Rechercher"}},
                         Cas{"Orange", 800, {"Effacer la recherche", "Rechercher"}}}) {
        SCOPED_TRACE(std::string(c.saisie) + " " + std::to_string(c.largeur));
        auto* e = ouvrirEcran<ReseauxPage>(c.largeur);
        auto* recherche = trouver<QLineEdit>(e, "champRecherche");
        ASSERT_NE(recherche, nullptr);
        recherche->setText(QString::fromUtf8(c.saisie));
        patienter(50);
        QStringList icones;
        for (auto* b : recherche->findChildren<QAbstractButton*>()) {
            if (!b->isVisible()) continue;
            // The clear icon stays on the bus while the field is empty, only faded out.
            icones << nomEntendu(b);
            EXPECT_EQ(b->toolTip(), nomEntendu(b)) << "la bulle et le nom disent la même chose";
        }
        icones.sort();
        EXPECT_EQ(icones, c.icones);
        // No button of the screen is left without a name.
        for (auto* b : f->fenetre->findChildren<QAbstractButton*>())
            if (b->isVisible()) EXPECT_FALSE(nomEntendu(b).trimmed().isEmpty()) << b->metaObject()->className() << " " << b->objectName().toStdString();
        if (*c.saisie) photo(e, "recherche_" + QString::number(c.largeur));
        f.reset();
    }
}

TEST_F(NomsReseaux, LeBoutonSupprimerDeChaqueCarteDitSonOperation)
{
    prefs().setString("role", "Admin");
    const QList<QVariantMap> ops{{{"iu", "W"}, {"operation", "RETRAIT"}, {"montant", 100.0}, {"reseau", "M-Pesa"}},
                                 {{"iu", "D"}, {"operation", "DEPOT"}, {"montant", 2500.5}, {"reseau", "Orange Money"}}};
    for (QVariantMap o : ops) {
        o.insert("devise", "FC");
        o.insert("date_operation", "2026-12-10");
        o.insert("idm", "M1");
        o.insert("id_suc", "S1");
        o.insert("status", "0");
        o.insert("user", "agent@mm.cd");
        DatabaseService::instance().insert("operations_mobile_money", o);
    }
    auto* e = ouvrirEcran<ReseauxPage>();
    entreeMenu(e, "boutonMenu", QString::fromUtf8("Historique des opérations"));
    FeuilleBas* h = e->feuilleHistorique();
    ASSERT_NE(h, nullptr);
    ASSERT_TRUE(attendreQue([&] { return !h->findChildren<QFrame*>("carteOperation").isEmpty(); }));
    QStringList noms;
    for (auto* c : h->findChildren<QFrame*>("carteOperation")) {
        auto* b = trouver<QToolButton>(c, "supprimerOperation");
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->toolTip(), QStringLiteral("Supprimer"));
        noms << lisibleAgent(nomEntendu(b));
    }
    noms.sort();
    EXPECT_EQ(noms, (QStringList{"Supprimer DEPOT Orange Money 2 500,50 FC", "Supprimer RETRAIT M-Pesa 100,00 FC"}));
    photo(h, "historique_1366");
}
}
