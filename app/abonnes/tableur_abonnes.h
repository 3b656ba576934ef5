#pragma once
#include <QVariant>
#include <QVariantMap>

namespace zolt::abonnes {

// A spreadsheet number: blanks removed, a point before a comma is a thousands separator, a
// comma is the decimal point; nothing or unreadable is 0.
double _num(const QVariant& v);
// The number of prestations a row asks for: `nombre_prestation` rounded half away from zero.
int nombrePrestations(const QVariantMap& ligne);
}
