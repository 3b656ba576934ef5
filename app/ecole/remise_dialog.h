#pragma once
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class QWidget;

namespace zolt {
// The scholarship or reduction of one line of a learner's fee scale for a school year: the kind,
// the value and the reason, with the net previewed. Completes with the learner's new scale when
// the discount was stored; nothing when the line has no code, the user cancels, or the learner
// has no enrolment that year. `applique` (when given) tells the last two apart: it is set once
// "Appliquer" is pressed.
QCoro::Task<std::optional<QVariantList>> _dialogRemise(QWidget* parent, QString matricule, QString annee, QVariantMap ligne,
                                                       QVariantList bareme, std::shared_ptr<bool> applique = {});
}
