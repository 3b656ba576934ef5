// The transport ticket: its two layouts, its first print, the format dialog and the shared text.
#include "outils_impression.h"
#include "outils_transport.h"
#include "transport/impression_transaction_transport.h"
#include <QCborMap>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

using namespace zolt;
using namespace zolt::test;

namespace {
// The two shapes feed the two layouts: with services the entry is a list, without them it is a
// plain string, so the screen also has to take a value of the wrong type as no services.
QVariantMap donneesTicket(bool avecServices)
{
    // No entry holds a date. The digits of the invoice number after F read 2026-12-18 09:30:15,
    // then 250, the same moment the tests expect on the ticket, so keep the two in step.
    QVariantMap t{{"client", "Amani Neema"}, {"telephone", "0990001111"}, {"adresse", "Goma"}, {"destination", "Bukavu"}, {"siege", "A1"},
                  {"montant", 6500.0}, {"montant_transport", 5000.0}, {"devise", "FC"}, {"facture", "F20261218093015250"}};
    // The list mixes a numeric amount, a bare string that is no line, and an amount given as text.
    // Transport and the two readable services add up to the total: 5000 + 1000 + 500 = 6500.
    if (avecServices)
        t.insert("services", QVariantList{QVariantMap{{"libelle", "Bagage"}, {"montant", 1000}}, QString("pas une ligne"),
                                          QVariantMap{{"libelle", "Colis"}, {"montant", "500"}}});
    else
        t.insert("services", QString("pas une liste"));
    return t;
}

class TicketTransport : public TransportTest {
protected:
    std::unique_ptr<Fenetre> f;
    void TearDown() override
    {
        // The window goes before the base fixture is torn down; left to the destructor, it would
        // outlive that teardown. Tests that build the ticket on the stack leave the pointer null,
        // and reset then does nothing.
        f.reset();
        TransportTest::TearDown();
    }
};
}

TEST_F(TicketTransport, LesDeuxMisesEnPageSelonLesServices)
{
    // The mention is the word null stored as text; the first case checks that the roll does not
    // print it.
    prefs().setString("mention_facture", "null");
    prefs().setString("zolt", "oui");
    struct Cas {
        bool services;
        QStringList presents, absents;
    };
    // Amounts print with one decimal whatever their type, so 1000 gives 1000.0 and the text 500
    // gives 500.0. The search is case-sensitive, which is why the title in capitals does not count
    // as the absent "Transport:".
    const Cas cas[] = {{true, {"Transport:", "5000.0 FC", "Bagage:", "1000.0 FC", "Colis:", "500.0 FC", "Application: ZOLT"}, {"null"}},
                       {false, {"TICKET DE TRANSPORT", "F20261218093015250", "Opérateur:", "Agent Mbuyi"}, {"Transport:", "Bagage"}}};
    for (const Cas& c : cas) {
        ImpressionTransactionTransport e(donneesTicket(c.services));
        const QByteArray roll = e._createPdfThermique();
        // PDF sizes are in points, 72 to the inch: 164.41 is 58 mm and 226.77 is 80 mm. The roll
        // keeps this size with or without service lines.
        EXPECT_NEAR(taillePagePdf(roll).width(), 164.41, 0.5);
        EXPECT_NEAR(taillePagePdf(roll).height(), 226.77, 0.5);
        const QString t = pdftotext(roll);
        for (const QString& m : c.presents) EXPECT_TRUE(t.contains(m)) << m.toStdString() << "\n" << t.toStdString();
        for (const QString& m : c.absents) EXPECT_FALSE(t.contains(m)) << m.toStdString();
        EXPECT_TRUE(t.contains("6 500,00"));
        const QByteArray a4 = e._createPdfA4();
        const QString ta4 = pdftotext(a4);
        EXPECT_TRUE(ta4.contains("MONTANT TOTAL") && ta4.contains("Scannez pour vérifier"));
        // The A4 text leaves out the invoice number in both cases, while the roll without services
        // prints it.
        EXPECT_FALSE(ta4.contains("F20261218093015250"));
        EXPECT_EQ(ta4.contains("Transport"), c.services);
        // The QR reads back the verification text, total as a real.
        EXPECT_EQ(lireCode(a4), "Amani Neema|6500.0|Bukavu|A1|18/12/2026 09:30:15");
    }
}

TEST_F(TicketTransport, PremiereImpressionEnA4PuisLeFormatChoisiReste)
{
    // Must exist before the push, because showing the screen is enough to start the first print.
    FauxDialogue impression;
    f = std::make_unique<Fenetre>(1366, 800);
    auto* e = new ImpressionTransactionTransport(donneesTicket(true));
    EXPECT_EQ(e->format(), EcranRecu::Format::thermique);
    f->nav->push(e);
    ASSERT_TRUE(attendreQue([&] { return impression.ouvertures().size() == 1; }));
    EXPECT_NEAR(impression.ouvertures().first().format.largeur, 595.28, 1);
    // The screen starts on thermal, yet its first print goes out in A4 and leaves A4 as the
    // current format.
    EXPECT_EQ(e->format(), EcranRecu::Format::a4);
    ASSERT_TRUE(attendreQue([&] { return !e->impressionEnCours(); }));
    EXPECT_EQ(e->findChild<QLabel*>("valeurTotal")->text(), "FC 6" + QString(QChar(0x202F)) + "500,00");
    EXPECT_EQ(e->findChild<QLabel*>("recap_Siège")->text(), "A1");
    // The thermal choice holds even when the dialog is then cancelled.
    e->_showFormatDialog();
    auto* d = dialogue<QDialog>("dialogueFormat");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->findChild<QRadioButton*>("choixThermique")->text(), "Format Thermique (80mm)");
    // Checking the button applies the format at once, so the cancel that follows closes the dialog
    // without undoing it and without printing: the count of openings stays at 1.
    d->findChild<QRadioButton*>("choixThermique")->setChecked(true);
    cliquer(d, "boutonAnnulerFormat");
    EXPECT_EQ(e->format(), EcranRecu::Format::thermique);
    EXPECT_EQ(impression.ouvertures().size(), 1);
    cliquer(e, "boutonImprimer");
    // Nothing is chosen in this second dialog; the roll's width below shows that the earlier
    // choice was kept.
    cliquer(dialogue<QDialog>("dialogueFormat"), "boutonImprimerFormat");
    ASSERT_TRUE(attendreQue([&] { return impression.ouvertures().size() == 2; }));
    EXPECT_NEAR(impression.ouvertures().at(1).format.largeur, 164.41, 0.5);
}

TEST_F(TicketTransport, UnTicketVideNImprimeRienALOuverture)
{
    FauxDialogue impression;
    f = std::make_unique<Fenetre>(1366, 800);
    auto* e = new ImpressionTransactionTransport({});
    f->nav->push(e);
    // An absence cannot be waited for, so a fixed pause gives an unwanted print the time to show
    // itself.
    patienter(200);
    EXPECT_TRUE(impression.ouvertures().isEmpty());
    EXPECT_FALSE(e->impressionsLancees());
}

TEST_F(TicketTransport, LeTextePartageEstSansSecondes)
{
    QCborValue partage;
    // Takes the place of the platform's share channel: it keeps the argument for the check below
    // and answers with success.
    Canaux::instance().enregistrer(canal::partage, gestionnaireCbor([&](const QString&, const QCborValue& a) {
        partage = a;
        return ReponseCanal::succes(true);
    }));
    ImpressionTransactionTransport e(donneesTicket(false));
    e._partagerTicket();
    // The time stops at 09:30 here, whereas the QR text carries 09:30:15. The total's thousands
    // separator is U+202F, spelled out because it looks like an ordinary space.
    EXPECT_EQ(partage["texte"].toString(),
              QString("TICKET DE TRANSPORT\n-------------------\nPassager : Amani Neema\nTél: 0990001111\nDestination: Bukavu\nSiège: A1\n"
                      "Date: 18/12/2026 09:30\n-------------------\nMONTANT: FC 6") + QChar(0x202F) + "500,00\n-------------------\nMerci de votre confiance\n");
}
