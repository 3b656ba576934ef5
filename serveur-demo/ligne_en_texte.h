#pragma once
#include "services/nombres.h"
#include <QJsonObject>
#include <QJsonValue>
#include <QVariantMap>

namespace demo {
// A stored row as the product's server prints it: numbers as text, nulls as null.
inline QJsonObject ligneEnTexte(const QVariantMap& ligne)
{
    QJsonObject o;
    for (auto it = ligne.cbegin(); it != ligne.cend(); ++it) {
        const QVariant& v = it.value();
        if (v.isNull()) o.insert(it.key(), QJsonValue::Null);
        else if (v.typeId() == QMetaType::Double) o.insert(it.key(), zolt::nombres::reelCourt(v.toDouble()));
        else o.insert(it.key(), v.toString());
    }
    return o;
}
}
