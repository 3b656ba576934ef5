#pragma once
#include "services/cout_revient_service.h"
#include <QList>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

class QWidget;

namespace zolt {

// What the cost-price sheet hands back when the user carried the total into the form.
struct ResultatCoutRevient {
    double total = 0;
    QString erreur;   // why the lines were not stored, when they were not
};

// Opens the sheet that composes a cost price from charge lines. With a barcode the lines are the
// product's own and are stored on validation; without one (a product not created yet) they come
// from and go back to `charges`. Nothing when the sheet was closed without validation.
QCoro::Task<std::optional<ResultatCoutRevient>> ouvrirCoutRevient(QWidget* ecran, QString barcode, QString devise, double prixAchat,
                                                                  QList<ChargeRevient>* charges = nullptr);

// A number without decimals when whole (12), else in its shortest form (12.5).
QString nombreCoutRevient(double x);
}
