#pragma once
#include "outils_personnel.h"
#include "cartes/carte_designer_screen.h"
#include <QDialog>
#include <QPointer>

namespace zolt::test {

// A card designer in the test's window, whose generation and photo store end before the case does.
class CarteTest : public PersonnelTest {
protected:
    std::unique_ptr<Fenetre> f;
    void TearDown() override
    {
        fermerEcran();
        PersonnelTest::TearDown();
    }
    void fermerEcran()
    {
        if (f)
            for (auto* e : f->fenetre->findChildren<CarteDesignerScreen*>()) attendreQue([e] { return !e->occupe() && !e->enregistrementPhoto(); }, 45000);
        f.reset();
    }
    CarteDesignerScreen* ouvrir(CarteDesignerScreen* e, int largeur = 1366)
    {
        fermerEcran();
        f = std::make_unique<Fenetre>(largeur, 800);
        f->nav->push(e);
        return e;
    }
    // The dialog of that name once it is open (none after five seconds).
    template <typename D = QDialog>
    static D* attendreDialogue(const QString& nom)
    {
        D* d = nullptr;
        attendreQue([&] { return (d = dialogue<D>(nom)) != nullptr; });
        return d;
    }
    // Ends a dialog with that button and waits for the screen to take the answer.
    static void fermer(QDialog* d, const char* bouton)
    {
        QPointer<QDialog> garde(d);
        cliquer(d, bouton);
        attendreQue([&] { return !garde; });
    }
};
}
