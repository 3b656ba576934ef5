#pragma once
#include "services/pdf/mise_en_page_pdf.h"
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace zolt {

// The house style of the A4 reports (per category, per client): a dark blue title band, a light
// information panel, a table with a dark blue header repeated on every page and shaded rows, a
// totals panel and a page footer with the page count.
namespace rapport_a4 {

using Paires = QList<QPair<QString, QString>>;

inline const QColor bleuFonce{0x00, 0x20, 0x60};
inline const QColor panneau{0xEA, 0xF0, 0xF2};

// A4 portrait, 20 pt margins on every side, the footer "ZOLT par Norvanta  •  Page n/N".
DocumentPdf document();
// Company name ("ZOLT" when empty), then the branch when it is set and differs from the company,
// then the title in capital letters.
void bandeauTitre(ColonnePdf& c, const QString& entreprise, const QString& succursale, const QString& titre);
// "Label: value" items flowing from left to right; items whose value is blank are left out.
void blocInfos(ColonnePdf& c, const Paires& items);
// The table in the house style; the first column left, the others as given.
TableauPdf tableau(const QList<ColonneTableau>& colonnes, const QList<QStringList>& lignes);
// One centred column per pair: the label small and grey above the value in bold dark blue.
void totaux(ColonnePdf& c, const Paires& paires);
}
}
