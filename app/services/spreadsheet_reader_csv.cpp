/*
 * Turns decoded CSV text into rows of trimmed cells, one per non-blank line. _readCsv settles the
 * delimiter once, has _splitCsvLine cut each line, then charges a budget local to the call and
 * checks the cells before the row joins the table. Passing a limit throws, so no partial table
 * comes back.
 */
#include "services/spreadsheet_reader.h"
#include "services/spreadsheet_reader_commun.h"
#include <QRegularExpression>
#include <optional>

// Comma- or semicolon-separated text, read by hand with the same limits as a workbook's.
namespace zolt {

using namespace tableur;

SpreadsheetReader::Table SpreadsheetReader::_readCsv(const QString& texte, const LimitesTableur& limites)
{
    // The pair comes first so that CRLF counts as one line break, not two.
    static const QRegularExpression finDeLigne(QStringLiteral("\r\n|\n|\r"));
    TableurBudget budget(limites);
    Table table;
    std::optional<QChar> delimiteur;
    int numero = 0;
    for (const QString& ligne : texte.split(finDeLigne)) {
        ++numero;
        if (rogner(ligne).isEmpty()) continue;
        // The first non-blank line decides for the whole file: "a;b" gives a semicolon, "a;b,c" a
        // comma.
        if (!delimiteur)
            delimiteur = ligne.contains(QLatin1Char(';')) && !ligne.contains(QLatin1Char(',')) ? QLatin1Char(';') : QLatin1Char(',');
        // The same limits as a sheet's: columns past those asked for are dropped as they are
        // read, the row and its cells are counted, each cell is checked.
        QStringList cellules = _splitCsvLine(ligne, *delimiteur, limites.colonnes);
        budget.prendre(1 + cellules.size());
        budget.ligne();
        for (qsizetype c = 0; c < cellules.size(); ++c) {
            tableurVerifierTexte(cellules.at(c), limites, [&] { return QStringLiteral("la cellule ") + lettresColonne(int(c)) + QString::number(numero); });
            budget.garder(cellules.at(c), c, QString::number(numero));
        }
        table << std::move(cellules);
    }
    return table;
}

QStringList SpreadsheetReader::_splitCsvLine(const QString& ligne, QChar delimiteur, int colonnes)
{
    QStringList cellules;
    QString champ;
    bool guillemets = false;
    for (qsizetype i = 0; i < ligne.size(); ++i) {
        const QChar c = ligne.at(i);
        if (c == QLatin1Char('"')) {
            if (!guillemets) {
                guillemets = true;
            } else if (i + 1 < ligne.size() && ligne.at(i + 1) == QLatin1Char('"')) {
                // A doubled quote inside quotes is one literal quote: "a""b" between quotes yields
                // a"b. Skipping the second keeps it from closing the field.
                champ += QLatin1Char('"');
                ++i;
            } else {
                guillemets = false;
            }
        } else if (c == delimiteur && !guillemets) {
            if (cellules.size() < colonnes) cellules << rogner(champ);
            champ.clear();
        } else if (cellules.size() < colonnes) {
            champ += c;
        }
    }
    // No delimiter follows the last field, so it is added here; "a," gives two cells, the second
    // empty.
    if (cellules.size() < colonnes) cellules << rogner(champ);
    return cellules;
}
}
