// The editor's document rules, fonts and PDF build, without a screen.
#include "fixture.h"
#include "notavo/notavo_dialogues.h"
#include "notavo/notavo_document.h"
#include "notavo/notavo_ecriture.h"
#include "notavo/notavo_pdf.h"
#include "notavo/notavo_polices.h"
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace zolt::test {
namespace test_notavo_document {

// Builds small documents from generated pictures, changes them through the document's own methods
// and compares positions, page numbers, selection and encoded bytes after each step. Pages and
// elements hold encoded pictures, so the helpers here return PNG or JPEG bytes rather than a
// QImage. The font tests run against the installed fonts and again with a resolver that finds
// nothing; the PDF tests write and read back real files. The last tests use an EcrivainNotavo,
// whose writes are coroutines: the event loop has to turn, through attendreQue, before their
// results can be read.
QByteArray png(const QImage& image)
{
    QByteArray o;
    QBuffer b(&o);
    b.open(QIODevice::WriteOnly);
    image.save(&b, "PNG");
    return o;
}

// A plain white page picture whose decoded size is exactly w by h, so tests can check sizes and
// ratios after a turn or an export.
QByteArray jpegUni(int w, int h)
{
    QImage i(w, h, QImage::Format_RGB32);
    i.fill(Qt::white);
    QByteArray o;
    QBuffer b(&o);
    b.open(QIODevice::WriteOnly);
    i.save(&b, "JPEG", 90);
    return o;
}

// Three pages whose pictures are 60, 61 and 62 pixels wide: the encoded bytes differ, which lets a
// test tell which picture moved. The mentions are appended straight to elems, not through ajouter,
// so nothing is selected at the start.
DocumentNotavo troisPages()
{
    DocumentNotavo d;
    for (int i = 0; i < 3; ++i) d.pages << DocPage{jpegUni(60 + i, 85), 60.0 / 85};
    for (int p = 0; p < 3; ++p) {
        Elem e = Elem::mention(p);
        e.texte = QStringLiteral("page %1").arg(p);
        d.elems << e;
    }
    return d;
}

// Texts of one page's elements in list order; an element left with a wrong page number shows up
// here as a missing or an extra text.
QStringList textes(const DocumentNotavo& d, int page)
{
    QStringList r;
    for (const Elem& e : d.elems)
        if (e.page == page) r << e.texte;
    return r;
}

TEST(NotavoDocument, EchelleDeRenduEntreDeuxEtCinq)
{
    // The scale aims at 2200 pixels: 2200 / 842 is about 2.613, which makes 595 points about 1555
    // pixels wide.
    EXPECT_NEAR(echelleRendu(595, 842), 2200.0 / 842, 1e-9);
    EXPECT_NEAR(595 * echelleRendu(595, 842), 1554.5, 1);
    EXPECT_DOUBLE_EQ(echelleRendu(200, 100), 5);
    EXPECT_DOUBLE_EQ(echelleRendu(2000, 3000), 2);
}

TEST(NotavoDocument, DeplacerEtRedimensionnerRestentDansLaPage)
{
    DocumentNotavo d;
    d.pages << DocPage{jpegUni(10, 10), 1};
    d.ajouter(Elem::masque(0));
    d.ajouter(Elem::signature(0, png(QImage(10, 10, QImage::Format_ARGB32))));
    d.ajouter(Elem::mention(0));
    d.deplacer(0, 5, 5);
    // A position is held between 0 and 0.98 on both axes, so a corner of the element stays on the
    // page however far it is pushed.
    EXPECT_DOUBLE_EQ(d.elems[0].x, 0.98);
    EXPECT_DOUBLE_EQ(d.elems[0].y, 0.98);
    d.deplacer(0, -5, -5);
    EXPECT_DOUBLE_EQ(d.elems[0].x, 0);
    EXPECT_DOUBLE_EQ(d.elems[0].y, 0);
    d.redimensionner(0, -1, -1);
    // The smallest mask is 0.03 of the page wide and 0.02 high; a negative result is raised to
    // these limits instead of being refused.
    EXPECT_DOUBLE_EQ(d.elems[0].largeur, 0.03);
    EXPECT_DOUBLE_EQ(d.elems[0].hauteur, 0.02);
    d.redimensionner(1, 2, 2);
    EXPECT_DOUBLE_EQ(d.elems[1].largeur, 1.0);
    EXPECT_DOUBLE_EQ(d.elems[1].hauteur, 0.06);   // a picture keeps its proportions
    d.redimensionner(1, -2, 0);
    EXPECT_DOUBLE_EQ(d.elems[1].largeur, 0.03);
    // ajouter selects what it adds, so the mention is selected, and moving or resizing elements 0
    // and 1 by index left that as it was.
    ASSERT_EQ(d.sel, 2);
    d.supprimerSelection();
    // sel is an optional index: this asks that it be empty, which is not the same as pointing at
    // element 0.
    EXPECT_FALSE(d.sel);
    EXPECT_EQ(d.elems.size(), 2);
}

TEST(NotavoDocument, OperationsDePagesRenumerotentLesElements)
{
    DocumentNotavo d = troisPages();
    // Deleting page 2 of 3 while on it: the former page 3 becomes page 2/2 with its elements.
    d.page = 1;
    // The elements of the deleted page go with it, and those of the pages after it move down by
    // one number.
    ASSERT_TRUE(d.supprimerPage());
    EXPECT_EQ(d.pages.size(), 2);
    EXPECT_EQ(d.page, 1);
    EXPECT_EQ(textes(d, 1), QStringList{"page 2"});
    EXPECT_EQ(textes(d, 0), QStringList{"page 0"});
    // Deleting the last page shows the new last page.
    ASSERT_TRUE(d.supprimerPage());
    EXPECT_EQ(d.page, 0);
    // The one page left cannot be deleted: the call returns false and the page stays.
    EXPECT_FALSE(d.supprimerPage());
    EXPECT_EQ(d.pages.size(), 1);

    DocumentNotavo m = troisPages();
    const QByteArray premiere = m.pages[0].image;
    m.sel = 0;
    // Page 0 has nothing before it, so the move is refused; the same holds for page 2 of 3 moving
    // forward at the end of the test.
    EXPECT_FALSE(m.deplacerPage(-1));
    ASSERT_TRUE(m.deplacerPage(1));
    // The current page follows the page that moved. Its picture and its elements travel together,
    // and the neighbour's elements take number 0.
    EXPECT_EQ(m.page, 1);
    EXPECT_EQ(m.pages[1].image, premiere);
    EXPECT_EQ(textes(m, 1), QStringList{"page 0"});
    EXPECT_EQ(textes(m, 0), QStringList{"page 1"});
    // Moving a page clears the selection that was set on element 0 above.
    EXPECT_FALSE(m.sel);
    m.page = 2;
    EXPECT_FALSE(m.deplacerPage(1));
}

TEST(NotavoDocument, PivoterTourneLaPageEtSesElements)
{
    DocumentNotavo d;
    d.pages << DocPage{jpegUni(595, 842), 595.0 / 842};
    d.ajouter(Elem::mention(0));
    d.ajouter(Elem::masque(0));
    Elem haut = Elem::mention(0);
    haut.y = 0;
    d.ajouter(haut);
    ASSERT_TRUE(d.pivoterPage());
    EXPECT_NEAR(d.pages[0].ratio, 842.0 / 595, 0.01);
    // A quarter turn takes a point (x, y) to (1 - y, x): the mention at (0.1, 0.12) lands at (1 -
    // 0.12, 0.1) = (0.88, 0.1).
    EXPECT_NEAR(d.elems[0].x, 0.88, 1e-9);
    EXPECT_NEAR(d.elems[0].y, 0.1, 1e-9);
    // The mask, 0.4 wide and 0.06 high, has its two sides swapped by the turn.
    EXPECT_DOUBLE_EQ(d.elems[1].largeur, 0.06);
    EXPECT_DOUBLE_EQ(d.elems[1].hauteur, 0.4);
    // With y at 0 the turn would give x = 1, off the page, so x is held at the same 0.98 limit as
    // a move.
    EXPECT_DOUBLE_EQ(d.elems[2].x, 0.98);
    // Three more turns complete the circle, so the decoded picture must measure 595 x 842 again
    // and not the swapped size.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(d.pivoterPage());
    EXPECT_NEAR(d.pages[0].ratio, 595.0 / 842, 0.01);
    EXPECT_EQ(QImage::fromData(d.pages[0].image).size(), QSize(595, 842));

    DocumentNotavo casse;
    casse.pages << DocPage{"pas une image", 0.7};
    casse.ajouter(Elem::mention(0));
    // A picture that cannot be decoded makes the turn fail as a whole: neither the bytes nor the
    // elements change, so the two never disagree.
    EXPECT_FALSE(casse.pivoterPage());
    EXPECT_EQ(casse.pages[0].image, QByteArray("pas une image"));
    EXPECT_DOUBLE_EQ(casse.elems[0].x, 0.1);
}

TEST(NotavoDocument, ZoneGlisseeDansLesDeuxSensEtAuMoinsUnPixel)
{
    // The last two arguments are the displayed width and height: (10, 20) over 200 x 100 becomes
    // (0.05, 0.2) and (110, 70) becomes (0.55, 0.7). The order of the two points does not matter.
    const auto z1 = zoneGlissee(QPointF(10, 20), QPointF(110, 70), 200, 100);
    const auto z2 = zoneGlissee(QPointF(110, 70), QPointF(10, 20), 200, 100);
    ASSERT_TRUE(z1 && z2);
    EXPECT_EQ(*z1, *z2);
    EXPECT_DOUBLE_EQ(z1->left(), 0.05);
    EXPECT_DOUBLE_EQ(z1->top(), 0.2);
    EXPECT_DOUBLE_EQ(z1->right(), 0.55);
    EXPECT_DOUBLE_EQ(z1->bottom(), 0.7);
    // A drag 0.2 pixel wide is widened to one pixel, 1 / 200 of the width, so the zone is never
    // empty.
    const auto fine = zoneGlissee(QPointF(50, 50), QPointF(50.2, 60), 200, 100);
    ASSERT_TRUE(fine);
    EXPECT_NEAR(fine->width(), 1.0 / 200, 1e-12);
    // There is no zone without a starting point, nor on a view of zero width, where the fractions
    // could not be computed.
    EXPECT_FALSE(zoneGlissee(std::nullopt, QPointF(1, 1), 200, 100));
    EXPECT_FALSE(zoneGlissee(QPointF(1, 1), QPointF(2, 2), 0, 100));

    QImage page(200, 100, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter p(&page);
    p.fillRect(QRect(20, 10, 40, 30), Qt::red);
    p.end();
    // On 200 x 100 pixels this zone runs from (20, 10) to (60, 40), exactly the red rectangle,
    // hence a copy of 40 x 30.
    const QImage copie = QImage::fromData(decouperZone(png(page), QRectF(QPointF(0.1, 0.1), QPointF(0.3, 0.4))));
    ASSERT_EQ(copie.size(), QSize(40, 30));
    EXPECT_EQ(copie.pixelColor(20, 15), QColor(Qt::red));
    EXPECT_TRUE(decouperZone("rien", QRectF(0, 0, 1, 1)).isEmpty());
    // The copy's width on the page is held between 0.08 and 0.8, whatever share of the page the
    // zone covered.
    EXPECT_DOUBLE_EQ(Elem::copieZone(0, {}, 0.95).largeur, 0.8);
    EXPECT_DOUBLE_EQ(Elem::copieZone(0, {}, 0.01).largeur, 0.08);
}

TEST(NotavoDocument, FondDeSignatureSelonLeSeuilEtLeContraste)
{
    // One pixel per case. PNG is lossless, so the grey of 200 reaches the threshold test as
    // exactly 200; JPEG could shift it across the limit.
    QImage scan(4, 1, QImage::Format_RGB32);
    scan.setPixelColor(0, 0, QColor(200, 200, 200));   // luminance exactly 200: kept
    scan.setPixelColor(1, 0, QColor(201, 201, 201));   // just above: dropped
    scan.setPixelColor(2, 0, QColor(20, 20, 30));      // ink
    scan.setPixelColor(3, 0, QColor(235, 235, 235));   // light grey paper
    const QImage a = QImage::fromData(traiterSignature(png(scan), 200, 1.0)).convertToFormat(QImage::Format_ARGB32);
    ASSERT_FALSE(a.isNull());
    EXPECT_EQ(qAlpha(a.pixel(0, 0)), 255);
    EXPECT_EQ(qAlpha(a.pixel(1, 0)), 0);
    EXPECT_EQ(qAlpha(a.pixel(2, 0)), 255);
    EXPECT_EQ(qAlpha(a.pixel(3, 0)), 0);
    // With the threshold at 250 the grey of 235 is no longer above it, so the paper stays opaque.
    const QImage haut = QImage::fromData(traiterSignature(png(scan), 250, 1.0)).convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(qAlpha(haut.pixel(3, 0)), 255);
    // Contrast stops at 2.0: asking for 2.2 gives the same bytes, while 1.5 and 1.0 still differ.
    EXPECT_EQ(traiterSignature(png(scan), 200, 2.0), traiterSignature(png(scan), 200, 2.2));
    EXPECT_NE(traiterSignature(png(scan), 200, 1.5), traiterSignature(png(scan), 200, 1.0));
    EXPECT_TRUE(traiterSignature("illisible", 200, 1.0).isEmpty());
}

TEST(NotavoDocument, TailleSaisieEnPoints)
{
    // Points become a fraction of an 842-point height: 300 / 842 = 0.356 is cut to 0.3, and 5 /
    // 842 = 0.0059 is raised to 0.008. Zero and negative numbers are refused rather than raised,
    // as are decimals and text that is not a number.
    const QList<QPair<QString, std::optional<double>>> cas = {
        {"300", 0.3}, {"5", 0.008}, {" 25 ", 25 / 842.0}, {"0", std::nullopt}, {"-3", std::nullopt},
        {"12.5", std::nullopt}, {"", std::nullopt}, {"abc", std::nullopt},
    };
    for (const auto& [texte, attendu] : cas) {
        const auto t = tailleSaisie(texte);
        EXPECT_EQ(t.has_value(), attendu.has_value()) << texte.toStdString();
        // Both sides are tested before being read, since dereferencing an empty optional is
        // undefined.
        if (t && attendu) EXPECT_DOUBLE_EQ(*t, *attendu) << texte.toStdString();
    }
    // 0.3 of 842 is 252.6, so the largest size is shown as 253 points.
    EXPECT_EQ(std::lround(0.3 * 842), 253);
}

TEST(NotavoPolices, TableDeVingtEntreesEtSoixanteSeizeChargeurs)
{
    ASSERT_EQ(tablePolices().size(), 20);
    int chargeurs = 0;
    for (const PoliceDef& d : tablePolices()) chargeurs += int(d.styles().size());
    // The total agrees with eighteen families of four styles and two, Oswald and Roboto Slab, of
    // two: 72 + 4 = 76.
    EXPECT_EQ(chargeurs, 76);
    // An unknown label gets the Arial (Arimo) entry, so a lookup always has a definition to return
    // here.
    EXPECT_EQ(policeDef("Inconnue").libelle, "Arial (Arimo)");
    EXPECT_EQ(policeDef("Oswald").styles().size(), 2);
    EXPECT_EQ(policeDef("Roboto Slab").styles().size(), 2);
    // The families the install script brings resolve in all their styles.
    for (const char* libelle : {"Arial (Arimo)", "Times New Roman (Tinos)", "Calibri (Carlito)", "Courier New (Cousine)", "Roboto", "Open Sans",
                                "Lato", "Noto Sans", "Roboto Slab"}) {
        const PoliceDef& d = policeDef(libelle);
        for (StylePolice s : d.styles()) EXPECT_TRUE(resoudrePolice(d.famille, s)) << libelle << " " << int(s);
    }
    // A missing family or style resolves to nothing; no near match is returned in its place, and
    // the fallbacks are left to planifierPolices.
    EXPECT_FALSE(resoudrePolice("Famille Absente", StylePolice::Normal));
    EXPECT_FALSE(resoudrePolice("Roboto Slab", StylePolice::Italique));
    EXPECT_EQ(familleHelvetica(), "Nimbus Sans");
}

TEST(NotavoPolices, SeulsLesStylesUtilisesSontCharges)
{
    DocumentNotavo d;
    d.pages << DocPage{jpegUni(10, 10), 1};
    d.ajouter(Elem::mention(0));
    PlanPolices p = planifierPolices(d, "Arial (Arimo)");
    // A plain mention in the default face asks for one file; the other three styles of the family
    // are not listed.
    EXPECT_EQ(p.chargements, QStringList{"Arimo/normal"});

    Elem lato = Elem::mention(0);
    lato.police = "Lato";
    lato.gras = true;
    d.ajouter(lato);
    p = planifierPolices(d, "Arial (Arimo)");
    // The bold Lato mention adds three entries, Arimo/gras among them, although no mention in the
    // default face is bold.
    EXPECT_EQ(p.chargements, (QStringList{"Arimo/normal", "Arimo/gras", "Lato/normal", "Lato/gras"}));
    // An empty label stands for the document's default font; the second pour takes bold, then
    // italic.
    EXPECT_EQ(p.pour(std::nullopt).pour(false, false).famille, "Arimo");
    EXPECT_FALSE(p.pour(std::nullopt).pour(false, false).gras);
    EXPECT_TRUE(p.pour(QString("Lato")).pour(true, false).gras);

    // Regular and bold only: italic is the regular face, bold italic the bold one.
    DocumentNotavo s;
    s.pages << DocPage{jpegUni(10, 10), 1};
    Elem it = Elem::mention(0);
    it.police = "Roboto Slab";
    it.italique = true;
    s.ajouter(it);
    it.gras = true;
    s.ajouter(it);
    p = planifierPolices(s, "Arial (Arimo)");
    // The two mentions ask for italic and bold italic, which this family does not have, so the
    // faces must not claim italic.
    const FacesLibelle& slab = p.pour(QString("Roboto Slab"));
    EXPECT_EQ(slab.italique.famille, "Roboto Slab");
    EXPECT_FALSE(slab.italique.italique);
    EXPECT_TRUE(slab.grasItalique.gras);
    EXPECT_FALSE(slab.grasItalique.italique);
    EXPECT_FALSE(p.chargements.contains("Roboto Slab/italique"));

    // Nothing resolves: Helvetica's stand-in, bold ones in its bold face.
    const ResolveurPolice rien = [](const QString&, StylePolice) { return std::optional<QString>(); };
    p = planifierPolices(s, "Lato", rien);
    EXPECT_EQ(p.pour(std::nullopt).normal.famille, familleHelvetica());
    EXPECT_EQ(p.pour(QString("Roboto Slab")).pour(true, true).famille, familleHelvetica());
    // In the fallback the bold is kept by a bold face, while italic is given up.
    EXPECT_TRUE(p.pour(QString("Roboto Slab")).pour(true, true).gras);
    EXPECT_FALSE(p.pour(QString("Roboto Slab")).pour(false, true).italique);
}

// Runs a poppler tool on the file and returns what it printed.
QString outil(const QString& programme, const QStringList& args)
{
    QProcess p;
    p.start(programme, args);
    // Waits with no time limit. If the tool cannot be started the result is an empty string, and
    // the checks that look for a text then fail.
    p.waitForFinished(-1);
    return QString::fromUtf8(p.readAllStandardOutput());
}

TEST(NotavoPdf, PagesLargesCommeUnA4EtTexteSansPoliceDisponible)
{
    QTemporaryDir dossier;
    DocumentNotavo d;
    d.pages << DocPage{jpegUni(595, 842), 595.0 / 842} << DocPage{jpegUni(842, 595), 842.0 / 595};
    Elem m = Elem::mention(0);
    m.texte = "Lu et approuvé";
    d.elems << m;
    Elem g = Elem::mention(1);
    g.texte = "Gras sans police";
    g.gras = true;
    d.elems << g;
    const ResolveurPolice rien = [](const QString&, StylePolice) { return std::optional<QString>(); };
    // Both pages come out 595.28 points wide whatever their picture's size; the height follows the
    // ratio, so the landscape page gets 595.28 x 595 / 842 = 420.7.
    const QByteArray pdf = construirePdf(d, "Arial (Arimo)", rien);
    ASSERT_FALSE(pdf.isEmpty());
    const QString chemin = dossier.filePath("sortie.pdf");
    QFile f(chemin);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(pdf);
    // The bytes must be on disk before the tools, which are separate processes, open the file.
    f.close();
    const QString info = outil("pdfinfo", {"-f", "1", "-l", "2", chemin});
    // A4 wide; the writer keeps whole points (595.28 x 842.4 and 595.28 x 420.7 round so).
    EXPECT_TRUE(info.contains(QRegularExpression("Page    1 size: +595 x 842 pts"))) << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression("Page    2 size: +595 x 421 pts"))) << info.toStdString();
    EXPECT_TRUE(outil("pdftotext", {chemin, "-"}).contains("Lu et approuvé"));
    const QString polices = outil("pdffonts", {chemin});
    EXPECT_TRUE(polices.contains("NimbusSans-Regular")) << polices.toStdString();
    EXPECT_TRUE(polices.contains("NimbusSans-Bold")) << polices.toStdString();
    // In pdffonts' table the column after the encoding says whether the font is embedded: an
    // Identity-H row followed by "no" would depend on the reader's own fonts.
    EXPECT_FALSE(polices.contains(QRegularExpression("Identity-H +no"))) << polices.toStdString();
}

TEST(NotavoPdf, ImportRendLesPagesEnJpeg)
{
    QByteArray pdf;
    {
        // The inner block ends the painter, the writer and the buffer, in that order, so the PDF
        // is complete when it is imported.
        QBuffer b(&pdf);
        b.open(QIODevice::WriteOnly);
        QPdfWriter w(&b);
        // At 72 dots per inch one unit is one point, so the black square covers the left half of
        // the 200-point page.
        w.setResolution(72);
        w.setPageSize(QPageSize(QSizeF(200, 100), QPageSize::Point, {}, QPageSize::ExactMatch));
        w.setPageMargins({});
        QPainter p(&w);
        p.fillRect(QRectF(0, 0, 100, 100), Qt::black);
        // The new size must be set before newPage, which starts the page with it.
        w.setPageSize(QPageSize(QPageSize::A4));
        w.newPage();
        p.end();
    }
    const ImportPdf r = importerPagesPdf(pdf);
    ASSERT_TRUE(r.lisible);
    ASSERT_EQ(r.pages.size(), 2);
    const QImage premiere = QImage::fromData(r.pages[0].image, "JPEG");
    // This small page is rendered at the largest scale, 5: 200 x 100 points give 1000 x 500
    // pixels.
    EXPECT_EQ(premiere.size(), QSize(1000, 500));
    EXPECT_DOUBLE_EQ(r.pages[0].ratio, 2.0);
    // The limits 40 and 215 leave room for JPEG loss on what was drawn pure black and left
    // unpainted.
    EXPECT_LT(qGray(premiere.pixel(250, 250)), 40);
    EXPECT_GT(qGray(premiere.pixel(750, 250)), 215);   // white, not transparent black
    EXPECT_NEAR(r.pages[1].ratio, 595.0 / 842, 0.01);
    EXPECT_FALSE(importerPagesPdf("pas un pdf").lisible);
}

class NotavoEcriture : public ZoltTest {};

TEST_F(NotavoEcriture, UneEcritureALaFoisEtNomsLibres)
{
    QTemporaryDir dossier;
    EcrivainNotavo e;
    const QString chemin = dossier.filePath("doc_notavo.pdf");
    // Eight MiB against one byte: if the two writes ran side by side, the small one would be
    // likely to end first and be overwritten.
    const QByteArray gros(8 << 20, 'a'), petit("b");
    bool premier = false, second = false;
    // The lambda captures nothing and takes everything as parameters: the closure dies with this
    // statement, while the coroutine's frame keeps its parameters until it ends. The references
    // stay good because the test waits for both flags.
    executerEnBoucle([](EcrivainNotavo& e, QString c, QByteArray o, bool& fait) -> QCoro::Task<> { fait = co_await e.ecrire(c, o); }(e, chemin, gros, premier),
                     [](std::exception_ptr) {});
    executerEnBoucle([](EcrivainNotavo& e, QString c, QByteArray o, bool& fait) -> QCoro::Task<> { fait = co_await e.ecrire(c, o); }(e, chemin, petit, second),
                     [](std::exception_ptr) {});
    EXPECT_TRUE(e.occupe());
    ASSERT_TRUE(attendreQue([&] { return premier && second && !e.occupe(); }, 20000));
    QFile f(chemin);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), petit);   // the later write ran after the earlier one, not beside it
    f.close();
    EXPECT_TRUE(e.estANous(chemin));
    EXPECT_TRUE(e.libre(dossier.filePath("absent.pdf")));

    // Someone else's file, or ours changed since: not ours any more.
    QFile autre(dossier.filePath("doc_notavo_2.pdf"));
    ASSERT_TRUE(autre.open(QIODevice::WriteOnly));
    autre.write("utilisateur");
    autre.close();
    // The editor's own doc_notavo.pdf counts as taken here as well as the user's _2, so the first
    // free name is _3.
    EXPECT_EQ(QFileInfo(e.cheminLibre(chemin)).fileName(), "doc_notavo_3.pdf");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The bytes stay the same and the file's time alone goes back an hour, which is enough for the
    // writer to stop treating it as its own.
    ASSERT_TRUE(f.setFileTime(QFileInfo(chemin).lastModified().addSecs(-3600), QFileDevice::FileModificationTime));
    f.close();
    EXPECT_FALSE(e.estANous(chemin));

    // A write that cannot happen leaves nothing and says so.
    bool echec = true;
    executerEnBoucle([](EcrivainNotavo& e, QString c, bool& r) -> QCoro::Task<> { r = co_await e.ecrire(c, "x"); }(e, dossier.filePath("absent/x.pdf"), echec),
                     [](std::exception_ptr) {});
    ASSERT_TRUE(attendreQue([&] { return !e.occupe(); }));
    // The writer can be idle a moment before the waiting coroutine resumes and stores its answer;
    // this wait covers that gap, and the check after it decides.
    attendreQue([&] { return !echec; }, 2000);
    EXPECT_FALSE(echec);
}

// The writes of one file land in the order they were asked, a write asked just as the one before
// it ends included (an autosave's tick that writes again as soon as its write is over, with an
// export's write already waiting): the file ends with the bytes asked last, and each write ends
// once.
TEST_F(NotavoEcriture, WritesLandInTheOrderAskedEvenOneAskedAsTheWriteBeforeItEnds)
{
    QTemporaryDir dossier;
    EcrivainNotavo e;
    const QString chemin = dossier.filePath("doc_notavo.pdf");
    const QByteArray gros(8 << 20, 'a');
    QList<QByteArray> finies;
    // Asks its second write from inside the resumption of the first, the moment at which it could
    // slip ahead of one already queued. The first write is noted by a single letter instead of its
    // eight MiB.
    auto deuxDeSuite = [](EcrivainNotavo& e, QString c, QByteArray premier, QByteArray second, QList<QByteArray>& finies) -> QCoro::Task<> {
        co_await e.ecrire(c, premier);
        finies << premier.left(1);
        co_await e.ecrire(c, second);
        finies << second;
    };
    auto une = [](EcrivainNotavo& e, QString c, QByteArray o, QList<QByteArray>& finies) -> QCoro::Task<> {
        co_await e.ecrire(c, o);
        finies << o;
    };
    executerEnBoucle(deuxDeSuite(e, chemin, gros, "c", finies), [](std::exception_ptr) {});
    // Asked while "a" is still being written, so "b" is already in the queue when "c" is asked;
    // "c" must land after it.
    executerEnBoucle(une(e, chemin, "b", finies), [](std::exception_ptr) {});
    ASSERT_TRUE(attendreQue([&] { return finies.size() == 3 && !e.occupe(); }, 20000));
    EXPECT_EQ(finies, (QList<QByteArray>{"a", "b", "c"}));
    QFile f(chemin);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "c");
    // Gives a write reported twice the time to show up as a fourth entry.
    patienter(20);
    EXPECT_EQ(finies.size(), 3);
}
}
}
