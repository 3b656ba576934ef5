/*
 * Converts card templates between their stored JSON text and ModeleCarte values, and derives from
 * a template the letter case of names and the proportions of the verso. Reading is tolerant: a
 * missing or mistyped field takes a fallback instead of rejecting the template. Writing goes
 * through toJson and then objetOrdonne, which puts the keys in the fixed order of ordreChamps. A
 * field therefore has to appear in fromJson, toJson and ordreChamps to survive a save and a
 * reload.
 */
#include "services/modele_carte.h"
#include "plateforme/horloge.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>
#include <algorithm>

namespace zolt::cartes {

namespace {
// Accepts any JSON type, so an id stored as the number 12 reads as "12", without decimals. Other
// numbers get 17 significant digits, enough to give back the same double, and arrays or objects
// become compact JSON. Only an absent or null value gives the default.
QString texteDe(const QJsonObject& o, const char* cle, const QString& defaut)
{
    const QJsonValue v = o.value(QLatin1String(cle));
    if (v.isUndefined() || v.isNull()) return defaut;
    if (v.isString()) return v.toString();
    if (v.isBool()) return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    if (v.isDouble()) {
        const double d = v.toDouble();
        return d == double(qint64(d)) ? QString::number(qint64(d)) : QString::number(d, 'g', 17);
    }
    return QString::fromUtf8(QJsonDocument(v.isArray() ? QJsonDocument(v.toArray()) : QJsonDocument(v.toObject())).toJson(QJsonDocument::Compact));
}

// A number written as a string, such as "1.5", isn't parsed and gives the default.
double reelDe(const QJsonObject& o, const char* cle, double defaut)
{
    const QJsonValue v = o.value(QLatin1String(cle));
    return v.isDouble() ? v.toDouble() : defaut;
}

int entierDe(const QJsonObject& o, const char* cle)
{
    const QJsonValue v = o.value(QLatin1String(cle));
    if (!v.isDouble()) return 0;
    const double d = v.toDouble();
    // Truncated towards zero; values beyond an int are held at its ends.
    if (!(d == d)) return 0;
    // The clamp comes before the cast because converting a double outside the int range is
    // undefined behaviour. NaN has to leave earlier, since clamp would let it through. For
    // instance 2.9 gives 2 and 1e12 gives 2147483647.
    return int(std::clamp(d, -2147483648.0, 2147483647.0));
}

// Strictly the JSON value true: 1 or "true" count as false, as does a missing key.
bool vraiDe(const QJsonObject& o, const char* cle) { return o.value(QLatin1String(cle)) == QJsonValue(true); }
}

ModeleCarte ModeleCarte::fromJson(const QJsonObject& o)
{
    ModeleCarte m;
    m.id = texteDe(o, "id", m.id);
    m.name = texteDe(o, "name", m.name);
    m.rectoBg = texteDe(o, "rectoBg", {});
    m.versoBg = texteDe(o, "versoBg", {});
    m.font = texteDe(o, "font", {});
    m.fontScale = reelDe(o, "fontScale", 1);
    m.qrScale = reelDe(o, "qrScale", 1);
    m.photoScale = reelDe(o, "photoScale", 1);
    m.paletteIndex = entierDe(o, "paletteIndex");
    m.lightText = vraiDe(o, "lightText");
    const QJsonValue entete = o.value(QLatin1String("showHeader"));
    // Unlike the other flags, this one is on when the key is absent or null, so a template stored
    // without it keeps its header.
    m.showHeader = entete.isUndefined() || entete.isNull() || entete == QJsonValue(true);
    m.showBottomMatricule = vraiDe(o, "showBottomMatricule");
    m.vTop = reelDe(o, "vTop", 0);
    m.vRight = reelDe(o, "vRight", 0);
    m.vBottom = reelDe(o, "vBottom", 0);
    m.vLeft = reelDe(o, "vLeft", 0);
    m.rectoNameScale = reelDe(o, "rectoNameScale", 1);
    m.rectoInfoScale = reelDe(o, "rectoInfoScale", 1);
    m.versoNameScale = reelDe(o, "versoNameScale", 1);
    m.versoMatriculeScale = reelDe(o, "versoMatriculeScale", 1);
    m.versoScanScale = reelDe(o, "versoScanScale", 1);
    m.nameCase = entierDe(o, "nameCase");
    return m;
}

QJsonObject ModeleCarte::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("id"), id);
    o.insert(QStringLiteral("name"), name);
    o.insert(QStringLiteral("rectoBg"), rectoBg);
    o.insert(QStringLiteral("versoBg"), versoBg);
    o.insert(QStringLiteral("font"), font);
    o.insert(QStringLiteral("fontScale"), fontScale);
    o.insert(QStringLiteral("qrScale"), qrScale);
    o.insert(QStringLiteral("photoScale"), photoScale);
    o.insert(QStringLiteral("paletteIndex"), paletteIndex);
    o.insert(QStringLiteral("lightText"), lightText);
    o.insert(QStringLiteral("showHeader"), showHeader);
    o.insert(QStringLiteral("showBottomMatricule"), showBottomMatricule);
    o.insert(QStringLiteral("vTop"), vTop);
    o.insert(QStringLiteral("vRight"), vRight);
    o.insert(QStringLiteral("vBottom"), vBottom);
    o.insert(QStringLiteral("vLeft"), vLeft);
    o.insert(QStringLiteral("rectoNameScale"), rectoNameScale);
    o.insert(QStringLiteral("rectoInfoScale"), rectoInfoScale);
    o.insert(QStringLiteral("versoNameScale"), versoNameScale);
    o.insert(QStringLiteral("versoMatriculeScale"), versoMatriculeScale);
    o.insert(QStringLiteral("versoScanScale"), versoScanScale);
    o.insert(QStringLiteral("nameCase"), nameCase);
    return o;
}

namespace {
// QJsonObject sorts its keys and forgets the order of insertion, hence this separate list. A key
// that toJson writes but this list lacks is dropped from the text.
const QStringList& ordreChamps()
{
    static const QStringList o{QStringLiteral("id"),         QStringLiteral("name"),           QStringLiteral("rectoBg"),
                               QStringLiteral("versoBg"),    QStringLiteral("font"),           QStringLiteral("fontScale"),
                               QStringLiteral("qrScale"),    QStringLiteral("photoScale"),     QStringLiteral("paletteIndex"),
                               QStringLiteral("lightText"),  QStringLiteral("showHeader"),     QStringLiteral("showBottomMatricule"),
                               QStringLiteral("vTop"),       QStringLiteral("vRight"),         QStringLiteral("vBottom"),
                               QStringLiteral("vLeft"),      QStringLiteral("rectoNameScale"), QStringLiteral("rectoInfoScale"),
                               QStringLiteral("versoNameScale"), QStringLiteral("versoMatriculeScale"), QStringLiteral("versoScanScale"),
                               QStringLiteral("nameCase")};
    return o;
}
}

// Keys of `ordre` that the object lacks are skipped, and keys of the object outside `ordre` are
// left out. QJsonDocument encodes only an array or an object at top level, so each value is
// wrapped in an array first: "x" becomes ["x"], then loses its first and last byte. Names take the
// same route to get their quotes and escapes.
QByteArray objetOrdonne(const QJsonObject& o, const QStringList& ordre)
{
    QByteArray r("{");
    bool premier = true;
    for (const QString& cle : ordre) {
        if (!o.contains(cle)) continue;
        // One value encoded alone: the array's brackets are taken off again.
        const QByteArray valeur = QJsonDocument(QJsonArray{o.value(cle)}).toJson(QJsonDocument::Compact).mid(1).chopped(1);
        const QByteArray nom = QJsonDocument(QJsonArray{cle}).toJson(QJsonDocument::Compact).mid(1).chopped(1);
        if (!premier) r += ',';
        premier = false;
        r += nom + ':' + valeur;
    }
    return r + '}';
}

QByteArray ModeleCarte::enTexte() const { return objetOrdonne(toJson(), ordreChamps()); }

ModeleCarte ModeleCarte::blank(int palette)
{
    ModeleCarte m;
    m.id = nouvelIdModele();
    m.paletteIndex = palette;
    return m;
}

QString nouvelIdModele()
{
    static qint64 dernier = 0;
    qint64 us = Horloge::msDepuisEpoque() * 1000;
    // Keeps ids strictly increasing within one run of the program, even for two calls in the same
    // millisecond or after the clock goes back. With the clock at 5 ms the first call gives
    // tpl_5000 and the next tpl_5001.
    if (us <= dernier) us = dernier + 1;
    dernier = us;
    return QStringLiteral("tpl_") + QString::number(us);
}

// Empty text, invalid JSON or a top level that isn't an array gives an empty list; inside the
// array, elements that aren't objects are skipped and the rest are kept.
QList<ModeleCarte> lireModeles(const QString& json)
{
    QList<ModeleCarte> r;
    if (json.isEmpty()) return r;
    const QJsonDocument d = QJsonDocument::fromJson(json.toUtf8());
    if (!d.isArray()) return r;
    for (const QJsonValue& v : d.array())
        if (v.isObject()) r << ModeleCarte::fromJson(v.toObject());
    return r;
}

QString ecrireModeles(const QList<ModeleCarte>& modeles)
{
    QByteArray a("[");
    for (int i = 0; i < modeles.size(); ++i) a += (i ? "," : "") + modeles.at(i).enTexte();
    return QString::fromUtf8(a + ']');
}

QString casseNom(const QString& nom, int nameCase)
{
    switch (nameCase) {
    case 1: return nom.toUpper();
    case 2: return nom.toLower();
    case 3: {
        // Splitting on single spaces keeps the empty parts, so double spaces survive the join.
        // Only a space starts a word: "jean-marie DUPONT" becomes "Jean-marie Dupont".
        QStringList mots = nom.split(QLatin1Char(' '));
        for (QString& m : mots)
            if (!m.isEmpty()) m = m.left(1).toUpper() + m.mid(1).toLower();
        return mots.join(QLatin1Char(' '));
    }
    default: return nom;
    }
}

// Shares a length of 128 between a square of side q, a gap of 8 and a block of nominal height a,
// whose scale is the second value. A qrScale from 0.7 to 1.3 moves q linearly from 48 to b, the
// size that leaves the block 0.4 of its height. With the header and qrScale 1: a = 64, b = 94.4, c
// = 0.5, so q = 71.2 and the scale is 48.8 / 64 = 0.7625.
DispositionVerso dispositionVerso(const ModeleCarte& m)
{
    const double a = m.showHeader ? 64 : 45.5;
    const double b = std::clamp(128 - 0.4 * a - 8, 54.0, 128.0);
    const double c = std::clamp((m.qrScale - 0.7) / 0.6, 0.0, 1.0);
    const double q = 48 + c * (b - 48);
    // At qrScale 1.3 the quotient is 0.4 and the floor lifts it to 0.42; at 0.7 without header, 72
    // / 45.5 is about 1.58 and is held at 1.25.
    return {q, std::clamp((128 - q - 8) / a, 0.42, 1.25)};
}
}
