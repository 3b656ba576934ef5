// Screens of several areas and sectors, each opened and driven up to one write of its own (a
// form saved, a row deleted): the tables of cases that make such writes fail or meet a long write.
#pragma once
#include "marchand_de_test.h"
#include "pilotage_ecrans.h"
#include <QList>
#include <QString>
#include <functional>

namespace zolt::test {

struct EcranQuiEcrit {
    const char* nom;
    const char* table;   // where the write goes
    std::function<QWidget*(Fenetre&)> ouvrir;
    // Drives the screen up to its write; the last step is the click that makes it.
    std::function<void(Fenetre&, QWidget*)> ecrire;
    QString quoi;   // what the screen says was not saved when the write fails
    bool ajoute = true;   // the write adds a row; else it changes or removes one
};

// A signed-in merchant whose screens write.
class AvecEcransQuiEcrivent : public AvecMarchand {
protected:
    // Lays the rows the screens need (a purchase order to delete, a salon service to sell) for
    // the merchant's branch, and gives the screens.
    QList<EcranQuiEcrit> ecransQuiEcrivent();
};
}
