/*
 * Gives each page size its label, dimensions in millimetres and PDF format, and reads a size back
 * from a printer identifier.
 */
#include "impression/usage_impression.h"
#include <QList>

namespace zolt {

QString FormatPage::libelle() const
{
    switch (valeur) {
    case a5: return QStringLiteral("A5");
    case a3: return QStringLiteral("A3");
    case a4: break;
    }
    return QStringLiteral("A4");
}

double FormatPage::largeurMm() const { return valeur == a5 ? 148 : valeur == a3 ? 297 : 210; }
double FormatPage::hauteurMm() const { return valeur == a5 ? 210 : valeur == a3 ? 420 : 297; }
FormatPdf FormatPage::formatPdf() const { return FormatPdf::millimetres(largeurMm(), hauteurMm(), 20); }

FormatPage FormatPage::de(const QString& identifiant)
{
    // Tested first, so an identifier holding both tags gives A5. The "D-" is required: a plain
    // "A5" matches neither test and falls through to A4.
    if (identifiant.contains(QLatin1String("D-A5"))) return {a5};
    if (identifiant.contains(QLatin1String("A3"))) return {a3};
    return {a4};
}

const QList<FormatPage>& FormatPage::tous()
{
    static const QList<FormatPage> t = {{a4}, {a5}, {a3}};
    return t;
}
}
