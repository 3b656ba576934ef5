/*
 * Builds JSON text by appending to one byte buffer that the caller owns: rows call the member
 * writer, which calls the text writer for names and the value writer for contents. Nothing is
 * cleared on entry, so pieces can be chained into the same buffer, and the caller places the
 * braces around members.
 */
#include "services/sync_json.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QLocale>
#include <cmath>

namespace zolt {

void ecrireTexteJson(QByteArray& out, const QString& texte)
{
    out += '"';
    const QByteArray utf8 = texte.toUtf8();
    for (const char c : utf8) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                static const char hex[] = "0123456789abcdef";
                out += "\\u00";
                out += hex[(c >> 4) & 0xf];
                out += hex[c & 0xf];
            } else {
                out += c;
            }
        }
    }
    out += '"';
}

void ecrireValeurJson(QByteArray& out, const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::UnknownType: out += "null"; return;
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::Long: out += QByteArray::number(v.toLongLong()); return;
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = v.toDouble();
        out += std::isfinite(d) ? QByteArray::number(d, 'g', QLocale::FloatingPointShortest) : QByteArrayLiteral("null");
        return;
    }
    case QMetaType::Bool: out += v.toBool() ? "true" : "false"; return;
    case QMetaType::QString: ecrireTexteJson(out, v.toString()); return;
    case QMetaType::QByteArray:
        out += '"' + v.toByteArray().toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals) + '"';
        return;
    default:
        if (v.isNull()) {
            out += "null";
            return;
        }
        // Anything else, as the JSON library would write it.
        const QByteArray a = QJsonDocument(QJsonArray{QJsonValue::fromVariant(v)}).toJson(QJsonDocument::Compact);
        // QJsonDocument takes only an array or an object at the top, so the value travels in a
        // one-element array whose brackets are cut here: [[1,2]] becomes [1,2].
        out += a.mid(1, a.size() - 2);
    }
}

bool ecrireMembresJson(QByteArray& out, const QVariantMap& ligne)
{
    bool premier = true;
    for (auto it = ligne.cbegin(); it != ligne.cend(); ++it) {
        if (!premier) out += ',';
        premier = false;
        ecrireTexteJson(out, it.key());
        out += ':';
        ecrireValeurJson(out, it.value());
    }
    // Tells a caller that appends members of its own whether a comma must come first.
    return !premier;
}

QByteArray lignesEnJson(const QList<QVariantMap>& lignes)
{
    QByteArray out;
    // 256 bytes a row is only an estimate to limit regrowth; longer rows still fit.
    out.reserve(lignes.size() * 256 + 2);
    out += '[';
    for (qsizetype i = 0; i < lignes.size(); ++i) {
        if (i > 0) out += ',';
        out += '{';
        ecrireMembresJson(out, lignes[i]);
        out += '}';
    }
    out += ']';
    return out;
}
}
