// The stock screen and its movement dialog, in both data modes, against the demo server.
#include "outils_stock_tests.h"
#include "components/feuille_bas.h"
#include "services/stock_service.h"
#include "stock/entree_stock.h"
#include "stock/mouvement_stock.h"
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QStackedWidget>
#include <QListView>
#include <QPlainTextEdit>
#include <QSet>
#include <QTableView>

namespace zolt::test {
namespace {

// Base of the screen tests. A test calls ouvrir, then mouvementSur for a dialog on one product,
// then enregistrer, which saves and hands back the result's texts. Products, movements,
// preferences and server rows are put in place before ouvrir, since the screen loads as it opens.
class EcranStock : public AvecStock {
protected:
    // Holds one window at a time. A screen pointer got from ouvrir is good until the next call to
    // ouvrir or the teardown.
    std::unique_ptr<Fenetre> f;

    void TearDown() override
    {
        // The window is destroyed before the base fixture's own teardown, so that no screen
        // outlives what that teardown undoes.
        f.reset();
        AvecStock::TearDown();
    }

    EntreesScreen* ouvrir(int largeur = 1366)
    {
        // The new window is built before the assignment destroys the previous one, so a test that
        // opens twice must drop the pointers of its first screen.
        f = std::make_unique<Fenetre>(largeur, 800);
        auto* e = new EntreesScreen;
        f->nav->push(e);
        // Returns only once the screen says it has started, so that callers can read the model
        // straight away. This is an EXPECT because an ASSERT can't be used in a function that
        // returns a value: after a timeout the screen is still returned.
        EXPECT_TRUE(attendreQue([e] { return e->demarre(); }));
        return e;
    }

    // Opens the movement dialog on the product with this barcode. An unknown barcode records a
    // failure and gives nullptr, so callers check the pointer before using it.
    DialogueMouvementStock* mouvementSur(EntreesScreen* e, const QString& barcode)
    {
        // Only the rows already loaded in the model are searched: a product on a later page would
        // count as absent.
        for (const auto& l : e->modele()->lignes())
            if (StockService::bcStr(l.value("barcode")) == barcode) {
                e->_showAddQuantityModal(l);
                // The newest dialog (a refused one stays open under it).
                return f->fenetre->findChildren<DialogueMouvementStock*>("dialogueMouvement").last();
            }
        ADD_FAILURE() << "produit absent : " << barcode.toStdString();
        return nullptr;
    }

    // Fills the dialog, saves and returns the result dialog's title and message (closing it).
    QPair<QString, QString> enregistrer(DialogueMouvementStock* d, const QString& operation, const QString& quantite,
                                        const std::function<void(DialogueMouvementStock*)>& autre = {})
    {
        // An empty operation leaves the dialog's choice as it opened, which is how the refusal for
        // a missing operation is reached.
        if (!operation.isEmpty()) choisir(d, "operation", operation);
        saisir(d, "quantite", quantite);
        // The extra fields come after the operation and the quantity, and before the save, so that
        // they are filled in with the operation already chosen.
        if (autre) autre(d);
        QPointer<DialogueMouvementStock> garde(d);
        cliquer(d, "enregistrer");
        QDialog* r = nullptr;
        // The lambda sets r as soon as the result dialog exists. After a timeout r is still null
        // and a pair of empty strings goes back, which fails the caller's comparison instead of
        // crashing here.
        EXPECT_TRUE(attendreQue([&] { return (r = dialogue<QDialog>("dialogueResultat")) != nullptr; }));
        if (!r) return {};
        // Both texts are copied before the close, after which r is not used again.
        const QPair<QString, QString> texte = {r->windowTitle(), trouver<QLabel>(r, "messageResultat")->text()};
        r->close();
        // Lets the events raised by the close run before the test goes on to its next dialog.
        QCoreApplication::processEvents();
        return texte;
    }
};

TEST_F(EcranStock, TheListShowsTheBranchsLiveStockedProductsPageByPage)
{
    // 31 products, one more than a page of 30, named "Article 00" to "Article 30" with barcodes B0
    // to B30. The stock is i, so the first has none and must still be listed.
    for (int i = 0; i < 31; ++i) produit(QString("Article %1").arg(i, 2, 10, QChar('0')), QString("B%1").arg(i), i);
    // Four products that must stay out, each for one reason: a service, a null nature, a status of
    // '1', and another branch. One let through would also push the total over 31.
    produit("Coupe", "SV", 0, "Service");
    produit("Sans nature", "SN", 0, QVariant());
    const qint64 supprime = produit("Ancien", "DEL", 0);
    bdd().rawUpdate("UPDATE produits SET status = '1' WHERE id = ?", {supprime});
    produit("Ailleurs", "AIL", 0, "Produit", "autre-succursale");

    EntreesScreen* e = ouvrir();
    EXPECT_EQ(e->modele()->rowCount(), 30);
    EXPECT_TRUE(e->plusDePages());
    // The second page brings the one remaining product, 30 + 1 = 31, and clears plusDePages.
    attendre(e->_loadMoreProduits());
    EXPECT_EQ(e->modele()->rowCount(), 31);
    EXPECT_FALSE(e->plusDePages());
    // Asking again past the last page must neither add rows nor repeat those already there.
    attendre(e->_loadMoreProduits());
    EXPECT_EQ(e->modele()->rowCount(), 31);
    for (const auto& l : e->modele()->lignes())
        EXPECT_FALSE(QStringList({"SV", "SN", "DEL", "AIL"}).contains(l.value("barcode").toString()));

    // The search matches any part of the name or of the barcode, whatever the case.
    saisir(e, "champRecherche", "ARTICLE 1");
    // Waits for both the new term, which the screen keeps in lower case, and the end of its first
    // page. With the term alone, the count below could be read from the previous list.
    ASSERT_TRUE(attendreQue([e] { return e->recherche() == "article 1" && !e->chargementPremierePage(); }));
    // "Article 10" to "Article 19" match, hence 10 rows.
    EXPECT_EQ(e->modele()->rowCount(), 10);
    saisir(e, "champRecherche", "b30");
    ASSERT_TRUE(attendreQue([e] { return e->recherche() == "b30" && !e->chargementPremierePage(); }));
    ASSERT_EQ(e->modele()->rowCount(), 1);
    // A search of blanks counts as none: the list returns to its first full page of 30.
    saisir(e, "champRecherche", "   ");
    ASSERT_TRUE(attendreQue([e] { return e->recherche().isEmpty() && e->modele()->rowCount() == 30; }));
}

TEST_F(EcranStock, TodaysEntriesAndReturnsShowInTheirColumnAndTheTitle)
{
    const qint64 a = produit("Eau", "E1", 10);
    // Of the four movements, the return of 2 and the entry of 3 count for today. The exit is not
    // an entry, and the entry of 9 bears another date.
    mouvement("E1", "Retour", 2, {{"id_produit", QString::number(a)}});
    mouvement("E1", "Entree", 3, {{"id_produit", QString::number(a)}});
    mouvement("E1", "Sortie", 1, {{"id_produit", QString::number(a)}});
    mouvement("E1", "Entree", 9, {{"id_produit", QString::number(a)}, {"date_operation", "2026-12-14"}});
    EntreesScreen* e = ouvrir();
    // Counts movements and not distinct products: both belong to the same product, yet the title
    // says 2.
    EXPECT_EQ(e->compteDuJour(), 2);
    EXPECT_EQ(trouver<QLabel>(e, "compteDuJour")->text(), "2 Produits");
    // Keyed by the product's id as text: 2 + 3 = 5.
    EXPECT_DOUBLE_EQ(e->entreesDuJour().value(QString::number(a)), 5);
    EXPECT_EQ(e->modele()->index(0, ModeleStock::EntreCeJour).data().toString(), "5.00");
    EXPECT_EQ(e->modele()->index(0, ModeleStock::Prix).data().toString(), "2 USD") << "l'administrateur voit le prix d'achat";
}

TEST_F(EcranStock, AnEntryAnchorsTheOldStockRecomputesItAndUploadsAtOnce)
{
    // The product has a stock of 7 but no movement in the journal, which is what makes the save
    // write an opening balance first.
    const qint64 p = produit("Eau minérale", "5012345678900", 7);
    EntreesScreen* e = ouvrir();
    auto* d = mouvementSur(e, "5012345678900");
    ASSERT_NE(d, nullptr);
    const auto r = enregistrer(d, "Entree", "5", [](DialogueMouvementStock* d) {
        saisir(d, "numeroFacture", "4471");
        saisir(d, "prixAchat", "2.5");
    });
    EXPECT_EQ(r.first, "Succès");
    EXPECT_EQ(r.second, "✅ Quantité ajoutée avec succès !");
    // 7 carried over + 5 entered = 12.
    EXPECT_DOUBLE_EQ(qte(p), 12);

    const auto lignes = bdd().rawQuery("SELECT * FROM entre_sorties ORDER BY id");
    // The order by id matters: the opening balance of 7 must come before the entry, so that the
    // journal adds up to the cached quantity.
    ASSERT_EQ(lignes.size(), 2);
    EXPECT_EQ(lignes[0].value("operation").toString(), "Report initial");
    EXPECT_DOUBLE_EQ(lignes[0].value("qte").toDouble(), 7);
    const auto m = lignes[1];
    EXPECT_EQ(m.value("operation").toString(), "Entree");
    // The expected number is built from the clock at this point, so it matches only while Horloge
    // gives the same second as at the save.
    EXPECT_EQ(m.value("num").toString(), "EL7" + Horloge::maintenant().toUTC().toString("yyyyMMdd'T'HHmmss'Z'"));
    EXPECT_TRUE(m.value("iu").toString().startsWith("VEK7"));
    EXPECT_EQ(m.value("user").toString(), "Kasa Mbuyi");
    EXPECT_EQ(m.value("id_user").toString(), "kasa@boutique.cd");
    EXPECT_EQ(m.value("numero_facture").toString(), "4471");
    EXPECT_EQ(m.value("type_entree").toString(), "detail");
    EXPECT_DOUBLE_EQ(m.value("new_qte").toDouble(), 12);
    EXPECT_EQ(m.value("etat").toString(), "ok") << "envoyé aussitôt et marqué";
    // The purchase price typed in the dialog is also carried to the product's own row.
    EXPECT_DOUBLE_EQ(bdd().rawQuery("SELECT pa FROM produits WHERE id = ?", {p}).value(0).value("pa").toDouble(), 2.5);

    // The server got the movement (not the opening balance), barcode as text.
    const auto srv = serveurMouvements();
    ASSERT_EQ(srv.size(), 1);
    EXPECT_EQ(srv[0].value("iu").toString(), m.value("iu").toString());
    EXPECT_EQ(srv[0].value("barcode").toString(), "5012345678900");
    // The open screen shows the new stock and the day's entry without being reopened.
    EXPECT_EQ(e->modele()->index(0, ModeleStock::EnStock).data().toString(), "12.00");
    EXPECT_DOUBLE_EQ(e->entreesDuJour().value(QString::number(p)), 5);
    EXPECT_TRUE(f->aAffiche("Export réussi"));
}

TEST_F(EcranStock, RefusalsWriteNothing)
{
    produit("Eau", "E1", 10);
    struct Cas {
        const char* role;
        const char* operation;
        const char* quantite;
        const char* message;
    };
    // The stock is 10. An exit of 11 is refused for its quantity whatever the role, while the
    // User's exit of 2, which the stock covers, is refused for the role. The quantity check
    // therefore speaks first.
    const Cas cas[] = {
        {"Admin", "Entree", "0", "Veuillez remplir les champs correctement."},
        {"Admin", "Entree", "abc", "Veuillez remplir les champs correctement."},
        {"Admin", "", "2", "Choisissez l'opération."},
        {"Admin", "Sortie", "11", "Quantité insuffisante."},
        {"User", "Sortie", "11", "Quantité insuffisante."},
        {"User", "Sortie", "2", "Rôle non autorisé."},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(std::string(c.role) + " " + c.operation + " " + c.quantite);
        // The role is set before the screen opens, and each case gets a new window, so that
        // nothing carries over from the one before.
        prefs().setString("role", c.role);
        EntreesScreen* e = ouvrir();
        auto* d = mouvementSur(e, "E1");
        ASSERT_NE(d, nullptr);
        const auto r = enregistrer(d, c.operation, c.quantite);
        EXPECT_EQ(r.first, "Erreur");
        EXPECT_EQ(r.second, c.message);
        // After a refusal the dialog must not stay in its saving state.
        EXPECT_FALSE(d->enregistrement());
        // Not even the opening balance may be left behind, though the product has stock and no
        // journal.
        EXPECT_TRUE(bdd().rawQuery("SELECT 1 FROM entre_sorties").isEmpty());
    }
}

TEST_F(EcranStock, ExitsWithinStockLossesAboveItAndWholesaleUnits)
{
    prefs().setString("vente_gros_detail", "oui");
    // 30 units in packages of 12. The second product has no package size, to reach the other
    // branch of the conversion.
    const qint64 carton = produit("Eau", "E1", 30, "Produit", {}, {{"qte_par_gros", 12.0}});
    const qint64 sansTaille = produit("Sel", "S1", 5);
    EntreesScreen* e = ouvrir();

    EXPECT_EQ(enregistrer(mouvementSur(e, "E1"), "Sortie", "2", [](DialogueMouvementStock* d) { choisir(d, "type", "gros"); }).second,
              "✅ Quantité ajoutée avec succès !");
    auto m = bdd().rawQuery("SELECT * FROM entre_sorties WHERE operation = 'Sortie'").value(0);
    // qte is in retail units, 2 × 12 = 24, while qte_gros keeps the 2 packages as typed. The stock
    // goes from 30 to 6, which is why one more package of 12 is refused below.
    EXPECT_DOUBLE_EQ(m.value("qte").toDouble(), 24);
    EXPECT_DOUBLE_EQ(m.value("qte_gros").toDouble(), 2);
    EXPECT_DOUBLE_EQ(m.value("qte_detail").toDouble(), 0);
    EXPECT_DOUBLE_EQ(qte(carton), 6);
    // One more carton than the stock holds.
    EXPECT_EQ(enregistrer(mouvementSur(e, "E1"), "Sortie", "1", [](DialogueMouvementStock* d) { choisir(d, "type", "gros"); }).second,
              "Quantité insuffisante.");

    // Without a package size "gros" counts retail units; a loss may exceed the stock, with its reason.
    EXPECT_EQ(enregistrer(mouvementSur(e, "S1"), "Perdu", "8", [](DialogueMouvementStock* d) {
                  choisir(d, "type", "gros");
                  // The spaces around the reason are there to be trimmed before it is stored.
                  d->findChild<QPlainTextEdit*>("motif")->setPlainText("  carton tombé  ");
              }).second,
              "✅ Quantité ajoutée avec succès !");
    m = bdd().rawQuery("SELECT * FROM entre_sorties WHERE operation = 'Perdu'").value(0);
    EXPECT_DOUBLE_EQ(m.value("qte").toDouble(), 8);
    EXPECT_DOUBLE_EQ(m.value("qte_gros").toDouble(), 0);
    EXPECT_DOUBLE_EQ(m.value("qte_detail").toDouble(), 8);
    EXPECT_EQ(m.value("motif").toString(), "carton tombé");
    // 5 − 8 = −3: a loss is recorded in full and the stock may go below zero, unlike an exit.
    EXPECT_DOUBLE_EQ(qte(sansTaille), -3);
}

TEST_F(EcranStock, OnlineTheServerListsRecordsAndTransfers)
{
    prefs().setString("internet_only", "oui");
    const QString autre = demo::succursales::ajouter(serveur(), idm, "Dépôt", "VENTE EN GROS ET DETAIL");
    auto& s = demo::stock::base(serveur());
    // Inserted with a quantity of 0: the 10 shown later comes from the movement recorded next. The
    // barcode is bound to keep its leading zeros through the whole path.
    s.execute("INSERT INTO srv_produits (produit, pa, pv, qte, idm, id_suc, barcode, nature, devise, status) "
              "VALUES ('Riz 25 kg', 20, 25, 0, ?, ?, '0012', 'Produit', 'USD', '0')",
              {idm, idsuc});
    demo::stock::enregistrerMouvement(serveur(), QJsonObject{{"iu", "S-1"}, {"idm", idm}, {"id_suc", idsuc}, {"barcode", "0012"},
                                                             {"operation", "Entree"}, {"qte", 10}, {"date_operation", "2026-12-01"}});

    EntreesScreen* e = ouvrir();
    ASSERT_EQ(e->modele()->rowCount(), 1);
    EXPECT_EQ(e->modele()->index(0, ModeleStock::CodeBarres).data().toString(), "0012")
        << "le code reste le texte du serveur, zéros de tête compris";
    EXPECT_EQ(e->modele()->index(0, ModeleStock::EnStock).data().toString(), "10.00");
    EXPECT_EQ(e->succursales().size(), 2);

    // A return in this branch.
    auto r = enregistrer(mouvementSur(e, "0012"), "Retour", "2");
    EXPECT_EQ(r.second, "✅ Quantité ajoutée avec succès !");
    EXPECT_EQ(e->modele()->index(0, ModeleStock::EnStock).data().toString(), "12.00");
    EXPECT_TRUE(bdd().rawQuery("SELECT 1 FROM entre_sorties").isEmpty()) << "rien n'est écrit localement";

    // A transfer to the other branch: "Transfert" N here, "Entree" N + "D" there.
    r = enregistrer(mouvementSur(e, "0012"), "Transfert", "4", [&](DialogueMouvementStock* d) { choisir(d, "destination", "Dépôt"); });
    EXPECT_EQ(r.second, "Transfert effectué avec succès !");
    EXPECT_EQ(e->modele()->index(0, ModeleStock::EnStock).data().toString(), "8.00");
    const auto srv = serveurMouvements();
    // The seeded entry, the return, then the two sides of the transfer, in that order. The indexes
    // 2 and 3 below rely on it.
    ASSERT_EQ(srv.size(), 4);
    EXPECT_EQ(srv[2].value("operation").toString(), "Transfert");
    EXPECT_EQ(srv[3].value("operation").toString(), "Entree");
    EXPECT_EQ(srv[3].value("id_suc").toString(), autre);
    EXPECT_EQ(srv[3].value("num").toString(), srv[2].value("num").toString() + "D");
    // The product was created for the first branch only, so the 4 units in the other one come from
    // the transfer alone.
    EXPECT_EQ(demo::stock::produit(serveur(), idm, autre, "0012").value("qte").toDouble(), 4);

    // A transfer to itself is refused before any call.
    r = enregistrer(mouvementSur(e, "0012"), "Transfert", "1", [&](DialogueMouvementStock* d) {
        // The current branch is picked by its id, held as the entry's data, and not by its label.
        auto* dest = d->findChild<QComboBox*>("destination");
        dest->setCurrentIndex(dest->findData(idsuc));
    });
    EXPECT_EQ(r.second, "La succursale de destination doit être différente de la provenance.");
}

TEST_F(EcranStock, EveryFieldOfTheMovementDialogStartsInTheSameColumn)
{
    // These options add fields to the dialog, so that the alignment is checked on a fuller form.
    for (const char* option : {"vente_gros_detail", "gerer_fournisseur", "gerer_les_produits_avec_date_expiration"})
        prefs().setString(option, "oui");
    produit("Eau minérale 50 cl", "E1", 24);
    EntreesScreen* e = ouvrir();
    for (const char* operation : {"Entree", "Sortie"}) {
        SCOPED_TRACE(operation);
        DialogueMouvementStock* d = mouvementSur(e, "E1");
        ASSERT_NE(d, nullptr);
        choisir(d, "operation", operation);
        // Lets the layout settle after the change of operation, before positions are read.
        QCoreApplication::processEvents();
        QSet<int> colonnes;
        QStringList champs;
        for (QWidget* w : d->findChildren<QWidget*>()) {
            // Hidden fields have no meaningful position, and unnamed widgets are not the form's
            // own fields.
            if (!w->isVisible() || w->objectName().isEmpty()) continue;
            if (!qobject_cast<QLineEdit*>(w) && !qobject_cast<QComboBox*>(w) && !qobject_cast<QPlainTextEdit*>(w)) continue;
            // Left edge in the dialog's coordinates, whatever containers the field is nested in.
            // Equal edges merge in the set, so one value left means one column.
            colonnes.insert(w->mapTo(d, QPoint(0, 0)).x());
            champs << w->objectName();
        }
        // Without this minimum, a dialog showing a single field would pass the column check.
        EXPECT_GE(champs.size(), 8) << champs.join(',').toStdString();
        EXPECT_EQ(colonnes.size(), 1) << champs.join(',').toStdString();
        if (QString(operation) == "Sortie") {
            EXPECT_TRUE(champs.contains("motif"));
            photo(f->fenetre.get(), "stock_mouvement_options");
        }
    }
}

TEST_F(EcranStock, NarrowWindowsShowCardsAndWideOnesTheTable)
{
    const qint64 p = produit("Eau minérale 50 cl", "5012345678900", 24);
    // The empty barcode is deliberate: the card text for it is checked at the end.
    produit("Sel", "", 3);
    mouvement("5012345678900", "Entree", 4, {{"id_produit", QString::number(p)}});
    EntreesScreen* large = ouvrir(1366);
    EXPECT_TRUE(trouver<QTableView>(large, "tableauProduits")->isVisible());
    EXPECT_FALSE(trouver<QListView>(large, "cartesProduits")->isVisible());
    photo(f->fenetre.get(), "stock_1366");
    large->_showAddQuantityModal(large->modele()->ligne(0));
    QCoreApplication::processEvents();
    photo(f->fenetre.get(), "stock_mouvement_1366");

    // This destroys the wide window, so large must not be used from here on.
    EntreesScreen* etroit = ouvrir(819);
    QCoreApplication::processEvents();
    // The choice between table and cards is measured on the body, not on the window. This makes
    // sure the body really is under the threshold before the views are checked.
    ASSERT_LT(etroit->findChild<QStackedWidget*>("corps")->width(), EntreesScreen::largeurTableau);
    EXPECT_FALSE(trouver<QTableView>(etroit, "tableauProduits")->isVisible());
    EXPECT_TRUE(trouver<QListView>(etroit, "cartesProduits")->isVisible());
    EXPECT_TRUE(etroit->modele()->index(1, ModeleStock::Carte).data().toString().contains("Sans code-barres"));
    EXPECT_TRUE(etroit->modele()->index(0, ModeleStock::Carte).data().toString().contains("Quantité entrée : 4.00"));
    photo(f->fenetre.get(), "stock_etroit");
}
}
}
