#pragma once
#include "services/montants_par_devise.h"
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QVariantMap>

namespace zolt::hotel {

// What a hotel invoice document prints: the invoice row, its lines and its three per-currency
// figures as the detail screen last loaded them, the company and branch, the moment it is made.
struct ContenuFacture {
    QVariantMap facture;
    QList<QVariantMap> lignes;
    MontantsParDevise totaux, payes, soldes;
    QString entreprise, succursale;
    QDateTime maintenant;
};

// The invoice on A4 (24-point margins, flowing over pages) or on the roll (the configured width,
// 58 mm by default; one page as long as its content). A cancelled invoice says "ANNULÉE".
QByteArray documentFacture(const ContenuFacture& c, bool rouleau);
}
