/*
 * Turns the server's JSON into a VersionDistante and holds the small rules about builds, sizes,
 * links and file names that the update service relies on. fromJson passes the fields through
 * texteDe, lireEntier and lireBooleen, which fall back to an empty or zero value instead of
 * failing. buildDe reads the installed build with the same lireEntier, so both sides of a
 * comparison follow one rule. Nothing here keeps changing state between calls.
 */
#include "maj/update_version.h"
#include "services/api_http.h"
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QVariant>
#include <algorithm>
#include <cmath>

namespace zolt {

namespace {
// Gives any JSON value a text form: the number 12 becomes "12", objects and arrays become compact
// JSON, null and missing values become empty.
QString texteDe(const QJsonValue& v)
{
    switch (v.type()) {
    case QJsonValue::String: return v.toString();
    case QJsonValue::Double: return v.toVariant().toString();
    case QJsonValue::Bool: return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Object: return QString::fromUtf8(QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
    case QJsonValue::Array: return QString::fromUtf8(QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact));
    default: return {};
    }
}
}

namespace maj {

qint64 lireEntier(const QJsonValue& v)
{
    if (v.isDouble()) {
        // Qt keeps a whole JSON number as an integer; a real one (12.5) is not a build number.
        const QVariant brut = v.toVariant();
        return brut.typeId() == QMetaType::LongLong ? brut.toLongLong() : 0;
    }
    static const QRegularExpression entier(QStringLiteral("^[+-]?[0-9]+$"));
    const QString t = texteDe(v).trimmed();
    if (!entier.match(t).hasMatch()) return 0;
    bool ok = false;
    const qint64 n = t.toLongLong(&ok, 10);
    // Digits alone are not enough: "99999999999999999999" passes the pattern but overflows 64
    // bits, so it gives 0, while " 58 " gives 58.
    return ok ? n : 0;
}

bool lireBooleen(const QJsonValue& v)
{
    if (v.isBool()) return v.toBool();
    if (v.isDouble()) {
        const QVariant brut = v.toVariant();
        return brut.typeId() == QMetaType::LongLong && brut.toLongLong() == 1;
    }
    if (v.isString()) {
        const QString t = v.toString();
        // Compared exactly, without trimming, so "True" and " oui" are false.
        return t == QLatin1String("1") || t == QLatin1String("true") || t == QLatin1String("oui");
    }
    return false;
}

qint64 buildDe(const InfoPaquet& info)
{
    return lireEntier(QJsonValue(info.build));
}

QString mo(qint64 octets)
{
    return QString::number(double(octets) / 1048576.0, 'f', 1) + QStringLiteral(" Mo");
}

QString messageProgression(qint64 recus, qint64 total, std::optional<double>* fraction)
{
    if (total <= 0) {
        if (fraction) *fraction = std::nullopt;
        return mo(recus) + QStringLiteral(" téléchargés");
    }
    // Held within 0..1 in case more arrives than announced. With 524288 of 2097152 bytes the
    // fraction is 0.25 and the line reads "25 % · 0.5 Mo / 2.0 Mo".
    const double f = std::clamp(double(recus) / double(total), 0.0, 1.0);
    if (fraction) *fraction = f;
    return QString::number(qRound(f * 100)) + QStringLiteral(" % · ") + mo(recus) + QStringLiteral(" / ") + mo(total);
}

InfoPaquet lireVersionApplication(const QString& texte)
{
    InfoPaquet info;
    // Splits at the first plus: "1.4.2+57+b" has the build "57+b", which buildDe reads as 0.
    const qsizetype plus = texte.indexOf('+');
    if (plus < 0) {
        info.version = texte;
        info.build = texte;
    } else {
        info.version = texte.left(plus);
        info.build = texte.mid(plus + 1);
    }
    return info;
}

bool estLienMaj(const QString& argument)
{
    const QString a = argument.toLower();
    return a.startsWith(QLatin1String("zolt:")) && a.contains(QLatin1String("maj"));
}

bool adresseAutorisee(const QUrl& url)
{
    return ApiHttp::adresseSure(url);
}

QString nomPaquet(qint64 build)
{
    // Download, readiness check and cleaning all find the package by this name, so it must depend
    // on the build alone.
    return QStringLiteral("Norvanta_ZOLT_") + QString::number(build) + QStringLiteral(".deb");
}
}

VersionDistante VersionDistante::fromJson(const QJsonObject& o)
{
    VersionDistante v;
    v.version = texteDe(o.value(QStringLiteral("version")));
    v.build = maj::lireEntier(o.value(QStringLiteral("build")));
    v.url = texteDe(o.value(QStringLiteral("url")));
    const QString empreinte = texteDe(o.value(QStringLiteral("sha256"))).trimmed().toLower();
    // Lower case matters because empreinteFichier produces lower case and the comparison is exact.
    // Any other length leaves the digest unset, and the download is then refused.
    if (empreinte.size() == 64) v.sha256 = empreinte;
    v.taille = maj::lireEntier(o.value(QStringLiteral("taille")));
    v.notes = texteDe(o.value(QStringLiteral("notes")));
    v.obligatoire = maj::lireBooleen(o.value(QStringLiteral("obligatoire")));
    v.buildMin = maj::lireEntier(o.value(QStringLiteral("build_min")));
    v.date = texteDe(o.value(QStringLiteral("date")));
    const QJsonValue canal = o.value(QStringLiteral("canal"));
    v.canal = canal.isUndefined() || canal.isNull() ? QStringLiteral("stable") : texteDe(canal);
    return v;
}

VersionDistante VersionDistante::vide()
{
    VersionDistante v;
    v.url = QStringLiteral("-");
    return v;
}

QString VersionDistante::tailleLisible() const
{
    if (taille < 1) return {};
    const double m = double(taille) / 1048576.0;
    // The limit applies before rounding, so 9.97 is shown as "10.0 Mo" and 50 as "50 Mo".
    return QString::number(m, 'f', m < 10 ? 1 : 0) + QStringLiteral(" Mo");
}
}
