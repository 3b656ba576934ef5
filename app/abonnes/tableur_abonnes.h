#pragma once
#include <QVariant>
#include "services/spreadsheet_reader.h"
#include <QList>
#include <QString>
#include <QVariantMap>

namespace zolt::abonnes {

// A spreadsheet number: blanks removed, a point before a comma is a thousands separator, a
// comma is the decimal point; nothing or unreadable is 0.
double _num(const QVariant& v);
// The number of prestations a row asks for: `nombre_prestation` rounded half away from zero.
int nombrePrestations(const QVariantMap& ligne);

// What one import may create in all: the rows a sheet asks for are said before anything is read
// further or written.
inline constexpr qint64 prestationsMaxImport = 20'000;
// The French refusal of a sheet whose named rows ask for more prestations than that, or empty.
QString refusPrestations(const QList<QVariantMap>& lignes);
// What the reader may build for a subscribers' sheet: it names its columns in any order, so the
// first 32 are read, each field capped.
LimitesTableur limitesTableur();
// The sheet's subscribers, its rows freed on the way; throws ErreurFormatTableur with the
// refusal of too many prestations.
AbonnesDuTableur lireAbonnes(SpreadsheetReader::Table table);
}
