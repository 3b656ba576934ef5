// The collection sheet of a day: its text and page size read back from the PDF, pages that
// continue, and the choices offered once it is written.
#include "clients/paiement_abonne.h"
#include "impression/lire_pdf.h"
#include "plateforme/dossiers.h"
#include "test_abonnement_commun.h"
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryFile>

namespace zolt::test {
namespace test_abonnement_fiche {

// Builds collection sheets from made-up lines, writes them to disk and reads their text, page
// count and page size back with pdftotext and pdfinfo. The last test goes through the screen
// instead: it prints a day, saves the copy and follows the reader that opens over the sheet. The
// first two depend on the exact quantities and order that the fixture's builder gives.
class FicheCollecteTest : public AvecAbonnes {
protected:
    QString ecrire(const QByteArray& pdf)
    {
        // The counter gives each PDF of a test its own name. The file is closed when fi goes out
        // of scope, before the caller hands the path to a tool.
        const QString chemin = dossier() + QStringLiteral("/fiche_%1.pdf").arg(++_n);
        QFile fi(chemin);
        fi.open(QIODevice::WriteOnly);
        fi.write(pdf);
        return chemin;
    }
    int _n = 0;
    // Ids run downwards, quantities alternate between 1.5 and 2.5, and the categories come in
    // turn. Three lines give Article 3 with 1.5 in Chemises, Article 2 with 2.5 in the empty
    // category and Article 1 with 1.5 in Pantalons, hence the expected "Tot 1.50 2.50 1.50".
    FicheCollecte fiche(int lignes)
    {
        QList<QVariantMap> l;
        const QVariant categories[] = {QStringLiteral("Chemises"), QStringLiteral(""), QStringLiteral("Pantalons")};
        for (int i = 0; i < lignes; ++i)
            l << QVariantMap{{"id", lignes - i}, {"description", QStringLiteral("Article %1").arg(lignes - i)}, {"qte", 1.5 + i % 2},
                             {"categorie", categories[i % 3]}};
        FicheCollecte f;
        f.jour = "2025-03-03";
        f.utilisateur = "Kasa Mbuyi";
        f.nombre = lignes;
        f.details = regrouperLignesJour(l);
        f.client = "Mbala";
        return f;
    }
};

TEST_F(FicheCollecteTest, TheSheetListsTheDayPerCategoryOnASmallPage)
{
    prefs().setString("nomsuccursale", "Pressing Central");
    prefs().setString("adresse", "Av. du Commerce 12");
    prefs().setString("telephone", "0990000000");
    const QString chemin = ecrire(construireFicheCollecte(fiche(3)));
    // -layout keeps the cells of a row on one line, and simplified() turns each run of spaces and
    // line ends into one space, so an expected text may span columns or lines.
    const QString texte = sortieOutil("pdftotext", {"-layout", chemin, "-"}).simplified();
    // The page is too narrow for every heading and "Article 3" on one line: the headings keep
    // their words whole and the article's number goes to the line under it.
    for (const char* attendu : {"Pressing Central", "Av. du Commerce 12", "Tel: 0990000000", "Date de retour : 2025-03-03", "Client: Mbala",
                                "FICHE DE COLLECTE", "Utilisateur: Kasa Mbuyi | Total: 3 article", "N° Article Chemises Pantalons",
                                "1 Article 1.5 3", "Tot 1.50 2.50 1.50", "2025-03-03", "Certifié par :", "Livreur : Kasa Mbuyi"})
        EXPECT_TRUE(texte.contains(QString::fromUtf8(attendu))) << attendu << "\n" << texte.toStdString();
    const QString info = sortieOutil("pdfinfo", {chemin});
    // 81 x 114 mm (229.61 x 323.15 points, which the writer rounds).
    EXPECT_TRUE(QRegularExpression("Page size:\\s+(229.6\\d*|230) x 323").match(info).hasMatch()) << info.toStdString();
    EXPECT_TRUE(info.contains("Ticket de prestation - 2025-03-03")) << info.toStdString();
}

TEST_F(FicheCollecteTest, MissingPreferencesFallBackAndALongDayContinuesOnNewPages)
{
    // The fixture sets nom, so it has to be removed for the fallback to show. The address and
    // telephone are not set by this test, and their placeholders are expected as well.
    prefs().remove("nom");
    prefs().remove("nomsuccursale");
    const QString chemin = ecrire(construireFicheCollecte(fiche(40)));
    const QString texte = sortieOutil("pdftotext", {"-layout", chemin, "-"}).simplified();
    for (const char* attendu : {"Nom de l'entreprise", "Adresse", "Tel: Téléphone", "Livreur : Non renseigné"})
        EXPECT_TRUE(texte.contains(QString::fromUtf8(attendu))) << attendu;
    EXPECT_EQ(texte.count("FICHE DE COLLECTE"), 1) << "l'en-tête n'est que sur la première page";
    EXPECT_EQ(texte.count("Article Chemises"), 1) << "la ligne des titres ne se répète pas";
    // The page count is captured because the size check below needs it as the last page to list.
    const QRegularExpressionMatch m = QRegularExpression("Pages:\\s+(\\d+)").match(sortieOutil("pdfinfo", {chemin}));
    ASSERT_TRUE(m.hasMatch());
    EXPECT_GE(m.captured(1).toInt(), 2);
    // Every page keeps the small size.
    const QString tailles = sortieOutil("pdfinfo", {"-f", "1", "-l", m.captured(1), chemin});
    // With a page range, pdfinfo prints one size line per page. The number of lines with the small
    // size must therefore equal the number of pages.
    EXPECT_EQ(tailles.count(QRegularExpression("Page\\s+\\d+ size:\\s+(229.6\\d*|230) x 323")), m.captured(1).toInt()) << tailles.toStdString();
}

TEST_F(FicheCollecteTest, PrintingADayOffersShowAndSave)
{
    client("Mbala", "C1");
    // The day, user and customer key are those the screen is asked for below; the sheet has to
    // find this line by them.
    bdd().insert("prestations_abonnes", {{"description", "Chemise"}, {"qte", 2}, {"categorie", "Chemises"}, {"date_operation", "2025-03-03"},
                                         {"iu_client", "C1"}, {"user", "Kasa Mbuyi"}, {"idm", idm}, {"id_suc", idsuc}, {"status", "0"},
                                         {"etat", "no"}, {"iu", "1"}});
    Fenetre f(1366, 800);
    auto* e = new PaiementAbonneScreen("Mbala", "C1", "Or");
    f.nav->push(e);
    // The details are opened only once the screen's own load has ended.
    ASSERT_TRUE(attendreQue([e] { return !e->chargement(); }));
    e->_showDetailsBottomSheet("2025-03-03", "Kasa Mbuyi", 1);
    ASSERT_TRUE(attendreQue([&] { return trouverAffiche<QPushButton>(f.fenetre.get(), "imprimerFiche") != nullptr; }));
    trouverAffiche<QPushButton>(f.fenetre.get(), "imprimerFiche")->click();
    QDialog* d = nullptr;
    ASSERT_TRUE(attendreQue([&] { return (d = dialogue<QDialog>("dialogueFicheGeneree")) != nullptr; }));
    // The working file has a name with thirteen digits, unlike the saved copy checked below, which
    // carries the stopped clock as 250303_090507.
    EXPECT_TRUE(QRegularExpression("/fiche_prestation_\\d{13}\\.pdf$").match(e->dernierePdf()).hasMatch()) << e->dernierePdf().toStdString();
    EXPECT_TRUE(QFile::exists(e->dernierePdf()));
    cliquer(d, "sauvegarder");
    ASSERT_TRUE(attendreQue([&] { return f.aAffiche("PDF généré avec succès"); }));
    ASSERT_TRUE(attendreQue([&] { return f.route() == "LirePDF"; }));
    const QStringList copies = QDir(Dossiers::norvanta()).entryList({"fiche_prestation_*.pdf"});
    EXPECT_EQ(copies, QStringList({"fiche_prestation_250303_090507.pdf"}));
    // The sheet is hidden while the reader is on top, not closed: after the pop at the end of the
    // test its button must be visible again.
    EXPECT_FALSE(trouverAffiche<QPushButton>(f.fenetre.get(), "imprimerFiche")->isVisible()) << "le lecteur n'est pas couvert par la feuille";
    auto* lecteur = qobject_cast<LirePDF*>(f.courant());
    // The failure flag means something only after loading has ended.
    ASSERT_TRUE(attendreQue([&] { return !lecteur->chargement(); }));
    EXPECT_FALSE(lecteur->echec()) << lecteur->texteErreur().toStdString();
    f.nav->pop();
    EXPECT_TRUE(attendreQue([&] { return trouverAffiche<QPushButton>(f.fenetre.get(), "imprimerFiche")->isVisible(); }));
}
}
}
