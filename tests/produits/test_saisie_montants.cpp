// Prices, rates and quantities typed in the add-product form: what is not a finite number of the
// field's decimals under its bound (cents for money, a rate of at most 100) is refused with its
// reason before any product or entry is written, the form keeping the typed text; what reads is
// written exactly.
#include "../stock/outils_stock_tests.h"
#include "plateforme/horloge.h"
#include "produits/ajoutproduit.h"
#include "saisies_montants.h"
#include "services/nombres.h"
#include <QLineEdit>

namespace zolt::test {
namespace test_saisie_montants_produits {

struct SaisieProduit {
    const char* champ;   // the field's name
    const char* colonne; // the product's column it fills
    const char* libelle; // the field's label, before the refusal's reason
    const char* saisi;
    bool accepte;
    double valeur;
};

class SaisieProduits : public AvecStock {
protected:
    std::unique_ptr<Fenetre> f;
    void TearDown() override
    {
        f.reset();
        AvecStock::TearDown();
    }
};

TEST_F(SaisieProduits, TheAddFormWritesOnlyPricesAndRatesThatRead)
{
    bdd().insert("categories", {{"categorie", "Boissons"}, {"id_enligne", "A1"}, {"idm", idm}, {"status", "0"}, {"iu", "Boissons"}});
    f = std::make_unique<Fenetre>(1366, 800);
    auto* e = new AjouterProduitScreen;
    f->nav->push(e);
    ASSERT_TRUE(attendreQue([e] { return e->demarre(); }));
    QList<SaisieProduit> cas;
    for (const auto& [champ, colonne, libelle] : std::initializer_list<std::tuple<const char*, const char*, const char*>>{
             {"coutRevient", "pa", "Coût de revient"}, {"prixVente", "pv", "Prix de vente"}, {"tva", "tva", "% TVA"}}) {
        const bool taux = QString(champ) == "tva";
        // A rate is at most 100.
        for (const SaisieTypee& s : saisiesArgent()) cas.append({champ, colonne, libelle, s.texte, s.accepte && !taux, s.valeur});
        cas.append({champ, colonne, libelle, "16,5", true, 16.5});
    }
    int n = 0;
    for (const SaisieProduit& c : cas) {
        SCOPED_TRACE(std::string(c.champ) + " « " + c.saisi + " »");
        for (BarreMessage* b : BarreMessage::visibles(f->fenetre.get())) b->hide();
        const int produits = bdd().db().scalaire("SELECT COUNT(*) FROM produits").toInt();
        const int entrees = bdd().db().scalaire("SELECT COUNT(*) FROM entre_sorties").toInt();
        const QString nom = QStringLiteral("Article %1").arg(++n);
        saisir(e, "nom", nom);
        saisir(e, "coutRevient", "1000");
        saisir(e, "prixVente", "2000");
        choisir(e, "nature", "Produit");
        saisir(e, "quantite", "3");
        saisir(e, "barcode", QStringLiteral("X%1").arg(n));
        choisir(e, "categorie", "Boissons");
        saisir(e, c.champ, QString::fromUtf8(c.saisi));
        cliquer(e, "enregistrer");
        ASSERT_TRUE(attendreQue([e] { return !e->enregistrement(); }));
        if (c.accepte) {
            ASSERT_TRUE(attendreQue([&] { return f->aAffiche("✅ Produit ajouté avec succès !"); })) << f->messages().join('|').toStdString();
            EXPECT_DOUBLE_EQ(bdd().db().scalaire(QStringLiteral("SELECT %1 FROM produits WHERE produit = ?").arg(c.colonne), {nom}).toDouble(),
                             c.valeur);
            continue;
        }
        const QString erreur = QString(c.champ) == "tva" ? nombres::lireSaisie(c.saisi, {.decimales = 2, .maximum = 100, .montant = false}).erreur
                                                          : nombres::lireSaisieMontant(c.saisi, "USD").erreur;
        ASSERT_FALSE(erreur.isEmpty());
        const QString message = QString::fromUtf8(c.libelle) + QStringLiteral(" : ") + erreur;
        EXPECT_TRUE(attendreQue([&] { return f->aAffiche(message); })) << f->messages().join('|').toStdString();
        patienter(50);
        EXPECT_FALSE(f->aAffiche("✅ Produit ajouté avec succès !"));
        EXPECT_EQ(bdd().db().scalaire("SELECT COUNT(*) FROM produits").toInt(), produits);
        EXPECT_EQ(bdd().db().scalaire("SELECT COUNT(*) FROM entre_sorties").toInt(), entrees);
        EXPECT_EQ(trouver<QLineEdit>(e, c.champ)->text(), QString::fromUtf8(c.saisi));
    }
}
}
}
