// A balance the server import lays counts only what the server holds: a sale deleted on a device
// and not sent yet counts on top of it, through a failed page and « Réessayer », and once the
// deletion goes up every device and the server hold the shop's figure.
#include "../stock/boutique_appareils.h"
#include "saisie_mouvement.h"
#include <ostream>

using namespace zolt;
using namespace zolt::test;

namespace {

enum class Panne { Aucune, PageDesVentes, PageDesProduits };

struct CasImport {
    const char* nom;
    Panne panne;
};
void PrintTo(const CasImport& c, std::ostream* os) { *os << c.nom; }

const CasImport cas[] = {
    {"import d'un trait", Panne::Aucune},
    {"page des ventes en panne puis Réessayer", Panne::PageDesVentes},
    {"page des produits en panne puis Réessayer", Panne::PageDesProduits},
};

class ImportSoldeAttente : public BoutiqueAppareils, public ::testing::WithParamInterface<CasImport> {
protected:
    const QString bc = QStringLiteral("6100200311");

    // A makes the product by its form, types 5 entries of 1 and sells 2 at the till, and its pass
    // sends them: the shop holds 3.
    void boutiqueDeA()
    {
        sur("A");
        produit("Savon", bc, 0, "Produit", {}, {{"etat", "no"}});
        SaisieMouvement saisie;
        for (int i = 0; i < 5; ++i) EXPECT_EQ(saisie.enregistrer(bc, "Entree", "1"), "✅ Quantité ajoutée avec succès !");
        saisie.fermer();
        vendreALaCaisse(bc, 2);
        passe();
        verifier(bc, 3, "A après son envoi");
        ASSERT_DOUBLE_EQ(figureDuServeur(bc), 3);
    }
};

TEST_P(ImportSoldeAttente, UneSuppressionEnAttenteNEstPasDefaiteParLeSoldeDeLImport)
{
    boutiqueDeA();
    sur("B");
    recevoir();
    verifier(bc, 3, "B reçu");
    supprimerVente(bc, 2);
    verifier(bc, 5, "B après sa suppression");
    recevoir();
    verifier(bc, 5, "B après une réception, sa suppression en attente");

    const Panne panne = GetParam().panne;
    if (panne != Panne::Aucune) {
        demo::ajouterPanne(serveur(), "api_dashboard_import.php", panne == Panne::PageDesVentes ? "get_ventes" : "get_produits",
                           {demo::Panne::Type::StatutErreur, 0, 0, {}, 50});
        EXPECT_FALSE(importer());
        demo::viderPannes(serveur());
        verifier(bc, 5, "B après l'import en panne");
    }
    EXPECT_TRUE(importer());
    verifier(bc, 5, "B après l'import");
    // « Réessayer » once more, then an import again: nothing counts twice.
    EXPECT_TRUE(importer());
    verifier(bc, 5, "B après un second import");
    EXPECT_EQ(bdd().db().scalaire("SELECT COUNT(*) FROM ventes WHERE etat = 'no'").toInt(), 1) << "la suppression attend toujours";

    passe();
    EXPECT_DOUBLE_EQ(figureDuServeur(bc), 5);
    EXPECT_EQ(bdd().db().scalaire("SELECT COUNT(*) FROM etats_envoyes").toInt(), 0) << "la suppression envoyée, le serveur la tient";
    recevoir();
    verifier(bc, 5, "B après l'envoi de sa suppression");
    EXPECT_TRUE(importer());
    verifier(bc, 5, "B après un import, sa suppression envoyée");
    redemarrer();
    EXPECT_TRUE(StockService::autoGuerison(bdd().db(), idm, idsuc).execute);
    EXPECT_TRUE(attendre(StockReconciliationService::reconcilier()));
    EXPECT_EQ(StockReconciliationService::instance().ecarts(), 0);
    verifier(bc, 5, "B après un démarrage et la réconciliation");

    sur("A");
    recevoir();
    verifier(bc, 5, "A");
    EXPECT_TRUE(importer());
    verifier(bc, 5, "A après son import");

    sur("C");
    EXPECT_TRUE(attendre(AutoSyncService::instance().lancerImportInitial()));
    verifier(bc, 5, "C à sa connexion");
    EXPECT_DOUBLE_EQ(figureDuServeur(bc), 5);
    EXPECT_EQ(lignesDuServeur(bc), 1);
}

INSTANTIATE_TEST_SUITE_P(Cas, ImportSoldeAttente, ::testing::ValuesIn(cas),
                         [](const ::testing::TestParamInfo<CasImport>& i) { return std::to_string(i.index); });

// What the server holds of a row waiting here is recorded by the change that makes it wait, kept
// through a second change, and dropped once the row is marked sent; a row made here, which the
// server does not hold, has none.
TEST_F(ImportSoldeAttente, LEtatDuServeurDUneLigneEnAttenteEstNoteParLeChangementQuiLaFaitAttendre)
{
    boutiqueDeA();
    const auto etat = [this] {
        return bdd().db().query("SELECT tbl, qte, status FROM etats_envoyes ORDER BY tbl, id");
    };
    EXPECT_TRUE(etat().isEmpty()) << "rien d'envoyé ne change ici";
    vendreALaCaisse(bc, 1);
    EXPECT_TRUE(etat().isEmpty()) << "une vente faite ici, le serveur ne la tient pas";
    supprimerVente(bc, 2);
    Lignes l = etat();
    ASSERT_EQ(l.size(), 1);
    EXPECT_EQ(l.first().value("tbl").toString(), "ventes");
    EXPECT_DOUBLE_EQ(l.first().value("qte").toDouble(), 2);
    EXPECT_EQ(l.first().value("status").toString(), "0");
    // A second change before it goes up keeps the server's state.
    bdd().update("ventes", {{"qte", 7}}, "barcode = ? AND CAST(status AS TEXT) = '1'", {bc});
    l = etat();
    ASSERT_EQ(l.size(), 1);
    EXPECT_DOUBLE_EQ(l.first().value("qte").toDouble(), 2);
    passe();
    EXPECT_TRUE(etat().isEmpty()) << "envoyée, la ligne est celle que le serveur tient";
}
}
