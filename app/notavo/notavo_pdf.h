#pragma once
#include "notavo/notavo_document.h"
#include "notavo/notavo_polices.h"
#include <QByteArray>
#include <QString>

namespace zolt {

// The pages of a PDF as pictures, rendered at about 2200 pixels on their longer side on white
// and kept as JPEG. Runs anywhere (no widget); a worker thread keeps the interface moving.
struct ImportPdf {
    bool lisible = false;   // the file opened as a PDF
    QList<DocPage> pages;   // pages that rendered, in order
};
ImportPdf importerPagesPdf(const QByteArray& pdf);

// The document as a new PDF: every page as wide as an A4 sheet (595.28 points), its picture
// stretched over it and its elements above in list order, mentions in their embedded faces.
// Runs in any thread; empty when the writer fails.
QByteArray construirePdf(const DocumentNotavo& doc, const QString& policeDefautDoc, const ResolveurPolice& resoudre = resoudrePolice);

inline constexpr double largeurPagePdf = 595.28;
}
