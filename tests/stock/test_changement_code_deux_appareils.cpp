// A product's barcode changed on one device of the shop, by its edit form: the server moves the
// product and every movement and sale line of the old code, in every branch, to the new code, and
// numbers those rows again, so that the other device's next download and a third device's first
// sign-in bring them under the new code. Each device then shows the shop's figure under the new
// code, its whole history with it, and nothing is left under the old one.
#include "boutique_appareils.h"
#include "catalogue/produits_screen.h"
#include "produits/modifier_produit.h"
#include "saisie_mouvement.h"
#include <ostream>

using namespace zolt;
using namespace zolt::test;

namespace {

struct CasChangement {
    const char* nom;
    bool enLigne;   // the form saves online (one request carries the whole sheet) or locally
};
void PrintTo(const CasChangement& c, std::ostream* os) { *os << c.nom; }

const CasChangement changements[] = {
    {"formulaire local", false},
    {"formulaire en ligne", true},
};

class ChangementDeCodeDeuxAppareils : public BoutiqueAppareils, public ::testing::WithParamInterface<CasChangement> {
protected:
    const QString ancien = QStringLiteral("6100200300");
    const QString nouveau = QStringLiteral("6100200777");

    // The product's edit form on this device, the barcode typed anew and saved.
    void changerLeCode()
    {
        QStringList messages;
        ASSERT_TRUE(changerCodeAuFormulaire(ancien, nouveau, &messages)) << messages.join(" | ").toStdString();
        EXPECT_TRUE(messages.contains("✅ Produit modifié avec succès"));
    }
    int lignesLocales(const char* table, const QString& bc)
    {
        return bdd().db().scalaire(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE idm = ? AND CAST(barcode AS TEXT) = ?").arg(QLatin1String(table)), {idm, bc}).toInt();
    }
    // The server's movement and sale rows of that code, in every branch.
    int lignesStockeesDuCode(const QString& bc)
    {
        int n = 0;
        for (const char* t : {"entre_sorties", "ventes"})
            for (const auto& l : demo::lignesStockees(serveur(), QLatin1String(t), idm))
                if (StockService::bcStr(l.value("barcode").toVariant()) == bc) ++n;
        return n;
    }
    // The product, its movements and its sale lines on this device under the new code, at the
    // shop's figure, its whole history with it.
    void histoireSousLeNouveauCode(double attendu, const std::string& moment)
    {
        SCOPED_TRACE(moment);
        verifier(nouveau, attendu, moment);
        EXPECT_EQ(bdd().db().scalaire("SELECT COUNT(*) FROM entre_sorties WHERE idm = ? AND barcode = ? AND operation <> 'Report initial'",
                                      {idm, nouveau}).toInt(), 2);
        EXPECT_EQ(lignesLocales("ventes", nouveau), 1);
    }
    // And nothing left under the old code.
    void toutSousLeNouveauCode(double attendu, const std::string& moment)
    {
        histoireSousLeNouveauCode(attendu, moment);
        SCOPED_TRACE(moment);
        EXPECT_EQ(stockDe(ancien), std::nullopt);
        EXPECT_EQ(lignesLocales("entre_sorties", ancien), 0);
        EXPECT_EQ(lignesLocales("ventes", ancien), 0);
        EXPECT_EQ(bdd().db().scalaire("SELECT COUNT(*) FROM produits WHERE idm = ?", {idm}).toInt(), 1);
    }
    // A makes the product with 10 in stock, types an entry of 5 and sells 3; its pass sends them,
    // and B receives them. Then A changes the product's barcode by its edit form: the server holds
    // the product and its rows under the new code only.
    void venteDeAPuisChangementDeCode()
    {
        sur("A");
        produitAuFormulaire("Savon", ancien, 10);
        {
            SaisieMouvement saisie;
            EXPECT_EQ(saisie.enregistrer(ancien, "Entree", "5"), "✅ Quantité ajoutée avec succès !");
            saisie.fermer();
        }
        vendreALaCaisse(ancien, 3);
        passe();
        recevoir();
        verifier(ancien, 12, "A avant le changement");
        ASSERT_DOUBLE_EQ(figureDuServeur(ancien), 12);
        ASSERT_EQ(lignesStockeesDuCode(ancien), 3);

        sur("B");
        recevoir();
        verifier(ancien, 12, "B avant le changement");

        sur("A");
        if (GetParam().enLigne) prefs().setString("internet_only", "oui");
        changerLeCode();
        if (HasFatalFailure()) return;
        EXPECT_EQ(lignesDuServeur(ancien), 0);
        EXPECT_DOUBLE_EQ(figureDuServeur(nouveau), 12);
        EXPECT_EQ(lignesStockeesDuCode(ancien), 0) << "le serveur garde des lignes sous l'ancien code";
        EXPECT_EQ(lignesStockeesDuCode(nouveau), 3);
    }
};

TEST_P(ChangementDeCodeDeuxAppareils, LHistoireDuProduitSuitSonNouveauCodeSurChaqueAppareil)
{
    venteDeAPuisChangementDeCode();
    if (HasFatalFailure()) return;
    if (!GetParam().enLigne) {
        toutSousLeNouveauCode(12, "A après le changement");
        passe();
        recevoir();
        toutSousLeNouveauCode(12, "A après sa passe et sa réception");
        EXPECT_DOUBLE_EQ(figureDuServeur(nouveau), 12);
    }

    sur("B");
    recevoir();
    histoireSousLeNouveauCode(12, "B après sa réception");
    passe();
    recevoir();
    histoireSousLeNouveauCode(12, "B après sa passe");
    EXPECT_DOUBLE_EQ(figureDuServeur(nouveau), 12);
    EXPECT_EQ(lignesStockeesDuCode(ancien), 0);

    sur("C");
    EXPECT_TRUE(attendre(AutoSyncService::instance().lancerImportInitial()));
    toutSousLeNouveauCode(12, "C à sa connexion");
    EXPECT_EQ(lignesStockeesDuCode(ancien), 0);
    EXPECT_DOUBLE_EQ(figureDuServeur(nouveau), 12);
}

// B held the product and its rows under the old code when the change reached it: its reception
// moves them to the new code, one product under the product's key, rather than adding a second
// product and a second copy of each row beside the old ones.
TEST_P(ChangementDeCodeDeuxAppareils, LAppareilQuiTenaitLAncienCodeGardeUnSeulProduit)
{
    venteDeAPuisChangementDeCode();
    if (HasFatalFailure()) return;
    sur("B");
    const QString cle = bdd().db().scalaire("SELECT iu FROM produits WHERE idm = ? AND id_suc = ? AND barcode = ?", {idm, idsuc, ancien}).toString();
    ASSERT_FALSE(cle.isEmpty());
    recevoir();
    const auto etatDeB = [&](const std::string& moment) {
        SCOPED_TRACE(moment);
        const Lignes produits = bdd().db().query("SELECT barcode, qte FROM produits WHERE idm = ? AND id_suc = ? AND iu = ? AND CAST(status AS TEXT) <> '1'",
                                                 {idm, idsuc, cle});
        ASSERT_EQ(produits.size(), 1) << "B tient le produit plus d'une fois";
        EXPECT_EQ(StockService::bcStr(produits.first().value("barcode")), nouveau);
        EXPECT_DOUBLE_EQ(produits.first().value("qte").toDouble(), 12);
        toutSousLeNouveauCode(12, moment);
        EXPECT_EQ(bdd().db().scalaire("SELECT COUNT(*) FROM entre_sorties WHERE idm = ?1 AND operation = 'Report initial' AND (barcode = ?2 OR num LIKE ?3)",
                                      {idm, ancien, QStringLiteral("REPINIT_") + ancien + QStringLiteral("_%")}).toInt(), 0);
        EXPECT_EQ(bdd().db().scalaire("SELECT COUNT(*) FROM reports_serveur WHERE idm = ? AND barcode = ?", {idm, ancien}).toInt(), 0);
        // Every product's kept stock is its journal.
        for (const auto& p : bdd().db().query("SELECT barcode, qte FROM produits WHERE idm = ? AND id_suc = ?", {idm, idsuc}))
            EXPECT_DOUBLE_EQ(p.value("qte").toDouble(), StockService::sommeJournal(bdd().db(), p.value("barcode"), idsuc, idm, false))
                << StockService::bcStr(p.value("barcode")).toStdString();
    };
    etatDeB("B après sa réception");
    if (HasFatalFailure()) return;

    // Nothing of the reception goes back up: the server keeps one product, at its figure.
    const qsizetype envois = serveur().requetes().size();
    passe();
    EXPECT_EQ(clesEnvoyeesDepuis(serveur(), envois), QStringList());
    recevoir();
    etatDeB("B après sa passe");
    EXPECT_EQ(lignesDuServeur(nouveau), 1);
    EXPECT_EQ(lignesDuServeur(ancien), 0);
    EXPECT_DOUBLE_EQ(figureDuServeur(nouveau), 12);
    EXPECT_EQ(lignesStockeesDuCode(ancien), 0);
    EXPECT_EQ(lignesStockeesDuCode(nouveau), 3);
}

INSTANTIATE_TEST_SUITE_P(Formulaires, ChangementDeCodeDeuxAppareils, ::testing::ValuesIn(changements),
                         [](const auto& i) { return std::string(i.param.enLigne ? "EnLigne" : "Local"); });
}

namespace {
// A page of the journal fetched before this device's own change of the product's code and written
// after it (the window turns between a page's batches, and the form saves meanwhile): the sale
// line another device made under the old code lands on the product under the code it holds now,
// and counts against its stock, as the back-fill of « Recalage du stock » names it.
class PageRecueApresLeChangement : public BoutiqueAppareils {
protected:
    const QString ancien = QStringLiteral("6100200300");
    const QString nouveau = QStringLiteral("6100200777");
};

TEST_F(PageRecueApresLeChangement, LaVenteSousLAncienCodeVaAuProduitQuiLeQuitte)
{
    sur("A");
    produitAuFormulaire("Savon", ancien, 10);
    passe();
    sur("B");
    recevoir();
    vendreALaCaisse(ancien, 2);
    passe();

    sur("A");
    // The page as the server served it then: B's sale line under the old code, as stored.
    QList<QVariantMap> page;
    for (const auto& l : demo::lignesStockees(serveur(), "ventes", idm)) page << l.toVariantMap();
    ASSERT_EQ(page.size(), 1);
    ASSERT_EQ(StockService::bcStr(page.first().value("barcode")), ancien);
    QStringList messages;
    ASSERT_TRUE(changerCodeAuFormulaire(ancien, nouveau, &messages)) << messages.join(" | ").toStdString();
    bdd().transaction([&](Transaction&) { JournalPullService::appliquerJournal(bdd().db(), "ventes", page, idm, idsuc); });
    EXPECT_EQ(stockDe(ancien), std::nullopt) << "un produit sous l'ancien code";
    EXPECT_EQ(bdd().db().scalaire("SELECT COUNT(*) FROM ventes WHERE idm = ? AND CAST(barcode AS TEXT) = ?", {idm, ancien}).toInt(), 0)
        << "la vente reste sous l'ancien code";
    verifier(nouveau, 8, "A après la page");
    recevoir();
    verifier(nouveau, 8, "A après sa réception");
    EXPECT_EQ(bdd().db().scalaire("SELECT COUNT(*) FROM ventes WHERE idm = ?", {idm}).toInt(), 1) << "la vente reçue deux fois";
    EXPECT_DOUBLE_EQ(figureDuServeur(nouveau), 8);
}
}
