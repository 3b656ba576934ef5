// Worker and subscriber cards: the preset faces as ID-1 PDF pages (size, text, QR code at level
// L), the designer's stored choices, one card and a mass run with its cancel and a bad photo.
#include "outils_impression.h"
#include "outils_cartes.h"
#include "cartes/carte_designer_screen.h"
#include "cartes/document_cartes.h"
#include "plateforme/dossiers.h"
#include "services/pdf/rendu_pdf.h"
#include <QPainter>
#include <QRegularExpression>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QDir>
#include <optional>
#include <QLabel>
#include <QPushButton>
// Texts read back as UTF-8.
#define ZX_USE_UTF8
#include <ZXing/ReadBarcode.h>

using namespace zolt;
using namespace zolt::cartes;
using namespace zolt::test;

namespace {
// Removes every blank, line breaks included, so a text from a PDF can be searched whatever spacing
// the extraction gave it. The expected strings must be written without blanks too:
// "MmeKahindoFuraha".
QString compact(QString t) { return t.remove(QRegularExpression(QStringLiteral("\\s"))); }

// A file that can't be opened gives empty bytes, which then fail the page count of the caller
// instead of stopping here.
QByteArray lire(const QString& chemin)
{
    QFile f(chemin);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The text and error-correction level of the one code on a page.
std::pair<QString, QString> codeEtNiveau(const QByteArray& pdf, int page)
{
    // Pages count from 0 here but from 1 in the pdftotext options: page 1 is the back of the first
    // card, which pdftotext calls 2. An unreadable PDF or a page without a code gives two empty
    // strings.
    RenduPdf rendu;
    if (!rendu.ouvrirOctets(pdf)) return {};
    // The page is drawn at scale 6, to give the code's modules enough pixels, onto a white ground:
    // any see-through area would otherwise turn dark in grey levels and hide the code's margin.
    QImage image(rendu.rendre(page, 6).size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        // The painter must end before the image is converted and replaced, hence its own block.
        QPainter p(&image);
        p.drawImage(0, 0, rendu.rendre(page, 6));
    }
    image = image.convertToFormat(QImage::Format_Grayscale8);
    ZXing::DecodeHints options;
    options.setTryHarder(true);
    options.setFormats(ZXing::BarcodeFormat::QRCode);
    // The view points into the image's memory without copying it, so the image must live until the
    // reading is done. The row length is passed because QImage pads its rows, which may be longer
    // than the width.
    const ZXing::ImageView vue(image.constBits(), image.width(), image.height(), ZXing::ImageFormat::Lum, int(image.bytesPerLine()));
    const ZXing::Result r = ZXing::ReadBarcode(vue, options);
    if (!r.isValid()) return {};
    return {QString::fromStdString(r.text()), QString::fromStdString(r.ecLevel())};
}

class Cartes : public CarteTest {
protected:
    // The holder shared by the cases. "no" in a field stands for an absent value, as the tests on
    // the name and the entry date below show.
    QVariantMap kahindo{{"iu", "261234567890"}, {"civilite", "Mme"}, {"nom", "Kahindo Furaha"}, {"fonction", "Comptable"}, {"telephone", "0990001122"},
                        {"date_naissance", "1990-04-02"}, {"date_entree", "2021-06-01"}, {"photo", "no"}};
    // Waits for the dialog that ends a generation; null if it doesn't open in time, so callers
    // check it before a click.
    QDialog* options() { return attendreDialogue("carteGeneree"); }
};
}

TEST_F(Cartes, DixModelesEnPagesId1LisiblesEtQrNiveauL)
{
    prefs().setString("entreprise", "Zolt Demo");
    for (int modele = 0; modele < 10; ++modele) {
        const QString chemin = dossier() + QStringLiteral("/m%1.pdf").arg(modele);
        {
            // The block destroys the document before its file is read back.
            DocumentCartes doc(chemin);
            FaceCarte face;
            face.titulaire = kahindo;
            face.entreprise = "Zolt Demo";
            face.modele = modele;
            // Six palettes for ten models, so the numbers wrap: model 7 takes palette 1.
            face.palette = modele % 6;
            face.delivrance = QDate(2026, 12, 18);
            doc.ajouter(face);
            ASSERT_TRUE(doc.terminer());
        }
        const QByteArray pdf = lire(chemin);
        ASSERT_EQ(pagesPdf(pdf), 2) << modele;
        const QSizeF taille = taillePagePdf(pdf);
        // The ID-1 format in points: 85.6 mm × 72 / 25.4 = 242.646 and 53.98 mm × 72 / 25.4 =
        // 153.014.
        EXPECT_NEAR(taille.width(), 242.646, 0.01) << modele;
        EXPECT_NEAR(taille.height(), 153.014, 0.01) << modele;
        // Spaced capitals may come back with blanks between letters: compared without blanks.
        const QString recto = compact(pdftotext(pdf, {"-f", "1", "-l", "1", "-raw"})), verso = compact(pdftotext(pdf, {"-f", "2", "-l", "2", "-raw"}));
        for (const char* attendu : {"MmeKahindoFuraha", "ZOLTDEMO", "CARTEDESERVICE", "FONCTIONComptable", "DÉLIVRÉLE18/12/2026", "NÉ(E)LE1990-04-02"})
            EXPECT_TRUE(recto.contains(QString::fromUtf8(attendu))) << modele << " " << attendu << " " << recto.toStdString();
        // "Dégradé" and "Premium" have no number strip: their number is printed once, on the
        // matricule line.
        EXPECT_EQ(recto.count("261234567890"), modele == 2 || modele == 6 ? 1 : 2) << modele << recto.toStdString();
        EXPECT_TRUE(verso.contains("Matricule:261234567890")) << modele << verso.toStdString();
        EXPECT_TRUE(verso.contains("ZOLTDEMO")) << modele;
        // The back carries the code, which must hold the bare number, with nothing around it.
        const auto [code, niveau] = codeEtNiveau(pdf, 1);
        EXPECT_EQ(code, "261234567890") << modele;
        EXPECT_EQ(niveau, "L") << modele;
    }
}

TEST_F(Cartes, ValeursDuTitulaireEtDatesMasquees)
{
    EXPECT_EQ(nomComplet({{"civilite", "M."}, {"nom", "Alpha Beta"}}), "M. Alpha Beta");
    // The title counts as a word: "M. Alpha Beta" gives M and A, not A and B. A name of "no"
    // counts as none and gives "?".
    EXPECT_EQ(initialesCarte({{"civilite", "M."}, {"nom", "Alpha Beta"}}), "MA");
    EXPECT_EQ(initialesCarte({{"nom", "Alpha"}}), "A");
    EXPECT_EQ(initialesCarte({{"nom", "no"}}), "?");
    const QString chemin = dossier() + "/dates.pdf";
    {
        DocumentCartes doc(chemin);
        FaceCarte face;
        face.titulaire = kahindo;
        face.afficherNaissance = false;
        face.delivrance = QDate(2026, 12, 18);
        doc.ajouter(face);
        // The same face is changed and added again. The first card must keep its own choices: no
        // birth date but an entry date, while the second shows the reverse.
        face.titulaire.insert("date_entree", "no");
        face.afficherNaissance = true;
        doc.ajouter(face);
        ASSERT_TRUE(doc.terminer());
    }
    const QByteArray pdf = lire(chemin);
    ASSERT_EQ(pagesPdf(pdf), 4);
    // Each card takes two pages, front then back, so the two fronts are pages 1 and 3.
    const QString premier = compact(pdftotext(pdf, {"-f", "1", "-l", "1", "-raw"})), second = compact(pdftotext(pdf, {"-f", "3", "-l", "3", "-raw"}));
    EXPECT_FALSE(premier.contains("1990-04-02"));
    EXPECT_TRUE(premier.contains("DEPUIS2021-06-01")) << premier.toStdString();
    EXPECT_TRUE(second.contains("NÉ(E)LE1990-04-02")) << second.toStdString();
    EXPECT_FALSE(second.contains("DEPUIS"));
}

TEST_F(Cartes, ChoixStockesEtPartagesEntreLesDeuxEcrans)
{
    // Stored choices out of range are brought back to the nearest end: model 12 becomes 9, the
    // last of the ten, and palette -3 becomes 0.
    prefs().setString("service_card_model", "12");
    prefs().setString("service_card_palette", "-3");
    auto* e = ouvrir(new CarteTravailleurScreen(kahindo));
    EXPECT_EQ(e->modele(), 9);
    EXPECT_EQ(e->palette(), 0);
    EXPECT_EQ(trouver<QPushButton>(e, "genererCarte")->text(), "Générer la carte (PDF recto/verso)");
    // Opened with one holder and no list, the screen offers no mass run.
    EXPECT_EQ(trouver(e, "genererMasse"), nullptr);
    EXPECT_EQ(trouver<QLabel>(e, "sous Date de naissance")->text(), "Né(e) le 1990-04-02");
    cliquer(e, "modele_6");
    cliquer(e, "palette_3");
    // The click turns the shown date off, and the choice is stored at once, as text.
    cliquer(e, "Date d'entrée");
    EXPECT_EQ(prefs().texte("service_card_model"), "6");
    EXPECT_EQ(prefs().texte("service_card_palette"), "3");
    EXPECT_EQ(prefs().texte("service_card_show_entree"), "false");
    // The subscriber's screen takes no choice from the first one directly: it finds model 6 and
    // palette 3 in the shared preferences.
    auto* a = ouvrir(new CarteAbonneScreen({{"iu", "AB1"}, {"nom", "Client"}}, {QVariantMap{{"iu", "AB1"}}, QVariantMap{{"iu", "AB2"}}}));
    EXPECT_EQ(a->modele(), 6);
    EXPECT_EQ(a->palette(), 3);
    EXPECT_EQ(trouver<QPushButton>(a, "genererMasse")->text(), "Générer les 2 cartes (1 seul PDF)");
    EXPECT_EQ(trouver<QPushButton>(a, "genererCarte")->text(), "Générer seulement la carte affichée");
    EXPECT_EQ(trouver(a, "Date d'entrée"), nullptr);
}

// An ordinary holder whose name takes two lines, with all six info lines: each line stands whole
// above the number strip (or the foot of a model without one), and every label keeps a gap
// before its value, on both cards and every model.
TEST_F(Cartes, UnNomSurDeuxLignesLaisseLesSixLignesAuDessusDeLaBande)
{
    const QVariantMap nadia{{"iu", "261234567890"}, {"civilite", "Mme"},           {"nom", "Nadia Kasongo"},        {"fonction", "Comptable"},
                            {"categorie", "Mensuel"}, {"telephone", "0990001122"}, {"date_naissance", "1990-04-02"}, {"date_entree", "2021-06-01"}};
    struct Cas {
        Genre genre;
        const char* libelleUn;
    };
    for (const Cas& c : {Cas{Genre::Travailleur, "MATRICULE"}, Cas{Genre::Abonne, "ABONNÉ"}})
        for (int modele = 0; modele < 10; ++modele) {
            const QString chemin = dossier() + QStringLiteral("/nadia%1_%2.pdf").arg(int(c.genre)).arg(modele);
            {
                DocumentCartes doc(chemin);
                FaceCarte face;
                face.genre = c.genre;
                face.titulaire = nadia;
                face.entreprise = "Zolt Demo";
                face.modele = modele;
                face.palette = modele % 6;
                face.delivrance = QDate(2026, 12, 18);
                doc.ajouter(face);
                ASSERT_TRUE(doc.terminer());
            }
            const QByteArray pdf = lire(chemin);
            // On demand, each PDF is also copied to the folder named by the variable, to be looked
            // at. The old copy is removed first because QFile::copy doesn't overwrite.
            if (qEnvironmentVariableIsSet("ZOLT_CAPTURES")) {
                const QString copie = QDir(qEnvironmentVariable("ZOLT_CAPTURES")).filePath(QFileInfo(chemin).fileName());
                QFile::remove(copie);
                QFile::copy(chemin, copie);
            }
            // Page 0 is the front; with no page at all the list is empty and the first assertion
            // below fails.
            const QList<MotPdf> mots = motsParPage(pdf).value(0);
            // The same word may be printed twice, so the caller picks the lowest or the highest
            // one. The top edge grows downwards: the larger value is the lower word.
            const auto boite = [&](const QString& texte, bool plusBas) {
                std::optional<QRectF> r;
                for (const MotPdf& m : mots)
                    if (m.texte == texte && (!r || (plusBas ? m.boite.top() > r->top() : m.boite.top() < r->top()))) r = m.boite;
                return r;
            };
            const std::string nom = std::to_string(int(c.genre)) + "/" + std::to_string(modele);
            // The name wraps: "Mme Nadia" over "Kasongo".
            const auto nadiaMot = boite("Nadia", false), kasongo = boite("Kasongo", false);
            ASSERT_TRUE(nadiaMot && kasongo) << nom;
            EXPECT_GT(kasongo->top(), nadiaMot->top() + 6) << nom;
            // The lowest edge the body may reach: the strip's top (its number, less its 3 pt of
            // padding), the foot bar of "Premium", or the body's padding on "Dégradé".
            double plancher = hauteurCarte - 8;
            if (modele == 6) plancher = hauteurCarte - 9;
            else if (modele != 2) {
                const auto numero = boite("261234567890", true), premier = boite("261234567890", false);
                // The number must be found at two heights. With a single one, the matricule line
                // would be taken for the strip and the floor would be set too high.
                ASSERT_TRUE(numero && premier && numero->top() > premier->top()) << nom;
                plancher = numero->top() - 3;
            }
            // The delivery date is the line measured against the floor, with half a point of
            // tolerance for the text box.
            const auto delivre = boite("18/12/2026", false);
            ASSERT_TRUE(delivre) << nom;
            EXPECT_LE(delivre->bottom(), plancher + 0.5) << nom << " : DÉLIVRÉ LE sous la bande";
            const auto libelle = boite("TÉLÉPHONE", false), valeur = boite("0990001122", false);
            ASSERT_TRUE(libelle && valeur) << nom;
            EXPECT_GE(valeur->left() - libelle->right(), 2.0) << nom << " : TÉLÉPHONE touche sa valeur";
            // Centres less than 3 pt apart mean that label and value share a line; without this, a
            // value pushed to another line could still pass the gap check.
            EXPECT_NEAR(valeur->center().y(), libelle->center().y(), 3) << nom;
        }
}

TEST_F(Cartes, ApercuEntierDecoupeAuxCoinsArrondis)
{
    // The preset faces are painted edge to edge on white: only the rounded outline makes a corner see-through.
    auto* e = ouvrir(new CarteTravailleurScreen(kahindo));
    // A window 800 high once squeezed the preview, cutting the card's top and bottom off.
    e->resize(1366, 800);
    // The new size reaches the labels through the layout, which needs the pending events handled
    // before any height is read.
    QCoreApplication::processEvents();
    for (const char* nom : {"Aperçu recto", "Aperçu verso"}) {
        auto* apercu = trouver<QLabel>(e, QString::fromUtf8(nom));
        const QImage face = apercu->pixmap().toImage();
        ASSERT_FALSE(face.isNull()) << nom;
        // The label must be at least as high as its picture, or the card would be cut.
        EXPECT_GE(apercu->contentsRect().height(), face.height()) << nom;
        EXPECT_EQ(qAlpha(face.pixel(0, 0)), 0) << nom;
        EXPECT_EQ(qAlpha(face.pixel(face.width() - 1, face.height() - 1)), 0) << nom;
        // The middle of the top edge is opaque, so the clear corners come from the rounding and
        // not from an empty border.
        EXPECT_EQ(qAlpha(face.pixel(face.width() / 2, 1)), 255) << nom;
    }
}

TEST_F(Cartes, UneCarteSauvegardeeDansNorvanta)
{
    auto* e = ouvrir(new CarteTravailleurScreen(kahindo));
    cliquer(e, "genererCarte");
    QDialog* d = options();
    ASSERT_NE(d, nullptr);
    cliquer(d, "Sauvegarder");
    ASSERT_TRUE(attendreQue([e] { return !e->occupe(); }));
    const QString chemin = e->dernierDocument();
    // The name carries the holder's number, then the fixture's fixed clock: 18 December 2026 at
    // 10:00:00 gives 261218_100000.
    EXPECT_TRUE(chemin.startsWith(Dossiers::norvanta() + "/carte_261234567890_261218_100000")) << chemin.toStdString();
    EXPECT_EQ(pagesPdf(lire(chemin)), 2);
    EXPECT_EQ(f->route(), "LirePDF");
}

TEST_F(Cartes, MasseAvecPhotoIllisibleEtAnnulation)
{
    const QString faussePhoto = dossier() + "/photo.jpg";
    {
        QFile p(faussePhoto);
        ASSERT_TRUE(p.open(QIODevice::WriteOnly));
        // Plain text under an image's name: the file exists and opens, but can't be decoded as a
        // picture.
        p.write("pas une image");
    }
    QVariantList liste;
    for (int i = 0; i < 3; ++i) {
        QVariantMap t = kahindo;
        t.insert("iu", QStringLiteral("26000000000%1").arg(i));
        t.insert("nom", QStringLiteral("Agent %1").arg(i));
        // Only the middle card has the bad photo, so the run must get past it and still make the
        // third.
        if (i == 1) t.insert("photo", faussePhoto);
        liste << t;
    }
    auto* e = ouvrir(new CarteTravailleurScreen(liste.first().toMap(), liste));
    cliquer(e, "genererMasse");
    QDialog* d = options();
    ASSERT_NE(d, nullptr);
    const QByteArray pdf = lire(e->dernierDocument());
    EXPECT_TRUE(e->dernierDocument().contains("/cartes_service_3_"));
    // Three holders, two pages each: the card with the bad photo is not skipped.
    EXPECT_EQ(pagesPdf(pdf), 6);
    EXPECT_TRUE(compact(pdftotext(pdf, {"-f", "3", "-l", "3", "-raw"})).contains("MmeAgent1"));
    // Page 5 counted from 0 is the back of the third card, so the order of the list is kept to the
    // end.
    EXPECT_EQ(codeEtNiveau(pdf, 5).first, "260000000002");
    // The screen stays busy until the dialog is answered, and the second run needs it free.
    d->reject();
    ASSERT_TRUE(attendreQue([e] { return !e->occupe(); }));
    // Cancelled: no document, the count so far said.
    cliquer(e, "genererMasse");
    // Asked right after the click, while the run is under way.
    e->annulerMasse();
    ASSERT_TRUE(attendreQue([e] { return !e->occupe(); }));
    ASSERT_TRUE(attendreQue([&] {
        // Only the start is compared, since the count in brackets depends on how far the run had
        // gone.
        for (const QString& m : f->messages())
            if (m.startsWith("Génération annulée (")) return true;
        return false;
    }));
    EXPECT_EQ(dialogue<QDialog>("carteGeneree"), nullptr);
}
