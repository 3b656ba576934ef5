#pragma once
#include "services/nombres.h"
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QVariantMap>

namespace demo {
// A posted field as text: an integral number without its decimals, any other number to its last
// digit, anything else empty.
inline QString texte(const QJsonValue& v)
{
    if (v.isString()) return v.toString();
    if (v.isDouble()) {
        const double d = v.toDouble();
        return d == double(qint64(d)) ? QString::number(qint64(d)) : QString::number(d, 'g', 17);
    }
    return {};
}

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
