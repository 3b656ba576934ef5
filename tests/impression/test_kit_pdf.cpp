// The PDF kit: roll receipts as long as their content, page documents, codes, fonts, files.
#include "impression/ticket_recu.h"
#include "fixture.h"
#include "outils_impression.h"
#include "plateforme/dossiers.h"
#include "plateforme/horloge.h"
#include "impression/cachet_recu.h"
#include "impression/imprimantes_choisies.h"
#include "impression/largeur_ticket.h"
#include "impression/police_recu.h"
#include "services/pdf/fichier_pdf.h"
#include "services/pdf/mise_en_page_pdf.h"
#include "services/pdf/rendu_pdf.h"
#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QRegularExpression>

using namespace zolt;
using namespace zolt::test;

namespace {
class KitPdf : public ZoltTest {};

// A sector receipt as the receipt screens lay it out: width from the roll, sizes through the
// merchant's font settings.
QByteArray recuExemple(int lignes = 3)
{
    TicketPdf t = ticketRecu(164.40944881889766, true);
    t.texte("ZOLTSHOP", {14, true, Qt::AlignHCenter});
    t.texte("Reçu n° 12 — Café « Kinshasa »", {9, false, Qt::AlignHCenter});
    t.texte("Merci de votre confiance, fidèle client", {8, false, Qt::AlignHCenter});
    t.separateur();
    for (int i = 0; i < lignes; ++i) t.ligne(QStringLiteral("Article%1").arg(i), "1 250,00 CDF", {9});
    t.ligne("TOTAL", "3 750,00 CDF", {10, true});
    return t.construire("Reçu 12");
}

double moyenne(const QList<double>& v)
{
    double s = 0;
    for (double x : v) s += x;
    return v.isEmpty() ? 0 : s / v.size();
}
}

TEST_F(KitPdf, ReceiptPageWidthFollowsTheRollAndItsFontsFollowTheMerchantsSizes)
{
    // Defaults: the sector receipt's own 58 mm, sizes unchanged.
    const QByteArray base = recuExemple();
    EXPECT_NEAR(taillePagePdf(base).width(), 164.409, 0.5);   // the writer keeps whole points
    const auto h0 = hauteursMots(base);
    ASSERT_TRUE(h0.contains("ZOLTSHOP") && h0.contains("Article0"));
    const QString texte = pdftotext(base, {"-raw"});
    EXPECT_TRUE(texte.contains("Reçu n° 12 — Café « Kinshasa »")) << texte.toStdString();
    EXPECT_TRUE(texte.contains("TOTAL 3 750,00 CDF")) << texte.toStdString();
    // Letters are letters: no ligature glyph stands for "fi".
    EXPECT_TRUE(texte.contains("Merci de votre confiance, fidèle client")) << texte.toStdString();

    // An 80 mm roll: 81 mm of page, same sizes.
    prefs().setInt("ticket_largeur_mm", 80);
    LargeurTicket::charger();
    const QByteArray large = recuExemple();
    EXPECT_NEAR(taillePagePdf(large).width(), 229.606, 0.5);
    EXPECT_NEAR(moyenne(hauteursMots(large)["Article0"]), moyenne(h0["Article0"]), 0.05);

    // Body text set to 22 (twice 11): body words twice as tall, the heading unchanged.
    prefs().setString("taille_normal", "22");
    PoliceRecu::charger();
    const QByteArray corps = recuExemple();
    const auto h1 = hauteursMots(corps);
    EXPECT_NEAR(moyenne(h1["Article0"]) / moyenne(h0["Article0"]), 2.0, 0.05);
    EXPECT_NEAR(moyenne(h1["ZOLTSHOP"]) / moyenne(h0["ZOLTSHOP"]), 1.0, 0.02);

    // Heading set to 19.5 (1.5 × 13).
    prefs().setString("taille_entete", "19.5");
    PoliceRecu::charger();
    const auto h2 = hauteursMots(recuExemple());
    EXPECT_NEAR(moyenne(h2["ZOLTSHOP"]) / moyenne(h0["ZOLTSHOP"]), 1.5, 0.04);

    // The roll tag of the receipt printer applies when no width is chosen.
    LargeurTicket::choisir(std::nullopt);
    ImprimantesChoisies::choisirRecu("ipp://127.0.0.1:631/ipp/print R-58mm");
    EXPECT_NEAR(taillePagePdf(recuExemple()).width(), 136.063, 0.5);
}

TEST_F(KitPdf, ARollPageIsAsLongAsItsContentAndItsTextIsEmbedded)
{
    const QSizeF court = taillePagePdf(recuExemple(2));
    const QSizeF long_ = taillePagePdf(recuExemple(40));
    EXPECT_GT(long_.height(), court.height() + 38 * 9);
    EXPECT_EQ(court.width(), long_.width());
    EXPECT_EQ(pagesPdf(recuExemple(40)), 1);
    const QString polices = pdffonts(recuExemple());
    // Embedded, with a Unicode map (so the text extracts), for the regular and the bold face.
    const QRegularExpression embarquee("^(DejaVuSans\\S*)\\s.*\\s(yes|no)\\s+(yes|no)\\s+(yes|no)\\s+\\d+", QRegularExpression::MultilineOption);
    int faces = 0;
    for (auto it = embarquee.globalMatch(polices); it.hasNext();) {
        const auto m = it.next();
        EXPECT_EQ(m.captured(2), "yes") << m.captured(1).toStdString();
        EXPECT_EQ(m.captured(4), "yes") << m.captured(1).toStdString();
        ++faces;
    }
    EXPECT_EQ(faces, 2) << polices.toStdString();
}

TEST_F(KitPdf, CodesAreDrawnFromLibzintAndReadBackWhileBadDataStaysReadableAsText)
{
    struct Cas {
        TypeCode type;
        const char* donnees;
        double largeur, hauteur;
        const char* lu;
    };
    const Cas cas[] = {
        {TypeCode::Ean13, "590123412345", 150, 50, "5901234123457"},   // check digit added
        {TypeCode::Ean13, "5901234123457", 150, 50, "5901234123457"},
        {TypeCode::Code128, "ZOLT-2026-0042", 190, 45, "ZOLT-2026-0042"},
        {TypeCode::Qr, "https://exemple.test/r?id=42 Kinshasa é", 120, 120, "https://exemple.test/r?id=42 Kinshasa é"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.donnees);
        TicketPdf t(FormatPdf::ptParMm * 81);
        t.texte("Code", {9});
        t.code(c.type, c.donnees, c.largeur, c.hauteur, c.type == TypeCode::Qr ? QString() : QString::fromUtf8(c.lu));
        const QByteArray pdf = t.construire();
        EXPECT_EQ(lireCode(pdf, 0, 5), QString::fromUtf8(c.lu));
        if (c.type != TypeCode::Qr) EXPECT_TRUE(pdftotext(pdf, {"-raw"}).contains(QString::fromUtf8(c.lu)));
    }
    // Data that cannot be encoded is printed as text, not lost.
    TicketPdf t(FormatPdf::ptParMm * 81);
    t.code(TypeCode::Ean13, "59012341234X", 150, 50);
    const QByteArray pdf = t.construire();
    EXPECT_TRUE(lireCode(pdf, 0, 5).isEmpty());
    EXPECT_TRUE(pdftotext(pdf, {"-raw"}).contains("59012341234X"));

    QString erreur;
    EXPECT_FALSE(CodesPdf::vectoriser(TypeCode::Ean13, "5901234123450", &erreur));   // wrong check digit
    EXPECT_FALSE(erreur.isEmpty());
    EXPECT_FALSE(CodesPdf::vectoriser(TypeCode::Qr, ""));
}

TEST_F(KitPdf, APageDocumentFlowsOverA4PagesWithItsFooter)
{
    DocumentPdf d;
    d.texte("Rapport des ventes", {18, true});
    for (int i = 1; i <= 120; ++i) d.ligne(QStringLiteral("Ligne %1").arg(i), "10,00 USD");
    d.setPiedDePage("Page {page} / {pages}");
    const QByteArray pdf = d.construire("Rapport");
    const int pages = pagesPdf(pdf);
    ASSERT_GE(pages, 2);
    for (int p = 1; p <= pages; ++p) {
        const QSizeF t = taillePagePdf(pdf, p);
        EXPECT_NEAR(t.width(), 595.276, 0.5);
        EXPECT_NEAR(t.height(), 841.89, 0.5);
    }
    const QString texte = pdftotext(pdf, {"-raw"});
    EXPECT_TRUE(texte.contains(QStringLiteral("Page 1 / %1").arg(pages)));
    EXPECT_TRUE(texte.contains(QStringLiteral("Page %1 / %1").arg(pages)));
    // Nothing lost at the page breaks.
    for (int i = 1; i <= 120; ++i) EXPECT_TRUE(texte.contains(QStringLiteral("Ligne %1 ").arg(i))) << i;
}

TEST_F(KitPdf, TheStampIsDrawnOverTheReceiptOnlyWhenItsImageIsLoaded)
{
    QImage tampon(60, 60, QImage::Format_ARGB32);
    tampon.fill(QColor(200, 0, 0));
    tampon.save(dossier() + "/tampon.png");
    auto rougeEnBasADroite = [](const QByteArray& pdf) {
        RenduPdf r;
        if (!r.ouvrirOctets(pdf)) return -1;
        const QImage page = r.rendre(0, 2);
        int rouges = 0;
        for (int y = page.height() * 2 / 3; y < page.height(); ++y)
            for (int x = page.width() / 2; x < page.width(); ++x) {
                const QColor c = page.pixelColor(x, y);
                if (c.red() > 150 && c.green() < 100) ++rouges;
            }
        return rouges;
    };
    EXPECT_EQ(rougeEnBasADroite(recuExemple(12)), 0);
    CachetRecu::enregistrer({.actif_ = true, .chemin_ = dossier() + "/tampon.png", .opacite_ = 1.0});
    CachetRecu::charger();
    EXPECT_GT(rougeEnBasADroite(recuExemple(12)), 100);
    CachetRecu::enregistrer({.actif_ = false});
    CachetRecu::charger();
    EXPECT_EQ(rougeEnBasADroite(recuExemple(12)), 0);
}

TEST_F(KitPdf, SavedPdfsGoToTheNorvantaFolderUnderThePrefixAndTheClocksTime)
{
    Horloge::fixer(QDateTime(QDate(2026, 3, 5), QTime(14, 7, 9)));
    const QByteArray pdf = recuExemple();
    const QString chemin = FichierPdf::enregistrer("recu", pdf);
    EXPECT_EQ(chemin, Dossiers::norvanta() + "/recu_260305_140709.pdf");
    QFile f(chemin);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), pdf);
    // A prefix made of screen text never leaves the folder.
    const QString autre = FichierPdf::enregistrer("../../etc/Client: A/B", pdf);
    EXPECT_EQ(QFileInfo(autre).absolutePath(), QFileInfo(Dossiers::norvanta()).absoluteFilePath());
    EXPECT_TRUE(QFileInfo(autre).fileName().endsWith("_260305_140709.pdf"));
}

namespace {
// The document's bytes and the cells of its tables, as the kit reports them while it builds.
struct Construit {
    QByteArray pdf;
    QList<CellulePdf> cellules;
};
Construit construireNote(const DocumentPdf& d)
{
    Construit r;
    const ObservateurCellulesPdf avant = observerCellulesPdf([&r](const QByteArray& pdf, const QList<CellulePdf>& c) {
        r.pdf = pdf;
        r.cellules = c;
    });
    d.construire("Tableau");
    observerCellulesPdf(avant);
    return r;
}

QStringList mots(const QByteArray& pdf)
{
    QStringList r;
    for (const auto& page : motsParPage(pdf))
        for (const MotPdf& m : page) r << m.texte;
    return r;
}
}

// A cell keeps all its text inside its column, whatever the columns' shares: a word that does not
// fit its share widens the column, and only a word wider than the whole table breaks.
TEST_F(KitPdf, ATableCellNeverLosesTextNorRunsIntoTheNextColumn)
{
    const QString geant = QString(60, QLatin1Char('7'));
    struct Cas {
        const char* nom;
        QList<ColonneTableau> colonnes;
        QList<QStringList> lignes;
        QStringList motsEntiers;   // read back whole, each on one line
    };
    const QList<Cas> cas{
        {"matricule dans une colonne étroite",
         {{"#", 2}, {"Matricule", 5}, {"Nom", 5}, {"Postnom", 5}, {"Prénom", 5}, {"Genre", 3}, {"Contact", 5}, {"Tot à payer", 5}, {"Tot payé", 5}, {"Solde", 5}},
         {{"1", "202612345678", "Kasongo", "Mbuyi", "Nadia", "F", "+243812345678", "1500000.00", "250000.00", "1250000.00"},
          {"Totaux", {}, {}, {}, {}, {}, {}, "1500000.00", "250000.00", "1250000.00"}},
         {"202612345678", "+243812345678", "Totaux", "1250000.00"}},
        {"intitulés plus larges que leur part",
         {{"N°", 0.2}, {"Désignation", 4}, {"Quantité", 0.3, Qt::AlignRight}},
         {{"12", "Sac de ciment gris de cinquante kilos", "1000"}},
         {"Quantité", "Désignation", "1000"}},
        {"texte à la ligne dans sa cellule",
         {{"Date", 1}, {"Libellé", 1}},
         {{"2026-03-15\n14:05:09", "Taxe de stationnement du marché central de Gombe, mois de mars"}},
         {"2026-03-15", "14:05:09"}},
    };
    for (const Cas& c : cas) {
        DocumentPdf d;
        TableauPdf t;
        t.colonnes = c.colonnes;
        t.lignes = c.lignes;
        t.corps.taille = 9;
        d.tableau(t);
        const Construit r = construireNote(d);
        EXPECT_EQ(defautsCellules(r.pdf, r.cellules), QStringList()) << c.nom;
        const QStringList lus = mots(r.pdf);
        for (const QString& m : c.motsEntiers) EXPECT_TRUE(lus.contains(m)) << c.nom << " : " << m.toStdString();
        // Every text of the table was drawn in a cell.
        int nonVides = 0;
        for (const QStringList& l : c.lignes)
            for (const QString& x : l) nonVides += !x.isEmpty();
        EXPECT_EQ(r.cellules.size(), nonVides + c.colonnes.size()) << c.nom;
    }
    // A word wider than the whole table breaks across lines, inside its cell.
    DocumentPdf d;
    TableauPdf t;
    t.colonnes = {{"Code"}, {"Nom"}};
    t.lignes = {{geant, "Amisi"}};
    t.corps.taille = 12;
    d.tableau(t);
    const Construit r = construireNote(d);
    EXPECT_EQ(defautsCellules(r.pdf, r.cellules), QStringList());
    EXPECT_GT(r.cellules.first().zone.width(), 0);
    QString sept;
    for (const QString& m : mots(r.pdf))
        if (m.startsWith('7')) sept += m;
    EXPECT_EQ(sept, geant);
}

// The reading back itself: a cell whose word runs beyond its box, or whose text is missing, is
// named; one drawn inside is not.
TEST_F(KitPdf, TheCellCheckFindsAWordOutsideItsCellAndATextThatIsNotThere)
{
    DocumentPdf d;
    d.texte("202612345678 Totaux", {9});
    const QByteArray pdf = d.construire("Controle");
    const QList<MotPdf> page = motsParPage(pdf).value(0);
    ASSERT_EQ(page.size(), 2);
    const QRectF boite = page[0].boite;
    struct Cas {
        const char* nom;
        CellulePdf cellule;
        bool defaut;
    };
    const QList<Cas> cas{
        {"le mot dans sa cellule", {0, boite.adjusted(-0.5, -0.5, 0.5, 0.5), "202612345678"}, false},
        {"une cellule trop étroite pour son mot", {0, QRectF(boite.left(), boite.top(), boite.width() * 0.8, boite.height()), "202612345678"}, true},
        {"un texte qui n'est pas là", {0, boite.adjusted(-0.5, -0.5, 0.5, 0.5), "2026123456"}, true},
        {"une autre page", {1, boite, "202612345678"}, true},
    };
    for (const Cas& c : cas) EXPECT_EQ(!defautsCellules(pdf, {c.cellule}).isEmpty(), c.defaut) << c.nom;
}

// A table read from its source is written to a device as its pages come: the same text, pages
// and footers as the table held whole, with its header on every page, and its rows walked a few
// times (widths, page count, drawing) rather than kept.
TEST_F(KitPdf, ATableReadFromItsSourceIsWrittenPageAfterPageLikeOneHeldWhole)
{
    // Without an observer the kit streams; the suite's own would have it build in memory.
    const ObservateurCellulesPdf avant = observerCellulesPdf({});
    const auto rangee = [](int i) { return QStringList{QStringLiteral("2026-03-%1\n08:%2").arg(1 + i % 28).arg(i % 60), QStringLiteral("Taxe %1").arg(i),
                                                       QStringLiteral("%1,00").arg(1000 + i)}; };
    const int n = 240;
    const auto document = [&](TableauPdf t) {
        DocumentPdf d;
        d.texte("Rapport", {16, true});
        t.colonnes = {{"Date"}, {"Libellé", 2}, {"Montant", 1, Qt::AlignRight}};
        t.repeterEntete = true;
        d.tableau(t);
        d.texte("Fin du rapport");
        d.setPiedDePage("Page {page}/{pages}");
        return d;
    };
    TableauPdf tenu;
    for (int i = 0; i < n; ++i) tenu.lignes << rangee(i);
    const QByteArray entier = document(tenu).construire("Rapport");
    int parcours = 0;
    TableauPdf lu;
    lu.source = [&](const std::function<void(const QStringList&)>& ligne) {
        ++parcours;
        for (int i = 0; i < n; ++i) ligne(rangee(i));
    };
    QBuffer sortie;
    sortie.open(QIODevice::WriteOnly);
    document(lu).ecrire(sortie, "Rapport");
    observerCellulesPdf(avant);
    const QByteArray flux = sortie.data();
    const int pages = pagesPdf(flux);
    ASSERT_GE(pages, 3);
    EXPECT_EQ(pagesPdf(entier), pages);
    EXPECT_EQ(pdftotext(flux), pdftotext(entier));
    const QString texte = pdftotext(flux, {"-raw"});
    // The header heads every page the table runs on (the last may hold only the closing line).
    EXPECT_GE(texte.count("Date Libellé Montant"), pages - 1);
    EXPECT_LE(texte.count("Date Libellé Montant"), pages);
    EXPECT_TRUE(texte.contains(QStringLiteral("Page 1/%1").arg(pages)));
    EXPECT_TRUE(texte.contains(QStringLiteral("Page %1/%1").arg(pages)));
    for (int i : {0, 1, n / 2, n - 1}) EXPECT_TRUE(texte.contains(QStringLiteral("Taxe %1 ").arg(i))) << i;
    EXPECT_GE(parcours, 1);
    EXPECT_LE(parcours, 3);
}
