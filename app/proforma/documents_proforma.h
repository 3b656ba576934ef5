#pragma once
#include "proforma/proforma_service.h"
#include "services/pdf/format_pdf.h"
#include <QByteArray>

namespace zolt {

// What the pro-forma documents print, read from the settings at each print.
struct EnTeteProforma {
    QString nomSuccursale;
    QString entreprise;
    QString info;
    QString adresse;
    QString telephone;
    QString agent;
    static EnTeteProforma lire();
};

struct DocumentProforma {
    EnTeteProforma entete;
    QString titre;   // "FACTURE PROFORMA", or "FACTURE" for the merchant of the installation's setting
    QString numero;
    QString date;
    QString client;
    QString telClient;
    QString emailClient;
    QString devise;
    bool quantites = true;   // the table with quantities and unit prices
    QString mention;          // empty: none
    proforma::FactureChargee facture;
};

// The pro-forma document: heading in two columns, customer block, tinted table, totals.
QByteArray pdfProforma(const DocumentProforma& d, const FormatPdf& format);
// The duplicate of a past pro-forma, amounts converted by the rate when asked.
struct DuplicataProforma {
    EnTeteProforma entete;
    QString numero;
    QString date;
    QString client;
    bool quantites = true;
    bool convertir = false;
    double taux = 1;
    proforma::FactureChargee facture;
};
QByteArray pdfDuplicataProforma(const DuplicataProforma& d, const FormatPdf& format);

// A supplier's purchase order.
struct DocumentBon {
    EnTeteProforma entete;
    QString fournisseur;
    QString numero;
    QString date;
    QList<QVariantMap> lignes;   // produit, qte, pa, total
};
QByteArray pdfBon(const DocumentBon& d, const FormatPdf& format);

// The title of the pro-forma document for the merchant.
QString titreProforma(const QString& idm);
// The closing mention, empty when the setting holds none ("", "null", "no", "non").
QString mentionProforma(const QString& brute);
// Every amount of the totals block: French grouping, decimal comma, the currency right after.
QString montantDevise(double v, const QString& devise);
}
