/*
 * Turns values of mixed type into text through one switch on the variant's type. The JSON overload
 * first converts to a variant and joins that same switch, and the emptiness test is made on the
 * resulting text.
 */
#include "services/texte_valeur.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <cmath>

namespace zolt {

QString texteValeur(const QVariant& v)
{
    if (!v.isValid() || v.isNull()) return QStringLiteral("null");
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = v.toDouble();
        if (!std::isfinite(d)) return std::isnan(d) ? QStringLiteral("NaN") : (d > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity"));
        QString t = QString::number(d, 'g', QLocale::FloatingPointShortest);
        // The shortest form of a whole real has no point: 3.0 prints as "3" and gains ".0" here.
        // Text that already holds a point or an exponent, such as "1e+20", is left alone, since
        // adding ".0" would make it unreadable as a number.
        if (!t.contains('.') && !t.contains('e')) t += QStringLiteral(".0");
        return t;
    }
    case QMetaType::QVariantMap:
        return QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(v.toMap())).toJson(QJsonDocument::Compact));
    case QMetaType::QVariantList:
        return QString::fromUtf8(QJsonDocument(QJsonArray::fromVariantList(v.toList())).toJson(QJsonDocument::Compact));
    default:
        return v.toString();
    }
}

QString texteValeur(const QJsonValue& v)
{
    if (v.isUndefined() || v.isNull()) return QStringLiteral("null");
    return texteValeur(v.toVariant());
}

QString texteOuVide(const QVariant& v) { return v.isNull() ? QString() : v.toString(); }

bool valeurVide(const QVariant& v)
{
    if (!v.isValid() || v.isNull()) return true;
    const QString t = texteValeur(v);
    return t.isEmpty() || t == QLatin1String("null");
}
}
