#pragma once
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace zolt {

// The stock movements report as an A4 document: the header band, the movements table flowing
// over the pages, the totals per currency and the signature.
struct RapportOperationsStock {
    QString entreprise, succursale, adresse, telephone;
    QString operation;          // the label chosen ("Entrées Stock", ..., "Toutes")
    QString agent;
    QString genereLe;           // "yyyy-MM-dd H:m:s"
    QString debut, fin;         // "yyyy-MM-dd"
    QString deviseParDefaut;    // the currency of a row without one
    bool admin = false;
    bool toutesSuccursales = false;
    bool tronque = false;
    QList<QVariantMap> lignes;

    static constexpr int limite = 5000;
    // Rows kept from what the query found (at most 5000; `tronque` tells when more were found).
    void prendre(const QList<QVariantMap>& trouvees);
    bool colonnesTransfert() const { return operation == QLatin1String("Transferts Stock"); }
    bool colonneMotif() const;
    // Quantity and amount per currency, in the order the currencies first occur. Under
    // "Toutes", quantities and amounts carry the sign of their movement.
    QList<QPair<QString, QPair<double, double>>> totaux() const;
    QByteArray construire() const;
    // The rows on this device for the period and label (every branch when `idSuc` is empty):
    // at most one more than the report lays out, newest first.
    static QList<QVariantMap> lignesLocales(const QString& idm, const QString& idSuc, const QString& debut, const QString& fin,
                                            const QString& libelle);
};

// The kind of movement behind a report label; empty for "Toutes" (every kind).
QString operationDuLibelle(const QString& libelle);
const QStringList& libellesRapport();
}
