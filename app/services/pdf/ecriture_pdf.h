#pragma once
#include "services/pdf/format_pdf.h"
#include <QBuffer>
#include <QByteArray>
#include <QFont>
#include <QFontMetricsF>
#include <QString>
#include <memory>

class QIODevice;
class QPaintDevice;
class QPainter;
class QPdfWriter;

namespace zolt {

// Writes a PDF in memory, page after page, with a painter whose unit is the PDF point and whose
// origin is the top-left corner of the page (margins are the caller's business). Each page may
// have its own size: a roll receipt is as long as its content.
class EcriturePdf {
public:
    explicit EcriturePdf(const QString& titre = {});
    // Pages written to that device as they are finished instead of kept in memory; finir() then
    // returns no bytes.
    EcriturePdf(QIODevice* sortie, const QString& titre);
    ~EcriturePdf();
    EcriturePdf(const EcriturePdf&) = delete;
    EcriturePdf& operator=(const EcriturePdf&) = delete;

    // Starts the first page, or the next one, at the format's size.
    QPainter& nouvellePage(const FormatPdf& format);
    QPainter& peintre();
    bool pageOuverte() const { return _peintre != nullptr; }
    int pages() const { return _pages; }

    // A font of the embedded family whose size is given in points, for this writer's painter.
    QFont police(double taillePt, bool gras = false) const;
    // Metrics of that font in points; usable before the first page, to measure a layout.
    QFontMetricsF mesures(const QFont& police) const;
    // The device the fonts are measured for (text layouts made before the first page).
    QPaintDevice* appareil() const;
    // Device units per point: the painter's scale, to bring a painter's device coordinates back
    // to points of the page.
    static double unitesParPoint();

    // Ends the document and returns its bytes (a document with no page gets one blank A4 page).
    QByteArray finir();

private:
    void preparerPeintre();

    QBuffer _tampon;
    QIODevice* _sortie = nullptr;
    std::unique_ptr<QPdfWriter> _writer;
    std::unique_ptr<QPainter> _peintre;
    int _pages = 0;
    bool _fini = false;
};
}
