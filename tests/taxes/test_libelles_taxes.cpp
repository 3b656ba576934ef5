// The tax items screen and the payment recording: the items and their sheet, the tiles' grid, the
// payment sheet's taxpayer search, a payment recorded in cash (locally, online, twice in one
// second) and by mobile money through the demo gateway, with a confirmed payment that failed to
// store sent again under its own key.
#include "paiement_mobile/paiement_mobile_abonne.h"
#include "fixture_taxes.h"
#include "historique/scanner_screen.h"
#include "plateforme/canaux.h"
#include "taxes/chercher_recu_taxes.h"
#include "impression/dialogue_impression.h"
#include "outils_impression.h"
#include "scripts_tableau_de_bord.h"
#include "services/passerelle_mobile_money.h"
#include "services/sqlite_db.h"
#include "taxes/imprimer_recu_taxes.h"
#include "taxes/libelles_taxes_screen.h"
#include <QCborMap>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>

using namespace zolt;
using namespace zolt::test;

namespace {

// Drives the tax items screen from the item sheet to the printed receipt, on the local database
// or, after enLigne(), against the demo server. SetUp stores one service, three items and one
// taxpayer, and each test opens the screen in the window f. Most payments go through payer(),
// which only starts the recording, so the tests then wait for the route, a message or a print
// before they look at the stored rows. The clock stands at 2026-12-18 10:00, which is why the
// expected keys can be written out as 20261218100000. The fake print dialog keeps what the receipt
// screen prints.
class Libelles : public TaxesTest {
protected:
    void SetUp() override
    {
        TaxesTest::SetUp();
        auto& db = DatabaseService::instance();
        // Status "1" marks the service as deleted, while item L1 still points to it.
        db.insert("services_taxes", {{"iu", "S-MARCHE"}, {"nom_service", QString::fromUtf8("Marché")}, {"idm", "M1"}, {"status", "1"}});
        // The item carries branch S9, yet a payment for it is expected under S1: the branch does
        // not come from the item.
        db.insert("libelles_taxes", {{"iu", "L1"}, {"libelle", QString::fromUtf8("Étalage")}, {"iu_service_taxe", "S-MARCHE"}, {"montant", 1500},
                                     {"devise", "FC"}, {"idm", "M1"}, {"id_suc", "S9"}, {"status", "0"}});
        // An amount that is not a number, an empty currency and no service: the screen has to show
        // 0.00 FC for it and still take a payment.
        db.insert("libelles_taxes", {{"iu", "L2"}, {"libelle", "Boutique"}, {"montant", "abc"}, {"devise", ""}, {"idm", "M1"}, {"status", "0"}});
        // Deleted, so it must not appear in any list of the screen.
        db.insert("libelles_taxes", {{"iu", "L3"}, {"libelle", "Vieux"}, {"idm", "M1"}, {"status", "1"}});
        db.insert("contribuables", {{"iu", "C1"}, {"nom_contribuable", "Mbuyi Kasongo"}, {"code_contribuable", "K-01"}, {"telephone", "0811"},
                                    {"idm", "M1"}, {"status", "0"}});
        // These values are set through a static call and would outlive the test; TearDown puts
        // 5000 and 1000 back.
        PasserelleMobileMoney::setCadences(30, 30);
        impression = std::make_unique<FauxDialogue>();
    }
    void TearDown() override
    {
        PasserelleMobileMoney::setCadences(5000, 1000);
        f.reset();
        impression.reset();
        TaxesTest::TearDown();
    }
    // Finds a loaded item by its key. A missing key is recorded as a failure and gives an empty
    // map, so the caller goes on and may fail again further down.
    static QVariantMap item(LibellesTaxesScreen* e, const QString& iu)
    {
        for (const auto& l : e->tous())
            if (l.value("iu").toString() == iu) return l;
        ADD_FAILURE() << iu.toStdString();
        return {};
    }
    // Looks the sheet up anew at each call, and gives null once it has closed.
    QWidget* feuillePaiement() { return f->superpose("feuillePaiement"); }
    // Opens the sheet of the item and records it with the mode; the receipt screen's own print
    // goes to the fake dialog.
    void payer(LibellesTaxesScreen* e, const QString& iu, const QString& mode)
    {
        e->_showPaymentSheet(item(e, iu));
        // Returns from payer() only: the calling test goes on and then fails at its own wait.
        ASSERT_NE(feuillePaiement(), nullptr);
        choisir(feuillePaiement(), "choixMode", mode);
        // Qt emits activated only when a user picks an entry, not when code changes the index, so
        // the signal is sent by hand for whatever listens to it.
        trouver<QComboBox>(feuillePaiement(), "choixMode")->activated(trouver<QComboBox>(feuillePaiement(), "choixMode")->currentIndex());
        cliquer(feuillePaiement(), "enregistrerPaiement");
    }
    std::unique_ptr<FauxDialogue> impression;
};

TEST_F(Libelles, ItemsShowTheirServiceAmountAndCurrencyInAGridOfTwoOrThreeColumns)
{
    auto* e = ouvrirEcran<LibellesTaxesScreen>();
    // L1 and L2; the deleted L3 is left out.
    ASSERT_EQ(e->tous().size(), 2);
    // "Boutique" was stored after "Étalage" but comes first, so the list does not follow the order
    // of insertion.
    EXPECT_EQ(e->tous().first().value("libelle").toString(), "Boutique");
    // A deleted service still names its items.
    EXPECT_EQ(item(e, "L1").value("nom_service").toString(), QString::fromUtf8("Marché"));
    EXPECT_EQ(trouver<QWidget>(e, "tuile_L1")->findChild<QLabel*>("montant")->text(), "1500.00 FC");
    EXPECT_EQ(trouver<QWidget>(e, "tuile_L2")->findChild<QLabel*>("montant")->text(), "0.00 FC");
    // Without a service the tile has no such label at all, not an empty one.
    EXPECT_EQ(trouver<QWidget>(e, "tuile_L2")->findChild<QLabel*>("service"), nullptr);
    capture(f->fenetre.get(), "libelles_taxes_1366.png");
    auto* grille = trouver<QScrollArea>(e, "grilleLibelles");
    for (const auto& [largeur, colonnes] : QList<QPair<int, int>>{{1366, 3}, {500, 2}}) {
        f->fenetre->resize(largeur, 800);
        // The navigator gets the new size explicitly, and the events are processed so that the
        // grid is laid out again before its columns are counted.
        f->nav->setGeometry(0, 0, largeur, 800);
        QCoreApplication::processEvents();
        // The first check ties the columns to the viewport's width, with the limit at 600; the
        // second fixes the result, 3 columns at 1366 px and 2 at 500 px.
        EXPECT_EQ(e->colonnes(), grille->viewport()->width() > 600 ? 3 : 2);
        EXPECT_EQ(e->colonnes(), colonnes) << largeur;
    }
    capture(f->fenetre.get(), "libelles_taxes_500.png");
    // Only the service's name contains this word, so the filter looks beyond the item's wording,
    // and it ignores case.
    e->_filter(QString::fromUtf8("MARCHÉ"));
    EXPECT_EQ(e->affiches().size(), 1);
    e->_filter("marche");
    EXPECT_TRUE(e->affiches().isEmpty()) << "accents count";
}

TEST_F(Libelles, TheItemSheetStoresTypedAmountsWithACommaAndRefusesAnEmptyWording)
{
    // The only currency on offer is CDF, which differs from the FC a new item starts with; the
    // stored currency below depends on that difference.
    DatabaseService::instance().insert("devises", {{"devise", "CDF"}, {"idm", "M1"}, {"status", "0"}});
    auto* e = ouvrirEcran<LibellesTaxesScreen>();
    EXPECT_EQ(e->devises(), QStringList({"CDF"}));
    e->_showLibelleModal();
    QWidget* p = e->feuille()->panneau();
    EXPECT_EQ(trouver<QLineEdit>(p, "champMontant")->text(), "0");
    EXPECT_EQ(trouver<QComboBox>(p, "choixService")->currentIndex(), -1);
    // The wording is still empty, so nothing is stored and the sheet stays open for the entries
    // that follow.
    cliquer(p, "boutonEnregistrer");
    EXPECT_TRUE(f->aAffiche(QString::fromUtf8("Libellé requis")));
    saisir(p, "champLibelle", "Droit de place");
    saisir(p, "champMontant", "12,5");
    capture(f->fenetre.get(), "libelle_feuille_1366.png");
    cliquer(p, "boutonEnregistrer");
    ASSERT_TRUE(attendreQue([&] { return f->aAffiche(QString::fromUtf8("Libellé ajouté")); }));
    auto l = requete("SELECT * FROM libelles_taxes WHERE libelle = 'Droit de place'");
    ASSERT_EQ(l.size(), 1);
    // The comma is read as the decimal sign: "12,5" is stored as 12.5.
    EXPECT_DOUBLE_EQ(l.first().value("montant").toDouble(), 12.5);
    EXPECT_EQ(l.first().value("devise").toString(), "FC") << "the chosen currency stays until another is picked";
    // The key is the clock's time written as year, month, day, hour, minute and second.
    EXPECT_EQ(l.first().value("iu").toString(), "20261218100000");
    EXPECT_EQ(l.first().value("id_suc").toString(), "S1");

    // A change keeps the key; letters for an amount are refused and leave the item as it was.
    e->_showLibelleModal(item(e, "L1"));
    p = e->feuille()->panneau();
    EXPECT_EQ(trouver<QComboBox>(p, "choixService")->currentIndex(), -1) << "a deleted service is not offered";
    saisir(p, "champMontant", "abc");
    cliquer(p, "boutonEnregistrer");
    // The message is searched for by a part of its text; on failure all the messages shown are
    // printed.
    EXPECT_FALSE(f->messages().filter(QString::fromUtf8("n'est pas un nombre")).isEmpty()) << f->messages().join('|').toStdString();
    // The refused text stays in the field for the user to correct, and the stored amount is still
    // 1500.
    EXPECT_EQ(trouver<QLineEdit>(p, "champMontant")->text(), "abc");
    EXPECT_DOUBLE_EQ(requete("SELECT montant FROM libelles_taxes WHERE iu = 'L1'").first().value("montant").toDouble(), 1500);
    // Zero is a valid amount; only text that is no number is refused.
    saisir(p, "champMontant", "0");
    cliquer(p, "boutonEnregistrer");
    ASSERT_TRUE(attendreQue([&] { return f->aAffiche(QString::fromUtf8("Libellé modifié")); }));
    l = requete("SELECT * FROM libelles_taxes WHERE iu = 'L1'");
    EXPECT_DOUBLE_EQ(l.first().value("montant").toDouble(), 0);
    // The list of services showed no choice, yet saving must not wipe the link to the deleted
    // service.
    EXPECT_EQ(l.first().value("iu_service_taxe").toString(), "S-MARCHE");
    EXPECT_EQ(l.first().value("etat").toString(), "no");
}

TEST_F(Libelles, TheTaxpayerSearchStartsAtTwoCharactersAndTheChoiceFillsTheRecord)
{
    auto* e = ouvrirEcran<LibellesTaxesScreen>();
    e->_showPaymentSheet(item(e, "L1"));
    QWidget* p = feuillePaiement();
    EXPECT_EQ(trouver<QLabel>(p, "montantFeuille")->text(), "1500.00 FC");
    auto* propositions = trouver<QListWidget>(p, "propositions");
    saisir(p, "rechercheContribuable", "m");
    // No result is expected, so there is nothing to wait for: the pause gives a search started by
    // mistake the time to show its rows.
    patienter(100);
    EXPECT_EQ(propositions->count(), 0);
    // A quote in the text is a value, not SQL.
    saisir(p, "rechercheContribuable", "k' OR '1'='1");
    patienter(100);
    EXPECT_EQ(propositions->count(), 0);
    // Two lower-case letters are enough to find "Mbuyi Kasongo".
    saisir(p, "rechercheContribuable", "mb");
    ASSERT_TRUE(attendreQue([&] { return propositions->count() == 1; }));
    toucherLigne(propositions, "Mbuyi");
    EXPECT_EQ(trouver<QLabel>(p, "contribuableChoisi")->text(), QString::fromUtf8("Mbuyi Kasongo (K-01) • 0811"));
    capture(f->fenetre.get(), "paiement_taxe_1366.png");
    // The mode was not touched, so the payment is expected as "Cash".
    cliquer(p, "enregistrerPaiement");
    ASSERT_TRUE(attendreQue([&] { return f->route() == "ImprimerRecuTaxesScreen"; }));
    auto* recu = qobject_cast<ImprimerRecuTaxesScreen*>(f->courant());
    const QVariantMap r = recu->operation;
    // The count comes with the field by field comparison below: 18 expected pairs and a size of 18
    // leave no room for an extra field.
    EXPECT_EQ(r.size(), 18);
    for (const auto& [cle, valeur] : QList<QPair<QString, QVariant>>{{"date_operation", "2026-12-18"}, {"heure", "10:00"}, {"libelle_taxes", QString::fromUtf8("Étalage")},
                                                                      {"iu_libelle_taxes", "L1"}, {"iu_service_taxes", "S-MARCHE"}, {"nom_service", QString::fromUtf8("Marché")},
                                                                      {"idm", "M1"}, {"id_suc", "S1"}, {"montant", 1500.0}, {"devise", "FC"},
                                                                      {"user", "agent@mairie.cd"}, {"nom_user", "Kalala"}, {"mode_paiement", "Cash"},
                                                                      {"iu", "20261218100000"}, {"code_contribuable", "K-01"},
                                                                      {"nom_contribuable", "Mbuyi Kasongo"}, {"tel_contribuable", "0811"}, {"status", "0"}})
        EXPECT_EQ(r.value(cle), valeur) << cle.toStdString();
    const auto l = requete("SELECT * FROM operations_paiement_taxes");
    ASSERT_EQ(l.size(), 1);
    EXPECT_EQ(l.first().value("code_contribuable").toString(), "K-01");
    EXPECT_EQ(l.first().value("etat").toString(), "no");
    // Opening the receipt is enough to print it; no button is clicked here.
    ASSERT_TRUE(attendreQue([&] { return impression->ouvertures().size() == 1; }));
    EXPECT_TRUE(impression->ouvertures().first().nom.startsWith("Recu_Taxe_"));
}

TEST_F(Libelles, TwoCashPaymentsInOneSecondTakeTwoKeys)
{
    auto* e = ouvrirEcran<LibellesTaxesScreen>();
    // The clock does not move between the two turns, so both payments fall in the same second and
    // would ask for the same key.
    for (int i = 0; i < 2; ++i) {
        payer(e, "L2", "Cash");
        ASSERT_TRUE(attendreQue([&] { return f->route() == "ImprimerRecuTaxesScreen"; }));
        // The print comes after the route has changed, so it is awaited before the receipt is
        // left.
        ASSERT_TRUE(attendreQue([&] { return impression->ouvertures().size() == i + 1; }));
        f->nav->pop();
        ASSERT_TRUE(attendreQue([&] { return f->route() == "LibellesTaxesScreen"; }));
    }
    const auto l = requete("SELECT iu, montant, devise, nom_contribuable FROM operations_paiement_taxes ORDER BY iu");
    ASSERT_EQ(l.size(), 2);
    EXPECT_EQ(l.at(0).value("iu").toString(), "20261218100000");
    // The second payment takes the next free number, 20261218100001, instead of replacing the
    // first.
    EXPECT_EQ(l.at(1).value("iu").toString(), "20261218100001");
    EXPECT_EQ(l.at(0).value("devise").toString(), "FC");
    // Item L2 has "abc" as its amount, which is recorded as 0, and no taxpayer was chosen: the
    // name is stored empty and the payment is not refused.
    EXPECT_DOUBLE_EQ(l.at(0).value("montant").toDouble(), 0);
    EXPECT_EQ(l.at(0).value("nom_contribuable").toString(), "");
}

// The A4 printed when a cash payment's receipt opens, saved as a file and opened from the
// search's scanner, is read by its QR code and finds that payment.
TEST_F(Libelles, ACashPaymentsPrintedReceiptIsFoundAgainByItsQrCode)
{
    auto* e = ouvrirEcran<LibellesTaxesScreen>();
    payer(e, "L1", "Cash");
    ASSERT_TRUE(attendreQue([&] { return f->route() == "ImprimerRecuTaxesScreen"; }));
    ASSERT_TRUE(attendreQue([&] { return impression->ouvertures().size() == 1; }));
    // Read from the receipt on screen, to be compared with the key that comes back through the QR
    // code.
    const QString cle = qobject_cast<ImprimerRecuTaxesScreen*>(f->courant())->operation.value("iu").toString();
    const QString chemin = dossier() + "/recu_taxe.pdf";
    QFile fichier(chemin);
    ASSERT_TRUE(fichier.open(QIODevice::WriteOnly));
    fichier.write(impression->ouvertures().first().pdf);
    fichier.close();
    // The files channel answers with the saved PDF's path, so the scanner gets a file without
    // anyone picking one.
    Canaux::instance().enregistrer(canal::fichiers, gestionnaireCbor([&](const QString&, const QCborValue&) { return ReponseCanal::succes(chemin); }));
    auto* chercher = new ChercherRecuTaxesScreen;
    f->nav->push(chercher);
    cliquer(chercher, "boutonScanner");
    ASSERT_TRUE(attendreQue([&] { return qobject_cast<ScannerScreen*>(f->courant()) != nullptr; }));
    QTest::mouseClick(f->courant()->findChild<QPushButton*>("boutonOuvrirImage"), Qt::LeftButton);
    // The sheet must be there and the search over before its labels are read. The longer limit
    // leaves time to open the PDF and read its code.
    ASSERT_TRUE(attendreQue([&] { return chercher->feuille() != nullptr && !chercher->recherche(); }, 10000));
    EXPECT_EQ(trouver<QLabel>(chercher->feuille()->panneau(), "numeroRecu")->text(), QString::fromUtf8("N° ") + cle);
    EXPECT_EQ(trouver<QLabel>(chercher->feuille()->panneau(), "montantRecu")->text(), "1500.00 FC");
}

TEST_F(Libelles, OnlineAPaymentIsPostedWithItsKeysAndAFailureKeepsTheSheetOpen)
{
    enLigne();
    // The server's L1 costs 100 USD and the local one 1500 FC, so the values checked below show
    // which of the two was used.
    demo::stockerLignes(serveur(), "libelles_taxes", "M1",
                        {QJsonObject{{"iu", "L1"}, {"libelle", QString::fromUtf8("Étalage")}, {"montant", "100"}, {"devise", "USD"}, {"idm", "M1"}, {"status", "0"}}});
    auto* e = ouvrirEcran<LibellesTaxesScreen>();
    // One item and not two: online, the list comes from the server and not from the local rows.
    ASSERT_EQ(e->tous().size(), 1);
    // This answer is given to every call to the path until nePlusForcer().
    serveur().forcer("/zolt/mob/api_taxes_mobile.php", demo::Reponse::json(QJsonObject{{"status", "error"}, {"message", "base pleine"}}));
    payer(e, "L1", "Cash");
    ASSERT_TRUE(attendreQue([&] { return f->aAffiche("Erreur: Exception: base pleine"); }));
    EXPECT_NE(feuillePaiement(), nullptr);
    // The button must work again after the failure, since the same open sheet is used for the
    // second try.
    EXPECT_TRUE(trouver<QPushButton>(feuillePaiement(), "enregistrerPaiement")->isEnabled());
    serveur().nePlusForcer("/zolt/mob/api_taxes_mobile.php");
    cliquer(feuillePaiement(), "enregistrerPaiement");
    ASSERT_TRUE(attendreQue([&] { return f->route() == "ImprimerRecuTaxesScreen"; }));
    const auto envoi = postes("save_operation");
    // The refused post and the accepted one; only the second left a row on the server.
    ASSERT_EQ(envoi.size(), 2);
    // The item's amount is the text "100", and it is posted as a decimal number, "100.0".
    EXPECT_EQ(envoi.last().champ("montant"), "100.0");
    EXPECT_EQ(envoi.last().champ("devise"), "USD");
    EXPECT_EQ(envoi.last().champs.size(), 19);
    EXPECT_EQ(auServeur("operations_paiement_taxes").size(), 1);
    // A payment taken by the server is not written to the local table as well.
    EXPECT_TRUE(requete("SELECT * FROM operations_paiement_taxes").isEmpty());
    ASSERT_TRUE(attendreQue([&] { return impression->ouvertures().size() == 1; }));
}

TEST_F(Libelles, AMobilePaymentConfirmedButNotStoredIsSentAgainUnderItsOwnKey)
{
    enLigne();
    // The server needs these accounts before the screen opens, so that MPESA can be chosen in the
    // payment sheet.
    for (const char* mode : {"Cash", "MPESA"})
        demo::tableau::base(serveur()).execute("INSERT INTO compte_tresorerie (compte, idm, status) VALUES (?, 'M1', 0)", {QString::fromLatin1(mode)});
    demo::stockerLignes(serveur(), "libelles_taxes", "M1",
                        {QJsonObject{{"iu", "L1"}, {"libelle", QString::fromUtf8("Étalage")}, {"montant", "2500"}, {"devise", "FC"}, {"idm", "M1"}, {"status", "0"}}});
    auto* e = ouvrirEcran<LibellesTaxesScreen>();
    // The store fails once the payer has confirmed.
    demo::Reponse coupee = demo::Reponse::coupure();
    payer(e, "L1", "MPESA");
    ASSERT_TRUE(attendreQue([&] { return f->route() == "PaiementMobileAbonne"; }));
    auto* page = qobject_cast<PaiementMobileAbonne*>(f->courant());
    EXPECT_EQ(trouver<QLineEdit>(page, "montantMobile")->text(), "2500.00");
    // The amount comes from the item and cannot be changed on the mobile page.
    EXPECT_TRUE(trouver<QLineEdit>(page, "montantMobile")->isReadOnly());
    // Forced only now, after the items have loaded and before the confirmation: the mobile payment
    // itself goes through and the recording that follows it is cut off.
    serveur().forcer("/zolt/mob/api_taxes_mobile.php", coupee);
    saisir(page, "numeroMobile", "0812345678");
    cliquer(page, "confirmerPaiement");
    // Being back on the screen is not enough, as the recording may still be running; both
    // conditions must hold before the outcome is read.
    ASSERT_TRUE(attendreQue([&] { return f->route() == "LibellesTaxesScreen" && !e->enregistrementEnCours(); }, 15000));
    ASSERT_TRUE(attendreQue([&] { return !f->messages().filter("Erreur: ").isEmpty(); }));
    // The payer has already confirmed, so the payment is kept to be sent again rather than dropped
    // with the error.
    ASSERT_TRUE(e->paiementEnAttente().has_value());
    const QString cle = e->paiementEnAttente()->value("iu").toString();
    EXPECT_EQ(cle, "20261218100000");
    EXPECT_TRUE(trouver<QWidget>(e, "paiementEnAttente")->isVisible());
    EXPECT_TRUE(auServeur("operations_paiement_taxes").isEmpty());
    capture(f->fenetre.get(), "paiement_en_attente_1366.png");

    // A second screen still offers it; "Réessayer" sends the same key and opens the receipt.
    serveur().nePlusForcer("/zolt/mob/api_taxes_mobile.php");
    // Five minutes later a new key would be 20261218100500, so finding the first key on the server
    // proves that the kept one was sent.
    Horloge::fixer(QDateTime(QDate(2026, 12, 18), QTime(10, 5)));
    f->nav->pop();
    // A new screen, not the one that took the payment: the waiting payment must not depend on the
    // screen where it failed.
    auto* autre = new LibellesTaxesScreen;
    f->nav->push(autre);
    ASSERT_TRUE(attendreQue([&] { return !autre->chargement(); }));
    EXPECT_TRUE(trouver<QWidget>(autre, "paiementEnAttente")->isVisible());
    cliquer(autre, "boutonReessayer");
    ASSERT_TRUE(attendreQue([&] { return f->route() == "ImprimerRecuTaxesScreen"; }));
    const auto stockes = auServeur("operations_paiement_taxes");
    // Exactly one row: the cut call and the new try do not add up to two payments.
    ASSERT_EQ(stockes.size(), 1);
    EXPECT_EQ(stockes.first().value("iu").toString(), cle);
    EXPECT_EQ(stockes.first().value("mode_paiement").toString(), "MPESA");
    // Once stored, the payment no longer waits, so it cannot be sent a third time.
    EXPECT_FALSE(autre->paiementEnAttente().has_value());
    ASSERT_TRUE(attendreQue([&] { return impression->ouvertures().size() == 1; }));
}

TEST_F(Libelles, LeavingTheMobilePageWithoutConfirmationRecordsNothing)
{
    auto* e = ouvrirEcran<LibellesTaxesScreen>();
    // This test stays on the local database, where the mobile mode leads to the same page.
    payer(e, "L1", "Orange Money");
    ASSERT_TRUE(attendreQue([&] { return f->route() == "PaiementMobileAbonne"; }));
    EXPECT_EQ(feuillePaiement(), nullptr) << "the sheet closed";
    cliquer(f->courant(), "annulerPaiement");
    ASSERT_TRUE(attendreQue([&] { return f->route() == "LibellesTaxesScreen"; }));
    // Nothing should happen after the return, so a pause leaves time for a recording started by
    // mistake to show up.
    patienter(100);
    EXPECT_TRUE(requete("SELECT * FROM operations_paiement_taxes").isEmpty());
    // Nothing was confirmed, so there is nothing to send again, and leaving the page is not
    // reported as an error.
    EXPECT_FALSE(e->paiementEnAttente().has_value());
    EXPECT_TRUE(f->messages().filter("Erreur").isEmpty());
}
}
