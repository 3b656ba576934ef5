// Barcode labels: the price line, the numbers typed in the sheet, the stored settings, the PDF
// with its pages and its readable code, and the sheet from a product row to a network printer.
#include "outils_catalogue_tests.h"
#include "catalogue/etiquettes.h"
#include "catalogue/feuille_etiquette.h"
#include "impression/imprimantes_choisies.h"
#include "impression/imprimantes_reseau.h"
#include "outils_impression.h"
#include "plateforme/dossiers.h"
#include <QFile>
#include <QSlider>

namespace zolt::test {
namespace {

// Follows a label from typed text to printed bytes: first the conversion functions, then the line
// settings through the preferences, then the PDF alone, and last the whole path. On that path a
// product row opens a sheet filled from the product and the preferences, generating stores the
// sheet's choices and leaves a PDF whose path the screen keeps, and a dialog saves or prints that
// file. The preferences must therefore be set before the sheet opens, and the file read after the
// dialog appears.
class Etiquettes : public AvecCatalogue {
protected:
    // ImprimantesChoisies is a single shared instance that outlives the test, so it is reset here
    // to keep one test's printer choice out of the next.
    void TearDown() override
    {
        ImprimantesChoisies::instance().reinitialiser();
        AvecCatalogue::TearDown();
    }
    // A file that cannot be opened gives an empty array, the same as an empty file.
    static QByteArray lire(const QString& chemin)
    {
        QFile f(chemin);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Waits for the sheet to be laid over the window and returns null if it does not come, hence
    // the ASSERT_NE in the callers. EXPECT is used here because a fatal assertion cannot stand in
    // a function that returns a value.
    FeuilleEtiquette* ouvrirFeuille(ProduitsScreen* p, int ligne = 0)
    {
        p->agir(ligne, "etiquette");
        FeuilleEtiquette* fe = nullptr;
        EXPECT_TRUE(attendreQue([&] { return (fe = f->superpose<FeuilleEtiquette>("feuilleEtiquette")) != nullptr; }));
        return fe;
    }
};

TEST_F(Etiquettes, TextesEtNombresDeLaFeuille)
{
    // Thousands are set apart by a space and decimals stop at two, so 1234567.891 reads 1 234
    // 567.89; a decimal comma is accepted. Zero, a negative, a null or a text that is no number
    // gives an empty line rather than a price of 0.
    const QList<std::tuple<QVariant, QString, QString>> prix = {
        {1500, "FC", "1 500 FC"},          {2.5, "USD", "2.5 USD"},   {"1234567.891", "FC", "1 234 567.89 FC"},
        {"1,5", "FC", "1.5 FC"},           {0, "FC", ""},             {"abc", "FC", ""},
        {QVariant(), "FC", ""},            {-4, "FC", ""},
    };
    for (const auto& [pv, devise, attendu] : prix) EXPECT_EQ(etiquettes::textePrix(pv, devise), attendu) << pv.toString().toStdString();
    // The count is held between 1 and 200: 500 becomes 200, while 0, -3, abc and an empty field
    // become 1.
    const QList<std::pair<QString, int>> nombres = {{"0", 1}, {"-3", 1}, {"500", 200}, {"abc", 1}, {"", 1}, {" 7 ", 7}};
    for (const auto& [t, n] : nombres) EXPECT_EQ(etiquettes::nombreEtiquettes(t), n) << t.toStdString();
    // On a label 70 wide, 5 is raised to 8, 62,5 is kept as typed and 90 is cut to 70. Empty,
    // unreadable or zero input means the full width of the label.
    const QList<std::tuple<QString, double, double>> utiles = {{"5", 70, 8}, {"", 70, 70}, {"90", 70, 70}, {"62,5", 70, 62.5}, {"x", 50, 50}, {"0", 50, 50}};
    for (const auto& [t, l, u] : utiles) EXPECT_DOUBLE_EQ(etiquettes::largeurUtile(t, l), u) << t.toStdString();
    // The result is the index of a preset, the same number as in the sheet's format1 button, or -1
    // when no preset has that size.
    EXPECT_EQ(etiquettes::formatPour(50, 30), 1);
    EXPECT_EQ(etiquettes::formatPour(62, 29), -1);
}

TEST_F(Etiquettes, LignesParDefautPuisReglagesEnregistres)
{
    auto lignes = etiquettes::tous(prefs(), "6001", "Boutique", "Riz", "");
    ASSERT_EQ(lignes.size(), 4);
    EXPECT_FALSE(lignes[2].visible);   // no price: the price line is off
    EXPECT_FALSE(lignes[3].visible);
    EXPECT_EQ(lignes[3].couleur, 0xFF616161u);
    EXPECT_EQ(lignes[1].lignes, 2);
    // Visibility, size, weight and colour are changed on different lines, so a setting stored
    // under the wrong line shows when they are read back.
    lignes[3].visible = true;
    lignes[3].taille = 14;
    lignes[0].gras = false;
    lignes[1].couleur = 0xFFC62828;
    etiquettes::enregistrer(prefs(), lignes, 0.7, 1.5);
    const auto relues = etiquettes::tous(prefs(), "6001", "Boutique", "Riz", "3 USD");
    EXPECT_TRUE(relues[3].visible);
    EXPECT_DOUBLE_EQ(relues[3].taille, 14);
    EXPECT_FALSE(relues[0].gras);
    EXPECT_EQ(relues[1].couleur, 0xFFC62828u);
    EXPECT_FALSE(relues[2].visible);   // stored off: a price now does not turn it on
    EXPECT_DOUBLE_EQ(prefs().getDouble("etiquette_marge_mm").value_or(0), 1.5);
    EXPECT_DOUBLE_EQ(prefs().getDouble("etiquette_codebarres").value_or(0), 0.7);
}

TEST_F(Etiquettes, PdfUnePageParEtiquetteAuFormatAvecSonCode)
{
    etiquettes::Parametres p;
    p.lignes = etiquettes::tous(prefs(), "6001234", "Boutique", "Riz parfumé", "1 500 FC");
    p.barcode = "6001234";
    p.nombre = 3;
    p.largeur = 70;
    p.hauteur = 50;
    p.largeurUtile = 70;
    const QByteArray pdf = etiquettes::construirePdf(p);
    // With ZOLT_PHOTOS naming a folder, the PDF is also written there to be looked at; without it
    // nothing is written.
    if (const QString dossier = qEnvironmentVariable("ZOLT_PHOTOS"); !dossier.isEmpty()) {
        QFile sortie(dossier + "/etiquette.pdf");
        if (sortie.open(QIODevice::WriteOnly)) sortie.write(pdf);
    }
    EXPECT_EQ(pagesPdf(pdf), 3);
    const QSizeF page = taillePagePdf(pdf);
    // PDF sizes are in points, 72 to the inch of 25.4 mm: 70 mm is about 198.4 points and 50 mm
    // about 141.7.
    EXPECT_NEAR(page.width(), 70 * 72 / 25.4, 0.5);
    EXPECT_NEAR(page.height(), 50 * 72 / 25.4, 0.5);
    const QString texte = pdftotext(pdf);
    EXPECT_TRUE(texte.contains("6001234"));
    EXPECT_TRUE(texte.contains("Riz parfumé"));
    EXPECT_TRUE(texte.contains("1 500 FC"));
    EXPECT_EQ(lireCode(pdf, 0, 12), "6001234");
    // A line switched on whose content was erased prints nothing.
    p.lignes[1].contenu = "   ";
    p.nombre = 1;
    EXPECT_FALSE(pdftotext(etiquettes::construirePdf(p)).contains("Riz"));
}

TEST_F(Etiquettes, DeLaLigneAuPdfEnregistreEtReglagesGardes)
{
    prefs().setString("imprimante_etiquette", "ipp://127.0.0.1:631/ipp/print?E-62x29mm");
    prefs().setDouble("etiquette_largeur_utile_mm", 48);
    // The empty devise is deliberate: the sheet's price line falls back to USD, checked below as 1
    // 500 USD.
    produit("Riz parfumé", "6001234", 3, "Produit", {}, {{"pv", 1500.0}, {"devise", ""}});
    produit("Sans code", "", 3);
    auto* p = ouvrir();
    // No barcode: nothing opens.
    const int sansCode = noms(p->produits()).indexOf("Sans code");
    p->agir(sansCode, "etiquette");
    EXPECT_TRUE(attendreQue([&] { return f->aAffiche("Ce produit n'a pas de code-barres."); }));
    EXPECT_EQ(f->superpose<FeuilleEtiquette>("feuilleEtiquette"), nullptr);

    auto* fe = ouvrirFeuille(p, noms(p->produits()).indexOf("Riz parfumé"));
    ASSERT_NE(fe, nullptr);
    // The printer's 62 x 29 mm matches no preset: "Personnalisé" with its size.
    EXPECT_TRUE(trouver<QPushButton>(fe, "formatPersonnalise")->isChecked());
    EXPECT_EQ(trouver<QLineEdit>(fe, "largeurPerso")->text(), "62");
    EXPECT_EQ(trouver<QLineEdit>(fe, "hauteurPerso")->text(), "29");
    EXPECT_EQ(trouver<QLineEdit>(fe, "largeurImprimable")->text(), "48.0");
    EXPECT_EQ(trouver<QLineEdit>(fe, "contenu_prix")->text(), "1 500 USD");
    EXPECT_EQ(trouver<QPushButton>(fe, "marge0")->text(), "Aucune");
    EXPECT_EQ(trouver<QPushButton>(fe, "marge3")->text(), "1.5 mm");
    EXPECT_EQ(trouver<QPushButton>(fe, "margeHaut3")->text(), "1.5");
    AvecStock::photo(f->fenetre.get(), "feuille_etiquette");
    // Too small: refused, the sheet stays.
    saisir(fe, "largeurPerso", "9");
    cliquer(fe, "genererEtiquette");
    EXPECT_TRUE(attendreQue([&] { return f->aAffiche("Taille minimale 10 × 10 mm."); }));
    EXPECT_FALSE(fe->estFermee());

    // Choosing the preset overwrites the refused 9 with 50, so the next generation passes the
    // minimum size.
    cliquer(fe, "format1");
    EXPECT_EQ(trouver<QLineEdit>(fe, "largeurPerso")->text(), "50");
    saisir(fe, "largeurImprimable", "60");   // wider than the label: stored as 0
    saisir(fe, "nombreEtiquettes", "500");
    cliquer(fe, "visible_entreprise");
    cliquer(fe, "margeHaut5");
    cliquer(fe, "positionCentre");
    cliquer(fe, "genererEtiquette");
    QDialog* d = nullptr;
    ASSERT_TRUE(attendreQue([&] { return (d = dialogue<QDialog>("etiquetteGeneree")) != nullptr; }));
    const QByteArray pdf = lire(p->derniereEtiquette());
    EXPECT_TRUE(p->derniereEtiquette().contains("/etiquette_6001234_"));
    EXPECT_EQ(pagesPdf(pdf), 200);
    EXPECT_NEAR(taillePagePdf(pdf).width(), 50 * 72 / 25.4, 0.5);
    // The default of -1 tells a stored 0 apart from a setting that was never written.
    EXPECT_DOUBLE_EQ(prefs().getDouble("etiquette_largeur_utile_mm").value_or(-1), 0);
    EXPECT_DOUBLE_EQ(prefs().getDouble("etiquette_marge_haut_mm").value_or(-1), 3);
    EXPECT_TRUE(prefs().getBool("etiquette_centrer_vertical").value_or(false));
    EXPECT_TRUE(prefs().getBool("etq_entreprise_visible").value_or(false));
    cliquer(d, "sauvegarder");
    ASSERT_TRUE(attendreQue([&] { return f->route() == "LirePDF"; }));
    EXPECT_EQ(lire(Dossiers::norvanta() + "/etiquette_261215_100000.pdf"), pdf);
}

TEST_F(Etiquettes, ImprimerVersLImprimanteDEtiquettes)
{
    ImprimanteIpp ipp;
    ASSERT_TRUE(ipp.demarree()) << ipp.erreur().toStdString();
    // The loopback network is given the port the test printer listens on, which need not be the
    // 631 of the stored address.
    ImprimantesReseau::setReseau(ReseauImprimantes::bouclage({}, ipp.port(), portLibre()));
    prefs().setString("imprimante_etiquette", "ipp://127.0.0.1:631/ipp/print?E-50x30mm");
    produit("Riz", "6001", 3, "Produit", {}, {{"pv", 2.0}});
    auto* p = ouvrir();
    auto* fe = ouvrirFeuille(p);
    ASSERT_NE(fe, nullptr);
    EXPECT_TRUE(trouver<QPushButton>(fe, "format1")->isChecked());
    cliquer(fe, "genererEtiquette");
    QDialog* d = nullptr;
    ASSERT_TRUE(attendreQue([&] { return (d = dialogue<QDialog>("etiquetteGeneree")) != nullptr; }));
    cliquer(d, "imprimer");
    // Fatal on failure, because first() below needs a job in the list.
    ASSERT_TRUE(attendreQue([&] { return ipp.travaux().size() == 1; }, 15000)) << f->messages().join("|").toStdString();
    EXPECT_EQ(lire(ipp.travaux().first()), lire(p->derniereEtiquette()));
}
}
}
