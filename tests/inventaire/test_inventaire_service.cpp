// Inventory sessions, count lines and the validation that turns gaps into stock movements,
// on the local tables and through the demo server.
#include "inventaire/inventaire_service.h"
#include "outils_inventaire_tests.h"
#include "services/stock_service.h"

using namespace zolt;

namespace {

class InventaireServiceTest : public test::AvecInventaire {
protected:
    InventaireService service;

    QString erreurDe(QCoro::Task<QVariantMap>&& t)
    {
        try {
            attendre(std::move(t));
        } catch (const std::exception& e) {
            return QString::fromUtf8(e.what());
        }
        return {};
    }
    Lignes mouvementsInventaire()
    {
        return bdd().rawQuery("SELECT * FROM entre_sorties WHERE operation = 'Inventaire' ORDER BY id");
    }
};

TEST_F(InventaireServiceTest, OnlyCountableGoodsAreOfferedAndSearched)
{
    produit("Eau minérale", "111", 4);
    produit("Riz", "222", 1);
    produit("Coupe", "333", 0, {{"nature", "Service"}});
    produit("Supprimé", "444", 0, {{"status", "1"}});
    produit("Sans code", "", 0);
    produit("Sans nature", "555", 0, {{"nature", QVariant()}});
    const auto noms = [&](const QString& recherche) {
        QStringList n;
        for (const auto& p : attendre(service.produitsPage(0, recherche, "S1"))) n << p.value("produit").toString();
        return n.join(",");
    };
    EXPECT_EQ(noms(""), "Eau minérale,Riz");
    EXPECT_EQ(noms("   "), "Eau minérale,Riz");
    EXPECT_EQ(noms(" min "), "Eau minérale");
    EXPECT_EQ(noms("22"), "Riz");
    EXPECT_EQ(attendre(service.produitsPage(1, "", "S1")).size(), 0);
}

TEST_F(InventaireServiceTest, PageShowsTheJournalStockAndKeepsAProductWithoutJournal)
{
    produit("Eau", "111", 4);   // no movement at all: keeps 4
    produit("Riz", "222", 0);
    mouvement("222", "Entree", 10);
    vente("222", 3);
    const auto page = attendre(service.produitsPage(0, "", "S1"));
    ASSERT_EQ(page.size(), 2);
    EXPECT_DOUBLE_EQ(page[0].value("qte").toDouble(), 4);
    EXPECT_DOUBLE_EQ(page[1].value("qte").toDouble(), 7);
    EXPECT_DOUBLE_EQ(stockLocal("111"), 4);
}

TEST_F(InventaireServiceTest, ValidationAdjustsCountedProductsOnly)
{
    produit("Eau", "111", 0);
    produit("Riz", "222", 10);
    produit("Sel", "333", 6);
    produit("Sucre", "444", 8);   // never counted
    const QString code = attendre(service.creer("2026-12-14", "S1", "mensuel"));
    EXPECT_TRUE(code.startsWith("INV"));
    attendre(service.sauverLigne(code, "111", "S1", "Eau", 5, 2, 0));
    attendre(service.sauverLigne(code, "222", "S1", "Riz", 9, 2, 10));
    attendre(service.sauverLigne(code, "222", "S1", "Riz", 7, 2.5, 10));   // saved again: overwritten
    attendre(service.sauverLigne(code, "333", "S1", "Sel", 6.00005, 1, 6));
    EXPECT_EQ(attendre(service.lignes(code, "S1")).size(), 3);
    EXPECT_EQ(attendre(service.detail(code, "S1")).value(1).value("produit").toString(), "Riz");

    const QVariantMap r = attendre(service.valider(code, "S1"));
    EXPECT_EQ(r.value("nb_produits").toInt(), 3);
    EXPECT_EQ(r.value("nb_ecarts").toInt(), 2);
    EXPECT_DOUBLE_EQ(r.value("valeur_ecart").toDouble(), 5 * 2 + -3 * 2.5);

    const Lignes m = mouvementsInventaire();
    ASSERT_EQ(m.size(), 2);
    const struct { const char* bc; double qte, newQte; } attendus[] = {{"111", 5, 5}, {"222", -3, 7}};
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(m[i].value("barcode").toString(), attendus[i].bc);
        EXPECT_DOUBLE_EQ(m[i].value("qte").toDouble(), attendus[i].qte);
        EXPECT_DOUBLE_EQ(m[i].value("new_qte").toDouble(), attendus[i].newQte);
        EXPECT_EQ(m[i].value("num").toString(), code + "_" + attendus[i].bc);
        EXPECT_EQ(m[i].value("iu").toString(), m[i].value("num").toString());
        EXPECT_EQ(m[i].value("motif").toString(), "Inventaire " + code);
        EXPECT_EQ(m[i].value("user").toString(), "Kasa Mbuyi");
        EXPECT_EQ(m[i].value("date_operation").toString(), "2026-12-15");
    }
    EXPECT_DOUBLE_EQ(stockLocal("111"), 5);
    EXPECT_DOUBLE_EQ(stockLocal("222"), 7);
    EXPECT_DOUBLE_EQ(stockLocal("333"), 6);
    EXPECT_DOUBLE_EQ(stockLocal("444"), 8);
    const auto session = bdd().rawQuery("SELECT * FROM inventaires WHERE code = ?", {code}).value(0);
    EXPECT_EQ(session.value("statut").toString(), "valide");
    EXPECT_EQ(session.value("nb_ecarts").toInt(), 2);

    // A second validation adjusts nothing again and records that.
    const QVariantMap r2 = attendre(service.valider(code, "S1"));
    EXPECT_EQ(r2.value("nb_ecarts").toInt(), 0);
    EXPECT_EQ(mouvementsInventaire().size(), 2);
    EXPECT_DOUBLE_EQ(stockLocal("222"), 7);
    EXPECT_EQ(bdd().rawQuery("SELECT nb_ecarts FROM inventaires WHERE code = ?", {code}).value(0).value("nb_ecarts").toInt(), 0);
}

TEST_F(InventaireServiceTest, ValidationWithoutCountsFailsAndChangesNothing)
{
    const QString code = attendre(service.creer("2026-12-14", "S1", ""));
    EXPECT_EQ(erreurDe(service.valider(code, "S1")), "Exception: Aucune ligne comptée");
    EXPECT_EQ(bdd().rawQuery("SELECT statut FROM inventaires WHERE code = ?", {code}).value(0).value("statut").toString(), "en_cours");
    EXPECT_EQ(attendre(service.sessions()).size(), 1);
}

TEST_F(InventaireServiceTest, OnlineSessionAdjustsTheServerStockOnce)
{
    enLigne();
    produitServeur("Eau", "111", 10);
    produitServeur("Coupe", "999", 0, {{"nature", "Service"}});
    const QString code = attendre(service.creer("2026-12-14", "S1", "en ligne"));
    const auto sessions = attendre(service.sessions());
    ASSERT_EQ(sessions.size(), 1);
    EXPECT_EQ(sessions[0].value("statut").toString(), "en_cours");
    const auto page = attendre(service.produitsPage(0, "", "S1"));
    ASSERT_EQ(page.size(), 1);
    EXPECT_DOUBLE_EQ(page[0].value("qte").toDouble(), 10);

    attendre(service.sauverLigne(code, "111", "S1", "Eau", 7, 2, 10));
    const auto lignes = attendre(service.lignes(code, "S1"));
    ASSERT_TRUE(lignes.contains("111"));
    EXPECT_DOUBLE_EQ(lignes["111"].value("stock_compte").toDouble(), 7);

    const QVariantMap r = attendre(service.valider(code, "S1"));
    EXPECT_EQ(r.value("nb_ecarts").toInt(), 1);
    EXPECT_DOUBLE_EQ(r.value("valeur_ecart").toDouble(), -6);
    EXPECT_DOUBLE_EQ(demo::stock::produit(serveur(), "M1", "S1", "111").value("qte").toDouble(), 7);
    // Closed again: the movement is keyed by its number and counts once.
    EXPECT_EQ(attendre(service.valider(code, "S1")).value("nb_ecarts").toInt(), 0);
    EXPECT_DOUBLE_EQ(demo::stock::produit(serveur(), "M1", "S1", "111").value("qte").toDouble(), 7);
    EXPECT_TRUE(bdd().rawQuery("SELECT 1 FROM entre_sorties").isEmpty());
}

TEST_F(InventaireServiceTest, OnlineRefusalsReachTheCaller)
{
    enLigne();
    // A count for a session the server does not know is refused, never taken as saved.
    try {
        attendre(service.sauverLigne("INV1", "111", "S1", "Eau", 7, 2, 10));
        ADD_FAILURE() << "comptage accepté";
    } catch (const std::exception& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), "Exception: Session d'inventaire introuvable.");
    }
    const QString code = attendre(service.creer("2026-12-14", "S1", ""));
    EXPECT_EQ(erreurDe(service.valider(code, "S1")), "Exception: Aucune ligne comptée");
    // An answer that is not JSON.
    serveur().route("/zolt/mob/api_inventaire.php",
                    [](const demo::Requete&, demo::ServeurDemo&) { return demo::Reponse::brut("<html>", "text/html"); });
    EXPECT_EQ(erreurDe(service.valider(code, "S1")), "Exception: Réponse serveur invalide");
}

}
