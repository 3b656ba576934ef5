#pragma once
// The catalogue tests: a signed-in administrator with products, the catalogue opened in the
// program's window, and the server's copy of products for the online cases.
#include "../stock/outils_stock_tests.h"
#include "catalogue/modele_produits.h"
#include "catalogue/produits_screen.h"
#include "navigateur_de_test.h"
#include "scripts_stock.h"
#include <QDialog>
#include <QScrollBar>
#include <QListView>
#include <QTableView>

namespace zolt::test {

class AvecCatalogue : public AvecStock {
protected:
    std::unique_ptr<Fenetre> f;
    void TearDown() override
    {
        f.reset();
        supprimerDialoguesOuverts();
        AvecStock::TearDown();
    }

    ProduitsScreen* ouvrir(int largeur = 1366, int hauteur = 800)
    {
        f = std::make_unique<Fenetre>(largeur, hauteur);
        auto* p = new ProduitsScreen;
        f->nav->push(p);
        EXPECT_TRUE(attendreQue([p] { return p->demarre(); })) << f->messages().join("|").toStdString();
        return p;
    }

    // A live product of the server's branch.
    qint64 produitServeur(const QString& nom, const QString& barcode, double qte, const QString& suc = {}, const QString& nature = "Produit")
    {
        auto& db = demo::stock::base(serveur());
        db.execute("INSERT INTO srv_produits (produit, barcode, qte, report, pa, pv, idm, id_suc, status, nature, devise) "
                   "VALUES (?, ?, ?, ?, 2, 3, ?, ?, '0', ?, 'USD')",
                   {nom, barcode, qte, qte, idm, suc.isEmpty() ? idsuc : suc, nature});
        return db.dernierId();
    }

    static QStringList noms(const Lignes& l)
    {
        QStringList n;
        for (const auto& x : l) n << x.value("produit").toString();
        return n;
    }

    // Waits for the dialog, then clicks one of its buttons.
    static void repondre(const QString& dialogueNom, const QString& boutonNom)
    {
        QDialog* d = nullptr;
        ASSERT_TRUE(attendreQue([&] { return (d = dialogue<QDialog>(dialogueNom)) != nullptr; })) << dialogueNom.toStdString();
        cliquer(d, boutonNom);
    }
};
}
