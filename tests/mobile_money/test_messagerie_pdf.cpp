// The financial letter's document: read back from its PDF (text, word positions, page size) and
// from the rendered page where only pixels tell (rules, underlines).
#include "mobile_money/messagerie_pdf.h"
#include "outils_impression.h"
#include "services/pdf/rendu_pdf.h"
#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace zolt;
using namespace zolt::test;

namespace {

constexpr double largeurA4 = 595.28;
constexpr double hauteurA4 = 841.89;
constexpr double margeGauche = 56;
constexpr double margeDroite = largeurA4 - 56;

QByteArray imagePng(int largeur, int hauteur, QColor couleur = Qt::darkBlue)
{
    QImage image(largeur, hauteur, QImage::Format_ARGB32);
    image.fill(couleur);
    QByteArray octets;
    QBuffer tampon(&octets);
    tampon.open(QIODevice::WriteOnly);
    image.save(&tampon, "PNG");
    return octets;
}

MessagerieDoc lettreComplete()
{
    MessagerieDoc d;
    d.entete = QStringLiteral("  Alpha Sarl ");
    d.sousTitre = QStringLiteral("Messagerie financière");
    d.reference = QStringLiteral("REF-2025-014");
    d.lieu = QStringLiteral("Kinshasa");
    d.date = QStringLiteral("14/03/2025");
    d.destinataire = QStringLiteral("Monsieur Kabeya");
    d.banque = QStringLiteral("Banque Lumbu\nCompte 00012345");
    d.objet = QStringLiteral("Provision de trésorerie");
    d.formuleAppel = QStringLiteral("Monsieur le Gérant,");
    d.corps = QStringLiteral("Premier paragraphe du courrier.\n\nDeuxième paragraphe du courrier.");
    d.pour = QStringLiteral("Pour ALPHA SARL");
    d.signataire = QStringLiteral("Jean Mukendi");
    d.fonction = QStringLiteral("Directeur");
    d.pied = QStringLiteral("RCCM KIN/123\nTÉL : 0990000001");
    return d;
}

// The first box of a word in the document (fails the test when the word is absent).
QRectF boite(const QHash<QString, QList<QRectF>>& boites, const QString& mot, int rang = 0)
{
    const auto it = boites.find(mot);
    if (it == boites.end() || it->size() <= rang) {
        ADD_FAILURE() << "mot absent : " << mot.toStdString();
        return {};
    }
    return it->at(rang);
}

// The page rendered at 2 pixels per point, on white, in grey levels.
QImage page(const QByteArray& pdf)
{
    RenduPdf rendu;
    EXPECT_TRUE(rendu.ouvrirOctets(pdf));
    return rendu.rendre(0, 2).convertToFormat(QImage::Format_Grayscale8);
}

// A pixel row inside the box (in points) that is dark over at least 90 % of the box's width:
// what an underline or a rule draws and a line of letters does not.
bool aUnTraitPlein(const QImage& image, const QRectF& zonePt)
{
    const QRect z = QRectF(zonePt.topLeft() * 2, zonePt.size() * 2).toAlignedRect() & image.rect();
    for (int y = z.top(); y <= z.bottom(); ++y) {
        const uchar* ligne = image.constScanLine(y);
        int sombres = 0;
        for (int x = z.left(); x <= z.right(); ++x) sombres += ligne[x] < 128 ? 1 : 0;
        if (z.width() > 0 && sombres >= 0.9 * z.width()) return true;
    }
    return false;
}

TEST(LisiblePdfTest, RemplaceLesSignesTypographiquesEtGardeLeReste)
{
    struct Cas {
        const char16_t* entree;
        const char16_t* sortie;
    };
    const Cas cas[] = {
        {u"1\u00A0500", u"1 500"},
        {u"1\u202F500,50\u2009USD", u"1 500,50 USD"},
        {u"l\u2019agence \u2018ici\u2019", u"l'agence 'ici'"},
        {u"\u201CAlpha\u201D", u"\"Alpha\""},
        {u"2024\u20132025 \u2014 fin", u"2024-2025 - fin"},
        {u"etc\u2026", u"etc..."},
        {u"\u22125", u"-5"},
        {u"Éé çà « ok » 10 €", u"Éé çà « ok » 10 €"},
        {u"", u""},
    };
    for (const auto& c : cas) EXPECT_EQ(lisiblePdf(QString::fromUtf16(c.entree)), QString::fromUtf16(c.sortie));
}

TEST(MessageriePdfTest, UnePageA4DansLOrdreDUneLettre)
{
    const QByteArray pdf = composerMessagerie(lettreComplete());
    EXPECT_EQ(pagesPdf(pdf), 1);
    const QSizeF taille = taillePagePdf(pdf);
    EXPECT_NEAR(taille.width(), largeurA4, 0.5);
    EXPECT_NEAR(taille.height(), hauteurA4, 0.5);
    const QString texte = pdftotext(pdf, {QStringLiteral("-raw")}).replace(QChar(0x202F), ' ');
    const QStringList ordre{"ALPHA SARL",          "MESSAGERIE FINANCIÈRE", "Réf. : REF-2025-014", "Kinshasa, le 14/03/2025",
                            "À l'attention de Monsieur Kabeya", "Banque Lumbu",  "Compte 00012345",    "Objet : Provision de trésorerie",
                            "Monsieur le Gérant,", "Premier paragraphe", "Deuxième paragraphe", "Pour ALPHA SARL",
                            "Jean Mukendi",        "Directeur",             "RCCM KIN/123",        "TÉL : 0990000001"};
    qsizetype depuis = 0;
    for (const QString& t : ordre) {
        const qsizetype i = texte.indexOf(t, depuis);
        EXPECT_GE(i, depuis) << t.toStdString() << "\n" << texte.toStdString();
        if (i >= 0) depuis = i + t.size();
    }
}

TEST(MessageriePdfTest, PositionsDesBlocsSurLaPage)
{
    const auto b = boitesMots(composerMessagerie(lettreComplete()));
    // Without a logo the name starts at the left margin.
    EXPECT_NEAR(boite(b, "ALPHA").left(), margeGauche, 2);
    // Place and date from the middle of the page, the reference at the left, on one line.
    EXPECT_NEAR(boite(b, "Kinshasa,").left(), largeurA4 / 2, 2);
    EXPECT_NEAR(boite(b, "Kinshasa,").top(), boite(b, "REF-2025-014").top(), 1);
    // The addressee in a block 270 wide against the right margin.
    EXPECT_NEAR(boite(b, "À").left(), margeDroite - 270, 2);
    // The salutation indented 150.
    EXPECT_NEAR(boite(b, "Monsieur", 1).left(), margeGauche + 150, 2);
    // Signatory and function centred in what the stamp's 200 points leave.
    const double centreColonne = margeGauche + 200 + (margeDroite - margeGauche - 200) / 2;
    EXPECT_NEAR((boite(b, "Jean").left() + boite(b, "Mukendi").right()) / 2, centreColonne, 2);
    EXPECT_NEAR(boite(b, "Directeur").center().x(), centreColonne, 2);
    // The mention centred in a block 250 wide against the right margin.
    EXPECT_NEAR((boite(b, "Pour").left() + boite(b, "SARL", 1).right()) / 2, margeDroite - 125, 2);
    // The legal mentions at the foot, centred.
    EXPECT_NEAR((boite(b, "TÉL").left() + boite(b, "0990000001").right()) / 2, largeurA4 / 2, 2);
    EXPECT_GT(boite(b, "0990000001").bottom(), hauteurA4 - 26 - 12);
    EXPECT_LE(boite(b, "0990000001").bottom(), hauteurA4 - 26 + 1);
}

TEST(MessageriePdfTest, ParagraphesSepaParLignesBlanchesEtSautDeLigneInterne)
{
    MessagerieDoc d = lettreComplete();
    d.corps = QStringLiteral("Alpha un.\n   \nBravo deux.\n\t\n\nCharlie trois.");
    auto b = boitesMots(composerMessagerie(d));
    const double alinea = boite(b, "Alpha").left() - margeGauche;
    // Ten spaces of 11.5 points: well over 20 points, well under 60.
    EXPECT_GT(alinea, 20);
    EXPECT_LT(alinea, 60);
    for (const char* mot : {"Bravo", "Charlie"}) EXPECT_NEAR(boite(b, mot).left() - margeGauche, alinea, 0.5) << mot;
    const double ecartParagraphes = boite(b, "Bravo").top() - boite(b, "Alpha").top();

    // A single line break stays inside its paragraph: the next line starts at the margin, closer.
    d.corps = QStringLiteral("Alpha un.\nBravo deux.");
    b = boitesMots(composerMessagerie(d));
    EXPECT_NEAR(boite(b, "Bravo").left(), margeGauche, 1);
    const double ecartLignes = boite(b, "Bravo").top() - boite(b, "Alpha").top();
    EXPECT_NEAR(ecartParagraphes - ecartLignes, 9 - 4, 0.5);
}

TEST(MessageriePdfTest, LesParagraphesSontJustifies)
{
    MessagerieDoc d = lettreComplete();
    QString long_;
    for (int i = 0; i < 40; ++i) long_ += QStringLiteral("mot%1 ").arg(i);
    d.corps = long_ + QStringLiteral("fin.");
    const auto b = boitesMots(composerMessagerie(d));
    // Some word of the first line ends on the right margin; the last line does not stretch.
    double plusADroite = 0;
    for (int i = 0; i < 40; ++i) plusADroite = std::max(plusADroite, boite(b, QStringLiteral("mot%1").arg(i)).right());
    EXPECT_NEAR(plusADroite, margeDroite, 1);
    EXPECT_LT(boite(b, "fin.").right(), margeDroite - 50);
}

TEST(MessageriePdfTest, MentionsLegalesSansLignesVidesEtSansFiletQuandVides)
{
    MessagerieDoc d = lettreComplete();
    d.pied = QStringLiteral("\n  RCCM KIN/1  \n\n   \nIMPOT A9\n\n");
    QByteArray pdf = composerMessagerie(d);
    auto b = boitesMots(pdf);
    EXPECT_LT(boite(b, "RCCM").top(), boite(b, "IMPOT").top());
    // Consecutive lines: no blank line kept between them.
    EXPECT_LT(boite(b, "IMPOT").top() - boite(b, "RCCM").top(), 15);
    EXPECT_NEAR((boite(b, "IMPOT").left() + boite(b, "A9").right()) / 2, largeurA4 / 2, 2);
    const QRectF sousLeTexte(margeGauche, boite(b, "RCCM").top() - 9, margeDroite - margeGauche, 8);
    EXPECT_TRUE(aUnTraitPlein(page(pdf), sousLeTexte));

    d.pied = QStringLiteral(" \n ");
    pdf = composerMessagerie(d);
    EXPECT_FALSE(aUnTraitPlein(page(pdf), QRectF(margeGauche, hauteurA4 - 80, margeDroite - margeGauche, 60)));
}

TEST(MessageriePdfTest, SeulLObjetEstSouligne)
{
    MessagerieDoc d = lettreComplete();
    d.objet = QStringLiteral("Provision");
    const QByteArray pdf = composerMessagerie(d);
    const auto b = boitesMots(pdf);
    const QImage image = page(pdf);
    EXPECT_TRUE(aUnTraitPlein(image, boite(b, "Provision").adjusted(1, 0, -1, 2)));
    EXPECT_FALSE(aUnTraitPlein(image, boite(b, "Objet").adjusted(1, 0, -1, 2)));
}

TEST(MessageriePdfTest, SansImagesEtAvecImages)
{
    MessagerieDoc d = lettreComplete();
    d.tailleCachet = 50;
    const QByteArray pdfSans = composerMessagerie(d);
    const auto sans = boitesMots(pdfSans);
    d.imageLogo = imagePng(200, 100);   // 2:1, drawn 62 high: 124 wide
    d.imageSignature = imagePng(90, 45);
    d.imageCachet = imagePng(100, 100, Qt::red);
    const QByteArray pdfAvec = composerMessagerie(d);
    const auto avec = boitesMots(pdfAvec);
    EXPECT_NEAR(boite(sans, "ALPHA").left(), margeGauche, 2);
    EXPECT_NEAR(boite(avec, "ALPHA").left(), margeGauche + 124 + 16, 2);
    // The signature image (46 high, then 3) sits above the name and lengthens the column, which
    // stays centred on the row: the name moves down.
    EXPECT_GT(boite(avec, "Jean").top(), boite(sans, "Jean").top() + 10);
    // The stamp, centred on the row against the left margin, where the row is empty without it.
    const double centreRangee = (boite(avec, "Jean").top() - 49 + boite(avec, "Directeur").bottom()) / 2;
    const QPoint point(int((margeGauche + 5) * 2), int(centreRangee * 2));
    EXPECT_LT(qGray(page(pdfAvec).pixel(point)), 200);
    EXPECT_EQ(qGray(page(pdfSans).pixel(point)), 255);
}

TEST(MessageriePdfTest, UnCachetHautFaitLaRangeeDeSaHauteur)
{
    MessagerieDoc d = lettreComplete();
    d.tailleCachet = 50;
    const double bas = boite(boitesMots(composerMessagerie(d)), "Jean").top();
    d.tailleCachet = 170;
    const double haut = boite(boitesMots(composerMessagerie(d)), "Jean").top();
    // The signatory's column is centred in a row of 50, then of 170 points.
    EXPECT_NEAR(haut - bas, (170 - 50) / 2.0, 1);
}

TEST(MessageriePdfTest, ReferenceSeuleEtTextesTypographiques)
{
    MessagerieDoc d = lettreComplete();
    d.lieu = QStringLiteral("   ");
    d.date.clear();
    d.objet = QStringLiteral("Avis d\u2019accr\u00E9ditation\u2026");
    d.corps = QStringLiteral("Montant : 1\u202F500,50 USD \u2014 vers\u00E9.");
    const QByteArray pdf = composerMessagerie(d);
    const QString texte = pdftotext(pdf, {QStringLiteral("-raw")});
    EXPECT_TRUE(texte.contains("Réf. : REF-2025-014\n")) << texte.toStdString();
    EXPECT_FALSE(texte.contains(", le")) << texte.toStdString();
    EXPECT_TRUE(texte.contains("Objet : Avis d'accréditation...")) << texte.toStdString();
    EXPECT_FALSE(texte.contains(QChar(0x2019)));
    EXPECT_FALSE(texte.contains(QChar(0x2026)));
    EXPECT_TRUE(texte.contains("1 500,50 USD - versé.")) << texte.toStdString();
    // Nothing at the right half of the reference's line.
    const auto b = boitesMots(pdf);
    const double yRef = boite(b, "REF-2025-014").top();
    for (auto it = b.begin(); it != b.end(); ++it)
        for (const QRectF& r : it.value())
            if (std::abs(r.top() - yRef) < 2) EXPECT_LT(r.left(), largeurA4 / 2) << it.key().toStdString();

    // A date without a place.
    d.date = QStringLiteral("14/03/2025");
    EXPECT_TRUE(pdftotext(composerMessagerie(d), {QStringLiteral("-raw")}).contains("REF-2025-014 le 14/03/2025"));
}

TEST(MessageriePdfTest, ElementsVidesOmisSaufEnTeteEtLieuDate)
{
    MessagerieDoc d;
    d.entete = QStringLiteral("Alpha");
    d.corps = QStringLiteral("Texte seul.");
    const QByteArray pdf = composerMessagerie(d);
    EXPECT_EQ(pagesPdf(pdf), 1);
    const QString texte = pdftotext(pdf, {QStringLiteral("-raw")}).simplified();
    EXPECT_EQ(texte, "ALPHA Texte seul.");
}

TEST(MessageriePdfTest, UneImageIlliseFaitEchouerLaMiseEnPage)
{
    for (QByteArray MessagerieDoc::*champ : {&MessagerieDoc::imageLogo, &MessagerieDoc::imageSignature, &MessagerieDoc::imageCachet}) {
        MessagerieDoc d = lettreComplete();
        d.*champ = QByteArray("ceci n'est pas une image");
        EXPECT_THROW(composerMessagerie(d), std::runtime_error);
    }
}

TEST(MessageriePdfTest, UnCorpsTropLongResteSurUnePageAuDessusDesMentions)
{
    MessagerieDoc d = lettreComplete();
    QString corps;
    for (int i = 0; i < 60; ++i) corps += QStringLiteral("Paragraphe numéro %1 du long courrier.\n\n").arg(i);
    d.corps = corps;
    const QByteArray pdf = composerMessagerie(d);
    EXPECT_EQ(pagesPdf(pdf), 1);
    const auto b = boitesMots(pdf);
    const double filet = boite(b, "RCCM").top() - 6;
    for (auto it = b.begin(); it != b.end(); ++it) {
        if (it.key() == "RCCM" || it.key() == "KIN/123" || it.key() == "TÉL" || it.key() == ":" || it.key() == "0990000001") continue;
        for (const QRectF& r : it.value()) EXPECT_LT(r.top(), filet) << it.key().toStdString();
    }
}
}
