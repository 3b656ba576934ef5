// Custom card templates: their stored form read leniently, the faces they draw on the PDF page
// and in the preview (one description for both), their editor and the designer's template
// chips, duplicates and deletions.
#include "components/editeur_modele_carte.h"
#include "components/faces_modele_carte.h"
#include "services/pdf/polices_pdf.h"
#include "components/interrupteur.h"
#include "outils_impression.h"
#include "outils_cartes.h"
#include "cartes/carte_designer_screen.h"
#include "cartes/document_cartes.h"
#include "plateforme/dossiers.h"
#include "services/modele_carte.h"
#include <QCborValue>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QSlider>
#include <QToolButton>

using namespace zolt;
using namespace zolt::cartes;
using namespace zolt::test;

namespace {
// A file that cannot be opened gives an empty array, so the failure surfaces in the caller's page
// count or text check.
QByteArray octetsDe(const QString& chemin)
{
    QFile f(chemin);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Text extraction may put spaces or line breaks inside a drawn line, so the tests compare without
// them and write the expected words joined up. Wrong spacing on the card therefore goes unnoticed
// here.
QString sansBlancs(QString t) { return t.remove(QRegularExpression(QStringLiteral("\\s"))); }

// Text that does not parse becomes an empty object and so a template of defaults: a typing error
// in a test's literal shows up as default values, not as a parse error.
ModeleCarte lu(const char* json) { return ModeleCarte::fromJson(QJsonDocument::fromJson(json).object()); }

// The holder used by the face tests. The number serves three times, in the "Matricule" line, at
// the foot of the recto and on the verso, and "Téléphone" holds "no" to test a line without a
// value.
DonneesCarte agent()
{
    DonneesCarte d;
    d.entreprise = QStringLiteral("Boutique Umoja");
    d.nom = QStringLiteral("Mme Kahindo Furaha");
    d.numero = QStringLiteral("261234567890");
    d.initiales = QStringLiteral("MK");
    d.lignes = {{QStringLiteral("Matricule"), d.numero}, {QStringLiteral("Fonction"), QStringLiteral("Comptable")},
                {QStringLiteral("Téléphone"), QStringLiteral("no")}, {QStringLiteral("Délivré le"), QStringLiteral("18/12/2026")}};
    // The two prefixes carry their own trailing space because the number is put straight after
    // them, as in "MATRICULE 261234567890".
    d.prefixeBas = QStringLiteral("MATRICULE ");
    d.libelleNumeroVerso = QStringLiteral("Matricule : ");
    return d;
}

// The template's two PDF pages for that holder, written as one card.
QByteArray carte(const ModeleCarte& m, const DonneesCarte& d, const QString& chemin)
{
    DocumentCartes doc(chemin);
    doc.ajouter(rectoModele(m, d, {}, CibleFace::Pdf), versoModele(m, d, {}, CibleFace::Pdf));
    // The document has to be finished before its file is read back. The recto is page 1 and the
    // verso page 2, which the page options of pdftotext rely on.
    EXPECT_TRUE(doc.terminer());
    return octetsDe(chemin);
}

// Compares with the text as drawn, after any change of case, so the header is sought as "BOUTIQUE
// UMOJA". The pointer leads into f, which must outlive it: keep the face in a variable and don't
// pass a temporary.
const ElementCarte* texteDe(const FaceElements& f, const QString& t)
{
    for (const ElementCarte& e : f.elements)
        if (e.sorte == ElementCarte::Sorte::Texte && e.texte == t) return &e;
    return nullptr;
}
}

// A stored template may lack members or hold the wrong types, and reading it must still give a
// usable one.
TEST(ModeleCarteLecture, MembresManquantsOuMalTypesPrennentLeurDefaut)
{
    const ModeleCarte vide = lu("{}");
    EXPECT_EQ(vide.id, "tpl_0");
    EXPECT_EQ(vide.name, "Mon modèle");
    EXPECT_TRUE(vide.rectoBg.isEmpty());
    EXPECT_EQ(vide.fontScale, 1);
    EXPECT_EQ(vide.vTop, 0);
    EXPECT_EQ(vide.paletteIndex, 0);
    EXPECT_FALSE(vide.lightText);
    EXPECT_TRUE(vide.showHeader);
    EXPECT_FALSE(vide.showBottomMatricule);
    EXPECT_EQ(vide.nameCase, 0);

    struct Cas {
        const char* json;
        bool entete, clair;
        int palette;
    };
    // A boolean that is present counts as true only when it is JSON true: "false", 0 and even
    // "true" as texts or numbers read as false. Null counts as absent, hence showHeader stays
    // true. A palette of 3.9 is cut to 3, and "3" as text falls back to 0.
    for (const Cas& c : {Cas{R"({"showHeader":false})", false, false, 0}, Cas{R"({"showHeader":"false"})", false, false, 0},
                         Cas{R"({"showHeader":0})", false, false, 0}, Cas{R"({"showHeader":null})", true, false, 0},
                         Cas{R"({"lightText":"true"})", true, false, 0}, Cas{R"({"lightText":true})", true, true, 0},
                         Cas{R"({"paletteIndex":3.9})", true, false, 3}, Cas{R"({"paletteIndex":"3"})", true, false, 0}}) {
        const ModeleCarte m = lu(c.json);
        EXPECT_EQ(m.showHeader, c.entete) << c.json;
        EXPECT_EQ(m.lightText, c.clair) << c.json;
        EXPECT_EQ(m.paletteIndex, c.palette) << c.json;
    }
    // Texts take any JSON value's text; reals refuse texts.
    const ModeleCarte m = lu(R"({"name":12,"fontScale":"1.2","qrScale":2})");
    EXPECT_EQ(m.name, "12");
    // The text "1.2" is not converted, so the scale keeps its default of 1, whereas the number 2
    // is taken as it is.
    EXPECT_EQ(m.fontScale, 1);
    EXPECT_EQ(m.qrScale, 2);
}

TEST(ModeleCarteLecture, VingtDeuxMembresDansLOrdreDesChamps)
{
    ModeleCarte m = lu(R"({"name":"Bleu","extra":1,"vLeft":3})");
    // Of the three members given, name and vLeft belong to the template and extra does not, so it
    // is dropped and the count is that of the known fields.
    EXPECT_EQ(m.toJson().size(), 22);
    const QByteArray texte = m.enTexte();
    // QJsonObject sorts its keys, so the order of the fields can only be checked on the text that
    // enTexte writes.
    EXPECT_TRUE(texte.startsWith(R"({"id":"tpl_0","name":"Bleu","rectoBg":"","versoBg":"","font":"","fontScale":1,)")) << texte.constData();
    EXPECT_TRUE(texte.endsWith(R"("versoScanScale":1,"nameCase":0})")) << texte.constData();
    EXPECT_FALSE(texte.contains("extra"));
    // The round trip compares whole templates, so a field written but not read back, or the
    // reverse, shows here if its value is not the default.
    EXPECT_EQ(ModeleCarte::fromJson(QJsonDocument::fromJson(texte).object()), m);
    // The stored list: elements that are not objects are skipped; other shapes load nothing.
    EXPECT_EQ(lireModeles(QStringLiteral(R"([{"name":"A"},5,{"name":"B"}])")).size(), 2);
    EXPECT_TRUE(lireModeles(QStringLiteral(R"({"name":"A"})")).isEmpty());
    EXPECT_TRUE(lireModeles(QStringLiteral("pas du json")).isEmpty());
    const QList<ModeleCarte> deux{lu(R"({"name":"A"})"), lu(R"({"name":"B","lightText":true})")};
    // Equality of the lists covers their order too, on which the designer's chips depend.
    EXPECT_EQ(lireModeles(ecrireModeles(deux)), deux);
    EXPECT_EQ(ecrireModeles({}), "[]");
}

TEST(ModeleCarteLecture, CasseDuNomEtTaillesDuVerso)
{
    EXPECT_EQ(casseNom("jean-PAUL  mbala", 0), "jean-PAUL  mbala");
    EXPECT_EQ(casseNom("jean-PAUL  mbala", 1), "JEAN-PAUL  MBALA");
    EXPECT_EQ(casseNom("jean-PAUL  mbala", 2), "jean-paul  mbala");
    // Only a space starts a new word: the letter after the hyphen goes small, "Jean-paul", and the
    // double space is kept. The next line shows that an unknown case leaves the name as typed.
    EXPECT_EQ(casseNom("jean-PAUL  mbala", 3), "Jean-paul  Mbala");
    EXPECT_EQ(casseNom("alpha", 7), "alpha");

    struct Cas {
        bool entete;
        double qr, cote, facteur;
    };
    // Scales 0.7 and 0.5 both give 48, the smallest side, and without a header 1.3 and 1.6 both
    // stop at 101.8. The text shrinks as the code grows. With a header, going from 48 to 71.2
    // costs 0.3625; at that rate 94.4 would leave 0.4, but the factor stops at 0.42.
    for (const Cas& c : {Cas{true, 1, 71.2, 0.7625}, Cas{false, 1, 74.9, 0.99121}, Cas{true, 0.7, 48, 1.125}, Cas{false, 0.7, 48, 1.25},
                         Cas{true, 1.3, 94.4, 0.42}, Cas{false, 1.3, 101.8, 0.42}, Cas{true, 0.5, 48, 1.125}, Cas{false, 1.6, 101.8, 0.42}}) {
        ModeleCarte m;
        m.showHeader = c.entete;
        m.qrScale = c.qr;
        const DispositionVerso d = dispositionVerso(m);
        EXPECT_NEAR(d.cote, c.cote, 1e-6) << c.entete << ' ' << c.qr;
        EXPECT_NEAR(d.facteurTexte, c.facteur, 1e-4) << c.entete << ' ' << c.qr;
    }
    ModeleCarte m;
    // The side does not simply follow the scale. Half of 62 would be 31 and twice would be 124,
    // but the results are 42 and 96: both ends are bounded, with slightly larger bounds on the
    // page than on the screen.
    for (auto [echelle, ecran, pdf] : {std::tuple{1.0, 62.0, 66.0}, std::tuple{0.5, 42.0, 44.0}, std::tuple{2.0, 96.0, 104.0}}) {
        m.photoScale = echelle;
        EXPECT_EQ(cotePhoto(m, CibleFace::Ecran), ecran);
        EXPECT_EQ(cotePhoto(m, CibleFace::Pdf), pdf);
    }
}

// Adds nothing to its base, whose folder receives the PDF files. It only groups the tests of the
// faces.
class FacesModele : public PersonnelTest {};

TEST_F(FacesModele, PagesId1AvecLignesRenseigneesEtQrDuNumero)
{
    ModeleCarte m;
    // The number at the foot is off by default, so it has to be asked for before
    // "MATRICULE261234567890" can be expected.
    m.showBottomMatricule = true;
    const QByteArray pdf = carte(m, agent(), dossier() + "/carte.pdf");
    ASSERT_EQ(pagesPdf(pdf), 2);
    const QSizeF taille = taillePagePdf(pdf);
    // An ID-1 card measures 85.60 × 53.98 mm. Multiplied by 72 / 25.4 that is 242.646 × 153.014
    // points.
    EXPECT_NEAR(taille.width(), 242.646, 0.01);
    EXPECT_NEAR(taille.height(), 153.014, 0.01);
    const QString recto = sansBlancs(pdftotext(pdf, {"-f", "1", "-l", "1"}));
    // The company and the line labels are drawn in capitals, accents included, while the name and
    // the values stay as given.
    for (const char* attendu : {"BOUTIQUEUMOJA", "CARTEDESERVICE", "MmeKahindoFuraha", "FONCTION", "Comptable", "DÉLIVRÉLE", "18/12/2026",
                                "MATRICULE261234567890"})
        EXPECT_TRUE(recto.contains(QString::fromUtf8(attendu))) << attendu << "\n" << recto.toStdString();
    // "no" is a value not filled in: its line takes no room.
    EXPECT_FALSE(recto.contains("TÉLÉPHONE"));
    const QString verso = sansBlancs(pdftotext(pdf, {"-f", "2", "-l", "2"}));
    EXPECT_TRUE(verso.contains("Matricule:261234567890")) << verso.toStdString();
    EXPECT_TRUE(verso.contains("ScannezceQRcode"));
    // The code holds the bare number, without the "Matricule : " printed for readers on the same
    // side.
    EXPECT_EQ(lireCode(pdf, 1), "261234567890");
}

TEST_F(FacesModele, EnTeteMasqueGardeLaPlaceEtClairSurPrimaire)
{
    const DonneesCarte d = agent();
    ModeleCarte m;
    const FaceElements avec = rectoModele(m, d, {}, CibleFace::Pdf);
    m.showHeader = false;
    const FaceElements sans = rectoModele(m, d, {}, CibleFace::Pdf);
    // Both pointers are checked first because the following lines read through them, and a null
    // one would end the whole run.
    ASSERT_NE(texteDe(avec, "Mme Kahindo Furaha"), nullptr);
    ASSERT_NE(texteDe(sans, "Mme Kahindo Furaha"), nullptr);
    // The same zone with and without the header shows that hiding it leaves its height reserved,
    // so nothing below moves up.
    EXPECT_EQ(texteDe(avec, "Mme Kahindo Furaha")->zone, texteDe(sans, "Mme Kahindo Furaha")->zone);
    EXPECT_NE(texteDe(avec, "BOUTIQUE UMOJA"), nullptr);
    EXPECT_EQ(texteDe(sans, "BOUTIQUE UMOJA"), nullptr);
    // Dark text: light ground and primary name; light text: primary ground and white name.
    EXPECT_EQ(sans.elements.first().couleur, QColor::fromRgba(0xFFEAF0FB));
    EXPECT_EQ(texteDe(sans, "Mme Kahindo Furaha")->couleur, QColor::fromRgba(0xFF002060));
    m.lightText = true;
    const FaceElements clair = rectoModele(m, d, {}, CibleFace::Pdf);
    // The ground is the first element of the face because elements are painted in order and the
    // rest must lie over it.
    EXPECT_EQ(clair.elements.first().couleur, QColor::fromRgba(0xFF002060));
    EXPECT_EQ(texteDe(clair, "Mme Kahindo Furaha")->couleur, QColor(Qt::white));
    // No number at the foot and no mention: no bottom row; the mention alone sits at the right.
    EXPECT_EQ(texteDe(clair, "MATRICULE 261234567890"), nullptr);
    DonneesCarte avecMention = d;
    avecMention.mention = QStringLiteral("Valable un an");
    // The face stays in a variable because the mention found in it is a pointer into its elements.
    const FaceElements avecSaMention = rectoModele(m, avecMention, {}, CibleFace::Pdf);
    const ElementCarte* mention = texteDe(avecSaMention, "Valable un an");
    ASSERT_NE(mention, nullptr);
    // The alignment is tested by its bit, since the same value can also hold a vertical flag.
    EXPECT_TRUE(mention->alignement & Qt::AlignRight);
    EXPECT_TRUE(mention->police.italic());
}

TEST_F(FacesModele, MargesDuVersoEtPlaceDuBlocSurEcranEtPage)
{
    const DonneesCarte d = agent();
    ModeleCarte m;
    // Gives the zone of the QR code on the verso. It holds m by reference and rebuilds the face at
    // each call, so every change to m below is measured at once. Without a QR element the
    // rectangle is empty, and the width check that follows would fail.
    const auto haut = [&](CibleFace c) {
        for (const ElementCarte& e : versoModele(m, d, {}, c).elements)
            if (e.sorte == ElementCarte::Sorte::Qr) return e.zone;
        return QRectF();
    };
    const QRectF page0 = haut(CibleFace::Pdf), ecran0 = haut(CibleFace::Ecran);
    EXPECT_NEAR(page0.width(), 71.2, 1e-6);
    m.vTop = 10;
    EXPECT_NEAR(haut(CibleFace::Pdf).y() - page0.y(), 10, 1e-6);
    EXPECT_NEAR(haut(CibleFace::Ecran).y() - ecran0.y(), 10, 1e-6);
    // Each margin goes back to zero before the next one is tried, so that every shift is measured
    // against the same starting position.
    m.vTop = 0;
    m.vLeft = 7;
    m.vRight = 2;
    // The left margin pushes right and the right margin pushes left by their full values: 7 - 2 =
    // 5.
    EXPECT_NEAR(haut(CibleFace::Pdf).x() - page0.x(), 5, 1e-6);
    m.vLeft = m.vRight = 0;
    m.vBottom = 10;
    // The bottom margin lifts the block by its whole value, on the page and on the screen alike.
    EXPECT_NEAR(haut(CibleFace::Pdf).y() - page0.y(), -10, 1e-6);
    EXPECT_NEAR(haut(CibleFace::Ecran).y() - ecran0.y(), -10, 1e-6);
    // The page's block sits 25 points above its share of the free height, the screen's at 29 %
    // of it from the top: they differ by 25 - 0.42 × free.
    m = ModeleCarte();
    m.showHeader = false;
    const QRectF ecran = haut(CibleFace::Ecran), page = haut(CibleFace::Pdf);
    // The screen's position, 6 + 0.29 × libre + 4, is solved for the free height, from which the
    // page's position is then predicted. If 100 were free, the screen's code would be at 39 and
    // the page's at 56, a difference of 25 - 42 = -17.
    const double libre = (ecran.y() - 4 - 6) / 0.29;
    EXPECT_NEAR(page.y(), 6 + 0.71 * libre - 25 + 4, 1e-6);
    EXPECT_NEAR(ecran.width(), 74.9, 1e-6);
}

// Every family a template offers is drawn in its own face: the font database gives that family
// for the preview's text (not a substitute), and the PDF embeds it, its italic face for the
// mention where the family has one, and reads back with its accents.
TEST_F(FacesModele, ChaqueFamilleDuModeleDessineeEtIntegreeAuPdf)
{
    DonneesCarte d = agent();
    d.mention = QStringLiteral("Carte à présenter à l'accueil");
    for (const QString& famille : famillesModele()) {
        // Names the family in every failure of this turn, since the checks are the same for all of
        // them.
        SCOPED_TRACE(famille.toStdString());
        ModeleCarte m;
        m.font = famille;
        m.showBottomMatricule = true;
        // A family without files would come back as the fallback's name, so getting the same name
        // back shows that its files were found.
        EXPECT_EQ(familleModele(famille), famille);
        const FaceElements ecran = rectoModele(m, d, {}, CibleFace::Ecran);
        const ElementCarte* nom = texteDe(ecran, "Mme Kahindo Furaha");
        ASSERT_NE(nom, nullptr);
        // QFontInfo tells which font was really matched, while the QFont itself would only repeat
        // the family that was requested.
        EXPECT_EQ(QFontInfo(nom->police).family(), famille);

        const QByteArray pdf = carte(m, d, dossier() + "/carte.pdf");
        // The first two lines of pdffonts are the column titles and their rule. Blank lines go as
        // well, so each remaining line is one font.
        const QStringList lignes = pdffonts(pdf).split('\n').mid(2).filter(QRegularExpression("\\S"));
        // With an empty list the loop below would check nothing and still pass.
        ASSERT_FALSE(lignes.isEmpty());
        // "Montserrat-Bold  CID TrueType  Identity-H  yes no yes ...": the family's own faces, embedded with their Unicode map.
        const QString postscript = QString(famille).remove(' ');
        // The three yes/no columns are embedded, subset and Unicode map. The first and the last
        // must be "yes", the middle one may be either. Font names have no spaces, so "Playfair
        // Display" is sought as "PlayfairDisplay".
        const QRegularExpression integree("^" + postscript + "-[A-Za-z]+\\s+CID TrueType\\s+Identity-H\\s+yes\\s+\\S+\\s+yes\\s");
        for (const QString& l : lignes) EXPECT_TRUE(integree.match(l).hasMatch()) << l.toStdString();
        // A family without an italic style is excused here, as its mention has no such face to
        // embed.
        if (QFontDatabase::styles(famille).contains("Italic"))
            EXPECT_FALSE(lignes.filter(QRegularExpression("^" + postscript + "-Italic\\s")).isEmpty()) << lignes.join('\n').toStdString();
        const QString recto = sansBlancs(pdftotext(pdf, {"-f", "1", "-l", "1"}));
        for (const char* attendu : {"BOUTIQUEUMOJA", "MmeKahindoFuraha", "DÉLIVRÉLE", "18/12/2026", "Carteàprésenteràl'accueil"})
            EXPECT_TRUE(recto.contains(QString::fromUtf8(attendu))) << attendu << "\n" << recto.toStdString();
        EXPECT_TRUE(sansBlancs(pdftotext(pdf, {"-f", "2", "-l", "2"})).contains("Matricule:261234567890"));
    }
}

TEST_F(FacesModele, ApercuEtPageDessinentLaMemeDescription)
{
    ModeleCarte m;
    m.paletteIndex = 4;
    const FaceElements recto = rectoModele(m, agent(), {}, CibleFace::Ecran, 210);
    EXPECT_NEAR(recto.taille.width(), 210, 1e-9);
    // The height follows from the card's proportions: 210 × 53.98 / 85.60 is about 132.4, which
    // the widget rounds up to 133 whole pixels below.
    EXPECT_NEAR(recto.taille.height(), 210 * hauteurId1 / largeurId1, 1e-9);
    ApercuElements apercu(210);
    apercu.setFace(recto);
    EXPECT_EQ(apercu.size(), QSize(210, 133));
    const QImage image = apercu.grab().toImage();
    // The ground of palette 4 shows under the scrim at the middle of the left edge.
    const QColor fond = image.pixelColor(3, image.height() / 2);
    // Red above 200 with blue within 12 of it describes a light, nearly neutral ground. The limits
    // are loose because the scrim changes the exact colour.
    EXPECT_GT(fond.red(), 200);
    EXPECT_LT(qAbs(fond.red() - fond.blue()), 12);
}

namespace {
// Fixture for the designer and its editor. The templates are kept in the preferences as one JSON
// list and the chosen one as an id beside it, so the tests prepare both before opening a screen
// and read them back after each action.
class ConcepteurModeles : public CarteTest {
protected:
    QVariantMap kahindo{{"iu", "261234567890"}, {"civilite", "Mme"}, {"nom", "Kahindo Furaha"}, {"fonction", "Comptable"}, {"photo", "no"}};
    // Waits for the editor to open. Callers check the result for null before using it.
    EditeurModeleCarte* editeur() { return attendreDialogue<EditeurModeleCarte>("editeurModeleCarte"); }
    // Parses the preference again at each call, so the checks see what was really saved and not
    // what the screen holds in memory.
    QList<ModeleCarte> stockes() { return lireModeles(prefs().texte("service_card_templates")); }
    // Without a second argument no template is chosen, and the screen opens on its built-in model.
    void stocker(const QList<ModeleCarte>& m, const QString& choisi = {})
    {
        prefs().setString("service_card_templates", ecrireModeles(m));
        prefs().setString("service_card_selected_custom", choisi);
    }
    ModeleCarte nomme(const QString& id, const QString& nom)
    {
        ModeleCarte m;
        m.id = id;
        m.name = nom;
        return m;
    }
};
}

// Saving a new template untouched stores the defaults, except for the palette, which comes from
// the one in use on the designer: the preference "3" becomes paletteIndex 3.
TEST_F(ConcepteurModeles, PersonnaliseEnregistreTelQuelAjouteEtChoisit)
{
    prefs().setString("service_card_palette", "3");
    auto* e = ouvrir(new CarteTravailleurScreen(kahindo));
    cliquer(e, "Personnalisé");
    EditeurModeleCarte* d = editeur();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->windowTitle(), "Nouveau modèle personnalisé");
    fermer(d, "Enregistrer");
    ASSERT_EQ(stockes().size(), 1);
    const ModeleCarte m = stockes().first();
    EXPECT_EQ(m.name, "Mon modèle");
    EXPECT_EQ(m.paletteIndex, 3);
    // The rest of the id is made when the template is created, so only its prefix can be expected.
    EXPECT_TRUE(m.id.startsWith("tpl_"));
    EXPECT_EQ(m.fontScale, 1);
    EXPECT_TRUE(m.showHeader);
    EXPECT_EQ(prefs().texte("service_card_selected_custom"), m.id);
    EXPECT_EQ(e->choixPerso(), m.id);
    // A template chosen: its actions instead of the palette; the chip is checked.
    EXPECT_TRUE(trouver<QPushButton>(e, "Modifier")->isVisible());
    // The palette button is still found, so it is hidden and not destroyed when a template takes
    // over.
    EXPECT_FALSE(trouver<QPushButton>(e, "palette_0")->isVisible());
    EXPECT_TRUE(trouver<QPushButton>(e, "perso_0")->isChecked());
    EXPECT_FALSE(trouver<QPushButton>(e, "modele_0")->isChecked());
}

TEST_F(ConcepteurModeles, AnnulerNeChangeRienEtEnregistrerRemplaceEnPlace)
{
    // The chosen template stands in the middle of three, so replacing it in place can be told from
    // removing it and adding it at the end.
    stocker({nomme("tpl_1", "Un"), nomme("tpl_2", "Deux"), nomme("tpl_3", "Trois")}, "tpl_2");
    auto* e = ouvrir(new CarteTravailleurScreen(kahindo));
    ASSERT_EQ(e->choixPerso(), "tpl_2");
    // The raw text is kept, not the parsed list, so that even a rewrite of the same templates in
    // another form would be noticed.
    const QString avant = prefs().texte("service_card_templates");
    cliquer(e, "Modifier");
    EditeurModeleCarte* d = editeur();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->windowTitle(), "Modifier le modèle");
    // Every slider is moved to make sure there is something to discard when the editor is
    // cancelled.
    for (QSlider* s : d->findChildren<QSlider*>()) s->setValue(s->maximum());
    fermer(d, "Annuler");
    EXPECT_EQ(prefs().texte("service_card_templates"), avant);

    cliquer(e, "Modifier");
    d = editeur();
    ASSERT_NE(d, nullptr);
    saisir(d, "Nom du modèle", "  Badge bleu  ");
    trouver<QSlider>(d, "Taille du texte :")->setValue(10);
    fermer(d, "Enregistrer");
    const QList<ModeleCarte> apres = stockes();
    ASSERT_EQ(apres.size(), 3);
    EXPECT_EQ(apres.at(1).id, "tpl_2");
    // The spaces around the typed name are removed on saving.
    EXPECT_EQ(apres.at(1).name, "Badge bleu");
    // Step 10 of the slider stands for 1.35. The value is calculated from the step, hence the
    // comparison with a tolerance for rounding.
    EXPECT_DOUBLE_EQ(apres.at(1).fontScale, 1.35);
    EXPECT_EQ(apres.at(0).name, "Un");
    EXPECT_EQ(trouver<QPushButton>(e, "perso_1")->text(), "Badge bleu");
}

TEST_F(ConcepteurModeles, DupliquerPuisSupprimerRevientAuModelePrecedent)
{
    // The built-in model is remembered apart from the chosen template, which is what lets the
    // screen go back to model 4 after the deletion.
    prefs().setString("service_card_model", "4");
    stocker({nomme("tpl_1", "Mon modèle")});
    auto* e = ouvrir(new CarteAbonneScreen({{"iu", "AB1"}, {"nom", "Client"}}));
    EXPECT_EQ(e->choixPerso(), QString());
    cliquer(e, "perso_0");
    EXPECT_EQ(prefs().texte("service_card_selected_custom"), "tpl_1");
    cliquer(e, "Dupliquer");
    ASSERT_EQ(stockes().size(), 2);
    EXPECT_EQ(stockes().at(1).name, "Mon modèle (copie)");
    EXPECT_NE(stockes().at(1).id, "tpl_1");
    // The copy gets its own id, goes to the end of the list and becomes the chosen template. The
    // second click therefore copies the copy, which explains the doubled suffix.
    EXPECT_EQ(e->choixPerso(), stockes().at(1).id);
    cliquer(e, "Dupliquer");
    EXPECT_EQ(stockes().at(2).name, "Mon modèle (copie) (copie)");

    cliquer(e, "Supprimer");
    QDialog* q = nullptr;
    ASSERT_TRUE(attendreQue([&] { return (q = dialogue<QDialog>("supprimerModele")) != nullptr; }));
    EXPECT_EQ(q->windowTitle(), "Supprimer le modèle");
    cliquer(q, "Supprimer");
    // Three templates less the chosen one leave two. The deletion waits for the answer in the
    // dialog, so the list is polled.
    ASSERT_TRUE(attendreQue([&] { return stockes().size() == 2; }));
    EXPECT_EQ(e->choixPerso(), QString());
    // No neighbouring template is chosen instead: the choice is cleared, and the built-in model
    // and its palettes come back.
    EXPECT_EQ(prefs().texte("service_card_selected_custom"), QString());
    EXPECT_TRUE(trouver<QPushButton>(e, "modele_4")->isChecked());
    EXPECT_TRUE(trouver<QPushButton>(e, "palette_0")->isVisible());
}

// Choice and deletion both go by id and not by position. Templates sharing an id cannot be told
// apart: clicking the second chip selects the first, and deleting removes both, leaving 3 - 2 = 1.
TEST_F(ConcepteurModeles, DeuxModelesDeMemeIdSupprimesEnsemble)
{
    stocker({nomme("tpl_0", "A"), nomme("tpl_0", "B"), nomme("tpl_9", "C")}, "tpl_0");
    auto* e = ouvrir(new CarteTravailleurScreen(kahindo));
    cliquer(e, "perso_1");
    // The chosen template is the first with the id: both chips read as chosen.
    EXPECT_EQ(e->_customSel()->name, "A");
    cliquer(e, "Supprimer");
    QDialog* q = nullptr;
    ASSERT_TRUE(attendreQue([&] { return (q = dialogue<QDialog>("supprimerModele")) != nullptr; }));
    cliquer(q, "Supprimer");
    ASSERT_TRUE(attendreQue([&] { return stockes().size() == 1; }));
    EXPECT_EQ(stockes().first().name, "C");
}

TEST_F(ConcepteurModeles, CarteDuModeleChoisiEnPdf)
{
    ModeleCarte m = nomme("tpl_5", "Sombre");
    m.lightText = true;
    // Case 1 writes the name in capitals, its civility included, as the text "MMEKAHINDOFURAHA"
    // shows further down.
    m.nameCase = 1;
    stocker({m}, "tpl_5");
    prefs().setString("entreprise", "Boutique Umoja");
    auto* e = ouvrir(new CarteTravailleurScreen(kahindo));
    cliquer(e, "genererCarte");
    QDialog* d = nullptr;
    ASSERT_TRUE(attendreQue([&] { return (d = dialogue<QDialog>("carteGeneree")) != nullptr; }));
    const QByteArray pdf = octetsDe(e->dernierDocument());
    d->reject();
    ASSERT_EQ(pagesPdf(pdf), 2);
    const QString texte = sansBlancs(pdftotext(pdf));
    EXPECT_TRUE(texte.contains("MMEKAHINDOFURAHA")) << texte.toStdString();
    EXPECT_TRUE(texte.contains("Matricule:261234567890"));
    EXPECT_EQ(lireCode(pdf, 1), "261234567890");
}

// The designer's previews draw the chosen template's family: two families and the fallback give
// three different faces. ZOLT_CAPTURES=<folder> keeps the window at 1366 × 800 in each family.
TEST_F(ConcepteurModeles, ApercusDansLaFamilleDuModele)
{
    // One recto image per family. The empty key holds the image drawn with the fallback face.
    QHash<QString, QImage> rectos;
    for (const QString famille : {QStringLiteral("Montserrat"), QStringLiteral("Playfair Display"), QString()}) {
        // The template keeps the same id, name and options in each turn. Only the family changes,
        // so a difference between the images comes from the typeface.
        ModeleCarte m = nomme("tpl_9", "Police");
        m.font = famille;
        m.showBottomMatricule = true;
        stocker({m}, "tpl_9");
        prefs().setString("entreprise", "Boutique Umoja");
        auto* e = ouvrir(new CarteTravailleurScreen(kahindo));
        auto* recto = trouver<QLabel>(e, "Aperçu recto");
        // The preview may not be drawn yet when the screen opens, and an image taken too soon
        // would be empty.
        ASSERT_TRUE(attendreQue([&] { return !recto->pixmap().isNull(); }));
        rectos.insert(famille, recto->pixmap().toImage());
        if (qEnvironmentVariableIsSet("ZOLT_CAPTURES"))
            f->fenetre->grab().save(qEnvironmentVariable("ZOLT_CAPTURES") + "/carte_" + (famille.isEmpty() ? "defaut" : QString(famille).remove(' ')) + ".png");
    }
    // All three pairs are compared, because two images that each differ from a third could still
    // be equal to one another.
    EXPECT_NE(rectos.value("Montserrat"), rectos.value("Playfair Display"));
    EXPECT_NE(rectos.value("Montserrat"), rectos.value(""));
    EXPECT_NE(rectos.value("Playfair Display"), rectos.value(""));
}

// Opens a template whose values the controls cannot show: a blank name, a scale above the slider
// and an unknown family. Saving must not alter what the user did not touch.
TEST_F(ConcepteurModeles, EditeurValeursHorsPlageMargesEtPolice)
{
    ModeleCarte m = nomme("tpl_7", "   ");
    m.fontScale = 1.6;
    m.font = "Comic";
    stocker({m}, "tpl_7");
    auto* e = ouvrir(new CarteTravailleurScreen(kahindo), 600);
    cliquer(e, "Modifier");
    EditeurModeleCarte* d = editeur();
    ASSERT_NE(d, nullptr);
    // The label gives the stored 160 % while the slider, whose last step means 1.35, rests at its
    // end. Showing the template does not write the bounded value back.
    EXPECT_EQ(trouver<QLabel>(d, "Taille du texte : valeur")->text(), "Taille du texte : 160 %");
    EXPECT_EQ(trouver<QSlider>(d, "Taille du texte :")->value(), 10);
    EXPECT_EQ(trouver<QComboBox>(d, "Police")->currentText(), "Défaut");
    // Side by side in a 520-wide content from a window of 600.
    EXPECT_EQ(trouver<QWidget>(d, "apercuRectoModele")->y(), trouver<QWidget>(d, "apercuVersoModele")->y());
    auto* reset = trouver<QPushButton>(d, "Réinitialiser les marges");
    // isHidden looks at the button's own state, whatever the visibility of its parents. The button
    // appears only once a margin differs from zero.
    EXPECT_TRUE(reset->isHidden());
    trouver<QSlider>(d, "Marge haut")->setValue(1);
    EXPECT_FALSE(reset->isHidden());
    EXPECT_EQ(trouver<QLabel>(d, "Marge haut valeur")->text(), "1");
    cliquer(d, "Réinitialiser les marges");
    EXPECT_TRUE(reset->isHidden());
    EXPECT_EQ(trouver<QSlider>(d, "Marge haut")->value(), 0);
    cliquer(d, "MAJUSCULES");
    cliquer(d, "Texte clair");
    cliquer(d, "accent_2");
    fermer(d, "Enregistrer");
    const ModeleCarte apres = stockes().first();
    EXPECT_EQ(apres.name, "Mon modèle");
    // The unknown family and the scale of 1.6 come through the save unchanged because their
    // controls were not moved, although these showed "Défaut" and step 10. The blank name, on the
    // other hand, is replaced by the default one.
    EXPECT_EQ(apres.font, "Comic");
    EXPECT_EQ(apres.fontScale, 1.6);
    EXPECT_EQ(apres.vTop, 0);
    EXPECT_EQ(apres.nameCase, 1);
    EXPECT_TRUE(apres.lightText);
    EXPECT_EQ(apres.paletteIndex, 2);
}

TEST_F(ConcepteurModeles, FondChoisiCopieDansCardBgEtRetire)
{
    const QString image = dossier() + "/fond.png";
    {
        // Twice as wide as high and larger than the stored size, so that the reduction can be
        // measured on the copy.
        QImage i(2000, 1000, QImage::Format_RGB32);
        i.fill(QColor(200, 30, 30));
        ASSERT_TRUE(i.save(image));
    }
    QString reponse;
    // Stands in for the system's image picker. It captures reponse by reference, so the test
    // changes the next answer by assigning to it. An empty answer is sent as a null value, as when
    // the user cancels.
    Canaux::instance().enregistrer(canal::images, gestionnaireCbor([&reponse](const QString& m, const QCborValue&) {
        if (m != QLatin1String("choisir")) return ReponseCanal::echec("methode_inconnue", m);
        return ReponseCanal::succes(reponse.isEmpty() ? QCborValue() : QCborValue(reponse));
    }));
    auto* e = ouvrir(new CarteTravailleurScreen(kahindo), 480);
    cliquer(e, "Personnalisé");
    EditeurModeleCarte* d = editeur();
    ASSERT_NE(d, nullptr);
    // 92 % of a 480 window: the verso under the recto.
    EXPECT_GT(trouver<QWidget>(d, "apercuVersoModele")->y(), trouver<QWidget>(d, "apercuRectoModele")->y());
    cliquer(d, "Fond recto");
    patienter(50);
    EXPECT_TRUE(trouver<QToolButton>(d, "Fond recto retirer")->isHidden());
    // Cancelling the picker is not an error: no message appears and the field stays empty.
    EXPECT_TRUE(f->messages().isEmpty());
    // A picked file that has gone: a red message, the field and the dialog as they were.
    reponse = dossier() + "/disparu.png";
    cliquer(d, "Fond recto");
    EXPECT_TRUE(attendreQue([&] { return f->aAffiche("Erreur image : fichier introuvable"); }));
    EXPECT_TRUE(trouver<QToolButton>(d, "Fond recto retirer")->isHidden());
    EXPECT_TRUE(d->isVisible());
    reponse = image;
    cliquer(d, "Fond recto");
    // The remove button shows only when the field holds a background, so its appearance marks the
    // end of the copy.
    ASSERT_TRUE(attendreQue([&] { return !trouver<QToolButton>(d, "Fond recto retirer")->isHidden(); }));
    cliquer(d, "Fond recto");
    const QDir dossierFonds(Dossiers::documents() + "/card_bg");
    // Picking the same image twice leaves two files: every pick writes a new copy and the earlier
    // one stays in the folder.
    ASSERT_TRUE(attendreQue([&] { return dossierFonds.entryList(QDir::Files).size() == 2; }));
    const QImage copie(dossierFonds.filePath(dossierFonds.entryList(QDir::Files).first()));
    // The longer side is brought down to 1100, so 2000 × 1000 becomes 1100 × 550.
    EXPECT_EQ(qMax(copie.width(), copie.height()), 1100);
    fermer(d, "Enregistrer");
    const ModeleCarte m = stockes().first();
    // The template stores the path of the copy, so it no longer depends on the file that was
    // picked.
    EXPECT_TRUE(m.rectoBg.startsWith(dossierFonds.absolutePath() + "/bg_")) << m.rectoBg.toStdString();
    EXPECT_TRUE(m.versoBg.isEmpty());

    cliquer(e, "Modifier");
    d = editeur();
    ASSERT_NE(d, nullptr);
    // The copy is deleted before the editor's button is used, to show that a background whose file
    // has gone can still be removed from the template.
    QFile::remove(m.rectoBg);
    cliquer(d, "Fond recto retirer");
    EXPECT_TRUE(trouver<QToolButton>(d, "Fond recto retirer")->isHidden());
    fermer(d, "Enregistrer");
    EXPECT_TRUE(stockes().first().rectoBg.isEmpty());
}

// The two typefaces the installation script brings are found in their packages' folders (one of
// them a folder further down), the others among the program's own; a family without files takes
// the documents' own face.
TEST(PolicesModeleCarte, FamillesDesPaquetsDebianEtDuProgramme)
{
    EXPECT_EQ(cartes::familleModele("Lato"), "Lato");
    EXPECT_EQ(cartes::familleModele("Roboto"), "Roboto");
    for (const char* livree : {"Montserrat", "Poppins", "Oswald", "Raleway", "Nunito", "Playfair Display", "Merriweather"})
        EXPECT_EQ(cartes::familleModele(livree), livree);
    // An unknown family and an empty name both end at the documents' own face, so a template such
    // as the one with "Comic" can still be drawn.
    EXPECT_EQ(cartes::familleModele("Inconnue"), PolicesPdf::famille());
    EXPECT_EQ(cartes::familleModele(""), PolicesPdf::famille());
}
