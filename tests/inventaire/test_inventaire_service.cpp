// Inventory sessions, count lines and the validation that turns gaps into stock movements,
// on the local tables and through the demo server.
#include "inventaire/inventaire_service.h"
#include "outils_inventaire_tests.h"
#include "services/stock_service.h"
#include <QThread>
#include <algorithm>

using namespace zolt;

namespace {

class InventaireServiceTest : public test::AvecInventaire {
protected:
    InventaireService service;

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

    // Validated again: refused, and the session keeps its figures.
    EXPECT_EQ(erreurDe(service.valider(code, "S1")), "Exception: " + InventaireService::refusValidation());
    EXPECT_EQ(mouvementsInventaire().size(), 2);
    EXPECT_DOUBLE_EQ(stockLocal("222"), 7);
    EXPECT_EQ(bdd().rawQuery("SELECT nb_ecarts FROM inventaires WHERE code = ?", {code}).value(0).value("nb_ecarts").toInt(), 2);
}

// Each counted product moves by its gap, the count less the theoretical stock saved with its
// line, whatever its journal held since: what was sold or entered after the count stays counted.
TEST_F(InventaireServiceTest, EachProductMovesByItsCountLessItsTheoreticalStock)
{
    const struct Cas {
        const char* nom;
        const char* bc;
        double cache, report, theorique, compte;
        double entreApres, venduApres;   // written after the count was saved
        double mouvement;                // 0: none written
    } cas[] = {
        // Sold after the count: the sale stays, the gap comes on top of it.
        {"Vendu", "101", 30, 30, 30, 25, 0, 10, -5},
        // An entry after the count stays too.
        {"Entre", "102", 30, 30, 30, 32, 6, 0, 2},
        // Counted at its theoretical stock: nothing moves, whatever the journal holds now.
        {"Egal", "103", 40, 40, 40, 40, 0, 4, 0},
        // A gap below 0.0001 moves nothing; 0.0001 itself does.
        {"Infime", "104", 10, 10, 10, 10.00005, 0, 0, 0},
        {"Seuil", "105", 10, 10, 10, 10.0001, 0, 0, 0.0001},
        // No journal yet: the cached quantity becomes its opening balance, then the gap moves it.
        {"Ouverture", "106", 12, 0, 12, 10, 0, 0, -2},
    };
    const QString code = attendre(service.creer("2026-12-14", "S1", ""));
    int ajustes = 0;
    double valeur = 0;
    for (const Cas& c : cas) {
        produit(c.nom, c.bc, c.cache, {{"pa", 3.0}});
        if (c.report != 0) mouvement(c.bc, "Report initial", c.report);
        attendre(service.sauverLigne(code, c.bc, "S1", c.nom, c.compte, 3, c.theorique));
        if (c.entreApres != 0) mouvement(c.bc, "Entree", c.entreApres);
        if (c.venduApres != 0) vente(c.bc, c.venduApres);
        // As their writers do, the stock follows them.
        if (c.entreApres != 0 || c.venduApres != 0) StockService::recomputeProduit(bdd().db(), c.bc, "S1", "M1");
        if (c.mouvement != 0) {
            ++ajustes;
            valeur += c.mouvement * 3;
        }
    }

    const QVariantMap r = attendre(service.valider(code, "S1"));
    EXPECT_EQ(r.value("nb_produits").toInt(), 6);
    EXPECT_EQ(r.value("nb_ecarts").toInt(), ajustes);
    EXPECT_NEAR(r.value("valeur_ecart").toDouble(), valeur, 1e-9);
    const auto session = bdd().rawQuery("SELECT * FROM inventaires WHERE code = ?", {code}).value(0);
    EXPECT_EQ(session.value("nb_ecarts").toInt(), ajustes);
    EXPECT_NEAR(session.value("valeur_ecart").toDouble(), valeur, 1e-9);
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        EXPECT_NEAR(stockLocal(c.bc), c.theorique + c.entreApres - c.venduApres + c.mouvement, 0.0001);
        EXPECT_NEAR(StockService::sommeJournal(bdd().db(), c.bc, "S1", "M1", false), stockLocal(c.bc), 0.0001);
        const Lignes m = bdd().rawQuery("SELECT qte, new_qte FROM entre_sorties WHERE barcode = ? AND operation = 'Inventaire'", {c.bc});
        ASSERT_EQ(m.size(), c.mouvement != 0 ? 1 : 0);
        if (m.isEmpty()) continue;
        EXPECT_NEAR(m[0].value("qte").toDouble(), c.mouvement, 1e-9);
        EXPECT_DOUBLE_EQ(m[0].value("new_qte").toDouble(), c.compte);
    }
    // Each product's opening balance once.
    EXPECT_EQ(bdd().db().scalaire("SELECT COUNT(*) FROM entre_sorties WHERE operation = 'Report initial' AND barcode = '106'").toInt(), 1);
}

// The validation tells how far it is, on the caller's thread, up to every line of the session.
TEST_F(InventaireServiceTest, ValidationReportsItsProgressUpToEveryLine)
{
    const QString code = attendre(service.creer("2026-12-14", "S1", ""));
    for (int i = 0; i < 250; ++i) {
        const QString bc = QString("P%1").arg(i);
        produit(bc, bc, 4);
        attendre(service.sauverLigne(code, bc, "S1", bc, 5, 1, 4));
    }
    QList<QPair<int, int>> etapes;
    QThread* fil = QThread::currentThread();
    bool ailleurs = false;
    const QVariantMap r = attendre(service.valider(code, "S1", [&](int fait, int total) {
        ailleurs |= QThread::currentThread() != fil;
        etapes << qMakePair(fait, total);
    }));
    EXPECT_EQ(r.value("nb_ecarts").toInt(), 250);
    EXPECT_FALSE(ailleurs);
    ASSERT_GE(etapes.size(), 3);
    EXPECT_EQ(etapes.first(), qMakePair(0, 250));
    EXPECT_EQ(etapes.last(), qMakePair(250, 250));
    EXPECT_TRUE(std::is_sorted(etapes.begin(), etapes.end()));
    EXPECT_DOUBLE_EQ(stockLocal("P249"), 5);
}

// A product whose code changed while its count was open: the line that followed it, and the
// copy of that line under the code it gave up that an import brings back beside it (the server
// keeps the line as it was sent), or that copy alone. The count moves the product once, under
// the code it holds now, and the session's detail shows one line of it.
TEST_F(InventaireServiceTest, ALineUnderACodeItsProductGaveUpIsThatProductsOnce)
{
    const struct Cas {
        const char* nom;
        bool suivie;      // the line saved here followed the product to its new code
        bool copie;       // the import wrote the server's copy under the old code
    } cas[] = {
        {"la ligne suivie et la copie sous l'ancien code", true, true},
        {"la copie seule", false, true},
        {"la ligne suivie seule", true, false},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        bdd().rawUpdate("DELETE FROM produits");
        bdd().rawUpdate("DELETE FROM entre_sorties");
        bdd().rawUpdate("DELETE FROM inventaire_lignes");
        Horloge::fixer(Horloge::maintenant().addSecs(1));
        const qint64 id = produit("Savon", "100", 10, {{"iu", "PR-SAVON"}});
        const QString code = attendre(service.creer("2026-12-15", "S1", ""));
        attendre(service.sauverLigne(code, "100", "S1", "Savon", 7, 2, 10));
        const QString cle = code + "_100";
        if (!c.suivie) bdd().rawUpdate("DELETE FROM inventaire_lignes WHERE code = ?", {code});
        // The change of code reaches this device, as a reception brings it.
        StockService::suivreChangementDeCode(bdd().db(), "S1", "M1", id, "100", "200");
        if (c.copie)
            bdd().db().execute("INSERT INTO inventaire_lignes (code, idm, id_suc, barcode, produit, stock_theorique, stock_compte, pa, date_operation, iu, etat) "
                               "VALUES (?, 'M1', 'S1', '100', 'Savon', 10, 7, 2, '2026-12-15', ?, 'ok')",
                               {code, cle});
        const Lignes detail = attendre(service.detail(code, "S1"));
        ASSERT_EQ(detail.size(), 1);
        EXPECT_EQ(detail[0].value("barcode").toString(), "200");
        const QVariantMap r = attendre(service.valider(code, "S1"));
        EXPECT_EQ(r.value("nb_ecarts").toInt(), 1);
        EXPECT_DOUBLE_EQ(r.value("valeur_ecart").toDouble(), -6);
        const Lignes m = mouvementsInventaire();
        ASSERT_EQ(m.size(), 1);
        EXPECT_EQ(m[0].value("barcode").toString(), "200");
        EXPECT_DOUBLE_EQ(m[0].value("qte").toDouble(), -3);
        EXPECT_DOUBLE_EQ(stockLocal("200"), 7);
        EXPECT_EQ(bdd().db().scalaire("SELECT COUNT(*) FROM entre_sorties WHERE barcode = '100'").toInt(), 0);
    }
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
    // Closed again: refused, the server's stock and the session's figures as the first close left them.
    EXPECT_EQ(erreurDe(service.valider(code, "S1")), "Exception: " + InventaireService::refusValidation());
    EXPECT_DOUBLE_EQ(demo::stock::produit(serveur(), "M1", "S1", "111").value("qte").toDouble(), 7);
    const auto validees = attendre(service.sessions());
    ASSERT_EQ(validees.size(), 1);
    EXPECT_EQ(validees[0].value("nb_ecarts").toInt(), 1);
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
