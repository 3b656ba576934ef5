#pragma once
#include "factures/donnees_facture.h"
#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariantMap>
#include <qcoro/qcorotask.h>

namespace zolt {

// A past invoice printed again: its lines, their sums per currency and the settings that
// decide how amounts are marked. Both documents say "DUPLICATA".
struct DuplicataFacture {
    QString facture, date, client, secteur;
    QList<QVariantMap> lignes;   // produit, qte, pv, devise, remise, tva, total
    DevisesFacture devises;
    double taux = 2300;
    bool convertirEnFc = false;
    QString symbole;

    // Currencies, flags, symbol and sums from the lines, the rate and the conversion setting.
    void calculer(const QString& convertirPref);
    // "$" for USD and "FC" for any other code when several currencies; "FC" when converting.
    QString marqueLigne(const QVariantMap& ligne) const;
    bool ecole() const;
    bool sante() const;

    // The lines of the invoice for the merchant, paid or on credit, from any branch.
    static QList<QVariantMap> lignesLocales(DatabaseService& db, const QString& facture, const QString& idm);
    // From the server; throws with a French message.
    static QCoro::Task<QList<QVariantMap>> lignesEnLigne(QString facture, QString idm, QString idSuc);
};

QByteArray duplicataA4(const DuplicataFacture& d);
QByteArray duplicataRouleau(const DuplicataFacture& d);
// The duplicate roll's default width (80 mm) and page height (2000 mm), in points.
constexpr double largeurDuplicataParDefaut = 226.77165354330708;
constexpr double hauteurPageDuplicata = 5669.291338582677;
}
