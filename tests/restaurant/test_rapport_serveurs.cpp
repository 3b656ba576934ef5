// The sales-per-waiter report: its waiter list, its two forms from the local lines and from the
// server's copy, its totals and its A4 export.
#include "components/feuille_bas.h"
#include "outils_impression.h"
#include "outils_restaurant.h"
#include "restaurant/rapport_ventes_serveur.h"
#include "scripts_factures.h"
#include <QComboBox>
#include <QJsonArray>
#include <QListWidget>

using namespace zolt;
using namespace zolt::test;

namespace {

// Seeds one set of waiters and sales whose totals are worked out by hand in the tests, so changing
// a seeded line means recomputing the sums expected below.
class RapportServeurs : public AvecRestaurant {
protected:
    void SetUp() override
    {
        AvecRestaurant::SetUp();
        // The clock stands at 15 March 2026, which makes the opening period 1 to 15 March, and the
        // seeded dates are placed around those bounds.
        Horloge::fixer(QDateTime(QDate(2026, 3, 15), QTime(18, 0)));
        // Six rows must give three names: the padded " Jean " merges with "Jean", "no" is not
        // taken as a waiter, and "Parti" drops out through its status 1.
        for (const auto& [nom, suc, statut] : {std::tuple{"Jean", "S1", "0"}, std::tuple{" Jean ", "S1", "0"}, std::tuple{"no", "S1", "0"},
                                               std::tuple{"amadou", "S1", "0"}, std::tuple{"Zoé", "S1", "0"}, std::tuple{"Parti", "S1", "1"}})
            bdd().insert("serveurs", {{"nom", nom}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", statut}});
        int n = 0;
        // Jean: 3 x 1000 less 500 (qte_vente empty), 2 x 500 (qte_vente 2 beside qte 5), one line of the day after the period.
        vente("Jean", "2026-03-15 23:59:00", 3, QVariant(), 1000, 500, "FC", "0", ++n);
        vente("Jean", "2026-03-02", 5, 2, 500, 0, "FC", "0", ++n);
        vente("Jean", "2026-03-16", 1, 1, 9999, 0, "FC", "0", ++n);
        // A second currency for the same waiter: the 7 must stay out of Jean's FC sum.
        vente("Jean", "2026-03-10", 1, 1, 7, 0, "USD", "0", ++n);
        vente("Zoé", "2026-03-05", 1, 1, 2000, 0, "", "0", ++n);
        // Status 3 keeps this line out of the report; counted, it would raise Zoé from 2000 to
        // 6000.
        vente("Zoé", "2026-03-06", 1, 1, 4000, 0, "FC", "3", ++n);
        // Neither "no" nor an empty name counts as a waiter, so these two sales must appear in no
        // total.
        vente("no", "2026-03-06", 1, 1, 4000, 0, "FC", "0", ++n);
        vente("", "2026-03-06", 1, 1, 4000, 0, "FC", "0", ++n);
    }
    // Writes the same line to the local table and to the server's copy, which is what lets one set
    // of expectations serve both sources. The number n gives each line its own iu and product
    // name, V1 and "Plat 1" for the first.
    void vente(const QString& serveurNom, const QString& date, double qte, const QVariant& qteVente, double pv, double remise, const QString& devise,
               const QString& statut, int n)
    {
        const QVariantMap l{{"produit", QStringLiteral("Plat %1").arg(n)}, {"serveur", serveurNom}, {"date_operation", date}, {"qte", qte}, {"qte_vente", qteVente},
                            {"pv", pv}, {"remise", remise}, {"devise", devise}, {"status", statut}, {"idm", "M1"}, {"id_suc", "S1"},
                            {"iu", QStringLiteral("V%1").arg(n)}};
        bdd().insert("ventes", l);
        demo::lignes_recues::stocker(serveur(), "ventes", "M1", QJsonArray{QJsonObject::fromVariantMap(l)});
    }
    RapportVentesServeur* ouvrir()
    {
        f = std::make_unique<Fenetre>(1366, 800);
        auto* ecran = new QWidget;
        f->nav->push(ecran);
        RapportVentesServeur::show(ecran);
        RapportVentesServeur* r = nullptr;
        // The sheet can exist before its waiters are loaded, so the wait covers both. On a timeout
        // r may still be null, hence the check each caller makes before using it.
        EXPECT_TRUE(attendreQue([&] { return (r = f->fenetre->findChild<RapportVentesServeur*>()) && r->serveurs().size() >= 3; }));
        return r;
    }
    QStringList lignesListe(RapportVentesServeur* r)
    {
        QStringList l;
        auto* liste = trouver<QListWidget>(r, "listeRapportServeur");
        for (int i = 0; i < liste->count(); ++i) l << liste->item(i)->text();
        return l;
    }
};

TEST_F(RapportServeurs, TheSheetOffersTheBranchsWaitersOnceInCodeOrderFromTheFirstOfTheMonth)
{
    auto* r = ouvrir();
    ASSERT_NE(r, nullptr);
    // Code order puts capitals before small letters, so "Zoé" comes before "amadou".
    EXPECT_EQ(r->serveurs(), (QStringList{"Jean", "Zoé", "amadou"}));
    EXPECT_EQ(r->debut(), QDate(2026, 3, 1));
    EXPECT_EQ(r->fin(), QDate(2026, 3, 15));
    // The three waiters plus one further entry.
    EXPECT_EQ(trouver<QComboBox>(r, "choixServeur")->count(), 4);
    // 20 March lies past the current end of 15 March, and the end must read 20 March afterwards.
    r->_pickDate(true, QDate(2026, 3, 20));
    EXPECT_EQ(r->fin(), QDate(2026, 3, 20));
    r->_pickDate(false, QDate(2026, 2, 1));
    EXPECT_EQ(r->debut(), QDate(2026, 2, 1));
}

TEST_F(RapportServeurs, BothFormsAddUpPerWaiterAndCurrencyLocallyAndFromTheServer)
{
    for (bool enLigne : {false, true}) {
        SCOPED_TRACE(enLigne ? "en ligne" : "local");
        prefs().setString("internet_only", enLigne ? "oui" : "non");
        // The fixture writes waiters only to the local table, so the online pass needs its own;
        // three of them also satisfy the wait in ouvrir.
        if (enLigne) demo::lignes_recues::stocker(serveur(), "serveurs", "M1", QJsonArray{QJsonObject{{"nom", "Jean"}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"}, {"iu", "W1"}},
                                                                                     QJsonObject{{"nom", "Zoé"}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"}, {"iu", "W2"}},
                                                                                     QJsonObject{{"nom", "amadou"}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"}, {"iu", "W3"}}});
        auto* r = ouvrir();
        ASSERT_NE(r, nullptr);
        attendre(r->_generate());
        const auto& s = r->syntheseCourante();
        // amadou is offered as a choice but has no sale, so the result holds no entry for him.
        ASSERT_EQ(s.keys(), (QStringList{"Jean", "Zoé"}));
        // The first value counts sale lines and the second is the amount: (3 x 1000 - 500) + (2 x
        // 500) = 3500 over 2 lines.
        EXPECT_DOUBLE_EQ(s["Jean"]["FC"].first, 2);
        EXPECT_DOUBLE_EQ(s["Jean"]["FC"].second, 3500);
        EXPECT_DOUBLE_EQ(s["Jean"]["USD"].second, 7);
        // A line without currency counts in the default one.
        EXPECT_DOUBLE_EQ(s["Zoé"]["FC"].second, 2000);
        // Jean's 3500 plus Zoé's 2000; the USD amount is not mixed in.
        EXPECT_DOUBLE_EQ(r->totaux().value("FC"), 5500);
        EXPECT_TRUE(lignesListe(r).first().contains("2,00 vente(s) — FC")) << lignesListe(r).first().toStdString();
        if (!enLigne) capturer("rapport-serveurs");

        FauxDialogue imprimante;
        const QString pdf = pdftotext(r->_buildPdf());
        for (const QString& attendu : {QString("RAPPORT DES VENTES PAR SERVEUR"), QString("Nb ventes"), QString("Jean"), QString("Total FC")})
            EXPECT_TRUE(pdf.contains(attendu)) << attendu.toStdString() << "\n" << pdf.toStdString();

        // Another waiter clears the result until it is generated again.
        r->choisirServeur("Jean");
        EXPECT_FALSE(r->genere());
        EXPECT_TRUE(r->totaux().isEmpty());
        attendre(r->_generate());
        // Jean's lines of 15, 10 and 2 March, latest first; the sale at 23:59 on the last day is
        // inside the period and the one of 16 March is not.
        ASSERT_EQ(r->records().size(), 3);
        EXPECT_EQ(r->records().first().value("produit").toString(), "Plat 1");
        EXPECT_DOUBLE_EQ(RapportVentesServeur::_d(r->records().first().value("total_pv")), 2500);
        // The oldest line shows its qte_vente of 2, not its qte of 5.
        EXPECT_DOUBLE_EQ(RapportVentesServeur::_d(r->records().last().value("qte")), 2);
        EXPECT_EQ(trouver<QLabel>(r, "nombreVentes")->text(), "3 vente(s)");
        const QString detail = pdftotext(r->_buildPdf());
        EXPECT_TRUE(detail.contains("Ventes: 3")) << detail.toStdString();
        EXPECT_TRUE(detail.contains("15/03/2026")) << detail.toStdString();
        // Destroys this pass's window before the next is built; assigning over it in ouvrir would
        // construct the second while the first still lived.
        f.reset();
    }
}

TEST_F(RapportServeurs, EmptyResultsAndExportsSaySo)
{
    auto* r = ouvrir();
    ASSERT_NE(r, nullptr);
    // Nothing has been generated yet, so the export has no result to work from.
    attendre(r->_exportPdf());
    EXPECT_TRUE(f->aAffiche("Aucune donnée à exporter."));
    r->choisirServeur("amadou");
    attendre(r->_generate());
    EXPECT_TRUE(f->aAffiche("Aucune vente pour ce serveur sur cette période."));
    // Back to all waiters, since the empty message differs between the two forms.
    r->choisirServeur(RapportVentesServeur::tous);
    // Both picks fall in January 2025, before any seeded sale.
    r->_pickDate(true, QDate(2025, 1, 1));
    r->_pickDate(false, QDate(2025, 1, 31));
    attendre(r->_generate());
    EXPECT_TRUE(f->aAffiche("Aucune vente avec serveur sur cette période."));
    EXPECT_FALSE(trouver<QWidget>(r, "piedRapportServeur")->isVisible());
    // A document is still produced from an empty result, showing a zero amount.
    const QString pdf = pdftotext(r->_buildPdf());
    EXPECT_TRUE(pdf.contains("0.00")) << pdf.toStdString();
}

TEST_F(RapportServeurs, AnOnlineRefusalWithoutMessageSaysErreurRequete)
{
    prefs().setString("internet_only", "oui");
    // Opened by hand because ouvrir waits for three waiters, and this test stores none on the
    // server.
    f = std::make_unique<Fenetre>(1366, 800);
    auto* ecran = new QWidget;
    f->nav->push(ecran);
    RapportVentesServeur::show(ecran);
    RapportVentesServeur* r = nullptr;
    ASSERT_TRUE(attendreQue([&] { return (r = f->fenetre->findChild<RapportVentesServeur*>()) != nullptr; }));
    // The reply carries a status but no message, so the text after "Erreur: " has to be the
    // report's fallback.
    serveur().forcer("/zolt/mob/api_rapport_ventes.php", demo::Reponse::json(QJsonObject{{"status", "error"}}));
    attendre(r->_generate());
    EXPECT_TRUE(attendreQue([&] { return f->aAffiche("Erreur: Erreur requête"); }));
    // A refused request must not leave the report marked as generated.
    EXPECT_FALSE(r->genere());
}
}
