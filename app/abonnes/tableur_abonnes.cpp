#include "abonnes/tableur_abonnes.h"
#include <QLocale>
#include <cmath>

namespace zolt::abonnes {

double _num(const QVariant& v)
{
    if (!v.isValid() || v.isNull()) return 0;
    const int type = v.typeId();
    if (type == QMetaType::Double || type == QMetaType::Int || type == QMetaType::LongLong || type == QMetaType::Float) return v.toDouble();
    QString t = v.toString();
    // The spaces of a typed figure, no-break ones included, without a pattern compiled at each
    // call (which cost more than the rest of a sheet's row).
    t.removeIf([](QChar c) {
        const char16_t u = c.unicode();
        return u == u' ' || (u >= u'\t' && u <= u'\r') || u == 0x00A0 || u == 0x202F;
    });
    if (t.isEmpty()) return 0;
    if (t.contains(QLatin1Char(',')) && t.contains(QLatin1Char('.'))) t.remove(QLatin1Char('.'));
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double d = t.toDouble(&ok);
    return ok && std::isfinite(d) ? d : 0;
}

int nombrePrestations(const QVariantMap& ligne)
{
    const double n = std::round(_num(ligne.value(QStringLiteral("nombre_prestation"))));
    // A count nobody could mean (a typo of many digits) must not create millions of rows.
    return n > 0 ? int(std::min(n, 100000.0)) : 0;
}

QString refusPrestations(const QList<QVariantMap>& lignes)
{
    qint64 total = 0;
    for (const QVariantMap& l : lignes)
        if (!l.value(QStringLiteral("nom")).toString().trimmed().isEmpty()) total += nombrePrestations(l);
    if (total <= prestationsMaxImport) return {};
    const QLocale fr(QLocale::French);
    return QStringLiteral("Le fichier demande %1 prestations ; une importation en crée au plus %2. Réduisez le nombre de prestations puis choisissez le fichier à nouveau.")
        .arg(fr.toString(total), fr.toString(prestationsMaxImport));
}

LimitesTableur limitesTableur() { return SpreadsheetReader::limitesImport({}, 32); }

AbonnesDuTableur lireAbonnes(SpreadsheetReader::Table table)
{
    AbonnesDuTableur lu = SpreadsheetReader::mapToAbonnes(table);
    table = {};
    if (const QString refus = refusPrestations(lu.abonnes); !refus.isEmpty()) throw ErreurFormatTableur(refus);
    return lu;
}
}
