// The salon's till: a service sold with its figures, client and hairdresser in one transaction,
// then its receipt printed once on A4, reprinted on the roll, and shared as text.
#include "components/feuille_bas.h"
#include "components/registre_ecrans.h"
#include "fixture.h"
#include "outils_impression.h"
#include "pilotage_ecrans.h"
#include "plateforme/canaux.h"
#include "plateforme/horloge.h"
#include "salon/impression_vente_salon.h"
#include "salon/vente_service_salon.h"
#include "services/database_service.h"
#include "services/service_locator.h"
#include <QCborMap>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QRadioButton>
#include <QTableView>

using namespace zolt;
using namespace zolt::test;

namespace {

// Follows a sale from the choice of a service to its receipt. The fixture seeds two services and
// one hairdresser, ouvrir() shows the till and feuillePour() opens the sale sheet of a named
// service. The sale tests then fill the sheet, confirm it and read the written rows, the receipt's
// PDF or the error shown. Tests on figures and documents need no window or base and call the
// static functions directly. Printing goes to a FauxDialogue, which must exist before a receipt
// screen opens and keeps each PDF for inspection.
class VenteSalon : public ZoltTest {
protected:
    DatabaseService& db = ServiceLocator().databaseService();
    // Empty until ouvrir() or the test itself creates the window.
    std::unique_ptr<Fenetre> f;
    void SetUp() override
    {
        ZoltTest::SetUp();
        ouvrirBase();
        // No address or telephone is set for the business, so the receipt has to print its
        // replacement texts for them.
        for (const auto& [k, v] : {std::pair{"idm", "M1"}, {"idsuc", "S1"}, {"nom", "Caissière Ana"}, {"email", "ana@salon.cd"}, {"entreprise", "Salon Chic"}})
            prefs().setString(k, v);
        db.insert("services_salon", {{"nom_service", "Coupe homme"}, {"categorie", "Coupe"}, {"prix", 20.0}, {"devise", "USD"}, {"idm", "M1"},
                                     {"id_suc", "S1"}, {"status", "0"}, {"iu", "1700000000001"}});
        // This service has no currency on purpose: its sale must be written in USD.
        db.insert("services_salon", {{"nom_service", "Mèches"}, {"categorie", "Coloration"}, {"prix", 35.5}, {"idm", "M1"}, {"id_suc", "S1"},
                                     {"status", "0"}, {"iu", "1700000000002"}});
        // Being alone, this hairdresser is the one already selected when the sheet opens.
        db.insert("coiffeurs", {{"nom", "Mado"}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"}, {"iu", "1600000000001"}});
    }
    void TearDown() override
    {
        f.reset();
        ZoltTest::TearDown();
    }
    // Returns the till once its services are loaded. The clock is not fixed here: a test that
    // expects dates or keys sets it before calling.
    VenteServiceSalonScreen* ouvrir()
    {
        f = std::make_unique<Fenetre>(1366, 800);
        auto* e = qobject_cast<VenteServiceSalonScreen*>(creerEcran("VenteServiceSalonScreen"));
        EXPECT_NE(e, nullptr);
        f->nav->push(e);
        EXPECT_TRUE(attendreQue([e] { return e->charge(); }));
        return e;
    }
    // Searches the services on display, so the name must not be hidden by a search typed earlier.
    // If no service has that name, no sheet is opened and the result is whatever e->feuille()
    // holds.
    FeuilleBas* feuillePour(VenteServiceSalonScreen* e, const QString& service)
    {
        for (const QVariantMap& s : e->affiches())
            if (s.value("nom_service") == service) e->_openBottomSheet(s);
        return e->feuille();
    }
};

TEST(ChiffresSalon, TotalIsNetOfTheDiscountAndNeverNegative)
{
    const QVariantMap service{{"prix", 20.0}};
    struct Cas {
        QString quantite, remise;
        double qte, total;
    };
    // Price 20 in each case. An empty quantity counts as 1 and an empty discount as 0; 2.5 × 20
    // gives 50; 20 - 50 is held at 0. Texts that are not numbers also fall back to 1 and 0 for the
    // total.
    for (const Cas& c : {Cas{"1", "5", 1, 15}, Cas{"", "0", 1, 20}, Cas{"2.5", "", 2.5, 50}, Cas{"1", "50", 1, 0}, Cas{"abc", "x", 1, 20}}) {
        const auto r = ChiffresVenteSalon::depuis(service, c.quantite, c.remise);
        EXPECT_DOUBLE_EQ(r.quantite, c.qte) << c.quantite.toStdString();
        EXPECT_DOUBLE_EQ(r.total, c.total) << c.quantite.toStdString() << "/" << c.remise.toStdString();
        // Of these cases just abc sets an error. A discount above the price, as in 1 and 50, is
        // not one: the total simply stops at 0.
        EXPECT_EQ(r.erreur.isEmpty(), c.quantite != "abc") << "a text that is no number keeps the sale from being written";
    }
    // A discount of « inf » or « nan » is no amount: the total stays finite and the sale is refused.
    for (const char* remise : {"inf", "nan", "1e308", "-5", "5.555"}) {
        const auto r = ChiffresVenteSalon::depuis(service, "1", remise);
        // The refused discount is left out of the sum, so the total stays at the full price of 20
        // while the error tells why.
        EXPECT_DOUBLE_EQ(r.total, 20) << remise;
        EXPECT_TRUE(r.erreur.startsWith(QStringLiteral("Remise : "))) << remise << " " << r.erreur.toStdString();
    }
    // The third decimal is cut, not rounded, which would give 2.56. A text that starts with a
    // letter gives nothing, even if a digit follows.
    EXPECT_EQ(VenteServiceSalonScreen::filtrerQuantite("2.555"), "2.55");
    EXPECT_EQ(VenteServiceSalonScreen::filtrerQuantite("a2"), "");
}

TEST_F(VenteSalon, SearchFindsNamesAndCategories)
{
    auto* e = ouvrir();
    // Matches through the category of Mèches, which is Coloration, and whatever the case of the
    // letters.
    saisir(e, "champRecherche", "COLORATION");
    ASSERT_EQ(e->affiches().size(), 1);
    EXPECT_EQ(e->affiches().first().value("nom_service"), "Mèches");
    saisir(e, "champRecherche", "rien");
    EXPECT_EQ(trouver<QLabel>(e, "texteAucun")->text(), "Aucun service disponible");
    // The label and the list must agree: the text for no service goes with an empty list.
    EXPECT_TRUE(e->affiches().isEmpty());
}

TEST_F(VenteSalon, ASaleWritesOneRowWithANewClientThenPrintsItsA4Once)
{
    FauxDialogue faux;
    // Set before the sale because the invoice number, the client's key and the date columns are
    // all made from this time.
    Horloge::fixer(QDateTime(QDate(2025, 3, 14), QTime(9, 30, 5)));
    auto* e = ouvrir();
    FeuilleBas* feuille = feuillePour(e, "Coupe homme");
    ASSERT_NE(feuille, nullptr);
    // The quantity and the discount stand side by side, on one line.
    auto* qte = trouver<QLineEdit>(feuille, "champQuantite");
    auto* rem = trouver<QLineEdit>(feuille, "champRemise");
    // Both positions are converted to the sheet's coordinates, as the two fields may have
    // different parents. Equal y values mean one line; the next check has the quantity end before
    // the discount begins.
    EXPECT_EQ(qte->mapTo(feuille, QPoint(0, 0)).y(), rem->mapTo(feuille, QPoint(0, 0)).y());
    EXPECT_LT(qte->mapTo(feuille, QPoint(qte->width(), 0)).x(), rem->mapTo(feuille, QPoint(0, 0)).x());
    saisir(feuille, "champRemise", "5");
    saisir(feuille, "champClient", "Kabeya");
    saisir(feuille, "champTelephoneClient", "0990001122");
    // The total follows the typing before anything is saved: 1 × 20 - 5 = 15.
    EXPECT_EQ(trouver<QLabel>(feuille, "valeurTotal")->text(), "15.00 USD");
    EXPECT_EQ(trouver<QComboBox>(feuille, "choixCoiffeur")->currentText(), "Mado");
    choisir(feuille, "choixModePaiement", "Mobile Money");
    e->window()->grab().save(QDir(qEnvironmentVariable("ZOLT_CAPTURES", dossier())).filePath("vente_service_salon.png"));
    cliquer(feuille, "boutonEnregistrer");
    ASSERT_TRUE(attendreQue([&] { return f->route() == "ImpressionVenteSalon"; }));

    const auto v = db.rawQuery("SELECT * FROM ventes");
    ASSERT_EQ(v.size(), 1);
    const QVariantMap r = v.first();
    // The invoice number is F, the time to the second, then four characters that tell apart sales
    // of the same second.
    EXPECT_TRUE(QRegularExpression("^F20250314093005[A-Z0-9]{4}$").match(r.value("facture").toString()).hasMatch()) << r.value("facture").toString().toStdString();
    EXPECT_EQ(r.value("iu"), r.value("facture"));
    // Values are compared as text, so a column may give back 20 or 20.0 as long as both read the
    // same. The hairdresser is stored twice, by name in serveur and by key in tableid, and the
    // service's key goes into both id_produit and barcode.
    for (const auto& [col, val] : QList<std::pair<const char*, QVariant>>{{"pv", 20.0}, {"qte", 1.0}, {"remise", 5.0}, {"tot_pv", 15.0}, {"tot_pa", 15.0},
                                                                          {"serveur", "Mado"}, {"tableid", "1600000000001"}, {"id_produit", "1700000000001"},
                                                                          {"barcode", "1700000000001"}, {"nature", "Service"}, {"mode_paiement", "Mobile Money"},
                                                                          {"date_operation", "2025-03-14"}, {"mois", "03"}, {"annee", "2025"},
                                                                          {"user", "Caissière Ana"}, {"id_user", "ana@salon.cd"}, {"devise", "USD"}})
        EXPECT_EQ(r.value(col).toString(), val.toString()) << col;
    const auto c = db.rawQuery("SELECT iu FROM clients WHERE client='Kabeya' AND tel='0990001122'");
    // The name was unknown, so the sale itself created this client, with the typed telephone.
    ASSERT_EQ(c.size(), 1);
    EXPECT_TRUE(QRegularExpression("^CM120250314093005[A-Z0-9]{4}$").match(c.first().value("iu").toString()).hasMatch());

    // The A4 went out once, by itself, with the sale's figures.
    ASSERT_TRUE(attendreQue([&] { return faux.ouvertures().size() == 1; }));
    // A second printing would come after the first, so the test waits a little before counting
    // again.
    patienter(200);
    EXPECT_EQ(faux.ouvertures().size(), 1);
    const QByteArray a4 = faux.ouvertures().first().pdf;
    // The width of A4 in PDF points: 210 mm / 25.4 × 72 = 595.28.
    EXPECT_NEAR(taillePagePdf(a4).width(), 595.28, 1);
    const QString t = pdftotext(a4);
    // Amounts appear in two forms on the page: the columns have a point and one decimal, as in
    // 15.0 USD, and the total has a comma and two decimals, as in 15,00.
    for (const char* attendu : {"FACTURE DE SERVICE", "Salon Chic", "Adresse non définie", "Tel: Non disponible", "Coiffeur: Mado", "Date: 14/03/2025 09:30:05",
                                "Opérateur: Caissière Ana", "20.0 USD", "5.0 USD", "15.0 USD", "MONTANT TOTAL", "15,00", "Signature du client"})
        EXPECT_TRUE(t.contains(QString::fromUtf8(attendu))) << attendu << "\n" << t.toStdString();

    // A second sale of the same second with the same client: new keys, no second client.
    Horloge::fixer(QDateTime(QDate(2025, 3, 14), QTime(9, 30, 5)));
    // Back to the till, whose screen is still alive and is used again for the next sale.
    f->nav->pop();
    feuille = feuillePour(e, "Mèches");
    // The same name and telephone as before, so the client already written must be found and
    // reused.
    saisir(feuille, "champClient", "Kabeya");
    saisir(feuille, "champTelephoneClient", "0990001122");
    cliquer(feuille, "boutonEnregistrer");
    ASSERT_TRUE(attendreQue([&] { return db.rawQuery("SELECT 1 FROM ventes").size() == 2; }));
    // The two sales share the time in their keys, so the last four characters alone have to
    // differ.
    EXPECT_EQ(db.rawQuery("SELECT DISTINCT iu FROM ventes").size(), 2);
    EXPECT_EQ(db.rawQuery("SELECT 1 FROM clients").size(), 1);
    EXPECT_EQ(db.rawQuery("SELECT devise FROM ventes WHERE produit='Mèches'").first().value("devise"), "USD");
}

TEST_F(VenteSalon, AFailedWriteKeepsNothingAndTheSheetOpen)
{
    auto* e = ouvrir();
    FeuilleBas* feuille = feuillePour(e, "Coupe homme");
    // A new name makes the sale write a client as well, which gives the transaction something to
    // undo.
    saisir(feuille, "champClient", "Nouveau");
    // The sale's table refuses the row: the client made in the same transaction goes too.
    db.execute("CREATE TRIGGER refus BEFORE INSERT ON ventes BEGIN SELECT RAISE(ABORT, 'disque plein'); END");
    cliquer(feuille, "boutonEnregistrer");
    EXPECT_TRUE(attendreQue([&] { return f->aAffiche("La vente n'a pas été enregistrée. Une valeur a été refusée (déjà enregistrée, manquante ou invalide) : vérifiez la saisie, puis réessayez."); })) << f->messages().join("|").toStdString();
    EXPECT_TRUE(f->messages().filter("disque plein").isEmpty());
    // If the client were written in a transaction of its own, it would remain here after the sale
    // had failed.
    EXPECT_TRUE(db.rawQuery("SELECT 1 FROM clients").isEmpty());
    // The sheet stays open with the entry, so the user can try again.
    EXPECT_FALSE(feuille->estFermee());
}

TEST(RecuSalon, DocumentsAndTextFollowTheSale)
{
    // The documents are built from this map and the header alone, without a base. The discount is
    // 0 and the total above a thousand, to show the empty discount and the thousands separator;
    // the total is not meant to match the price.
    const QVariantMap vente{{"iu", "F20250314093005AB12"}, {"produit", "Coupe homme"}, {"id_categorie", "Coupe"}, {"serveur", "Mado"}, {"qte", 1.0},
                            {"pv", 20.0}, {"remise", 0.0}, {"tot_pv", 1234.5}, {"devise", "USD"}, {"mode_paiement", "Cash"}, {"user", "Ana"}};
    EnteteVenteSalon e;
    // The word null, as a stored text, must be treated as no mention at all and not be printed.
    e.mention = "null";
    e.zolt = "oui";
    const QDateTime t(QDate(2025, 3, 14), QTime(10, 0, 0));
    const QString rouleau = pdftotext(ImpressionVenteSalon::_createPdfThermique(vente, e, t));
    for (const char* attendu : {"FACTURE DE SERVICE", "Ticket N°:", "F20250314093005AB12", "Prix unitaire:", "20.0 USD", "1 234,50", "Application: ZOLT", "par Norvanta"})
        EXPECT_TRUE(rouleau.contains(QString::fromUtf8(attendu))) << attendu << "\n" << rouleau.toStdString();
    // On the roll a discount of 0 has no line, unlike on the A4 and in the shared text.
    EXPECT_FALSE(rouleau.contains("Remise:"));
    EXPECT_FALSE(rouleau.contains("null"));
    const QString a4 = pdftotext(ImpressionVenteSalon::_createPdfA4(vente, e, t));
    EXPECT_TRUE(a4.contains("0.0 USD"));   // the discount column is always filled
    const QString texte = ImpressionVenteSalon::texteTicket(vente, t);
    // The whole text is compared, so any change of line, order or spacing fails. It writes the
    // discount even at 0, the date without seconds, and the total with U+202F between thousands.
    EXPECT_EQ(texte, QString::fromUtf8("TICKET DE SERVICE\n-------------------\nService : Coupe homme\nCatégorie : Coupe\nCoiffeur : Mado\nQuantité : 1.0\n"
                     "Prix unitaire : 20.0 USD\nRemise : 0.0 USD\n-------------------\nMONTANT TOTAL : 1\u202F234,50 USD\nMode paiement : Cash\n"
                     "Date : 14/03/2025 10:00\n-------------------\nMerci de votre visite !\n"));
}

TEST_F(VenteSalon, TheFormatChoiceSticksAndARollGoesToTheReceiptPrinter)
{
    FauxDialogue faux;
    f = std::make_unique<Fenetre>(1366, 800);
    // The receipt is built straight from a sale's values, without going through the till.
    auto* r = new ImpressionVenteSalon({{"iu", "F1"}, {"produit", "Coupe"}, {"pv", 20.0}, {"qte", 1.0}, {"remise", 5.0}, {"tot_pv", 15.0}, {"devise", "USD"}});
    f->nav->push(r);
    // The receipt prints once by itself on opening. That printing must be over before the button
    // is tried, so that the second opening can be put down to the dialog.
    ASSERT_TRUE(attendreQue([&] { return faux.ouvertures().size() == 1 && !r->impressionEnCours(); }));
    EXPECT_TRUE(f->fenetre->findChildren<QWidget*>().size() > 0);
    cliquer(r, "boutonImprimer");
    QDialog* d = nullptr;
    ASSERT_TRUE(attendreQue([&] { return (d = dialogue<QDialog>("dialogueFormat")) != nullptr; }));
    EXPECT_EQ(d->windowTitle(), "Format d'impression");
    EXPECT_TRUE(trouver<QRadioButton>(d, "choixA4")->isChecked());
    trouver<QRadioButton>(d, "choixThermique")->setChecked(true);
    // Cancelling gives up the printing but not the choice: the format is already the roll when the
    // dialog closes.
    cliquer(d, "boutonAnnulerFormat");
    EXPECT_EQ(r->format(), EcranRecu::Format::thermique);
    cliquer(r, "boutonImprimer");
    ASSERT_TRUE(attendreQue([&] { return (d = dialogue<QDialog>("dialogueFormat")) != nullptr; }));
    // The dialog opens again on the remembered format, where the first time it stood on A4.
    EXPECT_TRUE(trouver<QRadioButton>(d, "choixThermique")->isChecked());
    cliquer(d, "boutonImprimerFormat");
    ASSERT_TRUE(attendreQue([&] { return faux.ouvertures().size() == 2; }));
    const QString rouleau = pdftotext(faux.ouvertures().last().pdf);
    EXPECT_TRUE(rouleau.contains("Remise:"));
    // With a discount above 0 the line is there, and the amount is written with a minus sign.
    EXPECT_TRUE(rouleau.contains("-5.0 USD"));
    // 226.77 points are 80 mm (80 / 25.4 × 72), found here on the page's height.
    EXPECT_NEAR(taillePagePdf(faux.ouvertures().last().pdf).height(), 226.77, 1);
    r->grab().save(QDir(qEnvironmentVariable("ZOLT_CAPTURES", dossier())).filePath("impression_vente_salon.png"));

    // Undefined until the handler below receives something, so isMap() also tells whether sharing
    // took place.
    QCborValue partage;
    // Takes the place of the platform's sharing: it keeps the message and answers with success, so
    // nothing leaves the test.
    Canaux::instance().enregistrer(canal::partage, gestionnaireCbor([&](const QString&, const QCborValue& a) {
        partage = a;
        return ReponseCanal::succes(true);
    }));
    cliquer(r, "boutonPartager");
    // Read directly after the click, with no wait, so the message has to be sent during the click
    // itself.
    ASSERT_TRUE(partage.isMap());
    EXPECT_TRUE(partage["texte"].toString().startsWith("TICKET DE SERVICE\n"));
}
}
