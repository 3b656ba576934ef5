/*
 * Opens a PDF from a path or from bytes and draws its pages onto opaque white images. Both ways in
 * end in `ouvrir`, which closes the previous document, obtains the reader module and loads the
 * file. Bytes first go to a temporary file that is kept as long as the document read from it.
 * While no document is ready, the page queries answer zero, an empty size or a null image.
 */
#include "services/pdf/rendu_pdf.h"
#include "services/pdf/module_lecture_pdf.h"
#include "plateforme/modules.h"
#include <QFile>
#include <QPainter>
#include <QTemporaryFile>

namespace zolt {

namespace {
// Loaded once for the run: a module that failed to load is not looked for again.
ModuleLecturePdf* lecturePdf()
{
    static ModuleLecturePdf* module =
        chargerInterface<ModuleLecturePdf>(QStringLiteral("zolt_lecture_pdf"), QStringLiteral("⚠️ [PDF] module de lecture des PDF introuvable : "));
    return module;
}
}

RenduPdf::RenduPdf() = default;
RenduPdf::~RenduPdf() { fermer(); }

void RenduPdf::fermer()
{
    // The document goes before the temporary file it may still be reading, since destroying
    // `_copie` deletes that file.
    _doc.reset();
    _copie.reset();
}

bool RenduPdf::estOuvert() const { return _doc && _doc->pret(); }

bool RenduPdf::ouvrir(const QString& chemin, QString* erreur)
{
    fermer();
    // Every refusal goes through here, so a failed opening never leaves a half-loaded document
    // behind.
    auto dire = [&](const QString& m) {
        if (erreur) *erreur = m;
        fermer();
        return false;
    };
    if (!QFile::exists(chemin)) return dire(QStringLiteral("Fichier introuvable"));
    ModuleLecturePdf* module = lecturePdf();
    if (!module) return dire(QStringLiteral("Lecture des PDF indisponible sur cet appareil (module de lecture absent)"));
    _doc = module->nouveauDocument();
    switch (_doc->charger(chemin)) {
    case DocumentPdfLu::Erreur::Aucune: break;
    case DocumentPdfLu::Erreur::Introuvable: return dire(QStringLiteral("Fichier introuvable"));
    case DocumentPdfLu::Erreur::FormatInvalide: return dire(QStringLiteral("Ce fichier n'est pas un PDF lisible"));
    case DocumentPdfLu::Erreur::MotDePasse: return dire(QStringLiteral("Ce PDF est protégé par un mot de passe"));
    case DocumentPdfLu::Erreur::ProtectionInconnue: return dire(QStringLiteral("Protection du PDF non prise en charge"));
    case DocumentPdfLu::Erreur::Autre: return dire(QStringLiteral("PDF illisible"));
    }
    if (_doc->pages() < 1) return dire(QStringLiteral("Ce PDF ne contient aucune page"));
    if (erreur) erreur->clear();
    return true;
}

bool RenduPdf::ouvrirOctets(const QByteArray& pdf, QString* erreur)
{
    // Qt Pdf reads a file synchronously; bytes go through a private temporary copy.
    auto copie = std::make_unique<QTemporaryFile>();
    if (!copie->open() || copie->write(pdf) != pdf.size() || !copie->flush()) {
        if (erreur) *erreur = QStringLiteral("Copie temporaire du PDF impossible");
        return false;
    }
    // Closing writes nothing more and keeps the file on disk: a QTemporaryFile removes it only
    // when destroyed.
    copie->close();
    const bool ok = ouvrir(copie->fileName(), erreur);
    // Stored only now because `ouvrir` begins with `fermer`, which would have deleted a copy
    // already placed in `_copie`.
    if (ok) _copie = std::move(copie);
    return ok;
}

int RenduPdf::pages() const { return estOuvert() ? _doc->pages() : 0; }

QSizeF RenduPdf::taillePage(int page) const { return estOuvert() ? _doc->taillePage(page) : QSizeF(); }

QImage RenduPdf::rendre(int page, double pixelsParPoint) const
{
    if (!estOuvert() || page < 0 || page >= _doc->pages()) return {};
    // An A4 page of 595 x 842 points at 2 pixels per point gives 1190 x 1684; a side that rounds
    // to 0 becomes 1.
    const QSize taille = (taillePage(page) * pixelsParPoint).toSize().expandedTo(QSize(1, 1));
    const QImage brute = _doc->rendre(page, taille);
    QImage blanche(taille, QImage::Format_RGB32);
    blanche.fill(Qt::white);
    QPainter p(&blanche);
    p.drawImage(0, 0, brute);
    p.end();
    return blanche;
}
}
