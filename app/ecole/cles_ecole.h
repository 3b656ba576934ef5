#pragma once
#include <QDateTime>
#include <QString>
#include <functional>

namespace zolt {

// The school rows keyed by their time: the 14 digits yyyyMMddHHmmss of the clock followed by
// four random characters, so two rows of one second never share a key.
QString cleSecondeEcole();
QString chiffresSeconde(const QDateTime& instant);

// A number people read, made from the clock's second: the first second from now whose number
// `prise` does not report as already held (as the sale's invoice number moves on).
QDateTime secondeLibre(const std::function<bool(const QString& chiffres)>& prise);
}
