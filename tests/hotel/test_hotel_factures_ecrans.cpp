// The invoices screen, the invoice detail and the invoice document, driven through their
// widgets, locally and online.
#include "hotel/hotel_factures_screen.h"
#include "components/registre_ecrans.h"
#include "outils_hotel.h"
#include "outils_impression.h"
#include "pilotage_ecrans.h"
#include "plateforme/dossiers.h"
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>

using namespace zolt;
using namespace zolt::test;

namespace {
// Seeds one occupied room, a company stay and a taxi charge in another currency, then drives the
// invoice list, the detail and the printed documents from that state. The boolean parameter picks
// local or online mode, so one set of expectations holds for both. Tests open the list with
// ouvrir, answer the discount dialog with remise where the flow asks for it, and take the
// resulting page from detail. The service h and the window f come from the base fixture.
class FacturesEcrans : public HotelEcranDeuxModes {
protected:
    // Key of the running stay opened in SetUp. Tests pass it to sejourEnCours to get the row they
    // invoice directly through the service.
    QString sejour;
    void SetUp() override
    {
        HotelEcranDeuxModes::SetUp();
        // The A4 document is later searched for this company name.
        prefs().setString("entreprise", "Hôtel du Lac");
        prefs().setString("nomsuccursale", "Goma");
        // Three nights into a three-night stay.
        Horloge::fixer(t("2025-03-10T08:00:00"));
        // The room has to exist before the check-in, which reads its key through chambre(h, "12").
        attendre(h.saveChambre({{"numero", "12"}}));
        // From 7 March 09:00 to the fixed clock at 10 March 08:00 is 71 hours, billed as three
        // nights: 3 x 100 = 300 FC. The company name and client type are what let the company
        // invoice find this stay.
        sejour = attendre(h.checkinSejour({{"chambre_numero", "12"}, {"client_nom", "Amani Kasongo"}, {"societe", "Sodeico"},
                                           {"client_type", "societe"}, {"date_entree", "2025-03-07T09:00:00.000"},
                                           {"date_sortie_prevue", "2025-03-10T09:00:00.000"}, {"mode_tarif", "nuitee"},
                                           {"prix_unitaire", 100.0}, {"devise", "FC"}},
                                          chambre(h, "12").value("iu").toString(), {}));
        // One unit at 20 USD on a stay priced in FC, so every invoice of this stay carries two
        // totals that are not added together.
        attendre(h.ajouterConsommation("USD", 0, sejour, "Taxi", "service", 20, 1));
    }
    // The screen comes from the registry by name, so the static_cast relies on that name giving
    // this type. Another call replaces f, and pointers into the earlier window must not be used
    // after it.
    HotelFacturesScreen* ouvrir(int largeur = 1366)
    {
        f = std::make_unique<Fenetre>(largeur, 800);
        auto* e = static_cast<HotelFacturesScreen*>(creerEcran("HotelFacturesScreen"));
        f->nav->push(e);
        // EXPECT rather than ASSERT, because a fatal assertion can't be used in a function that
        // returns a value.
        EXPECT_TRUE(attendreQue([e] { return !e->chargement(); }));
        return e;
    }
    // Types the text as a user would and generates the invoice. A fatal failure here leaves this
    // helper, not the calling test, which goes on to its next line.
    void remise(const QString& texte)
    {
        ASSERT_TRUE(attendreQue([] { return dialogue("DialogueRemise") != nullptr; }));
        QDialog* d = dialogue<QDialog>("DialogueRemise");
        saisir(d, "remiseFacture", texte);
        cliquer(d, "genererRemise");
    }
    // Waits for the route, then for the load, so callers read finished figures. The cast gives
    // null when another page is in front, which is why callers assert on the result before using
    // it.
    HotelFactureDetailScreen* detail()
    {
        EXPECT_TRUE(attendreQue([this] { return f->route() == "HotelFactureDetailScreen"; }));
        auto* d = qobject_cast<HotelFactureDetailScreen*>(f->courant());
        EXPECT_NE(d, nullptr);
        if (d) EXPECT_TRUE(attendreQue([d] { return !d->chargement(); }));
        return d;
    }
    // One label of the same name exists for each currency line, so comparing the whole list checks
    // the count and the order as well as the texts.
    static QStringList textes(QWidget* e, const char* nom)
    {
        QStringList l;
        for (auto* x : e->findChildren<QLabel*>(nom)) l << x->text();
        return l;
    }
    void capture(QWidget* e, const QString& nom)
    {
        // Pending layout and paint events are handled first, otherwise the image could show a
        // half-built page. The suffix keeps the two modes from overwriting each other's capture.
        QCoreApplication::processEvents();
        e->grab().save(QDir(qEnvironmentVariable("ZOLT_CAPTURES", dossier())).filePath(nom + (GetParam() ? "_enligne.png" : ".png")));
    }
};
}

// Follows one invoice from emise to partiel to payee: 12.5 USD first, then the other 7.5 USD, then
// the 149.5 FC.
TEST_P(FacturesEcrans, UnSejourFactureAvecRemisePuisEncaisseEnDeuxDevises)
{
    auto* e = ouvrir();
    EXPECT_TRUE(trouver<QLabel>(e, "aucuneFacture")->isVisible());
    e->menuAjout()->findChild<QAction*>("factureSejour")->trigger();
    ASSERT_TRUE(attendreQue([this] { return f->superpose("choixSejourFacture") != nullptr; }));
    auto* liste = trouver<QListWidget>(f->superpose("choixSejourFacture"), "sejoursAFacturer");
    ASSERT_EQ(liste->count(), 1);
    EXPECT_EQ(liste->item(0)->text(), "Amani Kasongo · Ch. 12\n2025-03-07 · en_cours");
    // An item view takes its mouse events on the viewport, so the click is sent there, at the
    // centre of the row.
    QTest::mouseClick(liste->viewport(), Qt::LeftButton, {}, liste->visualItemRect(liste->item(0)).center());
    // The comma is read as the decimal mark: 300 - 150.5 leaves 149.5 FC. The discount is in the
    // stay's currency and doesn't touch the 20 USD.
    remise("150,5");
    auto* d = detail();
    ASSERT_NE(d, nullptr);
    // The three nights so far (300 FC) less the discount; the taxi in its own currency.
    EXPECT_EQ(textes(d, "totalFacture"), (QStringList{"Total FC : 149,50 FC", "Total USD : 20,00 USD"}));
    EXPECT_EQ(textes(d, "soldeFacture"), (QStringList{"Solde FC : 149,50 FC", "Solde USD : 20,00 USD"}));
    EXPECT_TRUE(trouver<QLabel>(d, "aucunEncaissement")->isVisible());
    EXPECT_EQ(textes(d, "statutFacture"), QStringList{"Statut : emise"});

    // Two currencies to collect: the choice shows; changing it puts that currency's balance.
    cliquer(d, "encaisserFacture");
    ASSERT_TRUE(attendreQue([this] { return f->superpose("formulaireEncaissement") != nullptr; }));
    QWidget* form = f->superpose("formulaireEncaissement");
    // The field holds a plain number with a dot, unlike the label beside it, which is formatted
    // for reading.
    EXPECT_EQ(trouver<QLineEdit>(form, "montantEncaissement")->text(), "149.5");
    EXPECT_EQ(trouver<QLabel>(form, "soldeRestant")->text(), "Solde restant (FC) : 149,50 FC");
    // A typed 5 must not survive the change of currency, which overwrites the field with the USD
    // balance.
    saisir(form, "montantEncaissement", "5");
    choisir(form, "deviseEncaissement", "USD · solde 20,00");
    EXPECT_EQ(trouver<QLineEdit>(form, "montantEncaissement")->text(), "20.0");
    EXPECT_EQ(trouver<QLineEdit>(form, "montantEncaissement")->accessibleName(), "Montant reçu (USD) *");
    // Number parsing alone would let "1e3" and "inf" through. "12,505" is under the balance of 20,
    // so what bars it is its third decimal.
    for (const char* refuse : {"1e3", "inf", "0", "-3", "abc", "12,505"}) {
        saisir(form, "montantEncaissement", refuse);
        cliquer(form, "confirmerEncaissement");
        EXPECT_NE(f->superpose("formulaireEncaissement"), nullptr) << refuse;
    }
    saisir(form, "montantEncaissement", "12,5");
    saisir(form, "noteEncaissement", " avance ");
    cliquer(form, "confirmerEncaissement");
    // The loading flag may still be down just after the click, so the wait also asks for the paid
    // USD figure, which appears once the payment is in.
    ASSERT_TRUE(attendreQue([d] { return !d->chargement() && d->figures().payes.contient("USD"); }));
    EXPECT_EQ(textes(d, "payeFacture"), QStringList{"Payé USD : 12,50 USD"});
    EXPECT_EQ(textes(d, "statutFacture"), QStringList{"Statut : partiel"});
    const Lignes p = attendre(h.getPaiements(d->facture().value("iu").toString()));
    // A single row also proves that the six refused texts stored nothing.
    ASSERT_EQ(p.size(), 1);
    // The note was typed with spaces around it and is stored trimmed. The payment mode was left as
    // the form proposed it.
    EXPECT_EQ(p[0].value("note").toString(), "avance");
    EXPECT_EQ(p[0].value("mode_paiement").toString(), "Cash");
    capture(d, "facture_detail_1366");

    // The remaining USD, then FC alone: no currency choice any more.
    attendre(h.encaisser("USD", d->facture(), "Cash", "", 7.5));
    // The 7.5 USD went in through the service, behind the screen's back, so the detail has to be
    // reloaded before its balances are right.
    attendre(d->_load());
    cliquer(d, "encaisserFacture");
    ASSERT_TRUE(attendreQue([this] { return f->superpose("formulaireEncaissement") != nullptr; }));
    form = f->superpose("formulaireEncaissement");
    EXPECT_EQ(trouver<QComboBox>(form, "deviseEncaissement"), nullptr);
    // Confirmed with the proposed amount untouched: it is the full FC balance, which settles the
    // invoice.
    cliquer(form, "confirmerEncaissement");
    ASSERT_TRUE(attendreQue([d] { return !d->chargement() && d->facture().value("statut") == "payee"; }));
    EXPECT_FALSE(trouver<QWidget>(d, "encaisserFacture")->isVisible());
    // A paid invoice can no longer be collected but can still be cancelled.
    EXPECT_TRUE(d->menu()->findChild<QAction*>("annulerFacture")->isVisible());
}

// Cancels an unpaid invoice, then checks that both paper formats show the cancellation and that
// saving leaves one file in the documents folder.
TEST_P(FacturesEcrans, AnnulationEtDocumentsA4EtRouleau)
{
    // Made through the service with a discount of 0, so the totals stay at 300 FC and 20 USD.
    const QString iu = attendre(h.genererFactureSejour(sejourEnCours(h, sejour), 0));
    auto* e = ouvrir();
    ASSERT_EQ(e->factures().size(), 1);
    e->_ouvrir(e->factures().first());
    auto* d = detail();
    ASSERT_NE(d, nullptr);
    d->menu()->findChild<QAction*>("annulerFacture")->trigger();
    ASSERT_TRUE(attendreQue([] { return dialogue("DialogueConfirmation") != nullptr; }));
    cliquer(dialogue("DialogueConfirmation"), "accepterConfirmation");
    ASSERT_TRUE(attendreQue([d] { return !d->chargement() && d->facture().value("statut") == "annulee"; }));
    EXPECT_EQ(textes(d, "statutFacture"), QStringList{"Statut : annulee"});
    // Once cancelled, the invoice offers neither a payment nor a second cancellation.
    EXPECT_FALSE(trouver<QWidget>(d, "encaisserFacture")->isVisible());
    EXPECT_FALSE(d->menu()->findChild<QAction*>("annulerFacture")->isVisible());

    const QString numero = d->facture().value("numero").toString();
    const QByteArray a4 = d->_buildPdf(false);
    const QString texteA4 = pdftotext(a4);
    // The extracted text is searched piece by piece, so the layout may change without breaking the
    // test. On a failure the whole text is printed.
    for (const QString& attendu : {QString("FACTURE"), numero, QString("ANNULÉE"), QString("Hôtel du Lac"), QString("Client : Amani Kasongo"),
                                   QString("Désignation"), QString("Chambre 12 · 3 nuitee"), QString("Total FC : 300,00 FC"),
                                   QString("Total USD : 20,00 USD"), QString("Solde USD : 20,00 USD")})
        EXPECT_TRUE(texteA4.contains(attendu)) << attendu.toStdString() << "\n" << texteA4.toStdString();
    // No payment was made, so the document must leave out the paid lines altogether.
    EXPECT_FALSE(texteA4.contains("Payé"));
    // PDF widths are in points, 72 to the inch: the 210 mm of A4 give 210 / 25.4 x 72 = 595.28.
    EXPECT_NEAR(taillePagePdf(a4).width(), 595.28, 0.5);
    const QByteArray roll = d->_buildPdf(true);
    const QString texteRoll = pdftotext(roll);
    for (const QString& attendu : {QString("ANNULÉE"), "Facture " + numero, QString("Client: Amani Kasongo"), QString("TOTAL FC"),
                                   QString("Merci de votre visite")})
        EXPECT_TRUE(texteRoll.contains(attendu)) << attendu.toStdString() << "\n" << texteRoll.toStdString();
    // The same conversion turns 164.41 points into about 58 mm.
    EXPECT_NEAR(taillePagePdf(roll).width(), 164.41, 0.5);
    EXPECT_EQ(pagesPdf(roll), 1);

    // The export writes a working copy, then saving writes it to the one documents folder.
    d->menu()->findChild<QAction*>("imprimerA4")->trigger();
    ASSERT_TRUE(attendreQue([] { return dialogue("DialogueExportFacture") != nullptr; }));
    EXPECT_EQ(dialogue<QDialog>("DialogueExportFacture")->windowTitle(), "Facture A4");
    cliquer(dialogue("DialogueExportFacture"), "factureSauvegarder");
    // The reader opens after the save, so the folder is listed once the file is there.
    ASSERT_TRUE(attendreQue([this] { return f->route() == "LirePDF"; }));
    const QStringList sauves = QDir(Dossiers::norvanta()).entryList({"facture_a4_*.pdf"});
    EXPECT_EQ(sauves.size(), 1);
    Q_UNUSED(iu);
}

// Takes the company form through an empty period, a refused discount and a success, then searches
// the two invoices that result.
TEST_P(FacturesEcrans, RechercheEtFactureDeSociete)
{
    auto* e = ouvrir();
    // No company stay over the chosen period: nothing is stored.
    e->menuAjout()->findChild<QAction*>("factureSociete")->trigger();
    ASSERT_TRUE(attendreQue([this] { return f->superpose("formulaireFactureSociete") != nullptr; }));
    QWidget* form = f->superpose("formulaireFactureSociete");
    EXPECT_EQ(trouver<QComboBox>(form, "societeFacture")->currentText(), "Sodeico");
    // Moving the end to 1 March puts the period before the stay's entry on 7 March, so nothing is
    // left to invoice.
    trouver<QDateEdit>(form, "auFacture")->setDate(QDate(2025, 3, 1));
    cliquer(form, "genererSociete");
    ASSERT_TRUE(attendreQue([this] { return f->aAffiche("Aucun séjour de cette société sur la période."); }));
    EXPECT_TRUE(attendre(h.getFactures()).isEmpty());

    e->menuAjout()->findChild<QAction*>("factureSociete")->trigger();
    ASSERT_TRUE(attendreQue([this] { return f->superpose("formulaireFactureSociete") != nullptr; }));
    // The sheet is looked up again, as the pointer to the first one is stale. Its dates are left
    // as proposed, and they do cover the stay.
    form = f->superpose("formulaireFactureSociete");
    // A discount that is no amount keeps the sheet open with its reason.
    saisir(form, "remiseSociete", "1e3");
    cliquer(form, "genererSociete");
    // Nothing is expected to happen, so there is no condition to wait for: the pause gives a wrong
    // closing time to show.
    patienter(50);
    // Comparing with the earlier pointer proves the same sheet stayed open, not that a new one
    // took its place.
    EXPECT_EQ(f->superpose("formulaireFactureSociete"), form);
    EXPECT_TRUE(trouver<QLabel>(form, "erreurFormulaire")->text().startsWith("Remise : "));
    EXPECT_TRUE(attendre(h.getFactures()).isEmpty());
    // An empty discount counts as 0, as the stored invoice shows below.
    saisir(form, "remiseSociete", "");
    cliquer(form, "genererSociete");
    auto* d = detail();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->facture().value("type").toString(), "consolidee");
    EXPECT_DOUBLE_EQ(d->facture().value("remise").toDouble(), 0.0);
    f->nav->pop();
    // No reload is requested here: coming back to the list must bring the new invoice by itself.
    ASSERT_TRUE(attendreQue([e] { return !e->chargement() && e->factures().size() == 1; }));
    // The same stay is invoiced a second time, alone, to give the search two rows to tell apart.
    attendre(h.genererFactureSejour(sejourEnCours(h, sejour), 0));
    attendre(e->_load());
    ASSERT_EQ(e->factures().size(), 2);
    saisir(e, "rechercheFactures", "  SOCIÉTÉ ");
    EXPECT_EQ(e->_facturesFiltrees().size(), 0);
    // Case is ignored, and company and status can be combined in one search. Both invoices share
    // the two.
    saisir(e, "rechercheFactures", "sodeico emise");
    EXPECT_EQ(e->_facturesFiltrees().size(), 2);
    // Blanks alone count as no search.
    saisir(e, "rechercheFactures", "   ");
    EXPECT_EQ(e->_facturesFiltrees().size(), 2);
    const QString numero = e->factures().first().value("numero").toString();
    // The end of one invoice's number together with the client's name narrows the two rows to one.
    saisir(e, "rechercheFactures", numero.right(3) + " amani");
    EXPECT_EQ(e->_facturesFiltrees().size(), 1);
    capture(e, "factures_1366");
}

// Runs every test above twice. The generated names hold letters alone because test names don't
// accept other punctuation.
INSTANTIATE_TEST_SUITE_P(Modes, FacturesEcrans, ::testing::Bool(), [](const auto& i) { return i.param ? "enLigne" : "local"; });
