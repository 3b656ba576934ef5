/*
 * Writes cards to a PDF in two stages. Pages are first painted through one QPainter kept open on a
 * QPdfWriter; terminer then closes both, reads the file back, corrects its page boxes and offsets,
 * and replaces it. It must be the last call, as it releases the writer that page() needs.
 */
#include "components/document_id1.h"
#include "components/faces_modele_carte.h"
#include <QFile>
#include <QHash>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QSaveFile>

namespace zolt::cartes {

DocumentId1::DocumentId1(const QString& chemin) : _chemin(chemin), _ecrivain(std::make_unique<QPdfWriter>(chemin))
{
    // At 72 dots per inch one painter unit equals one PDF point, the unit of the page size below.
    _ecrivain->setResolution(72);
    _ecrivain->setCreator(QStringLiteral("ZOLT"));
    _ecrivain->setTitle(QStringLiteral("Cartes"));
    const QPageSize carte(QSizeF(largeurId1, hauteurId1), QPageSize::Point, QStringLiteral("ID-1"), QPageSize::ExactMatch);
    _ecrivain->setPageLayout(QPageLayout(carte, QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
}

// Without terminer, the file keeps the page boxes as Qt wrote them.
DocumentId1::~DocumentId1()
{
    if (_peintre && _peintre->isActive()) _peintre->end();
}

// Starting the painter already opens the first page, so newPage is called from the second one on:
// two cards make four pages with three newPage calls.
QPainter& DocumentId1::page()
{
    if (!_peintre) _peintre = std::make_unique<QPainter>(_ecrivain.get());
    else _ecrivain->newPage();
    ++_pages;
    return *_peintre;
}

void DocumentId1::ajouter(const FaceElements& recto, const FaceElements& verso)
{
    dessinerElements(page(), recto);
    dessinerElements(page(), verso);
}

namespace {
// Qt writes whole points in the page boxes (243 × 153): the boxes are given the card's exact
// size again, and the cross-reference table the offsets that this moves.
QByteArray tailleExacte(QByteArray pdf)
{
    static const QRegularExpression boite(QStringLiteral("/(MediaBox|CropBox|TrimBox|BleedBox)\\s*\\[\\s*0\\s+0\\s+[0-9.]+\\s+[0-9.]+\\s*\\]"));
    const QByteArray exacte = "0 0 " + QByteArray::number(largeurId1, 'f', 4) + ' ' + QByteArray::number(hauteurId1, 'f', 4);
    // Latin-1 maps each byte to one character, so binary streams survive the round trip and string
    // positions equal byte offsets.
    QString texte = QString::fromLatin1(pdf);
    texte.replace(boite, QStringLiteral("/\\1 [") + QString::fromLatin1(exacte) + QLatin1Char(']'));
    pdf = texte.toLatin1();
    const qsizetype xref = pdf.lastIndexOf("\nxref\n");
    if (xref < 0) return pdf;
    QHash<int, qsizetype> positions;
    static const QRegularExpression objet(QStringLiteral("(?:^|\\n)(\\d+) 0 obj"));
    auto it = objet.globalMatch(QString::fromLatin1(pdf.left(xref)));
    while (it.hasNext()) {
        const auto m = it.next();
        // The offset is that of the object number itself, not of the line break matched before it.
        positions.insert(m.captured(1).toInt(), m.capturedStart(1));
    }
    qsizetype curseur = xref + 6;   // after "\nxref\n"
    const qsizetype finEntete = pdf.indexOf('\n', curseur);
    const QList<QByteArray> entete = pdf.mid(curseur, finEntete - curseur).split(' ');
    if (entete.size() != 2) return pdf;
    const int premier = entete.at(0).toInt(), nombre = entete.at(1).toInt();
    curseur = finEntete + 1;
    // A table entry takes 20 bytes: a ten-digit offset, then the generation, with the type at byte
    // 17. Free entries ("f") are skipped. The new offset is padded to the same ten digits, 1234
    // becoming 0000001234, so the following entries do not move.
    for (int n = premier; n < premier + nombre; ++n, curseur += 20) {
        if (!positions.contains(n) || pdf.mid(curseur + 17, 1) != "n") continue;
        pdf.replace(curseur, 10, QByteArray::number(positions.value(n)).rightJustified(10, '0'));
    }
    const qsizetype depart = pdf.lastIndexOf("startxref\n");
    if (depart >= 0) {
        const qsizetype finNombre = pdf.indexOf('\n', depart + 10);
        // `xref` points at the line break before the keyword, hence the + 1.
        pdf.replace(depart + 10, finNombre - depart - 10, QByteArray::number(xref + 1));
    }
    return pdf;
}
}

// Ending the painter completes the PDF and dropping the writer releases the file, so both come
// before the reading. QSaveFile replaces the file only at commit: a failed write leaves Qt's
// version in place. With no page started, it returns false.
bool DocumentId1::terminer()
{
    if (!_peintre) return false;
    if (!_peintre->end()) return false;
    _ecrivain.reset();
    QFile f(_chemin);
    if (!f.open(QIODevice::ReadOnly)) return false;
    const QByteArray pdf = tailleExacte(f.readAll());
    f.close();
    QSaveFile sortie(_chemin);
    if (!sortie.open(QIODevice::WriteOnly) || sortie.write(pdf) != pdf.size()) return false;
    return sortie.commit();
}
}
