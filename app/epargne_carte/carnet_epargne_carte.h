#pragma once
#include "services/pdf/mise_en_page_pdf.h"
#include "services/sqlite_db.h"
#include <QByteArray>
#include <QString>
#include <QVariantMap>

namespace zolt::epargne_carte {

// What heads the card-savings PDFs: the company, its branch and the agent who prints.
struct EnteteCarnet {
    QString entreprise, succursale, agent;
};

// An A4 document of the sector: the page count in every footer, the title band, then a gap.
DocumentPdf documentEpargneCarte(const EnteteCarnet& e, const QString& titre);

// The passbook figures of a card. A card's sale row counts in neither the totals nor the
// running balance: the price is the agent's income, not the member's saving.
struct FiguresCarnet {
    double depots = 0, retraits = 0, frais = 0;
    QList<double> soldes;   // the running balance after each operation, in order
    double solde() const { return depots - retraits - frais; }
};
FiguresCarnet figuresCarnet(const Lignes& operations);

// The passbook of an active card: the member and card boxes, the operations with their running
// balance, and the totals; A4 with the page count in every footer.
QByteArray pdfCarnet(const EnteteCarnet& e, const QVariantMap& membre, const QVariantMap& carte, const Lignes& operations);
// The same for a closed card, as the archived cards list gives it (with `membre`, `telephone`
// and `date_retrait`), with the agent of each operation.
QByteArray pdfCarteArchivee(const EnteteCarnet& e, const QVariantMap& carte, const Lignes& operations);
}
