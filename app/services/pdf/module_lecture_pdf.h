#pragma once
#include <QImage>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <QtPlugin>
#include <memory>

namespace zolt {

// The PDF reader (Qt Pdf and its PDF engine) lives in a module of its own, loaded the first time
// a PDF is opened for drawing (RenduPdf), so that a start that draws no PDF does not pay for it.
class DocumentPdfLu {
public:
    enum class Erreur { Aucune, Introuvable, FormatInvalide, MotDePasse, ProtectionInconnue, Autre };
    virtual ~DocumentPdfLu() = default;
    virtual Erreur charger(const QString& chemin) = 0;
    // True once a file is loaded and ready to be drawn.
    virtual bool pret() const = 0;
    virtual int pages() const = 0;
    virtual QSizeF taillePage(int page) const = 0;   // points
    // The page drawn at that size in pixels, on a transparent background.
    virtual QImage rendre(int page, QSize taille) = 0;
};

class ModuleLecturePdf {
public:
    virtual ~ModuleLecturePdf() = default;
    virtual std::unique_ptr<DocumentPdfLu> nouveauDocument() = 0;
};
}

#define ZOLT_MODULE_LECTURE_PDF_IID "zolt.ModuleLecturePdf/1"
Q_DECLARE_INTERFACE(zolt::ModuleLecturePdf, ZOLT_MODULE_LECTURE_PDF_IID)
