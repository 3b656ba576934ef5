#pragma once
#include "services/spreadsheet_reader.h"
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace zolt::abonnes {

// The subscribers a spreadsheet holds, and how its columns were understood.
struct AbonnesDuTableur {
    QList<QVariantMap> abonnes;   // field name → cell text
    bool enTeteReconnu = false;   // the first row named at least two known columns
    QStringList colonnes;         // the field of each column used, in column order
};

// The nine fields of the subscriber model, in its column order.
const QStringList& champsModele();

// The subscriber model: the field names, then two example rows.
SpreadsheetReader::Table templateRows();

// Reads the table's subscribers. A first row that names at least two known fields is a header
// and the columns follow it; otherwise every row is data in the model's column order. Blank rows
// and rows without a name are left out.
AbonnesDuTableur mapToAbonnes(const SpreadsheetReader::Table& rows);

// A header reduced to plain lower-case letters and digits ("Téléphone" → "telephone").
QString _norm(const QString& texte);
// The field a header names, or empty.
QString _matchField(const QString& entete);

// A spreadsheet number: blanks removed, a point before a comma is a thousands separator, a
// comma is the decimal point; nothing or unreadable is 0.
double _num(const QVariant& v);
// The number of prestations a row asks for: `nombre_prestation` rounded half away from zero.
int nombrePrestations(const QVariantMap& ligne);
}
