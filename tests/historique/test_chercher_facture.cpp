// Finding an invoice from its receipt's QR code: a wedge scan or a saved receipt, locally or online.
#include "components/navigateur.h"
#include "factures/documents_facture.h"
#include "factures/imprimer_ventes_encore_screen.h"
#include "fixture.h"
#include "navigateur_de_test.h"
#include "historique/chercher_facture_screen.h"
#include "historique/scanner_screen.h"
#include "plateforme/canaux.h"
#include "plateforme/horloge.h"
#include "scripts_factures.h"
#include "services/database_service.h"
#include <QApplication>
#include <QCborMap>
#include <QDialog>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

using namespace zolt;
using namespace zolt::test;

namespace {
// Seeds sales in the local database or on the test server, then searches for an invoice as a user
// would: from the search screen to the scanner, by a typed code or a saved file, and back to a
// result sheet. That sheet is either the dialog resultatFacture or a message box, and the tests
// tell them apart by type or object name. Screens live in one navigator, created once the database
// is open and the preferences are set. A sheet must be closed before the next scan, since its
// presence is what marks a scan as answered.
class Recherche : public ZoltTest {
protected:
    void SetUp() override
    {
        ZoltTest::SetUp();
        ouvrirBase();
        prefs().setString("idm", "M1");
        // The user sits in branch S1 while vente() writes S2 lines, so a hit shows that the search
        // is not limited to the user's own branch.
        prefs().setString("idsuc", "S1");
        nav = navigateurAffiche();
    }
    void TearDown() override
    {
        // Dialogs go first, then the navigator, then the base fixture: the reverse of SetUp, so
        // the widgets are gone before ZoltTest clears what they were using.
        supprimerDialoguesOuverts();
        nav.reset();
        ZoltTest::TearDown();
    }
    void vente(const QString& facture, const QString& devise, double pv, const QVariantMap& autres = {})
    {
        QVariantMap v{{"produit", "Article"}, {"qte", 2},      {"pv", pv},         {"tot_pv", 2 * pv}, {"devise", devise},
                      {"facture", facture},   {"client", "Boutique centrale"}, {"idm", "M1"}, {"id_suc", "S2"}, {"status", "0"},
                      {"date_operation", "2026-03-05"}};
        // Overrides replace defaults by column name after tot_pv was worked out from a quantity of
        // 2, so changing qte or pv here leaves tot_pv as it was.
        for (auto it = autres.cbegin(); it != autres.cend(); ++it) v[it.key()] = it.value();
        bdd().insert("ventes", v);
    }
    ChercherFactureScreen* ouvrir()
    {
        auto* e = new ChercherFactureScreen;
        nav->push(e);
        return e;
    }
    // Scans with the keyboard wedge: the code typed into the scanner's field, then Enter.
    void scanner(ChercherFactureScreen* e, const QString& code)
    {
        QTest::mouseClick(e->findChild<QPushButton*>("boutonScanner"), Qt::LeftButton);
        // A failed ASSERT leaves only this helper, not the calling test, and compiles only because
        // the helper returns void.
        ASSERT_TRUE(attendreQue([&] { return qobject_cast<ScannerScreen*>(nav->courant()) != nullptr; }));
        auto* champ = nav->courant()->findChild<QLineEdit*>("saisieScanner");
        champ->setText(code);
        QTest::keyClick(champ, Qt::Key_Return);
        // Waits for both a sheet and the end of the search, so callers can use feuille() directly.
        // A sheet left open by an earlier scan would satisfy the first half too soon.
        ASSERT_TRUE(attendreQue([&] { return e->feuille() != nullptr && !e->recherche(); }));
    }
    std::unique_ptr<Navigateur> nav;
};
}

TEST_F(Recherche, TheNumberIsTheTextBeforeTheClientTrimmed)
{
    EXPECT_EQ(ChercherFactureScreen::numeroDuCode("F20240315143012"), "F20240315143012");
    EXPECT_EQ(ChercherFactureScreen::numeroDuCode("F20240315143012 -- Boutique centrale"), "F20240315143012");
    EXPECT_EQ(ChercherFactureScreen::numeroDuCode("FAC000123 -- Boutique centrale"), "FAC000123");
    // Single hyphens belong to the number; only the spaced double hyphen seen above starts the
    // client part. The length is free as well.
    EXPECT_EQ(ChercherFactureScreen::numeroDuCode(" FACTURE-NUMERO-TRES-LONGUE-2026 "), "FACTURE-NUMERO-TRES-LONGUE-2026");
}

TEST_F(Recherche, AWedgeScanFindsAnInvoiceOfAnyBranchWithItsTotalsAndLeadsToItsDuplicate)
{
    vente("FAC000123", "FC", 1000);
    // A sold quantity of 0 does not empty the line: it still counts 2 x 5 = 10.00 USD, beside 2 x
    // 1000 = 2000.00 FC.
    vente("FAC000123", "USD", 5, {{"qte_vente", 0}});
    auto* e = ouvrir();
    scanner(e, "FAC000123 -- Boutique centrale");
    EXPECT_EQ(e->findChild<QLabel*>("dernierScan")->text(), "Dernier scan : FAC000123 -- Boutique centrale");
    QDialog* f = e->feuille();
    EXPECT_EQ(f->objectName(), "resultatFacture");
    EXPECT_EQ(f->findChild<QLabel*>("clientTrouve")->text(), "Client : Boutique centrale");
    QStringList totaux;
    for (auto* l : f->findChildren<QLabel*>())
        if (l->objectName().startsWith("total_")) totaux << l->text();
    // Sorted as text, which puts "10.00" before "2000.00" and frees the check from the order in
    // which the currencies are laid out.
    totaux.sort();
    EXPECT_EQ(totaux, QStringList({"10.00", "2000.00"}));
    QTest::mouseClick(f->findChild<QPushButton*>("boutonReimprimer"), Qt::LeftButton);
    auto* d = qobject_cast<ImprimerVentesEncoreScreen*>(nav->courant());
    ASSERT_TRUE(d);
    EXPECT_EQ(d->numero(), "FAC000123");
}

TEST_F(Recherche, DeletedCreditOrUnknownInvoicesAreNotFound)
{
    // Both lines exist under the scanned number, so only their status (1 deleted, 5 credit) can
    // keep them out. The third code was never inserted and must give the same message.
    vente("F-SUPPR", "FC", 10, {{"status", "1"}});
    vente("F-CREDIT", "FC", 10, {{"status", "5"}});
    auto* e = ouvrir();
    for (const char* code : {"F-SUPPR", "F-CREDIT", "F-INCONNUE"}) {
        scanner(e, code);
        auto* m = qobject_cast<QMessageBox*>(e->feuille());
        ASSERT_TRUE(m) << code;
        EXPECT_EQ(m->windowTitle(), "Facture introuvable");
        EXPECT_EQ(m->text(), "Facture introuvable ou déjà annulée");
        m->close();
        // Without this wait the next scanner() call could take the old box for the new answer.
        ASSERT_TRUE(attendreQue([&] { return e->feuille() == nullptr; }));
    }
}

TEST_F(Recherche, ASavedA4ReceiptOpenedAsAFileIsReadByItsQrCode)
{
    // chargerDonneesFacture receives no invoice number, so the invoice is named through the
    // preferences. The branch moves to S2 to agree with the line vente() writes.
    prefs().setString("facture", "F20240315143012");
    prefs().setString("client", "Boutique centrale");
    prefs().setString("idsuc", "S2");
    prefs().setString("afficher_qrcode", "oui");
    vente("F20240315143012", "FC", 700);
    const DonneesFacture d = attendre(chargerDonneesFacture(bdd(), false, QImage()));
    const QString chemin = dossier() + "/facture.pdf";
    QFile f(chemin);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(genererFactureA4(d));
    f.close();
    // Answers the file channel with the saved path, so the open button gets its file without
    // anyone choosing one.
    Canaux::instance().enregistrer(canal::fichiers, gestionnaireCbor([&](const QString&, const QCborValue&) { return ReponseCanal::succes(chemin); }));

    auto* e = ouvrir();
    QTest::mouseClick(e->findChild<QPushButton*>("boutonScanner"), Qt::LeftButton);
    ASSERT_TRUE(attendreQue([&] { return qobject_cast<ScannerScreen*>(nav->courant()) != nullptr; }));
    QTest::mouseClick(nav->courant()->findChild<QPushButton*>("boutonOuvrirImage"), Qt::LeftButton);
    // The longer limit leaves time to read the PDF and decode its QR code.
    ASSERT_TRUE(attendreQue([&] { return e->feuille() != nullptr && !e->recherche(); }, 10000));
    ASSERT_EQ(e->feuille()->objectName(), "resultatFacture");
    EXPECT_EQ(e->findChild<QLabel*>("dernierScan")->text(), "Dernier scan : F20240315143012 -- Boutique centrale");
}

TEST_F(Recherche, OnlineTheServerAnswersAndItsRefusalIsShown)
{
    vente("F9", "FC", 100);
    QJsonArray a;
    for (const auto& l : bdd().rawQuery("SELECT * FROM ventes")) a.append(QJsonObject::fromVariantMap(l));
    demo::lignes_recues::stocker(serveur(), "ventes", "M1", a);
    // With the local lines copied to the server and then deleted, only an online answer can find
    // F9.
    bdd().execute("DELETE FROM ventes");
    prefs().setString("internet_only", "oui");
    // The forced total differs from the seeded sale's 200, so 1250.50 on the sheet can only come
    // from this reply, whose text "1250.5" gains its second decimal on display.
    serveur().forcer("/zolt/mob/api_imprimer_encore.php",
                     demo::Reponse::json({{"status", "success"}, {"client", "Boutique centrale"}, {"date_operation", "2026-03-05"},
                                          {"totaux", QJsonArray{QJsonObject{{"devise", "FC"}, {"total", "1250.5"}}}}}));
    auto* e = ouvrir();
    scanner(e, "F9");
    ASSERT_EQ(e->feuille()->objectName(), "resultatFacture");
    EXPECT_EQ(e->feuille()->findChild<QLabel*>("total_0")->text(), "1250.50");
    e->feuille()->close();
    ASSERT_TRUE(attendreQue([&] { return e->feuille() == nullptr; }));
    serveur().forcer("/zolt/mob/api_imprimer_encore.php", demo::Reponse::erreur("Pas de facture F9"));
    scanner(e, "F9");
    auto* m = qobject_cast<QMessageBox*>(e->feuille());
    ASSERT_TRUE(m);
    EXPECT_EQ(m->text(), "Pas de facture F9");
}
