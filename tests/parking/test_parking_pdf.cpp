// The parking's roll documents (entry ticket with its QR code, payment receipts) read back as
// text and page size, and the sheet that prints, saves and shares them.
#include "components/feuille_bas.h"
#include "outils_impression.h"
#include "outils_parking.h"
#include "parking/parking_pdf.h"
#include "plateforme/dossiers.h"
#include <QDir>
#include <QFileInfo>
#include <QPushButton>

using namespace zolt;
using namespace zolt::test;

namespace {

// Builds each document in memory through ParkingPdf and turns it back into text with pdftotext, so
// the tests pin the wording, the page size and the QR code rather than the drawing. The header and
// the cashier's name come from the preferences, which a test must change before it generates. One
// test calls the duration formatter directly. The last one drives the options sheet from its
// buttons to the fake print dialog and to a file on disk.
class PdfParking : public ParkingTest {};

// pdftotext may put wide gaps or a line break between a label and its value; folding every run of
// blanks to one space lets "Plaque AB 12 CD" match as one phrase.
QString compact(QString s) { return s.simplified(); }

// An unpaid entry: the amount is 0 and the payment mode empty. Tests change their own copy.
QVariantMap ticketType()
{
    return {{"code_ticket", "PK26121810000047"}, {"plaque", "AB 12 CD"}, {"type_vehicule", "Voiture"}, {"heure_entree", "2026-12-18 10:00:00"},
            {"place_id", "A-01"},                {"agent_entree", "Mbala"}, {"montant_paye", 0.0},       {"devise", "FC"},
            {"mode_paiement", ""}};
}

TEST_F(PdfParking, EntryTicketIs72mmWideWithItsLinesAndAQrCodeOfTheTicketCode)
{
    const QByteArray pdf = ParkingPdf::genererTicketEntree(ticketType());
    const QSizeF taille = taillePagePdf(pdf);
    // 72 mm at 72 points per inch: 72 / 25.4 x 72 = 204.09 points.
    EXPECT_NEAR(taille.width(), 204.09, 0.5);
    EXPECT_EQ(pagesPdf(pdf), 1);
    EXPECT_LT(taille.height(), 600);
    const QString t = compact(pdftotext(pdf));
    for (const char* attendu : {"Parking Central", "Gombe", "Tel: 0811111111", "TICKET DE STATIONNEMENT", "N° Ticket PK26121810000047",
                                "Plaque AB 12 CD", "Véhicule Voiture", "Entrée 2026-12-18 10:00:00", "Place A-01", "Agent Mbala",
                                "Conservez ce ticket. Présentez-le à la sortie."})
        EXPECT_TRUE(t.contains(QString::fromUtf8(attendu))) << attendu << "\n" << t.toStdString();
    EXPECT_FALSE(t.contains("PAYE"));
    // The entry ticket carries the telephone without the street address; the payment receipt below
    // does the reverse.
    EXPECT_FALSE(t.contains("Av. du Commerce"));
    EXPECT_EQ(lireCode(pdf), "PK26121810000047");
}

TEST_F(PdfParking, FlatRateTicketSaysPaidAndAMissingPlateOrPlaceIsShownAsSuch)
{
    QVariantMap t = ticketType();
    t.insert("montant_paye", 500.0);
    t.insert("mode_paiement", "Cash");
    // Plate and vehicle lines stay with a dash when their value is missing, while the place and
    // agent lines disappear when empty.
    t.remove("plaque");
    t.remove("type_vehicule");
    t.insert("place_id", "");
    t.insert("agent_entree", "");
    const QString texte = compact(pdftotext(ParkingPdf::genererTicketEntree(t)));
    EXPECT_TRUE(texte.contains("PAYE (forfait) 500.0 FC - Cash")) << texte.toStdString();
    EXPECT_TRUE(texte.contains("Sortie libre - ne paie plus a la sortie."));
    EXPECT_TRUE(texte.contains("Plaque -"));
    EXPECT_TRUE(texte.contains("Véhicule -"));
    EXPECT_FALSE(texte.contains("Place"));
    EXPECT_FALSE(texte.contains("Agent"));
}

TEST_F(PdfParking, CompanyNameFallsBackToParkingOnlyWhenNeverSet)
{
    // A removed key and a stored empty text differ: the first prints PARKING as the heading, the
    // second prints no name at all.
    prefs().remove("entreprise");
    EXPECT_TRUE(compact(pdftotext(ParkingPdf::genererTicketEntree(ticketType()))).startsWith("PARKING"));
    prefs().setString("entreprise", "");
    EXPECT_FALSE(compact(pdftotext(ParkingPdf::genererTicketEntree(ticketType()))).contains("PARKING"));
}

TEST_F(PdfParking, ExitReceiptListsTheStayAndTheFrenchTotal)
{
    OptionsRecuParking o;
    o.codeTicket = "PK1";
    o.entree = "2026-12-18 08:00:00";
    o.sortie = "2026-12-18 10:05:00";
    o.dureeMinutes = 125;
    const QByteArray pdf = ParkingPdf::genererRecu("FC", "Stationnement", "Cash", "AB1", 1500, o);
    EXPECT_NEAR(taillePagePdf(pdf).width(), 204.09, 0.5);
    const QString t = compact(pdftotext(pdf));
    // The Date line is neither the entry nor the exit given in the options: it is the current time
    // of the test, 10:00:00.
    for (const char* attendu : {"REÇU DE PAIEMENT", "Av. du Commerce 12", "Date 2026-12-18 10:00:00", "Objet Stationnement", "Ticket PK1",
                                "Plaque AB1", "Entrée 2026-12-18 08:00:00", "Sortie 2026-12-18 10:05:00", "Durée 2h 05", "Mode Cash",
                                "TOTAL 1 500,00 FC", "Caissier: Mbala", "Merci de votre visite"})
        EXPECT_TRUE(t.contains(QString::fromUtf8(attendu))) << attendu << "\n" << t.toStdString();
    EXPECT_FALSE(t.contains("Tel:"));
    EXPECT_TRUE(lireCode(pdf).isEmpty());
}

TEST_F(PdfParking, LostTicketReceiptPrintsOnlyDateObjectPlateAndMode)
{
    prefs().setString("nom", "");
    const QString t = compact(pdftotext(ParkingPdf::genererRecu("FC", "Pénalité ticket perdu", "Cash", "", 2000)));
    EXPECT_TRUE(t.contains("Objet Pénalité ticket perdu"));
    // The search is case sensitive, so "Ticket " does not match the "ticket perdu" of the object
    // line.
    for (const char* absent : {"Ticket ", "Plaque", "Client", "Entrée", "Sortie", "Durée", "Caissier"})
        EXPECT_FALSE(t.contains(QString::fromUtf8(absent))) << absent << "\n" << t.toStdString();
    OptionsRecuParking o;
    // Each option prints on its own: a duration without an entry time gives the duration line
    // alone.
    o.dureeMinutes = 60;
    const QString mm = compact(pdftotext(ParkingPdf::genererRecu("USD", "Stationnement", "MPESA", "X", 3, o)));
    EXPECT_TRUE(mm.contains("Durée 1h 00"));
    EXPECT_FALSE(mm.contains("Entrée"));
}

TEST_F(PdfParking, DurationText)
{
    // Hours are not turned into days: 1500 minutes is 25 x 60, hence "25h 00".
    const QPair<int, const char*> cas[] = {{0, "0 min"}, {59, "59 min"}, {60, "1h 00"}, {125, "2h 05"}, {1500, "25h 00"}};
    for (const auto& [m, attendu] : cas) EXPECT_EQ(ParkingPdf::_formatDuree(m), attendu) << m;
}

TEST_F(PdfParking, SheetPrintsThroughTheSystemDialogAndSavesInNorvanta)
{
    FauxDialogue faux;
    f = std::make_unique<Fenetre>(1366, 800);
    auto* ecran = new QWidget;
    f->nav->push(ecran);
    const QByteArray pdf = ParkingPdf::genererRecu("FC", "Stationnement", "Cash", "AB1", 1500);
    bool fini = false;
    // The callback runs when the sheet's task ends, with or without an exception, so fini means
    // ended and not succeeded.
    executerEnBoucle(ParkingPdf::showOptions(ecran, pdf, "recu_parking"), [&](std::exception_ptr) { fini = true; });
    auto* feuille = f->superpose<FeuilleBas>("optionsPdfParking");
    ASSERT_NE(feuille, nullptr);
    cliquer(feuille, "Afficher / Imprimer");
    ASSERT_TRUE(attendreQue([&] { return fini && faux.ouvertures().size() == 1; }));
    EXPECT_EQ(faux.ouvertures()[0].pdf, pdf);
    EXPECT_NEAR(faux.ouvertures()[0].format.largeur, 204.09, 0.5);

    // Still true from the first run; without this reset the wait below would end before the file
    // is saved.
    fini = false;
    // With the folder gone, saving has to create it, and a file left by an earlier run cannot
    // satisfy the check.
    QDir(Dossiers::norvanta()).removeRecursively();
    executerEnBoucle(ParkingPdf::showOptions(ecran, pdf, "recu_parking"), [&](std::exception_ptr) { fini = true; });
    feuille = f->superpose<FeuilleBas>("optionsPdfParking");
    ASSERT_NE(feuille, nullptr);
    cliquer(feuille, "Sauvegarder");
    ASSERT_TRUE(attendreQue([&] { return fini; }));
    // The given prefix, then date and time as yyMMdd_HHmmss: 18 December 2026 at 10:00:00 gives
    // 261218_100000.
    const QString attendu = Dossiers::norvanta() + "/recu_parking_261218_100000.pdf";
    EXPECT_TRUE(QFileInfo::exists(attendu));
    EXPECT_TRUE(f->aAffiche("Enregistré : " + attendu)) << f->messages().join("|").toStdString();
}
}
