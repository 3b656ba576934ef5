// Deleting a product from the catalogue: an administrator's soft deletion, the stock left taken
// out of the journal by one traced movement, the consequences said first, an open cart refused;
// locally and through the products script.
#include "outils_catalogue_tests.h"
#include "catalogue/produits_donnees.h"
#include "scripts_factures.h"
#include <QLabel>

namespace zolt::test {
namespace {

// Drives a product's deletion the way an administrator does, through the screen's two dialogs,
// then reads the product and movement tables to see what was written. The helper goes through the
// full dialog path, while the tests for a refused deletion start it themselves because the second
// dialog must not open there. A deleted product keeps its row: its status becomes 1 and the lists
// stop showing it. The first tests work on the local database alone; the last two switch to online
// mode and compare the server's rows with the device's own copy.
class Suppression : public AvecCatalogue {
protected:
    // Chooses "Supprimer" on the row, confirms, and returns the consequences dialog's texts.
    QStringList supprimer(ProduitsScreen* p, int ligne, bool confirmerConsequences = true)
    {
        // The action opens the confirmation first; the consequences dialog appears only after
        // "oui", so the two steps must stay in this order.
        p->agir(ligne, "supprimer");
        repondre("confirmationSuppression", "oui");
        QDialog* d = nullptr;
        // The lambda stores the dialog in d on the attempt that finds it, so d stays null on a
        // timeout. EXPECT is used because an ASSERT needs a function returning void.
        EXPECT_TRUE(attendreQue([&] { return (d = dialogue<QDialog>("consequencesSuppression")) != nullptr; }));
        // The empty list tells the caller the dialog never came; callers that go on to use the
        // texts assert that the list is not empty.
        if (!d) return {};
        QStringList textes;
        // Reads consequence0 to consequence5 and skips those not found. The texts keep the
        // dialog's order, which is why the tests can compare first() with the main consequence.
        for (int i = 0; i < 6; ++i)
            if (auto* l = d->findChild<QLabel*>(QString("consequence%1").arg(i))) textes << l->text();
        // The texts are copied before this click, so nothing is read from the dialog once it has
        // been answered.
        cliquer(d, confirmerConsequences ? "supprimer" : "annuler");
        return textes;
    }
};

TEST_F(Suppression, LeStockRestantSortParUnMouvementTrace)
{
    // One product per case. The stock is what it holds before the deletion; operation and qte
    // describe the movement expected in the journal.
    struct Cas {
        QString nom, barcode, nature;
        double stock;
        QString annonce;      // the first consequence
        QString operation;    // the movement written, or empty for none
        double qte;
    };
    // The movement's quantity is positive in both directions, and the operation carries the sign:
    // a stock of 12 gives "Sortie" 12, a stock of -3 gives "Entree" 3. The texts also fix the
    // number format: 12 is shown without decimals, 2.5 as 2.50 and -3 as -3.00.
    const QList<Cas> cas = {
        {"Douze", "D12", "Produit", 12, "• Son stock actuel de 12 sera SORTI du stock par un mouvement tracé « Suppression du produit » (la valeur de "
                                          "votre inventaire baisse d'autant).", "Sortie", 12},
        {"Demi", "D25", "Produit", 2.5, "• Son stock actuel de 2.50 sera SORTI du stock par un mouvement tracé « Suppression du produit » (la valeur "
                                          "de votre inventaire baisse d'autant).", "Sortie", 2.5},
        {"Negatif", "N3", "Produit", -3, "• Son stock est négatif (-3.00) : un mouvement de régularisation le ramènera à 0.", "Entree", 3},
        {"Zero", "Z0", "Produit", 0, "• Son stock est à 0 : aucune sortie ne sera enregistrée.", "", 0},
        {"Sans code", "", "Produit", 4, "• Son stock actuel de 4 sera SORTI du stock par un mouvement tracé « Suppression du produit » (la valeur de "
                                          "votre inventaire baisse d'autant).", "", 0},
    };
    for (const auto& c : cas) {
        const qint64 id = produit(c.nom, c.barcode, c.stock, c.nature);
        auto* p = ouvrir();
        // The row is found by id, so the test does not depend on the list's order. If the product
        // is absent, ligne stays -1 and the assertion below stops before the screen is given a bad
        // row.
        int ligne = -1;
        for (int r = 0; r < p->produits().size(); ++r)
            if (p->produits()[r].value("id").toLongLong() == id) ligne = r;
        ASSERT_GE(ligne, 0);
        const QStringList textes = supprimer(p, ligne);
        ASSERT_FALSE(textes.isEmpty()) << c.nom.toStdString();
        EXPECT_EQ(textes.first(), c.annonce);
        ASSERT_TRUE(attendreQue([&] { return f->aAffiche("Produit supprimé (stock sorti, historique conservé)"); })) << f->messages().join("|").toStdString();
        // Read once the success message is out. Status 1 marks the deletion and etat "no" marks a
        // change still to be sent; qte is checked further down against zero.
        const QVariantMap ligneProduit = bdd().rawQuery("SELECT status, etat, qte FROM produits WHERE id = ?", {id}).value(0);
        EXPECT_EQ(ligneProduit.value("status").toString(), "1") << c.nom.toStdString();
        EXPECT_EQ(ligneProduit.value("etat"), "no");
        // Filtering on the exact reason keeps other movements of the same barcode out of the
        // count.
        const Lignes m = bdd().rawQuery("SELECT * FROM entre_sorties WHERE motif = 'Suppression du produit (stock restant sorti)' AND barcode = ?",
                                        {c.barcode});
        if (c.operation.isEmpty()) {
            EXPECT_TRUE(m.isEmpty()) << c.nom.toStdString();
        } else {
            // Exactly one movement: a second would take the same stock out twice.
            ASSERT_EQ(m.size(), 1) << c.nom.toStdString();
            EXPECT_EQ(m[0].value("operation"), c.operation);
            EXPECT_DOUBLE_EQ(m[0].value("qte").toDouble(), c.qte);
            // The movement is written with a purchase price of 0.
            EXPECT_DOUBLE_EQ(m[0].value("pa").toDouble(), 0);
            EXPECT_EQ(m[0].value("etat"), "no");
            EXPECT_EQ(m[0].value("user"), "Kasa Mbuyi");
            EXPECT_EQ(m[0].value("date_operation"), "2026-12-15");
            EXPECT_TRUE(m[0].value("iu").toString().startsWith("SUPPR")) << m[0].value("iu").toString().toStdString();
            // The same generated identifier, starting with SUPPR, fills both columns.
            EXPECT_EQ(m[0].value("iu"), m[0].value("num"));
            // The recomputed stock comes back to nothing.
            EXPECT_NEAR(ligneProduit.value("qte").toDouble(), 0, 1e-9);
        }
        EXPECT_FALSE(noms(p->produits()).contains(c.nom));
    }
}

TEST_F(Suppression, UnServiceEstSupprimeSansMouvement)
{
    // The stock of 5 matters: with 0, the missing movement could be explained by an empty stock
    // instead of by the "Service" nature.
    produit("Coupe", "SV1", 5, "Service");
    auto* p = ouvrir();
    const QStringList textes = supprimer(p, 0);
    ASSERT_FALSE(textes.isEmpty());
    // For a service the stock consequence is left out, so the text about the lists comes first.
    EXPECT_TRUE(textes.first().startsWith("• Le produit disparaît des listes")) << textes.first().toStdString();
    // An empty list alone could also be seen while the screen is still loading, so the end of
    // loading is awaited too.
    ASSERT_TRUE(attendreQue([&] { return p->produits().isEmpty() && !p->chargement(); }));
    EXPECT_TRUE(bdd().rawQuery("SELECT 1 FROM entre_sorties WHERE barcode = 'SV1'").isEmpty());
}

TEST_F(Suppression, AnnulerLaisseLeProduit)
{
    const qint64 id = produit("Gardé", "G1", 3);
    auto* p = ouvrir();
    supprimer(p, 0, false);
    // A cancelled deletion gives no event to wait for. The pause lets pending work run, so that an
    // unwanted deletion would show in the checks below.
    patienter(200);
    EXPECT_EQ(bdd().rawQuery("SELECT status FROM produits WHERE id = ?", {id}).value(0).value("status").toString(), "0");
    EXPECT_EQ(p->produits().size(), 1);
}

TEST_F(Suppression, LesFaitsComptentVentesEtMouvementsUtiles)
{
    const qint64 id = produit("Riz", "R1", 8);
    // Without a third argument the product id is an invalid QVariant, so the sale is tied to the
    // product by its barcode alone.
    const auto vente = [&](const QString& status, const QString& bc, const QVariant& idProduit = {}) {
        bdd().insert("ventes", {{"produit", "Riz"}, {"barcode", bc}, {"qte", 1.0}, {"status", status}, {"idm", idm}, {"id_suc", idsuc},
                                {"id_produit", idProduit}, {"date_operation", "2026-12-15"}, {"nature", "Produit"}});
    };
    // Of these three lines the two with status 0 count and the one with status 1 does not, hence
    // nb_ventes = 2.
    vente("0", "R1");
    vente("0", "R1");
    vente("1", "R1");
    mouvement("R1", "Entree", 5);
    // The opening stock is not counted as a movement: with the entry of 5 above, nb_mouvements is
    // 1, not 2.
    mouvement("R1", "Report initial", 3);
    QVariantMap faits = produits_donnees::faitsSuppression(id, "R1", idm, idsuc);
    EXPECT_EQ(faits.value("nb_ventes").toInt(), 2);
    EXPECT_EQ(faits.value("nb_mouvements").toInt(), 1);
    EXPECT_FALSE(faits.value("en_panier").toBool());
    // An open cart line found by its product id alone blocks the deletion too.
    vente("3", "", QString::number(id));
    faits = produits_donnees::faitsSuppression(id, "R1", idm, idsuc);
    // Still 2: the line with status 3 sets en_panier but is not added to the sales.
    EXPECT_EQ(faits.value("nb_ventes").toInt(), 2);
    EXPECT_TRUE(faits.value("en_panier").toBool());

    auto* p = ouvrir();
    // The helper is not used here, since it would wait for a consequences dialog that this refusal
    // must prevent.
    p->agir(0, "supprimer");
    repondre("confirmationSuppression", "oui");
    QDialog* d = nullptr;
    ASSERT_TRUE(attendreQue([&] { return (d = dialogue<QDialog>("dialogueResultat")) != nullptr; }));
    EXPECT_EQ(d->windowTitle(), "Suppression impossible");
    EXPECT_EQ(trouver<QLabel>(d, "messageResultat")->text(),
              "« Riz » est encore dans un panier ouvert (vente en cours). Terminez ou videz ce panier avant de supprimer le produit.");
    EXPECT_EQ(dialogue<QDialog>("consequencesSuppression"), nullptr);
    // The refusal leaves the product active, with status still 0.
    EXPECT_EQ(bdd().rawQuery("SELECT status FROM produits WHERE id = ?", {id}).value(0).value("status").toString(), "0");
}

TEST_F(Suppression, SeulUnAdministrateurSupprime)
{
    produit("Riz", "R1", 8);
    auto* p = ouvrir();
    prefs().setString("role", "Appro");   // read again at the deletion
    // Calls the deletion step directly, past the menu and the confirmation, so the role check met
    // here is the one made by the deletion itself. The screen was opened before the role changed.
    p->_supprimerProduit(p->produits()[0].value("id").toLongLong(), "R1");
    EXPECT_TRUE(attendreQue([&] { return f->aAffiche("Seul un administrateur peut supprimer"); }));
    EXPECT_EQ(dialogue<QDialog>("consequencesSuppression"), nullptr);
}

TEST_F(Suppression, EnLigneLeServeurSupprimeEtLaCopieLocaleNeRepartPas)
{
    prefs().setString("internet_only", "oui");
    // Asked for before the screen opens, so that the requests made by the deletion can be looked
    // up at the end.
    serveur().garderRequetes(100);
    const qint64 id = produitServeur("Sucre", "SU1", 7);
    produit("Sucre", "SU1", 7);   // the device's own copy of it
    auto* p = ouvrir();
    ASSERT_EQ(p->produits().size(), 1);
    // The listed row carries the server's id, so the deletion starts from the server's product and
    // not from the local copy.
    ASSERT_EQ(p->produits()[0].value("id").toLongLong(), id);
    const QStringList textes = supprimer(p, 0);
    ASSERT_FALSE(textes.isEmpty());
    EXPECT_TRUE(textes.first().startsWith("• Son stock actuel de 7 sera SORTI")) << textes.first().toStdString();
    ASSERT_TRUE(attendreQue([&] { return f->aAffiche("Produit supprimé (stock sorti, historique conservé)"); })) << f->messages().join("|").toStdString();
    const auto srv = demo::stock::base(serveur()).query("SELECT status, qte FROM srv_produits WHERE id = ?", {id}).value(0);
    EXPECT_EQ(srv.value("status").toString(), "1");
    const Lignes m = serveurMouvements();
    // The server writes the stock movement, one exit for the full 7.
    ASSERT_EQ(m.size(), 1);
    EXPECT_EQ(m[0].value("operation"), "Sortie");
    EXPECT_DOUBLE_EQ(m[0].value("qte").toDouble(), 7);
    const auto local = bdd().rawQuery("SELECT status, etat FROM produits WHERE barcode = 'SU1'").value(0);
    EXPECT_EQ(local.value("status").toString(), "1");
    // "ok" means nothing is left to send: the copy follows the server's deletion without being
    // queued for upload.
    EXPECT_EQ(local.value("etat"), "ok");
    // Checked first because the loop below would pass without testing anything if no request had
    // been kept.
    EXPECT_TRUE(serveur().requetesVers("/zolt/mob/api_produits.php").size() > 0);
    for (const auto& r : serveur().requetesVers("/zolt/mob/api_produits.php")) EXPECT_NE(r.champ("action"), "update_produit");
}

// Online, the device's copy is found by its barcode in canonical form, through an index, never by
// its name: one in step with the server takes the deletion as sent, one changed here and not sent
// yet keeps its change and takes the deletion with it (its upload never brings the product back),
// and a product without a barcode leaves the device's products without one as they are.
TEST_F(Suppression, EnLigneLaCopieLocaleEstTrouveeParSonCodeBarre)
{
    prefs().setString("internet_only", "oui");
    struct Cas {
        QString serveur, barcodeServeur, local, barcodeLocal, etatLocal;
        QString statut, etat;   // the local copy's after the deletion
    };
    // Each local name differs from the server's, so a match by name would miss the copy.
    // "600100.0" and "600100" are the same code in canonical form. In the last case both barcodes
    // are empty, which must not count as a match: the local product keeps status 0.
    const QList<Cas> cas = {
        {"Farine", "600100", "Farine du dépôt", "600100.0", "ok", "1", "ok"},
        {"Pain", "PA1", "Pain changé ici", "PA1", "no", "1", "no"},
        {"Sans code", "", "Autre sans code", "", "ok", "0", "ok"},
    };
    for (const auto& c : cas) {
        produitServeur(c.serveur, c.barcodeServeur, 0);
        // The last argument sets etat on the local row, which decides whether the copy counts as
        // already sent or as still waiting.
        const qint64 local = produit(c.local, c.barcodeLocal, 0, "Produit", {}, {{"etat", c.etatLocal}});
        auto* p = ouvrir();
        int ligne = -1;
        // The list shows the server's products here, so the row is searched by the server's name.
        for (int r = 0; r < p->produits().size(); ++r)
            if (p->produits()[r].value("produit") == c.serveur) ligne = r;
        ASSERT_GE(ligne, 0) << c.serveur.toStdString();
        ASSERT_FALSE(supprimer(p, ligne).isEmpty());
        ASSERT_TRUE(attendreQue([&] { return f->aAffiche("Produit supprimé (stock sorti, historique conservé)"); })) << f->messages().join("|").toStdString();
        // Read by the local id, which stays valid whichever name or barcode the row carries.
        const QVariantMap l = bdd().rawQuery("SELECT produit, status, etat FROM produits WHERE id = ?", {local}).value(0);
        // The name is compared as well, to show that the deletion did not overwrite a local change
        // such as "Pain changé ici".
        EXPECT_EQ(QStringList({l.value("produit").toString(), l.value("status").toString(), l.value("etat").toString()}),
                  QStringList({c.local, c.statut, c.etat}))
            << c.serveur.toStdString();
    }
}
}
}
