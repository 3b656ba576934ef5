#pragma once
#include <QDateTime>
#include <QString>

namespace zolt {

// The reference of a category made on this device, which is also its row key: "A", the local
// time as yyyyMMddHHmmss, four letters drawn from the secure source and "L". The letters keep
// apart the categories made within one second.
QString referenceCategorie(const QDateTime& instant);
}
