#pragma once
// A stock movement typed as the clerk types it: the stock screen in the program's window, the
// product found by its search, its movement dialog filled and saved, the result dialog read and
// closed.
#include "pilotage_ecrans.h"
#include "services/stock_service.h"
#include "stock/entree_stock.h"
#include "stock/mouvement_stock.h"
#include <QDialog>
#include <QLabel>
#include <memory>

namespace zolt::test {

class SaisieMouvement {
    // The fixture's waits, which turn the event loop.
    struct Attente : ZoltTest {
        using ZoltTest::attendreQue;
    };

public:
    // The movement dialog opened on the product of that barcode; null when the screen does not
    // show it.
    DialogueMouvementStock* ouvrir(const QString& barcode)
    {
        if (!_fenetre) {
            _fenetre = std::make_unique<Fenetre>(1366, 800);
            _fenetre->nav->push(new EntreesScreen);
        }
        auto* ecran = qobject_cast<EntreesScreen*>(_fenetre->courant());
        EXPECT_TRUE(ecran && Attente::attendreQue([ecran] { return ecran->demarre(); }));
        if (!ecran) return nullptr;
        saisir(ecran, "champRecherche", barcode);
        QVariantMap ligne;
        EXPECT_TRUE(Attente::attendreQue([&] {
            for (const auto& l : ecran->modele()->lignes())
                if (StockService::bcStr(l.value("barcode")) == barcode) {
                    ligne = l;
                    return true;
                }
            return false;
        })) << barcode.toStdString();
        if (ligne.isEmpty()) return nullptr;
        ecran->_showAddQuantityModal(ligne);
        const auto dialogues = _fenetre->fenetre->findChildren<DialogueMouvementStock*>("dialogueMouvement");
        return dialogues.isEmpty() ? nullptr : dialogues.last();
    }

    // The dialog filled and saved; the result dialog's message, closed.
    static QString enregistrer(DialogueMouvementStock* d, const QString& operation, const QString& quantite)
    {
        if (!d) return {};
        choisir(d, "operation", operation);
        saisir(d, "quantite", quantite);
        cliquer(d, "enregistrer");
        QDialog* r = nullptr;
        EXPECT_TRUE(Attente::attendreQue([&] { return (r = dialogue<QDialog>("dialogueResultat")) != nullptr; }));
        if (!r) return {};
        const QString texte = trouver<QLabel>(r, "messageResultat")->text();
        r->close();
        QCoreApplication::processEvents();
        return texte;
    }
    QString enregistrer(const QString& barcode, const QString& operation, const QString& quantite)
    {
        return enregistrer(ouvrir(barcode), operation, quantite);
    }

    void fermer() { _fenetre.reset(); }

private:
    std::unique_ptr<Fenetre> _fenetre;
};
}
