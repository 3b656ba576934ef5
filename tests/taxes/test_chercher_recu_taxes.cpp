// The receipt search: a scanned key found locally (with its service's current name) or online,
// the blanks around the code, the payments that are not found, and the reprint from the sheet.
#include "fixture_taxes.h"
#include "historique/scanner_screen.h"
#include "impression/dialogue_impression.h"
#include "outils_impression.h"
#include "taxes/chercher_recu_taxes.h"
#include "taxes/imprimer_recu_taxes.h"
#include <QDialog>
#include <QLabel>

using namespace zolt;
using namespace zolt::test;

namespace {

// The four payments differ in one point each: a live one, a deleted one (status 1), one of
// merchant M2, and one whose service key matches no row. Each also stores the name "Ancien", so a
// screen reading the stored name instead of the service's row is noticed.
class ChercherRecu : public TaxesTest {
protected:
    void SetUp() override
    {
        TaxesTest::SetUp();
        auto& db = DatabaseService::instance();
        // The service itself is deleted (status 1), yet its name must still appear on the receipt.
        db.insert("services_taxes", {{"iu", "SV1"}, {"nom_service", "Voirie"}, {"idm", "M1"}, {"status", "1"}});
        for (const auto& [iu, idm, status, service] : QList<std::tuple<QString, QString, QString, QString>>{
                 {"20261218093000", "M1", "0", "SV1"}, {"20261218093001", "M1", "1", "SV1"}, {"20261218093002", "M2", "0", "SV1"}, {"20261218093003", "M1", "0", "ABSENT"}})
            db.insert("operations_paiement_taxes", {{"iu", iu}, {"idm", idm}, {"status", status}, {"iu_service_taxes", service}, {"nom_service", "Ancien"},
                                                    {"montant", 1500}, {"devise", ""}, {"libelle_taxes", QString::fromUtf8("Étalage")},
                                                    {"date_operation", "2026-12-18"}, {"heure", "09:30"}, {"mode_paiement", "Cash"}});
    }
    // Scans the code with the scanner screen, as a keyboard wedge would type it.
    void scanner(ChercherRecuTaxesScreen* e, const QString& code)
    {
        // The search runs once the scanner hands its code back. The wait below also ends on a
        // sheet or an error left from an earlier scan, so a caller must close that one first. A
        // failed ASSERT leaves this helper only, not the test.
        cliquer(e, "boutonScanner");
        ScannerScreen* s = nullptr;
        ASSERT_TRUE(attendreQue([&] { return (s = qobject_cast<ScannerScreen*>(f->courant())) != nullptr; }));
        s->terminer(code);
        // The search ends on its sheet or on its error.
        ASSERT_TRUE(attendreQue([&] { return (e->feuille() != nullptr || e->erreur() != nullptr) && !e->recherche(); }));
        EXPECT_EQ(f->route(), "ChercherRecuTaxesScreen");
    }
    // Returns the message and closes the error, waiting until it is gone so that the next scan
    // starts clear. On a time-out it returns an empty text, since ASSERT cannot be used in a
    // function that returns a value.
    QString erreurAffichee(ChercherRecuTaxesScreen* e)
    {
        if (!attendreQue([&] { return e->erreur() != nullptr; })) return {};
        const QString t = e->erreur()->findChild<QLabel*>("messageErreur")->text();
        EXPECT_EQ(e->erreur()->windowTitle(), QString::fromUtf8("Reçu introuvable"));
        e->erreur()->close();
        EXPECT_TRUE(attendreQue([&] { return e->erreur() == nullptr; }));
        return t;
    }
};

TEST_F(ChercherRecu, AScannedKeyIsFoundWithTheServicesCurrentNameAndReprinted)
{
    auto* e = ouvrirEcran<ChercherRecuTaxesScreen>();
    // Two blanks before the key and one after: the label of the last scan keeps them as scanned,
    // while the search and the receipt number use the key without them.
    scanner(e, "  20261218093000 ");
    EXPECT_EQ(trouver<QLabel>(e, "dernierScan")->text(), "Dernier scan :   20261218093000 ");
    ASSERT_NE(e->feuille(), nullptr);
    QWidget* p = e->feuille()->panneau();
    EXPECT_EQ(trouver<QLabel>(p, "numeroRecu")->text(), QString::fromUtf8("N° 20261218093000"));
    EXPECT_EQ(trouver<QLabel>(p, "valeur_Service")->text(), "Voirie");
    // The payment was stored with an empty currency, which is shown as FC.
    EXPECT_EQ(trouver<QLabel>(p, "montantRecu")->text(), "1500.00 FC");
    capture(f->fenetre.get(), "chercher_recu_1366.png");
    // Must exist before the click, because the receipt screen opens its print dialog by itself and
    // the test counts that opening.
    FauxDialogue impression;
    cliquer(p, "reimprimerRecu");
    ASSERT_TRUE(attendreQue([&] { return f->route() == "ImprimerRecuTaxesScreen"; }));
    // The print screen receives the service's current name in its operation, not the "Ancien"
    // stored with the payment.
    EXPECT_EQ(qobject_cast<ImprimerRecuTaxesScreen*>(f->courant())->operation.value("nom_service").toString(), "Voirie");
    ASSERT_TRUE(attendreQue([&] { return impression.ouvertures().size() == 1; }));
}

// A deleted payment and another merchant's payment give the same message as a key that does not
// exist, so the screen does not tell these cases apart.
TEST_F(ChercherRecu, DeletedForeignAndUnknownPaymentsAreNotFound)
{
    auto* e = ouvrirEcran<ChercherRecuTaxesScreen>();
    for (const char* code : {"20261218093001", "20261218093002", "inconnu"}) {
        SCOPED_TRACE(code);
        scanner(e, code);
        // Reading the error also closes it, which the next turn of the loop needs.
        EXPECT_EQ(erreurAffichee(e), QString::fromUtf8("Reçu introuvable"));
        EXPECT_EQ(e->feuille(), nullptr);
    }
    // A payment whose service row is gone shows no service line.
    scanner(e, "20261218093003");
    ASSERT_NE(e->feuille(), nullptr);
    // The name "Ancien" stored with the payment is not used as a fallback: without a service row
    // the line is left out.
    EXPECT_EQ(trouver<QLabel>(e->feuille()->panneau(), "valeur_Service"), nullptr);
}

// The key exists only in the server's store, so a receipt found here cannot come from the local
// rows of the set-up.
TEST_F(ChercherRecu, OnlineTheScriptAnswersAndItsMessageOrFailureIsShown)
{
    enLigne();
    // The amount is stored as text, "12.5", and must still be shown with two decimals.
    demo::stockerLignes(serveur(), "operations_paiement_taxes", "M1",
                        {QJsonObject{{"iu", "20261218100000"}, {"idm", "M1"}, {"status", "0"}, {"montant", "12.5"}, {"devise", "USD"}, {"libelle_taxes", "Boutique"}}});
    auto* e = ouvrirEcran<ChercherRecuTaxesScreen>();
    scanner(e, "20261218100000");
    ASSERT_NE(e->feuille(), nullptr);
    EXPECT_EQ(trouver<QLabel>(e->feuille()->panneau(), "montantRecu")->text(), "12.50 USD");
    // The sheet has to be gone before the next scan, whose wait would otherwise be satisfied by
    // it.
    e->feuille()->fermer();
    ASSERT_TRUE(attendreQue([&] { return e->feuille() == nullptr; }));
    // A refusal by the script shows the script's own message as it is; the unreadable answer with
    // status 500 further down gets a text starting with "Erreur: " instead.
    serveur().forcer("/zolt/mob/api_taxes_mobile.php", demo::Reponse::json(QJsonObject{{"status", "error"}, {"message", QString::fromUtf8("Reçu annulé")}}));
    scanner(e, "20261218100000");
    EXPECT_EQ(erreurAffichee(e), QString::fromUtf8("Reçu annulé"));
    serveur().forcer("/zolt/mob/api_taxes_mobile.php", demo::Reponse::brut("<html>panne</html>", "text/html", 500));
    scanner(e, "20261218100000");
    EXPECT_TRUE(erreurAffichee(e).startsWith("Erreur: "));
    // After a failure the scan button is still there for another try.
    EXPECT_TRUE(trouver<QWidget>(e, "boutonScanner")->isVisibleTo(e));
}
}
