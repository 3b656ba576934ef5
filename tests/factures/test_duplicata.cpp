// The duplicate of a past invoice: its lines, its two reprints and its screen.
#include "components/barre_message.h"
#include "components/navigateur.h"
#include "navigateur_de_test.h"
#include "factures/imprimer_ventes_encore_screen.h"
#include "impression/lire_pdf.h"
#include "outils_factures.h"
#include "outils_impression.h"
#include "plateforme/dossiers.h"
#include "scripts_factures.h"
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QPushButton>
#include <QTest>

using namespace zolt;
using namespace zolt::test;

namespace {
// Narrow roll columns wrap their cells: compare the text with its line breaks as spaces.
QString lu(const QByteArray& pdf) { return pdftotext(pdf, {"-raw"}).replace(QChar(0x202F), ' ').replace(QChar(0xA0), ' ').simplified(); }

// One parameter row: the sales to insert, the sector and conversion to apply, then the fragments
// to look for. `absents` is checked against both reprints, so a text that one of the two layouts
// may show cannot be listed there.
struct CasDuplicata {
    const char* nom;
    const char* secteur;
    QList<QPair<QString, double>> lignes;   // currency, unit price (quantity 2)
    bool convertir;
    QStringList a4, rouleau, absents;
};

class Duplicatas : public FactureTest, public ::testing::WithParamInterface<CasDuplicata> {
protected:
    // Reads the rows already in `ventes`, so the sales must be inserted before this call. The rate
    // of 2800 explains the expected figures: 1250 USD becomes 3 500 000 FC a unit and 7 000 000 FC
    // for two, while 3 001 FC is worth 3001 / 2800 = 1,07$.
    DuplicataFacture charger()
    {
        DuplicataFacture d;
        d.facture = "F100";
        d.date = "2026-03-05";
        d.client = "Kabila Jean";
        d.secteur = GetParam().secteur;
        d.taux = 2800;
        d.lignes = DuplicataFacture::lignesLocales(bdd(), "F100", "M1");
        d.calculer(GetParam().convertir ? "oui" : "non");
        return d;
    }
};
}

TEST_P(Duplicatas, BothReprintsFollowTheSectorAndCurrencyCase)
{
    const CasDuplicata& c = GetParam();
    int i = 0;
    // Articles are numbered in list order, so Article0 is the first pair of the case. With a
    // quantity of 2, a price of 1500.5 gives the 3 001 expected as total.
    for (const auto& [devise, pv] : c.lignes) ligne(QStringLiteral("Article%1").arg(i++), 2, pv, devise);
    // Neither deleted lines nor open cart lines are reprinted; credit lines are.
    ligne("Supprime", 1, 1, "FC", {{"status", "1"}});
    ligne("Panier", 1, 1, "FC", {{"status", "3"}});
    const DuplicataFacture d = charger();
    // Two more rows were inserted than the case lists, so this stops the test before rendering if
    // either of them was loaded.
    ASSERT_EQ(d.lignes.size(), c.lignes.size());
    // lu() turns no-break spaces and line breaks into plain ones, which lets the expected texts be
    // typed with ordinary spaces.
    const QString a4 = lu(duplicataA4(d)), rouleau = lu(duplicataRouleau(d));
    for (const QString& t : c.a4) EXPECT_TRUE(a4.contains(t)) << c.nom << " A4 lacks " << t.toStdString() << "\n" << a4.toStdString();
    for (const QString& t : c.rouleau) EXPECT_TRUE(rouleau.contains(t)) << c.nom << " roll lacks " << t.toStdString() << "\n" << rouleau.toStdString();
    for (const QString& t : c.absents + QStringList{"Supprime", "Panier"}) {
        EXPECT_FALSE(a4.contains(t)) << c.nom << " A4 has " << t.toStdString();
        EXPECT_FALSE(rouleau.contains(t)) << c.nom << " roll has " << t.toStdString();
    }
    EXPECT_TRUE(a4.contains("DUPLICATA") && rouleau.contains("DUPLICATA"));
}

// Dollars alone with conversion print francs and a "Soit USD" line; francs alone print an "Equiv."
// line instead. Two currencies keep one total each even with convertir true, and neither line
// appears. On the sector side, "CABINET MEDICAL" takes the receipt wording but "CLINIQUE" the
// invoice wording, so a rule covering both medical sectors alike would break one of these cases.
INSTANTIATE_TEST_SUITE_P(
    Cas, Duplicatas,
    ::testing::Values(
        CasDuplicata{"boutiqueUsdConverti", "BOUTIQUE", {{"USD", 1250}}, true,
                     {"FACTURE N°", "INFORMATIONS CLIENT", "Article0 2 3 500 000 FC 7 000 000 FC", "Total TTC 7 000 000FC", "Soit USD 2 500$"},
                     {"Facture", "Client : Kabila Jean", "Article0 2 3 500 000FC 7 000 000FC", "Soit USD : 2 500"},
                     {"Equiv."}},
        CasDuplicata{"boutiqueFc", "BOUTIQUE", {{"FC", 1500.5}}, false,
                     {"Article0 2 1 500,50 3 001", "Total TTC 3 001FC", "Equiv. USD 1,07$"},
                     {"Total TTC: 3 001FC", "Equiv. USD : 1,07"},
                     {"Soit USD"}},
        CasDuplicata{"plusieurs", "BOUTIQUE", {{"FC", 1000}, {"USD", 5}}, true,
                     {"Article0 2 1 000 FC 2 000 FC", "Article1 2 5 $ 10 $", "FC 2 000FC", "USD 10$"},
                     {"Devise: FC", "Devise: USD", "Total TTC: 2 000FC", "Total TTC: 10$"},
                     {"Equiv.", "Soit USD"}},
        CasDuplicata{"euro", "BOUTIQUE", {{"EURO", 10}}, false, {"Total TTC 20FC"}, {"Total TTC: 20FC"}, {"Equiv.", "Soit USD"}},
        CasDuplicata{"universite", "UNIVERSITE", {{"USD", 100}}, false,
                     {"REÇU N°", "INFORMATIONS APPRENANT", "DÉTAIL DES FRAIS", "Libellé Montant"},
                     {"Reçu de paiement", "Étudiant : Kabila Jean", "Libellé Montant"},
                     {"Total TTC", "Total HT"}},
        CasDuplicata{"sante", "CABINET MEDICAL", {{"FC", 10}}, false,
                     {"REÇU N°", "INFORMATIONS PATIENT"}, {"Reçu de paiement", "Patient : Kabila Jean"}, {"FACTURE N°"}},
        CasDuplicata{"clinique", "CLINIQUE", {{"FC", 10}}, false, {"FACTURE N°", "INFORMATIONS CLIENT"}, {"Client : Kabila Jean"}, {"REÇU N°"}}),
    [](const auto& i) { return std::string(i.param.nom); });

// The labels sit on either side of the limit: 20 characters print whole, while the second has 22
// and is cut to 17 plus three dots, again 20. The quantity 2.5 is written 2.50.
TEST_F(FactureTest, DuplicateRollCutsLongLabelsAndContinuesOnTallPages)
{
    ligne("Vingt caracteres ok!", 1, 10, "FC");
    ligne("Vingt et un caracteres", 2.5, 10, "FC");
    DuplicataFacture d;
    d.facture = "F100";
    d.lignes = DuplicataFacture::lignesLocales(bdd(), "F100", "M1");
    d.calculer("non");
    const QByteArray pdf = duplicataRouleau(d);
    const QString t = lu(pdf);
    EXPECT_TRUE(t.contains("Vingt caracteres ok!")) << t.toStdString();
    EXPECT_TRUE(t.contains("Vingt et un carac... 2.50")) << t.toStdString();
    // Two short lines are enough to get the set page height, so the page is not shrunk to its
    // content.
    EXPECT_NEAR(taillePagePdf(pdf).width(), largeurDuplicataParDefaut, 1);
    EXPECT_NEAR(taillePagePdf(pdf).height(), hauteurPageDuplicata, 1);
}

namespace {
// Adds a displayed navigator to the invoice fixture, because the tests click real buttons and look
// for visible dialogs.
class EcranDuplicata : public FactureTest {
protected:
    void SetUp() override
    {
        FactureTest::SetUp();
        nav = navigateurAffiche();
    }
    void TearDown() override
    {
        // Dialogs go first, then the navigator, and the base fixture last, so no window is left on
        // display when the base is taken down.
        supprimerDialoguesOuverts();
        nav.reset();
        FactureTest::TearDown();
    }
    static QDialog* options()
    {
        // The dialog is looked up among the top-level windows by its object name. The visibility
        // test skips one that is closed but not yet destroyed, which matters when the menu is
        // opened a second time.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == "dialogueOptionsDuplicata" && w->isVisible()) return qobject_cast<QDialog*>(w);
        return nullptr;
    }
    std::unique_ptr<Navigateur> nav;
};
}

TEST_F(EcranDuplicata, LoadsThenPrintsSavesAndSharesTheDuplicate)
{
    ligne("Pain", 2, 500, "FC");
    auto* e = new ImprimerVentesEncoreScreen("F100", "2026-03-05", "Kabila Jean");
    nav->push(e);
    // Loading ends after push() has returned, so the button is checked only once pret() is true.
    ASSERT_TRUE(attendreQue([&] { return e->pret(); }));
    EXPECT_TRUE(e->findChild<QPushButton*>("boutonImprimer")->isEnabled());
    if (qEnvironmentVariableIsSet("ZOLT_CAPTURES")) e->grab().save(qEnvironmentVariable("ZOLT_CAPTURES") + "/duplicata.png");

    // Must be in place before the print action: its recorded openings are what the test reads the
    // printed PDF from.
    FauxDialogue dialogue;
    QTest::mouseClick(e->findChild<QPushButton*>("boutonImprimer"), Qt::LeftButton);
    ASSERT_TRUE(attendreQue([] { return options() != nullptr; }));
    QTest::mouseClick(options()->findChild<QPushButton*>("actionThermique"), Qt::LeftButton);
    ASSERT_TRUE(attendreQue([&] { return dialogue.ouvertures().size() == 1; }));
    EXPECT_TRUE(lu(dialogue.ouvertures().first().pdf).contains("Pain 2 500 1 000"));
    // The next click waits until the screen is no longer busy with the first print.
    ASSERT_TRUE(attendreQue([&] { return !e->occupe(); }));

    QTest::mouseClick(e->findChild<QPushButton*>("boutonImprimer"), Qt::LeftButton);
    ASSERT_TRUE(attendreQue([] { return options() != nullptr; }));
    QTest::mouseClick(options()->findChild<QPushButton*>("actionSauvegarder"), Qt::LeftButton);
    // The viewer coming on top shows that saving is over, so the folder can be listed.
    ASSERT_TRUE(attendreQue([&] { return qobject_cast<LirePDF*>(nav->courant()) != nullptr; }));
    const QStringList fichiers = QDir(Dossiers::documents() + "/Norvanta").entryList({"Facture_F100_*.pdf"});
    EXPECT_EQ(fichiers.size(), 1);
}

TEST_F(EcranDuplicata, OnlineLinesComeFromTheServerAndAFailureLeavesItEmptyButReady)
{
    prefs().setString("internet_only", "oui");
    // The row is written locally to obtain its columns, copied to the server, then deleted. A line
    // found on the screen can therefore only come from the server.
    ligne("Pain", 2, 500, "FC");
    QJsonArray a;
    for (const auto& l : bdd().rawQuery("SELECT * FROM ventes")) a.append(QJsonObject::fromVariantMap(l));
    demo::lignes_recues::stocker(serveur(), "ventes", "M1", a);
    bdd().execute("DELETE FROM ventes");
    auto* e = new ImprimerVentesEncoreScreen("F100", "2026-03-05", "Kabila Jean");
    nav->push(e);
    ASSERT_TRUE(attendreQue([&] { return e->pret(); }));
    ASSERT_EQ(e->duplicata().lignes.size(), 1);
    EXPECT_EQ(e->duplicata().lignes[0]["total"].toDouble(), 1000);

    // An HTML body where JSON is expected makes the load fail. pret() must still turn true,
    // otherwise the screen would wait forever; the message tells the user why the list is empty.
    serveur().forcer("/zolt/mob/api_imprimer_encore.php", demo::Reponse::brut("<html>", "text/html"));
    auto* vide = new ImprimerVentesEncoreScreen("F100", "2026-03-05", "Kabila Jean");
    nav->push(vide);
    ASSERT_TRUE(attendreQue([&] { return vide->pret(); }));
    EXPECT_TRUE(vide->duplicata().lignes.isEmpty());
    EXPECT_TRUE(BarreMessage::textesVisibles(vide).contains("Erreur de chargement: Reponse serveur invalide"));
}
