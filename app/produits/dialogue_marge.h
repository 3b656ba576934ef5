#pragma once
#include <QString>
#include <qcoro/qcorotask.h>

class QLineEdit;
class QWidget;

namespace zolt {

// The margin dialog of the product forms: a percentage added to the cost gives the selling price.
// The wholesale price follows while typing; "Confirmer" writes the price into the selling and
// wholesale prices. A percentage that does not read (a markup of at most 1000 %, to the
// hundredth) is refused with its reason, the dialog and its text kept.
QCoro::Task<> dialogueMarge(QWidget* ecran, QString titre, QLineEdit* cout, QLineEdit* prixVente, QLineEdit* prixGros);
}
