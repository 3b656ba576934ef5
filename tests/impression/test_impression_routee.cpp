// Routed printing: the PDF of a use goes to the printer chosen for it over IPP, otherwise (or
// when that fails) through the system print dialog.
#include "impression/ticket_recu.h"
#include "fixture.h"
#include "outils_impression.h"
#include "plateforme/horloge.h"
#include "impression/impression_routee.h"
#include "impression/imprimantes_choisies.h"
#include "impression/imprimantes_reseau.h"
#include "impression/largeur_ticket.h"
#include "impression/ticket_en_attente.h"
#include "services/pdf/mise_en_page_pdf.h"
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include "services/pdf/rendu_pdf.h"

using namespace zolt;
using namespace zolt::test;

namespace {
class ImpressionRouteeTest : public ZoltTest {
protected:
    // The printer identifiers stored by these tests name port 631, yet the jobs must land on a
    // server the test started on a port of its own. Replacing the network with this loopback makes
    // that redirection, so call it before printing.
    void surPort(quint16 port) { ImprimantesReseau::setReseau(ReseauImprimantes::bouclage({}, port, portLibre())); }
};

// A builder that records the formats it is asked for and lays a small PDF out on them.
struct Constructeur {
    // Shared between the struct and the function it hands out, so a test can read the formats
    // after the print, and the function still works once a temporary Constructeur() has been
    // destroyed.
    std::shared_ptr<QList<FormatPdf>> formats = std::make_shared<QList<FormatPdf>>();
    bool echoue = false;
    ConstructeurPdf fonction() const
    {
        // Local copies keep the lambda from capturing this. Setting echoue after fonction() has
        // been called therefore has no effect on the function already returned.
        auto f = formats;
        const bool e = echoue;
        return [f, e](FormatPdf format) -> QCoro::Task<QByteArray> {
            f->append(format);
            // Thrown inside a coroutine, the error is held by the task and comes out again where
            // the task is awaited. The format is already recorded by then, so a failed call counts
            // as a call.
            if (e) throw std::runtime_error("mise en page impossible");
            DocumentPdf d(format);
            d.texte("Facture n° 12 — ZOLT", {12, true});
            co_return d.construire("Facture 12");
        };
    }
};

// The sales receipt as the print screen builds it: roll width from the settings.
ConstructeurPdf constructeurRecu()
{
    // The format passed in is ignored: a receipt is as wide as its roll, and its length follows
    // its lines.
    return [](FormatPdf) -> QCoro::Task<QByteArray> {
        // This width is not always the final one. With a printer tagged R-58mm chosen, the routed
        // test expects a page 136.06 points wide, not 229.6.
        TicketPdf t = ticketRecu(229.60629921259846);
        t.texte("ZOLTSHOP", {14, true, Qt::AlignHCenter});
        t.ligne("Pain", "1 500,00 CDF", {9});
        t.ligne("TOTAL", "1 500,00 CDF", {10, true});
        co_return t.construire("Reçu F-0012");
    };
}

// The fields are, in order, merchant, receipt number, client and date. M42 has to match the key
// the tests look up with cleTicketEnAttente and ticketEnAttente.
TicketAProteger ticket() { return {"M42", "F-0012", "Mama Lusamba", "2026-03-05 14:07"}; }
}

TEST_F(ImpressionRouteeTest, AReceiptRoutedToTheChosenNetworkPrinterReachesItAsTheIdenticalBytes)
{
    // This printer accepts the job and keeps it as a file, which allows a byte for byte comparison
    // with what the builder produced.
    ImprimanteIpp ipp;
    ASSERT_TRUE(ipp.demarree()) << ipp.erreur().toStdString();
    surPort(ipp.port());
    FauxDialogue dialogue;
    // Chosen on the printer screen: stored, and read again by the print itself.
    prefs().setString("imprimante_recu", "ipp://127.0.0.1:631/ipp/print?R-58mm");
    prefs().setString("idm", "M42");

    // Filled by reference from inside the builder, so it is declared before the builder and
    // outlives the print.
    QByteArray envoye;
    ConstructeurPdf recu = [&envoye](FormatPdf f) -> QCoro::Task<QByteArray> {
        envoye = co_await constructeurRecu()(f);
        // The returned array is a separate value, so envoye still holds the bytes when they are
        // compared with the file received.
        QByteArray copie = envoye;
        co_return copie;
    };
    OptionsImpression o;
    o.name = "Reçu F-0012";
    o.proteger = ticket();
    EXPECT_TRUE(attendre(ImpressionRoutee::layoutPdf(recu, UsageImpression::recu, o)));
    // A true result could also come from the dialog. No opening here proves that the receipt took
    // the direct route.
    EXPECT_TRUE(dialogue.ouvertures().isEmpty());
    // The job file and its attributes are both awaited, since reading as soon as the file is
    // listed could find the attributes still empty.
    ASSERT_TRUE(attendreQue([&] { return ipp.travaux().size() == 1 && !ipp.attributs(ipp.travaux().first()).isEmpty(); }, 10000));
    QFile recuFichier(ipp.travaux().first());
    ASSERT_TRUE(recuFichier.open(QIODevice::ReadOnly));
    EXPECT_EQ(recuFichier.readAll(), envoye);
    const auto a = ipp.attributs(ipp.travaux().first());
    EXPECT_EQ(a.value("IPP_JOB_NAME"), "Reçu F-0012");
    EXPECT_EQ(a.value("IPP_JOB_ORIGINATING_USER_NAME"), "ZOLT");
    EXPECT_EQ(a.value("IPP_DOCUMENT_FORMAT_SUPPLIED"), "application/pdf");
    // The roll tag of the receipt printer sized the receipt (48 mm printable).
    EXPECT_NEAR(taillePagePdf(envoye).width(), 136.06, 0.5);
    // The print ended: the pending ticket is gone.
    EXPECT_FALSE(prefs().contient(cleTicketEnAttente("M42")));
}

TEST_F(ImpressionRouteeTest, ThePageFormatAndTheWayFollowTheUseAndTheIdentifier)
{
    PairIpp pair;
    surPort(pair.port());
    // HTTP succeeds with 200 but the IPP status 0x0400 is a client error, so the refusal is only
    // visible to code that reads the IPP answer.
    pair.setScript([](const PairIpp::Requete&) { return PairIpp::Reponse{200, PairIpp::reponseIpp(0x0400)}; });
    const FormatPdf a5 = FormatPdf::a5();
    struct Cas {
        const char* nom;
        UsageImpression usage;
        const char* identifiant;
        FormatPdf formatAttendu;
        int requetesIpp;
    };
    // Each row asks for A5 and sets one printer for one use. For example "A3 D-A5" carries both
    // tags and must give A5, while the refusing network printer gives A4, one request, then the
    // dialog.
    const Cas cas[] = {
        {"aucune imprimante : format de l'appelant", UsageImpression::document, "", a5, 0},
        {"imprimante réseau qui refuse : A4 malgré l'appelant", UsageImpression::document, "ipp://127.0.0.1:631/ipp/print", FormatPdf::a4(), 1},
        {"document D-A5", UsageImpression::document, "Bureau D-A5", FormatPdf::a5(), 0},
        {"document A3", UsageImpression::document, "HP A3 Salle", FormatPdf::a3(), 0},
        {"D-A5 gagne sur A3", UsageImpression::document, "A3 D-A5", FormatPdf::a5(), 0},
        {"étiquette E-50x30mm, sans marges", UsageImpression::etiquette, "Zebra E-50x30mm", FormatPdf::millimetres(50, 30), 0},
        {"étiquette sans taille : format de l'appelant", UsageImpression::etiquette, "Zebra", a5, 0},
        {"ipp:// sans hôte", UsageImpression::recu, "ipp://", a5, 0},
        {"reçu : format de l'appelant", UsageImpression::recu, "Caisse", a5, 0},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        FauxDialogue dialogue;
        // The peer lives through the whole table and its requests add up, so each case counts the
        // difference from here.
        const auto avant = pair.requetes().size();
        // The other two uses are emptied on each turn. Otherwise a printer left by an earlier row
        // would still be chosen, and the row would no longer test its own use alone.
        ImprimantesChoisies::choisirRecu(c.usage == UsageImpression::recu ? c.identifiant : "");
        ImprimantesChoisies::choisirDocument(c.usage == UsageImpression::document ? c.identifiant : "");
        ImprimantesChoisies::choisirEtiquette(c.usage == UsageImpression::etiquette ? c.identifiant : "");
        Constructeur b;
        OptionsImpression o;
        o.format = a5;
        o.name = "Facture 12";
        EXPECT_TRUE(attendre(ImpressionRoutee::layoutPdf(b.fonction(), c.usage, o)));
        EXPECT_EQ(pair.requetes().size() - avant, c.requetesIpp);
        // Laid out once, on the expected format; the dialog gets that same PDF and format.
        ASSERT_EQ(b.formats->size(), 1);
        EXPECT_EQ(b.formats->first(), c.formatAttendu);
        ASSERT_EQ(dialogue.ouvertures().size(), 1);
        EXPECT_EQ(dialogue.ouvertures().first().nom, "Facture 12");
        EXPECT_EQ(dialogue.ouvertures().first().format, c.formatAttendu);
        if (c.requetesIpp) {
            // An IPP request carries its attributes first and the document last. The body ending
            // with the dialog's PDF shows that the fallback reused the bytes already sent instead
            // of building them again.
            const QByteArray corps = pair.requetes().last().corps;
            EXPECT_TRUE(corps.endsWith(dialogue.ouvertures().first().pdf));
        }
    }
    // Formats are in points, 72 to the inch: 50 / 25.4 * 72 = 141.73 and 30 / 25.4 * 72 = 85.04.
    EXPECT_NEAR(FormatPdf::millimetres(50, 30).largeur, 141.73, 0.01);
    EXPECT_NEAR(FormatPdf::millimetres(50, 30).hauteur, 85.04, 0.01);
}

TEST_F(ImpressionRouteeTest, OutcomesErrorsAndThePendingTicket)
{
    prefs().setString("idm", "M42");
    OptionsImpression o;
    o.proteger = ticket();

    // Cancelled dialog: false, and the ticket is removed.
    {
        FauxDialogue dialogue(FauxDialogue::Reponse::annule);
        EXPECT_FALSE(attendre(ImpressionRoutee::layoutPdf(Constructeur().fonction(), UsageImpression::recu, o)));
        EXPECT_FALSE(prefs().contient(cleTicketEnAttente("M42")));
    }
    // A builder that fails: its error reaches the caller and the ticket stays.
    {
        FauxDialogue dialogue;
        // This choice stays in force for the next block, which needs it to attempt a direct send.
        // The last block clears it.
        ImprimantesChoisies::choisirRecu("ipp://127.0.0.1:631/ipp/print");
        Constructeur b;
        b.echoue = true;
        EXPECT_THROW(attendre(ImpressionRoutee::layoutPdf(b.fonction(), UsageImpression::recu, o)), std::runtime_error);
        // The cancelled print above left no ticket, so the one found here was noted by this
        // failing print.
        const auto t = ticketEnAttente("M42");
        ASSERT_TRUE(t);
        EXPECT_EQ(t->numero, "F-0012");
        EXPECT_EQ(t->client, "Mama Lusamba");
    }
    // A direct send that fails (nothing listens) then a dialog that fails: the dialog's error.
    {
        // Moves the network to a free port with no server behind it, so the direct send fails and
        // the print falls back to the dialog.
        surPort(portLibre());
        FauxDialogue dialogue(FauxDialogue::Reponse::erreur);
        try {
            attendre(ImpressionRoutee::layoutPdf(Constructeur().fonction(), UsageImpression::recu, o));
            FAIL() << "pas d'erreur";
        } catch (const std::runtime_error& e) {
            // The text tells the two failures apart: it is the dialog's error that surfaces, not
            // the one from the network.
            EXPECT_STREQ(e.what(), "Fenêtre d'impression en panne");
        }
        EXPECT_TRUE(ticketEnAttente("M42"));
        ASSERT_EQ(dialogue.ouvertures().size(), 1);
    }
    // No merchant or no number: nothing is noted.
    {
        FauxDialogue dialogue;
        // Clears what the failed prints left behind, so the check below speaks only of this print.
        retirerTicketEnAttente("M42");
        OptionsImpression sansNumero;
        sansNumero.proteger = TicketAProteger{"M42", "", "", ""};
        ImprimantesChoisies::choisirRecu("");
        EXPECT_TRUE(attendre(ImpressionRoutee::layoutPdf(Constructeur().fonction(), UsageImpression::recu, sansNumero)));
        EXPECT_FALSE(prefs().contient(cleTicketEnAttente("M42")));
    }
}

TEST_F(ImpressionRouteeTest, AFixedBuilderGivesTheSameBytesAtEveryCall)
{
    // The requested format plays no part: A4 and A5 get the same bytes.
    const ConstructeurPdf b = constructeurFixe("%PDF-1.4 fixe");
    EXPECT_EQ(attendre(b(FormatPdf::a4())), "%PDF-1.4 fixe");
    EXPECT_EQ(attendre(b(FormatPdf::a5())), "%PDF-1.4 fixe");
}

TEST_F(ImpressionRouteeTest, TheReceiptToProtectIsTakenFromTheSalesPreferences)
{
    EXPECT_FALSE(TicketAProteger::depuisPreferences());
    prefs().setString("idm", "M42");
    EXPECT_FALSE(TicketAProteger::depuisPreferences());   // no invoice number
    prefs().setString("facture", "F-0099");
    // The clock is fixed so the date can be predicted. The seconds are cut, not rounded: 09:04:59
    // gives 09:04.
    Horloge::fixer(QDateTime(QDate(2026, 3, 5), QTime(9, 4, 59)));
    const auto t = TicketAProteger::depuisPreferences();
    ASSERT_TRUE(t);
    EXPECT_EQ(t->idm, "M42");
    EXPECT_EQ(t->numero, "F-0099");
    // A missing client leaves the field empty, whereas a missing merchant or invoice number gives
    // no ticket at all.
    EXPECT_EQ(t->client, "");
    EXPECT_EQ(t->date, "2026-03-05 09:04");
}

TEST_F(ImpressionRouteeTest, TheSystemDialogIsTitledInWordsAndTheJobKeepsItsFileName)
{
    // A screen reader announces the dialog by its title: a file name there is heard letter by
    // letter ("Reçu_Transaction_C2026…_1798708683943").
    auto dialogueSysteme = [] {
        // The print creates the dialog itself and returns no pointer to it, so it is looked up
        // among the top-level windows. The visibility test skips one already closed but not yet
        // destroyed.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QPrintDialog*>(w); d && d->isVisible()) return d;
        // The cast gives both returns the same type, which the deduced return type of the lambda
        // requires.
        return static_cast<QPrintDialog*>(nullptr);
    };
    struct Cas {
        const char* titre;
        const char* montre;
    };
    // A title made only of spaces counts as no title and falls back to "Imprimer".
    for (const Cas& c : {Cas{"", "Imprimer"}, Cas{"   ", "Imprimer"}, Cas{"Reçu de la transaction C2026", "Reçu de la transaction C2026"}}) {
        SCOPED_TRACE(c.titre);
        Constructeur b;
        OptionsImpression o;
        o.name = "Reçu_Transaction_C2026_1798708683943";
        o.titre = QString::fromUtf8(c.titre);
        // Empty means the print is still running, which a plain bool could not tell from a
        // refusal.
        std::optional<bool> resultat;
        // Waiting for the print here would block, as the test itself must answer the dialog.
        // Values go in as parameters because a coroutine copies those into its frame, while
        // captures would die with this temporary lambda. An error is swallowed, leaving resultat
        // empty so that the wait below fails.
        executerEnBoucle([](ConstructeurPdf b, OptionsImpression o, std::optional<bool>& r) -> QCoro::Task<> {
            r = co_await ImpressionRoutee::layoutPdf(b, UsageImpression::recu, o);
        }(b.fonction(), o, resultat), [](std::exception_ptr) {});
        ASSERT_TRUE(attendreQue([&] { return dialogueSysteme() != nullptr; }));
        QPrintDialog* d = dialogueSysteme();
        EXPECT_EQ(d->windowTitle(), QString::fromUtf8(c.montre));
        EXPECT_EQ(d->printer()->docName(), "Reçu_Transaction_C2026_1798708683943");
        d->reject();
        // Closing the dialog does not finish the print at once. The coroutine writes to resultat
        // by reference, so it must end before this turn's variables go away.
        ASSERT_TRUE(attendreQue([&] { return resultat.has_value(); }, 20000));
        EXPECT_FALSE(*resultat);
    }
}

TEST_F(ImpressionRouteeTest, WithoutAChosenPrinterTheSystemDialogLaysThePdfOutForItsPageAndPrintsIt)
{
    // The real dialog of Qt PrintSupport; offscreen it offers "Print to File (PDF)", which
    // lets the test read what was printed.
    auto dialogueSysteme = [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QPrintDialog*>(w); d && d->isVisible()) return d;
        return static_cast<QPrintDialog*>(nullptr);
    };
    for (const bool accepter : {false, true}) {
        SCOPED_TRACE(accepter);
        Constructeur b;
        OptionsImpression o;
        o.format = FormatPdf::a5();
        o.name = "Bon de sortie";
        std::optional<bool> resultat;
        executerEnBoucle([](ConstructeurPdf b, OptionsImpression o, std::optional<bool>& r) -> QCoro::Task<> {
            r = co_await ImpressionRoutee::layoutPdf(b, UsageImpression::document, o);
        }(b.fonction(), o, resultat), [](std::exception_ptr) {});
        ASSERT_TRUE(attendreQue([&] { return dialogueSysteme() != nullptr; }));
        QPrintDialog* d = dialogueSysteme();
        // The job keeps its name; the dialog, given no title, says what it is for.
        EXPECT_EQ(d->printer()->docName(), "Bon de sortie");
        EXPECT_EQ(d->windowTitle(), "Imprimer");
        const QString sortie = dossier() + "/imprime.pdf";
        // Found by the object name Qt gives the field in its own dialog. The path must be set
        // before accept(), which starts the printing to that file.
        d->findChild<QLineEdit*>("filename")->setText(sortie);
        if (accepter) d->accept();
        else d->reject();
        ASSERT_TRUE(attendreQue([&] { return resultat.has_value(); }, 20000));
        EXPECT_EQ(*resultat, accepter);
        if (!accepter) {
            // On this route the builder runs only after the dialog is accepted, because the page
            // can still change there.
            EXPECT_TRUE(b.formats->isEmpty());   // nothing laid out for a cancelled dialog
            continue;
        }
        // Laid out once, for the page the dialog settled on (A5, as proposed).
        ASSERT_EQ(b.formats->size(), 1);
        // A5 is 148 x 210 mm, or 419.53 x 595.28 points. The one point margin absorbs rounding in
        // the dialog's page size.
        EXPECT_NEAR(b.formats->first().largeur, 419.53, 1);
        EXPECT_NEAR(b.formats->first().hauteur, 595.28, 1);
        QFile f(sortie);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray imprime = f.readAll();
        EXPECT_EQ(pagesPdf(imprime), 1);
        EXPECT_NEAR(taillePagePdf(imprime).width(), 419.53, 1);
        // The page is printed as drawn: the title's dark pixels are there.
        RenduPdf r;
        ASSERT_TRUE(r.ouvrirOctets(imprime));
        const QImage page = r.rendre(0, 1);
        // Counts dark pixels in the top quarter of the page, where the title is drawn. A blank
        // page of the right size would pass the checks above but gives 0 here.
        int sombres = 0;
        for (int y = 0; y < page.height() / 4; ++y)
            for (int x = 0; x < page.width(); ++x) sombres += qGray(page.pixel(x, y)) < 100;
        EXPECT_GT(sombres, 50);
    }
}
