/*
 * Converts between PDF bytes and the editor's document in both directions. Importing renders each
 * page to a picture and keeps its proportions; exporting draws each page picture with QPainter on
 * a QPdfWriter, then that page's elements over it. Fonts are settled once by planifierPolices
 * before drawing starts, and fractional places are multiplied by the page's size in points.
 */
#include "notavo/notavo_pdf.h"
#include "notavo/notavo_polices.h"
#include "services/pdf/rendu_pdf.h"
#include <QBuffer>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

namespace zolt {

ImportPdf importerPagesPdf(const QByteArray& pdf)
{
    ImportPdf r;
    RenduPdf rendu;
    if (!rendu.ouvrirOctets(pdf)) return r;
    r.lisible = true;
    for (int p = 0; p < rendu.pages(); ++p) {
        const QSizeF taille = rendu.taillePage(p);
        // A page without a size or a picture is skipped, so the result can hold fewer pages than
        // the PDF, even none while lisible is true.
        if (taille.width() <= 0 || taille.height() <= 0) continue;
        const QImage image = rendu.rendre(p, echelleRendu(taille.width(), taille.height()));
        if (image.isNull()) continue;
        QByteArray octets;
        QBuffer tampon(&octets);
        tampon.open(QIODevice::WriteOnly);
        if (!image.save(&tampon, "JPEG", 90)) {
            // Clears what a failed JPEG attempt may have left, so that the PNG starts at the first
            // byte.
            octets.clear();
            tampon.seek(0);
            if (!image.save(&tampon, "PNG")) continue;
        }
        r.pages.append(DocPage{octets, taille.width() / taille.height()});
    }
    rendu.fermer();
    return r;
}

QByteArray construirePdf(const DocumentNotavo& doc, const QString& policeDefautDoc, const ResolveurPolice& resoudre)
{
    if (doc.pages.isEmpty()) return {};
    const PlanPolices plan = planifierPolices(doc, policeDefautDoc, resoudre);
    QByteArray sortie;
    QBuffer tampon(&sortie);
    tampon.open(QIODevice::WriteOnly);
    QPdfWriter writer(&tampon);
    writer.setCreator(QStringLiteral("ZOLT Notavo"));
    writer.setTitle(QStringLiteral("Notavo"));
    // One unit is one point: places and font sizes below are in points.
    writer.setResolution(72);
    const auto taillePage = [](const DocPage& p) {
        // A ratio of 0.707 gives a page about 842 points high; a ratio of zero or less counts as a
        // square page.
        const double hauteur = largeurPagePdf / (p.ratio > 0 ? p.ratio : 1.0);
        return QPageSize(QSizeF(largeurPagePdf, hauteur), QPageSize::Point, QString(), QPageSize::ExactMatch);
    };
    // Set before the painter begins, because beginning opens the first page with this layout.
    // Later pages likewise get their layout before newPage.
    writer.setPageLayout(QPageLayout(taillePage(doc.pages.first()), QPageLayout::Portrait, QMarginsF()));
    QPainter p;
    if (!p.begin(&writer)) return {};
    for (int i = 0; i < doc.pages.size(); ++i) {
        const DocPage& page = doc.pages[i];
        if (i > 0) {
            writer.setPageLayout(QPageLayout(taillePage(page), QPageLayout::Portrait, QMarginsF()));
            if (!writer.newPage()) return {};
        }
        // The writer keeps page sizes in whole points: the page is drawn over the size it has.
        const QRectF pleine = writer.pageLayout().fullRectPoints();
        const double W = pleine.width(), H = pleine.height();
        // Set again for each page since sizes differ; it cuts off whatever an element draws past
        // the page edge.
        p.setClipRect(QRectF(0, 0, W, H));
        p.drawImage(QRectF(0, 0, W, H), QImage::fromData(page.image));
        for (const Elem& e : doc.elems) {
            if (e.page != i) continue;
            const QPointF coin(e.x * W, e.y * H);
            if (e.type == QLatin1String("text")) {
                const double taille = e.taille * H;
                p.setFont(plan.pour(e.police).pour(e.gras, e.italique).font(taille));
                p.setPen(QColor::fromRgba(e.couleur));
                const QStringList lignes = e.texte.split(QLatin1Char('\n'));
                // Each line is drawn on its own, 1.1 times the size below the previous one: at 20
                // points, lines start 22 points apart. The box is four pages wide and wrapping is
                // not asked for, so a long line runs on to the clip.
                for (int l = 0; l < lignes.size(); ++l)
                    p.drawText(QRectF(coin.x(), coin.y() + l * 1.1 * taille, W * 4, taille * 2), Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip,
                               lignes[l]);
            } else if (e.type == QLatin1String("cover")) {
                p.fillRect(QRectF(coin, QSizeF(e.largeur * W, e.hauteur * H)), QColor::fromRgba(e.couleur));
            } else {
                const QImage image = QImage::fromData(e.image);
                if (image.isNull() || image.width() <= 0) continue;
                const double largeur = e.largeur * W;
                // The height follows the picture's proportions: 400 by 100 pixels drawn 200 points
                // wide is 50 points high.
                p.drawImage(QRectF(coin, QSizeF(largeur, largeur * image.height() / image.width())), image);
            }
        }
    }
    // Ending the painter completes the PDF, so the bytes are taken only after it succeeds.
    if (!p.end()) return {};
    return sortie;
}
}
