#pragma once
#include <QJsonValue>
#include <QString>
#include <QVariant>

namespace zolt {

// The usual text form of a value of a server answer or a table row: an integer without
// decimals, a real with its decimals (a whole real ends in ".0"), true and false as "true" and
// "false", and a missing or null value as the four letters "null".
QString texteValeur(const QVariant& v);
QString texteValeur(const QJsonValue& v);

// The value's own text, or an empty text when it is absent or null (a row's NULL column).
QString texteOuVide(const QVariant& v);

// True when the value is absent, null, or its text is empty or "null".
bool valeurVide(const QVariant& v);
}
