// The amount received at the restaurant till: what is not a finite sum of the currency's cents
// under the bound is refused with its reason before the sale is written, and the field keeps the
// typed text; what reads is the payment recorded.
#include "outils_restaurant.h"
#include "restaurant/caisserestodesktop.h"
#include "saisies_montants.h"
#include "services/nombres.h"
#include <QListView>

using namespace zolt;
using namespace zolt::test;

namespace {

class SaisieResto : public AvecRestaurant {
protected:
    void SetUp() override
    {
        AvecRestaurant::SetUp();
        prefs().setString("secteur", "RESTAURANT");
        categorie("CUISINE", "4");
        bdd().insert("tbl", {{"nom_tbl", "Terrasse"}, {"iu", "T1"}, {"serveur", "Jean"}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"}});
        bdd().insert("produits", {{"id", 1}, {"produit", "Brochette"}, {"barcode", "1001"}, {"nature", "Plat"}, {"pa", 400}, {"pv", 1000},
                                  {"tva", 0}, {"devise", "FC"}, {"id_categorie", "4"}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"}});
    }
    // The till over the table's cart of two dishes (2 000 FC).
    RestaurantManagementScreen* tableServie()
    {
        f = std::make_unique<Fenetre>(1366, 800);
        auto* e = new RestaurantManagementScreen;
        f->nav->push(e);
        EXPECT_TRUE(attendreQue([e] { return e->pret(); }));
        e->choisirTable("T1");
        auto* v = trouver<QListView>(e, "listeProduits");
        v->setCurrentIndex(v->model()->index(0, 0));
        if (e->totalTtc() < 2000)
            for (int i = 0; i < 2; ++i) cliquer(e, "Ajouter au panier");
        EXPECT_DOUBLE_EQ(e->totalTtc(), 2000);
        return e;
    }
    int compter(const char* sql) { return bdd().db().scalaire(QString::fromLatin1(sql)).toInt(); }
};

TEST_F(SaisieResto, TheTillRecordsOnlyAReceivedAmountThatReads)
{
    int n = 0;
    for (const SaisieTypee& c : saisiesArgent()) {
        SCOPED_TRACE(c.texte);
        Horloge::avancer(1000);
        RestaurantManagementScreen* e = tableServie();
        const int payees = compter("SELECT COUNT(*) FROM ventes WHERE status <> '3'");
        const int journaux = compter("SELECT COUNT(*) FROM journaliers");
        const int clients = compter("SELECT COUNT(*) FROM clients");
        // A new customer each time: the customer row carries this sale's payment alone.
        saisir(e, "nomClient", QStringLiteral("Client %1").arg(++n));
        saisir(e, "montantRecu", c.texte);
        cliquer(e, "Valider la Vente");
        if (c.accepte) {
            ASSERT_TRUE(attendreQue([&] { return f->route() == "ImprimerScreen"; })) << f->messages().join('|').toStdString();
            // Part-paid: the payment entry and the customer carry the amount received.
            const auto j = bdd().rawQuery("SELECT montant FROM journaliers WHERE facture = ?", {prefs().texte("facture")});
            ASSERT_EQ(j.size(), 1);
            EXPECT_DOUBLE_EQ(j.first().value("montant").toDouble(), c.valeur);
            EXPECT_DOUBLE_EQ(bdd().db().scalaire("SELECT montant_paye FROM clients WHERE numero_ticket = ?", {prefs().texte("facture")}).toDouble(),
                             c.valeur);
            continue;
        }
        const QString message = QStringLiteral("Montant reçu : ") + nombres::lireSaisieMontant(c.texte, "FC").erreur;
        EXPECT_TRUE(attendreQue([&] { return f->aAffiche(message); })) << f->messages().join('|').toStdString();
        patienter(50);
        EXPECT_EQ(f->route(), "RestaurantManagementScreen");
        EXPECT_EQ(compter("SELECT COUNT(*) FROM ventes WHERE status <> '3'"), payees);
        EXPECT_EQ(compter("SELECT COUNT(*) FROM journaliers"), journaux);
        EXPECT_EQ(compter("SELECT COUNT(*) FROM clients"), clients);
        EXPECT_EQ(trouver<QLineEdit>(e, "montantRecu")->text(), c.texte);
    }
}
}
