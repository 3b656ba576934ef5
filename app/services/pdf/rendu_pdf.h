#pragma once
#include <QByteArray>
#include <QImage>
#include <QSizeF>
#include <QString>
#include <memory>

class QTemporaryFile;

namespace zolt {

class DocumentPdfLu;

// Draws the pages of a PDF as images (Qt Pdf, in a module loaded on the first opening), on white:
// the renderer leaves the background transparent, which neither a screen nor a printer nor a
// code reader wants.
class RenduPdf {
public:
    RenduPdf();
    ~RenduPdf();
    // False, with the reason in French, when the file is missing or is no readable PDF, or when
    // the PDF reader cannot be loaded.
    bool ouvrir(const QString& chemin, QString* erreur = nullptr);
    bool ouvrirOctets(const QByteArray& pdf, QString* erreur = nullptr);
    void fermer();
    bool estOuvert() const;
    int pages() const;
    QSizeF taillePage(int page) const;   // points
    // The page at that many pixels per point.
    QImage rendre(int page, double pixelsParPoint) const;

private:
    std::unique_ptr<DocumentPdfLu> _doc;
    std::unique_ptr<QTemporaryFile> _copie;
};
}
