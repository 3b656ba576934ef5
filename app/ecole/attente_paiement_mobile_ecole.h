#pragma once
#include <QString>
#include <QVariantMap>
#include <qcoro/qcorotask.h>

namespace zolt {

// School-fee payments by mobile money accepted by the gateway and not recorded yet. Each one
// is kept on this device (never uploaded) from the moment the gateway accepts it, so that a
// payment confirmed after its page was closed is still recorded.
namespace attente_mobile_ecole {

// Keeps the prepared sale row of an accepted request and its gateway reference.
void memoriser(const QString& transactionId, const QVariantMap& ligne);
// The row was recorded, or the gateway refused it.
void oublier(const QString& iu);
// Writes a school-fee sale row (locally or online), with the class and section of that year's
// enrolment, then rewrites the enrolment's paid total. Throws when the row cannot be written.
QCoro::Task<> enregistrerVenteFrais(QVariantMap ligne);
// Asks the gateway once about each kept payment: a confirmed one is recorded, a refused one
// dropped, a pending one kept. Returns the invoice numbers recorded.
QCoro::Task<QStringList> verifierEnAttente();
}
}
