// The module that the application loads the first time it draws a PDF.
#include "services/pdf/module_lecture_pdf.h"
#include <QObject>
#include <QPdfDocument>

namespace zolt {
namespace {

// Puts one QPdfDocument behind the reading interface; the document is a member, so it lives and
// ends with this object.
class DocumentQtPdf : public DocumentPdfLu {
public:
    ~DocumentQtPdf() override { _doc.close(); }
    // Translates Qt's result into the interface's own codes; a result without a counterpart here
    // becomes Autre.
    Erreur charger(const QString& chemin) override
    {
        switch (_doc.load(chemin)) {
        case QPdfDocument::Error::None: return Erreur::Aucune;
        case QPdfDocument::Error::FileNotFound: return Erreur::Introuvable;
        case QPdfDocument::Error::InvalidFileFormat: return Erreur::FormatInvalide;
        case QPdfDocument::Error::IncorrectPassword: return Erreur::MotDePasse;
        case QPdfDocument::Error::UnsupportedSecurityScheme: return Erreur::ProtectionInconnue;
        default: return Erreur::Autre;
        }
    }
    bool pret() const override { return _doc.status() == QPdfDocument::Status::Ready; }
    int pages() const override { return _doc.pageCount(); }
    // In points of 1/72 inch, for a page counted from 0.
    QSizeF taillePage(int page) const override { return _doc.pagePointSize(page); }
    // The size is in pixels, so the caller sets the resolution: a page 595 points wide rendered
    // 1190 wide comes out at 144 dpi.
    QImage rendre(int page, QSize taille) override { return _doc.render(page, taille); }

private:
    QPdfDocument _doc;
};
}

class LecturePdfQt : public QObject, public ModuleLecturePdf {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID ZOLT_MODULE_LECTURE_PDF_IID)
    Q_INTERFACES(zolt::ModuleLecturePdf)
public:
    // Gives the caller sole ownership of a fresh document. Its code lives in this module, which
    // has to stay loaded as long as the document exists.
    std::unique_ptr<DocumentPdfLu> nouveauDocument() override { return std::make_unique<DocumentQtPdf>(); }
};
}

#include "module_lecture_pdf.moc"
