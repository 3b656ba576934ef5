#pragma once
#include <QByteArray>
#include <QList>
#include <QVariantMap>

namespace zolt {

// Rows as compact JSON text, written straight from their values, for the large answers and
// batches where building JSON objects first cost more than the rest of the work. Values come
// out as QJsonDocument writes them: integers and shortest doubles, null for what is no finite
// number, UTF-8 text with the JSON escapes, bytes in base64url.
void ecrireTexteJson(QByteArray& out, const QString& texte);
void ecrireValeurJson(QByteArray& out, const QVariant& v);
// The row's members, "name":value separated by commas, without braces; false when it has none.
bool ecrireMembresJson(QByteArray& out, const QVariantMap& ligne);
// The rows as a JSON array of objects.
QByteArray lignesEnJson(const QList<QVariantMap>& lignes);
}
