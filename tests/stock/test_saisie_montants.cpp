// The prices and the quantity typed in the stock movement dialog: what does not read (a price
// to the cent, a quantity to the thousandth, finite, under the bound, never negative) is refused
// before any movement is written, the dialog keeping the typed text; what reads is written exactly.
#include "outils_stock_tests.h"
#include "navigateur_de_test.h"
#include "saisies_montants.h"
#include "services/stock_service.h"
#include "stock/entree_stock.h"
#include "stock/mouvement_stock.h"
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMap>

namespace zolt::test {
namespace test_saisie_montants_stock {

struct SaisieMouvement {
    const char* champ;   // prixAchat, prixVente or quantite
    const char* colonne; // what the movement row keeps of it
    const char* saisi;
    bool accepte;
    double valeur;
};

class SaisieStock : public AvecStock {
protected:
    std::unique_ptr<Fenetre> f;
    void TearDown() override
    {
        supprimerDialoguesOuverts();
        f.reset();
        AvecStock::TearDown();
    }
};

TEST_F(SaisieStock, AMovementIsWrittenOnlyWithPricesAndAQuantityThatRead)
{
    produit("Savon", "E1", 10);
    f = std::make_unique<Fenetre>(1366, 800);
    auto* e = new EntreesScreen;
    f->nav->push(e);
    ASSERT_TRUE(attendreQue([e] { return e->demarre(); }));
    QList<SaisieMouvement> cas;
    for (const char* champ : {"prixAchat", "prixVente", "quantite"}) {
        const bool quantite = QString(champ) == "quantite";
        const char* colonne = quantite ? "qte" : QString(champ) == "prixAchat" ? "pa" : "pv";
        // A quantity counts thousandths: three digits after the mark are its decimals, where a
        // price refuses them (cents, or thousands written with a point).
        const QMap<QString, double> milliemes{{"1500.505", 1500.505}, {"1.000", 1}, {"12,300", 12.3}, {"250.000", 250}};
        for (const SaisieTypee& s : saisiesArgent()) {
            const bool enMilliemes = quantite && milliemes.contains(s.texte);
            cas.append({champ, colonne, s.texte, s.accepte || enMilliemes, enMilliemes ? milliemes.value(s.texte) : s.valeur});
        }
    }
    for (const SaisieMouvement& c : cas) {
        SCOPED_TRACE(std::string(c.champ) + " « " + c.saisi + " »");
        supprimerDialoguesOuverts();
        Horloge::avancer(1000);
        DialogueMouvementStock* d = nullptr;
        for (const auto& l : e->modele()->lignes())
            if (StockService::bcStr(l.value("barcode")) == "E1") e->_showAddQuantityModal(l);
        ASSERT_TRUE(attendreQue([&] { return !f->fenetre->findChildren<DialogueMouvementStock*>("dialogueMouvement").isEmpty(); }));
        d = f->fenetre->findChildren<DialogueMouvementStock*>("dialogueMouvement").last();
        const int mouvements = bdd().db().scalaire("SELECT COUNT(*) FROM entre_sorties WHERE operation = 'Entree'").toInt();
        choisir(d, "operation", "Entree");
        saisir(d, "quantite", "5");
        saisir(d, c.champ, QString::fromUtf8(c.saisi));
        QPointer<DialogueMouvementStock> garde(d);
        cliquer(d, "enregistrer");
        QDialog* r = nullptr;
        ASSERT_TRUE(attendreQue([&] { return (r = dialogue<QDialog>("dialogueResultat")) != nullptr; }));
        const QString titre = r->windowTitle(), message = trouver<QLabel>(r, "messageResultat")->text();
        r->close();
        QCoreApplication::processEvents();
        if (c.accepte) {
            EXPECT_EQ(titre, "Succès") << message.toStdString();
            const auto l = bdd().rawQuery("SELECT * FROM entre_sorties WHERE operation = 'Entree' ORDER BY id DESC LIMIT 1");
            ASSERT_EQ(l.size(), 1);
            EXPECT_DOUBLE_EQ(l.first().value(c.colonne).toDouble(), c.valeur);
            continue;
        }
        EXPECT_EQ(titre, "Erreur");
        EXPECT_EQ(message, "Veuillez remplir les champs correctement.");
        EXPECT_EQ(bdd().db().scalaire("SELECT COUNT(*) FROM entre_sorties WHERE operation = 'Entree'").toInt(), mouvements);
        ASSERT_TRUE(garde) << "the dialog stays open";
        EXPECT_FALSE(garde->enregistrement());
        EXPECT_EQ(trouver<QLineEdit>(garde, c.champ)->text(), QString::fromUtf8(c.saisi));
        // A refused dialog stays open under the next one.
    }
}
}
}
