/*
 * Joins a formatted instant and four random letters into a 20-character reference; bounded(26)
 * gives 0 to 25, hence 'A' to 'Z'.
 */
#include "produits/reference_categorie.h"
#include <QRandomGenerator>

namespace zolt {

QString referenceCategorie(const QDateTime& instant)
{
    QString hasard;
    for (int i = 0; i < 4; ++i) hasard += QChar('A' + int(QRandomGenerator::system()->bounded(26)));
    return QLatin1Char('A') + instant.toString(QStringLiteral("yyyyMMddHHmmss")) + hasard + QLatin1Char('L');
}
}
