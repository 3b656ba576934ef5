#pragma once
#include <QString>
#include <qcoro/qcorotask.h>

class QLineEdit;
class QWidget;

namespace zolt {

// The margin dialog of the product forms: a percentage added to the cost gives the selling price.
// The wholesale price follows while typing; "Confirmer" writes the price into the selling and
// wholesale prices. `refuserIllisible`: a percentage that does not read as a number is refused
// (else only an empty one is, and the last generated price is written).
QCoro::Task<> dialogueMarge(QWidget* ecran, QString titre, QLineEdit* cout, QLineEdit* prixVente, QLineEdit* prixGros,
                            bool refuserIllisible);
}
