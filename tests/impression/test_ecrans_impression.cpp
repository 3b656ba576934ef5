// The printer screens, driven through their widgets: printer services with the Wi-Fi block,
// the network search dialog, the test page, the stamp settings and the PDF viewers.
#include "fixture.h"
#include "impression/bloc_reseau_mobile.h"
#include "impression/cachet_recu_screen.h"
#include "impression/lire_pdf.h"
#include "impression/pdf_viewer_screen.h"
#include "impression/printer_services_screen.h"
#include "impression/test_document.h"
#include "impression/ui_impression.h"
#include "components/navigateur.h"
#include "outils_impression.h"
#include "verif_icones.h"
#include "plateforme/canaux.h"
#include "plateforme/dossiers.h"
#include "plateforme/horloge.h"
#include "impression/cachet_recu.h"
#include "impression/imprimantes_choisies.h"
#include "impression/imprimantes_reseau.h"
#include "impression/largeur_ticket.h"
#include "impression/page_test_pdf.h"
#include "services/pdf/mise_en_page_pdf.h"
#include <QApplication>
#include <QCborMap>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QToolButton>

using namespace zolt;
using namespace zolt::test;

namespace {
// Holds a visible navigator on which each test opens its screens, plus helpers that find widgets
// by object name. A renamed object therefore breaks these tests even when the screen looks the
// same.
class EcransImpression : public ZoltTest {
protected:
    // The base fixture comes first. An empty home page is then pushed, so the screen under test is
    // opened on top of another page.
    void SetUp() override
    {
        ZoltTest::SetUp();
        nav = std::make_unique<Navigateur>();
        auto* accueil = new QWidget;
        accueil->setObjectName("Accueil");
        nav->push(accueil);
        nav->resize(1000, 800);
        nav->show();
    }
    void TearDown() override
    {
        // Dialogs are top-level windows, so they are collected from the application. deleteLater()
        // leaves the deletion to the event loop.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<QDialog*>(w)) w->deleteLater();
        // The navigator goes before the base TearDown(), so it is gone by the time the base
        // fixture is dismantled.
        nav.reset();
        ZoltTest::TearDown();
    }
    // Returns the pointer it was given with its concrete type, so a test can create, show and keep
    // a screen in one expression.
    template <typename T>
    T* ouvrir(T* ecran)
    {
        nav->push(ecran);
        return ecran;
    }
    // The visibility test matters: a dialog that was closed but not yet deleted is still listed
    // among the top-level widgets and must not be taken for an open one.
    static QDialog* dialogue(const QString& nom)
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == nom && w->isVisible()) return qobject_cast<QDialog*>(w);
        return nullptr;
    }
    // Gives null once the delay has passed. Callers assert on the result before using it, or pass
    // it straight on when the dialog is bound to open.
    static QDialog* attendreDialogue(const QString& nom, int ms = 10000)
    {
        attendreQue([&] { return dialogue(nom) != nullptr; }, ms);
        return dialogue(nom);
    }
    // An empty text means that no banner is shown, which is what the waits on message() rely on.
    static QString message(QWidget* ecran)
    {
        auto* b = BandeauMessage::courant(ecran);
        return b ? b->texte() : QString();
    }
    // A missing or disabled button is reported as a failure, whereas Qt would silently ignore a
    // click on a disabled one. The ASSERT macros leave this helper alone; the calling test
    // continues.
    static void cliquer(QWidget* parent, const QString& nom)
    {
        auto* b = parent->findChild<QAbstractButton*>(nom);
        ASSERT_NE(b, nullptr) << nom.toStdString();
        ASSERT_TRUE(b->isEnabled()) << nom.toStdString();
        QTest::mouseClick(b, Qt::LeftButton);
    }
    // A missing label yields "<absent name>" instead of a null dereference, so the failed
    // comparison names the widget that was not found.
    static QString texte(QWidget* parent, const QString& nom)
    {
        auto* l = parent->findChild<QLabel*>(nom);
        return l ? l->text() : QStringLiteral("<absent %1>").arg(nom);
    }
    // With no interface given, a scan has no network to walk and ends without a result; direct
    // queries to a known address still use these ports.
    void surPorts(quint16 ipp, quint16 brut = 0, const QStringList& interfaces = {})
    {
        ImprimantesReseau::setReseau(ReseauImprimantes::bouclage(interfaces, ipp, brut ? brut : portLibre()));
    }
    // A PDF of that many A4 pages, written to a file.
    QString pdfDePages(int pages, const QString& nom = "rapport.pdf")
    {
        DocumentPdf d;
        for (int p = 0; p < pages; ++p) {
            // An A4 page is about 842 points high. The title and the 700-point gap leave no room
            // for a second such pair, so each pass of the loop fills one page.
            d.texte(QStringLiteral("Page numéro %1").arg(p + 1), {20, true});
            d.espace(700);
        }
        const QString chemin = dossier() + "/" + nom;
        QFile f(chemin);
        f.open(QIODevice::WriteOnly);
        // The file is flushed and closed when f goes out of scope, so the path returned leads to a
        // complete PDF.
        f.write(d.construire());
        return chemin;
    }
    std::unique_ptr<Navigateur> nav;
};

const QString systeme = "Fenêtre d'impression du système (comme avant)";
}

// ---- Printer services screen ------------------------------------------------------------------

TEST_F(EcransImpression, PrinterServicesShowsTheSystemDialogForEveryUseOnAFreshWorkstation)
{
    auto* e = ouvrir(new PrinterServicesScreen);
    for (const char* u : {"Recu", "Document", "Etiquette"}) {
        SCOPED_TRACE(u);
        EXPECT_EQ(texte(e, QStringLiteral("sousTitre%1").arg(u)), systeme);
        // isHidden() reads the widget's own state, while isVisible() would also depend on its
        // parents being on screen.
        EXPECT_TRUE(e->findChild<QToolButton*>(QStringLiteral("effacer%1").arg(u))->isHidden());
    }
    EXPECT_TRUE(e->findChild<QPushButton*>("puceFormatHabituel")->isChecked());
    EXPECT_EQ(texte(e, "libelleLargeur"), "Le ticket ZOLT de toujours.");
    EXPECT_EQ(texte(e, "titreEcran"), "ZOLT Printer Services");
    // No network printer: no card, only the search button.
    EXPECT_TRUE(e->findChild<QFrame*>("carteImprimanteDocument")->isHidden());
    EXPECT_EQ(e->findChild<QPushButton*>("boutonRechercherWifi")->accessibleName(), "Rechercher sur le Wi-Fi");
    EXPECT_EQ(glyphesRestants(e), QStringList());
    EXPECT_GE(bilanIcones(e).vues, 8);
    EXPECT_EQ(bilanIcones(e).defauts, QStringList());
}

TEST_F(EcransImpression, PrinterServicesShowsStoredPrintersAndStoresEveryChoiceAtOnce)
{
    // The preferences are written before the screen is created, which must pick them up when it
    // opens.
    prefs().setString("imprimante_recu", "ipp://192.168.1.20:631/ipp/print");
    prefs().setString("imprimante_document", "HP LaserJet D-A5");
    prefs().setString("imprimante_etiquette", "Zebra E-50x30mm");
    prefs().setInt("ticket_largeur_mm", 58);
    auto* e = ouvrir(new PrinterServicesScreen);
    EXPECT_EQ(texte(e, "sousTitreRecu"), "En direct : 192.168.1.20");
    EXPECT_EQ(texte(e, "sousTitreDocument"), "En direct : HP LaserJet D-A5");
    EXPECT_EQ(texte(e, "sousTitreEtiquette"), "En direct : Zebra E-50x30mm");
    EXPECT_TRUE(e->findChild<QPushButton*>("puce58mm")->isChecked());
    EXPECT_EQ(texte(e, "libelleLargeur"), "Le plus courant (617-R58P, POS-58…)");

    // Clearing the label printer stores the empty text; the other rows stay.
    cliquer(e, "effacerEtiquette");
    // The key stays, with an empty text as its value. The roll width further down behaves
    // differently: its key is removed.
    EXPECT_EQ(prefs().getString("imprimante_etiquette"), "");
    EXPECT_EQ(texte(e, "sousTitreEtiquette"), systeme);
    EXPECT_TRUE(e->findChild<QToolButton*>("effacerEtiquette")->isHidden());
    EXPECT_EQ(texte(e, "sousTitreRecu"), "En direct : 192.168.1.20");
    EXPECT_EQ(prefs().getString("imprimante_recu"), "ipp://192.168.1.20:631/ipp/print");

    // Roll widths: a chip stores its width, "Format habituel" removes the key.
    cliquer(e, "puce80mm");
    EXPECT_EQ(prefs().getInt("ticket_largeur_mm"), 80);
    EXPECT_EQ(texte(e, "libelleLargeur"), "Caisse standard");
    // 229.606 points is 81 mm (81 × 72 / 25.4), so the 80 mm choice replaces the 164.41 passed in.
    EXPECT_NEAR(LargeurTicket::largeurPdfOu(164.41), 229.606, 0.001);
    // The key is removed behind the screen's back while the 80 mm chip is still checked. The next
    // click changes no checked state, so the write has to follow from the click itself.
    prefs().remove("ticket_largeur_mm");
    cliquer(e, "puce80mm");   // chosen again: written again
    EXPECT_EQ(prefs().getInt("ticket_largeur_mm"), 80);
    cliquer(e, "puceFormatHabituel");
    EXPECT_FALSE(prefs().contient("ticket_largeur_mm"));
    EXPECT_EQ(texte(e, "libelleLargeur"), "Le ticket ZOLT de toujours.");
    // Without a stored width, the caller's own value comes back untouched.
    EXPECT_DOUBLE_EQ(LargeurTicket::largeurPdfOu(164.41), 164.41);

    // Whoever changes a choice, the rows follow.
    ImprimantesChoisies::choisirDocument("ipp://10.0.0.7:631/ipp/print");
    EXPECT_EQ(texte(e, "sousTitreDocument"), "En direct : 10.0.0.7");
    EXPECT_FALSE(e->findChild<QFrame*>("carteImprimanteDocument")->isHidden());
    EXPECT_EQ(texte(e, "titreCarteDocument"), "Documents : 10.0.0.7");
    // The card's button has the same effect as clearing the row: an empty text is stored and the
    // card disappears.
    cliquer(e, "boutonNePlusUtiliser");
    EXPECT_EQ(prefs().getString("imprimante_document"), "");
    EXPECT_EQ(texte(e, "sousTitreDocument"), systeme);
    EXPECT_TRUE(e->findChild<QFrame*>("carteImprimanteDocument")->isHidden());
}

TEST_F(EcransImpression, TheWifiBlockFindsAPrinterStoresItForDocumentsAndPrintsItsTestPage)
{
    ImprimanteIpp ipp;
    ASSERT_TRUE(ipp.demarree()) << ipp.erreur().toStdString();
    surPorts(ipp.port(), 0, {"127.0.0.254"});
    Horloge::fixer(QDateTime(QDate(2026, 3, 5), QTime(10, 30)));
    auto* e = ouvrir(new PrinterServicesScreen);
    cliquer(e, "boutonRechercherWifi");

    QDialog* recherche = attendreDialogue("RechercheReseau");
    ASSERT_TRUE(recherche);
    EXPECT_EQ(recherche->windowTitle(), "Imprimantes sur le réseau");
    auto* r = qobject_cast<RechercheReseauDialog*>(recherche);
    // The dialog opens while the scan is still running; the list is read once fini() says that it
    // has ended.
    ASSERT_TRUE(attendreQue([&] { return r->fini(); }, 20000));
    auto* liste = recherche->findChild<QListWidget*>("listeImprimantes");
    ASSERT_EQ(liste->count(), 1);
    EXPECT_TRUE(liste->item(0)->text().contains("Tarvix Bureau 200\n127.0.0.1 · IPP · A4 · PDF direct"));
    EXPECT_TRUE(recherche->findChild<QPushButton*>("boutonRechercherEncore")->isEnabled());
    // List items are not widgets, so the click is sent to the viewport at the centre of the item's
    // rectangle.
    QTest::mouseClick(liste->viewport(), Qt::LeftButton, {}, liste->visualItemRect(liste->item(0)).center());

    // Stored as the document printer at once; the test page size is asked next.
    QDialog* format = attendreDialogue("FormatPageTestDialog");
    ASSERT_TRUE(format);
    // The stored address carries port 631 whatever port the fake printer listens on. The job still
    // reaches it below, because the port in use comes from the settings installed by surPorts().
    EXPECT_EQ(prefs().getString("imprimante_document"), "ipp://127.0.0.1:631/ipp/print");
    EXPECT_EQ(texte(e, "sousTitreDocument"), "En direct : 127.0.0.1");
    // The printer offers A4 only.
    EXPECT_TRUE(format->findChild<QPushButton*>("formatA4"));
    // No button is created for a size that the printer does not offer, so the lookup returns null.
    EXPECT_FALSE(format->findChild<QPushButton*>("formatA5"));
    EXPECT_EQ(format->findChild<QPushButton*>("formatA4")->text(), "A4 — 210 × 297 mm");
    cliquer(format, "formatA4");

    QDialog* question = attendreDialogue("PageTestDialog");
    ASSERT_TRUE(question);
    EXPECT_EQ(texte(question, "questionPageTest"), "La page de test A4 vient de partir vers « Tarvix Bureau 200 ». Est-elle sortie, avec le "
                                                   "cadre entier et le dégradé propre ?");
    // The question may appear before the printer has finished receiving the job, hence a separate
    // wait.
    ASSERT_TRUE(attendreQue([&] { return ipp.travaux().size() == 1; }, 10000));
    // Reading inside a lambda closes the file at once and leaves just its bytes for the checks.
    const QByteArray page = [&] {
        QFile f(ipp.travaux().first());
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    // The fake printer files each job under its number and a simplified name: "TarvixPrinter -
    // page de test A4" becomes tarvixprinter_-_page_de_test_a4, in lower case with underscores for
    // spaces.
    EXPECT_TRUE(ipp.travaux().first().endsWith("1-tarvixprinter_-_page_de_test_a4.pdf")) << ipp.travaux().first().toStdString();
    EXPECT_TRUE(pdftotext(page).contains("Tarvix Bureau 200"));
    cliquer(question, "boutonParfaite");
    ASSERT_TRUE(attendreQue([&] { return !message(e).isEmpty(); }));
    EXPECT_EQ(message(e), "Parfait : Tarvix Bureau 200 est prête pour les documents.");
    EXPECT_EQ(BandeauMessage::courant(e)->fond(), couleurs::vert700);
    EXPECT_TRUE(BandeauMessage::courant(e)->findChild<QToolButton*>("fermerBandeau"));
}

TEST_F(EcransImpression, ATypedAddressIsCheckedThenQueriedAndAPrinterWithoutPdfKeepsThePreviousChoice)
{
    surPorts(portLibre(), 0, {});
    // This earlier choice must survive the whole test, since the address typed later turns out to
    // belong to a printer that cannot take PDF directly.
    ImprimantesChoisies::choisirDocument("ipp://10.0.0.7:631/ipp/print");
    // Stands in for the system print dialog and records each opening; it has to exist before the
    // test page is sent.
    FauxDialogue systemeFaux;
    auto* e = ouvrir(new PrinterServicesScreen);
    cliquer(e, "boutonRechercherWifi");
    auto* recherche = qobject_cast<RechercheReseauDialog*>(attendreDialogue("RechercheReseau"));
    ASSERT_TRUE(recherche);
    ASSERT_TRUE(attendreQue([&] { return recherche->fini(); }));
    EXPECT_TRUE(texte(recherche, "indiceRecherche").startsWith("Aucune imprimante trouvée."));
    auto* champ = recherche->findChild<QLineEdit*>("champAdresse");
    EXPECT_EQ(champ->accessibleName(), "Ou son adresse IP");
    // Three parts, a host name and five parts are each refused. The dialog stays open with its
    // error, so the address can be corrected.
    for (const char* faux : {"192.168.1", "imprimante.local", "1.2.3.4.5"}) {
        SCOPED_TRACE(faux);
        champ->setText(faux);
        cliquer(recherche, "boutonOk");
        EXPECT_EQ(texte(recherche, "erreurAdresse"), "Adresse du type 192.168.1.20");
        EXPECT_TRUE(recherche->isVisible());
    }
    // Matches the pattern; nothing answers (the loopback guard refuses it without a packet):
    // it comes back as a raw printer.
    champ->setText(" 192.168.1.300 ");
    cliquer(recherche, "boutonOk");
    QDialog* format = attendreDialogue("FormatPageTestDialog");
    ASSERT_TRUE(format);
    EXPECT_EQ(message(e), "Imprimante (port 9100) ne prend pas le PDF en direct : les documents passeront par la fenêtre d'impression "
                          "du système, où elle figure.");
    // Both the choice held in memory and the stored preference are compared, so a change to either
    // one would show.
    EXPECT_EQ(ImprimantesChoisies::instance().document(), "ipp://10.0.0.7:631/ipp/print");
    EXPECT_EQ(prefs().getString("imprimante_document"), "ipp://10.0.0.7:631/ipp/print");
    // No size proposed: all three offered.
    for (const char* f : {"formatA4", "formatA5", "formatA3"}) EXPECT_TRUE(format->findChild<QPushButton*>(f)) << f;
    cliquer(format, "formatA5");
    QDialog* question = attendreDialogue("PageTestDialog");
    ASSERT_TRUE(question);
    // The page went through the system dialog, on A5 with 2 cm margins.
    ASSERT_EQ(systemeFaux.ouvertures().size(), 1);
    EXPECT_EQ(systemeFaux.ouvertures().first().nom, "TarvixPrinter - page de test A5");
    EXPECT_EQ(systemeFaux.ouvertures().first().format, FormatPdf::a5());
    cliquer(question, "boutonIncorrecte");
    // The banner about direct PDF may still be on screen, so the wait looks for the new text;
    // waiting for any message could end on the old one.
    ASSERT_TRUE(attendreQue([&] { return message(e).startsWith("Page décalée"); }));
    EXPECT_EQ(message(e), "Page décalée ou coupée : vérifiez le format du papier chargé (A5) et les réglages de marges de l'imprimante, "
                          "puis relancez le test.");
    EXPECT_EQ(BandeauMessage::courant(e)->fond(), couleurs::rouge700);
}

TEST_F(EcransImpression, WhileATestRunsBothButtonsWaitAndADialogErrorIsShownInRed)
{
    // A scripted peer is used here because the test needs refusals, which it then checks in the
    // recorded requests.
    PairIpp pair;
    surPorts(pair.port());
    // The printer refuses the query (status 0x0500) and the job: the page falls back to the
    // system dialog, which fails.
    pair.setScript([](const PairIpp::Requete&) { return PairIpp::Reponse{200, PairIpp::reponseIpp(0x0500)}; });
    FauxDialogue systemeFaux(FauxDialogue::Reponse::erreur);
    ImprimantesChoisies::choisirDocument("ipp://127.0.0.1:631/ipp/print");
    auto* e = ouvrir(new PrinterServicesScreen);
    auto* bloc = e->findChild<BlocReseauMobile*>();
    cliquer(e, "boutonPageTest");
    QDialog* format = attendreDialogue("FormatPageTestDialog");
    ASSERT_TRUE(format);
    cliquer(format, "formatA4");
    ASSERT_TRUE(attendreQue([&] { return !message(e).isEmpty(); }));
    EXPECT_EQ(message(e), "Fenêtre d'impression en panne");
    EXPECT_EQ(BandeauMessage::courant(e)->fond(), couleurs::rouge700);
    EXPECT_EQ(systemeFaux.ouvertures().size(), 1);
    // The direct job was tried before the dialog.
    const auto requetes = pair.requetes();
    // In an IPP request, bytes 2 and 3 hold the operation, and 0x0002 is Print-Job. The size check
    // comes first so that a shorter body is not read past its end.
    EXPECT_TRUE(std::any_of(requetes.begin(), requetes.end(), [](const PairIpp::Requete& r) { return r.corps.size() > 3 && r.corps[3] == 0x02; }));
    // A failed test must clear the running state too, otherwise both buttons would stay disabled.
    EXPECT_TRUE(bloc->testEnCours().isEmpty());
    EXPECT_TRUE(e->findChild<QPushButton*>("boutonRechercherWifi")->isEnabled());

    // During a test: "Envoi…" and both buttons disabled, until the page is handed over.
    systemeFaux.repondre(FauxDialogue::Reponse::retenue);
    cliquer(e, "boutonPageTest");
    cliquer(attendreDialogue("FormatPageTestDialog"), "formatA4");
    // The fake dialog counts its openings over the whole test; the failed attempt above was the
    // first.
    ASSERT_TRUE(attendreQue([&] { return systemeFaux.ouvertures().size() == 2; }));
    EXPECT_EQ(bloc->testEnCours(), "127.0.0.1");
    EXPECT_EQ(e->findChild<QPushButton*>("boutonRechercherWifi")->text(), "Envoi…");
    EXPECT_FALSE(e->findChild<QPushButton*>("boutonRechercherWifi")->isEnabled());
    EXPECT_FALSE(e->findChild<QToolButton*>("boutonPageTest")->isEnabled());
    systemeFaux.liberer();
    // Cancelled in the dialog: nothing left, so no question, only what happened.
    ASSERT_TRUE(attendreQue([&] { return message(e).startsWith("Impression annulée"); }));
    // The peer refuses the query, so the message carries a general name instead of the printer's
    // own.
    EXPECT_EQ(message(e), "Impression annulée : aucune page de test n'a été envoyée à « Imprimante réseau ».");
    // A question opened by mistake would come through the event loop, so it is given time to
    // appear before its absence is checked.
    patienter(100);
    EXPECT_EQ(dialogue("PageTestDialog"), nullptr);
    EXPECT_TRUE(bloc->testEnCours().isEmpty());
    EXPECT_TRUE(e->findChild<QToolButton*>("boutonPageTest")->isEnabled());

    // A dialog that printed keeps the question.
    systemeFaux.repondre(FauxDialogue::Reponse::imprime);
    cliquer(e, "boutonPageTest");
    cliquer(attendreDialogue("FormatPageTestDialog"), "formatA4");
    ASSERT_TRUE(attendreDialogue("PageTestDialog"));
    // Each answer to the question has its own message: this one covers a page that did not come
    // out, unlike the misaligned page and the perfect one tested earlier.
    cliquer(dialogue("PageTestDialog"), "boutonNonRien");
    ASSERT_TRUE(attendreQue([&] { return message(e).startsWith("Vérifiez"); }));
    EXPECT_EQ(message(e), "Vérifiez que l'imprimante est allumée, qu'elle a du papier et qu'aucun document n'est bloqué dans sa file "
                          "d'attente, puis relancez le test.");
}

// ---- Test page ---------------------------------------------------------------------------------

TEST_F(EcransImpression, TheTestPageIsDrawnToTheSizeWithItsRulerChecklistAndReadableBarcode)
{
    // The date is printed at the foot of the page and also enters the barcode, so the clock must
    // be fixed before the page is built.
    Horloge::fixer(QDateTime(QDate(2026, 9, 1), QTime(8, 5)));
    struct Cas {
        FormatPage taille;
        QSizeF points;
        const char* regle;
    };
    // Points are millimetres × 72 / 25.4, so 148 mm gives 419.528. The ruler is 20 mm shorter than
    // the page is wide: 148 - 20 = 128, 210 - 20 = 190 and 297 - 20 = 277.
    const Cas cas[] = {
        {FormatPage::depuis(FormatPage::a5), {419.528, 595.276}, "128 mm"},
        {FormatPage::depuis(FormatPage::a4), {595.276, 841.89}, "190 mm"},
        {FormatPage::depuis(FormatPage::a3), {841.89, 1190.55}, "277 mm"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.taille.libelle().toStdString());
        const QByteArray pdf = PageTestPdf::construire(c.taille, QString::fromUtf8("HP Bureau — 2e étage → salle ✓ Ωmega 打印"));
        const QSizeF t = taillePagePdf(pdf);
        EXPECT_NEAR(t.width(), c.points.width(), 0.5);
        EXPECT_NEAR(t.height(), c.points.height(), 0.5);
        // simplified() turns line breaks into single spaces, so a sentence wrapped on the page can
        // still be found as one piece.
        const QString texte = pdftotext(pdf, {"-raw"}).simplified();
        EXPECT_TRUE(texte.contains(QStringLiteral("Page de test %1 (%2 x %3 mm) - ZOLT Printer Services")
                                       .arg(c.taille.libelle())
                                       .arg(std::lround(c.taille.largeurMm()))
                                       .arg(std::lround(c.taille.hauteurMm()))))
            << texte.toStdString();
        EXPECT_TRUE(texte.contains(QStringLiteral("la règle doit mesurer %1 : sinon").arg(c.regle))) << texte.toStdString();
        EXPECT_TRUE(texte.contains("Ce que cette page vérifie"));
        // The dash, the arrow and the tick are replaced by plain characters, while the Greek
        // letter and the Chinese characters are dropped.
        EXPECT_TRUE(texte.contains("HP Bureau - 2e étage -> salle v mega")) << texte.toStdString();
        EXPECT_TRUE(texte.contains("Imprimante prête - 01/09/2026 08:05"));
        // The code is read back from the rendered page. Its first eight digits, 20260901, are the
        // date fixed above.
        EXPECT_EQ(lireCode(pdf, 0, 3), "2026090100033");
    }
    EXPECT_EQ(PageTestPdf::nomTravail(FormatPage::depuis(FormatPage::a4)), "TarvixPrinter - page de test A4");
}

TEST_F(EcransImpression, PrinterNamesAreMadeDrawableAndTheOfferedSizesFollowThePrinter)
{
    // Signs with a plain equivalent are replaced: dashes and bullets by a hyphen, special spaces
    // by an ordinary one, the euro sign by EUR. Accented Latin-1 letters stay and the rest is
    // removed. Spaces are not merged, hence the three before the last ü.
    const QList<QPair<QString, QString>> cas = {
        {"", ""},
        {QString::fromUtf8("a — b – c ‒ d − e • f"), "a - b - c - d - e - f"},
        {QString::fromUtf8("…‘’‚′“”„″"), "...''''\"\"\"\""},
        {QString::fromUtf8("1\u202F000\u2009€\u2007"), "1 000 EUR "},
        {QString::fromUtf8("← → ✓ ✔ ✗"), "<- -> v v x"},
        {QString::fromUtf8("Épson Ωmega 打印 😀 ü"), "Épson mega   ü"},
    };
    for (const auto& [entree, sortie] : cas) EXPECT_EQ(latin1Pdf(entree), sortie) << entree.toStdString();

    auto libelles = [](const QStringList& proposes) {
        QStringList r;
        for (const auto& f : TestDocument::formatsOfferts(proposes)) r << f.libelle();
        return r;
    };
    EXPECT_EQ(libelles({}), (QStringList{"A4", "A5", "A3"}));
    // The sizes come out in the fixed order A4, A5, A3, whatever order the printer lists them in.
    EXPECT_EQ(libelles({"A3", "A4"}), (QStringList{"A4", "A3"}));
    // When none of the proposed sizes is known, the full choice is offered, as for an empty list.
    EXPECT_EQ(libelles({"Letter"}), (QStringList{"A4", "A5", "A3"}));
    // The size is taken from the printer's name. "D-A5" wins over an A3 that follows it, the match
    // is case-sensitive, and a name without a recognised size means A4, as "d-a5" shows.
    EXPECT_EQ(FormatPage::de("x D-A5 A3").libelle(), "A5");
    EXPECT_EQ(FormatPage::de("HP A3").libelle(), "A3");
    EXPECT_EQ(FormatPage::de("d-a5").libelle(), "A4");
}

// ---- Stamp settings ----------------------------------------------------------------------------

TEST_F(EcransImpression, TheStampScreenOpensOnTheDefaultsOfAFreshInstallation)
{
    auto* e = ouvrir(new CachetRecuScreen);
    EXPECT_FALSE(e->findChild<QCheckBox*>("interrupteurCachet")->isChecked());
    EXPECT_EQ(e->findChild<QPushButton*>("boutonImageCachet")->accessibleName(), "Choisir l'image du cachet");
    EXPECT_EQ(texte(e, "legendeTaille"), "35 % de la largeur du ticket");
    EXPECT_EQ(texte(e, "legendeOpacite"), "85 %  ·  en dessous de 100 %, le texte reste lisible sous le tampon");
    EXPECT_TRUE(e->findChild<QPushButton*>("positionBasDroite")->isChecked());
    EXPECT_EQ(e->entreprise(), "VOTRE ENTREPRISE");
    // An empty rectangle means that the preview draws no stamp.
    EXPECT_TRUE(e->findChild<ApercuCachet*>()->rectCachet().isEmpty());
    prefs().setString("entreprise", "  Boutique Lisanga ");
    auto* autre = ouvrir(new CachetRecuScreen);
    // The stored company name loses its outer spaces and is put in capitals. It was written after
    // the first screen opened, so a second screen is used to read it.
    EXPECT_EQ(autre->entreprise(), "BOUTIQUE LISANGA");
}

TEST_F(EcransImpression, AChosenImageIsCopiedAndStoredAtOnceAndTheSettingsOnlyWhenSaved)
{
    QImage sceau(200, 100, QImage::Format_ARGB32);
    sceau.fill(QColor(0, 0, 160, 200));
    // The space and the capital extension are deliberate: the copy gets a fixed name of its own,
    // whatever the chosen file is called.
    const QString source = dossier() + "/Sceau Officiel.PNG";
    ASSERT_TRUE(sceau.save(source, "PNG"));
    // The handler below captures this variable by reference, so changing it changes the next
    // answer: a text is a chosen path, a null value a cancelled choice and anything else a
    // refusal.
    QVariant reponse = source;
    Canaux::instance().enregistrer(canal::images, gestionnaireCbor([&](const QString& m, const QCborValue&) {
        if (m != "choisir") return ReponseCanal::echec("methode_inconnue", m);
        if (reponse.typeId() == QMetaType::QString) return ReponseCanal::succes(reponse.toString());
        if (reponse.isNull()) return ReponseCanal::succes();
        return ReponseCanal::echec("refus", "accès aux photos refusé");
    }));
    auto* e = ouvrir(new CachetRecuScreen);
    cliquer(e, "boutonImageCachet");
    const QString cible = Dossiers::documents() + "/img/cachet_recu.png";
    ASSERT_TRUE(attendreQue([&] { return message(e) == "Cachet enregistré."; }));
    EXPECT_TRUE(QFile::exists(cible));
    EXPECT_EQ(prefs().getString("cachet_recu_chemin"), cible);
    EXPECT_EQ(e->cheminImage(), cible);
    EXPECT_EQ(e->findChild<QPushButton*>("boutonImageCachet")->accessibleName(), "Changer l'image");
    // The preview shows the stamp only once the switch is on.
    auto* apercu = e->findChild<ApercuCachet*>();
    EXPECT_TRUE(apercu->rectCachet().isEmpty());
    // A checkbox reacts to clicks on its indicator and label, not on the empty width beside them.
    // A point near the left edge hits the indicator, where the centre of a wide widget could miss.
    QTest::mouseClick(e->findChild<QCheckBox*>("interrupteurCachet"), Qt::LeftButton, {}, QPoint(8, 8));
    ASSERT_TRUE(e->actif());
    // The stamp width is a share of the 230-wide ticket in the preview: 35 % gives 80.5.
    EXPECT_NEAR(apercu->rectCachet().width(), 0.35 * 230, 0.01);
    // The slider counts in tenths of a percent, so 800 means 80 %, and 0.8 × 230 gives the 184
    // checked next.
    e->findChild<QSlider*>("curseurTaille")->setValue(800);
    EXPECT_NEAR(apercu->rectCachet().width(), 184, 0.01);
    EXPECT_EQ(texte(e, "legendeTaille"), "80 % de la largeur du ticket");
    // The opacity slider counts in thousandths: 200 is an opacity of 0.2, shown as 20 %.
    e->findChild<QSlider*>("curseurOpacite")->setValue(200);
    EXPECT_DOUBLE_EQ(apercu->opaciteCachet(), 0.2);
    EXPECT_EQ(texte(e, "legendeOpacite"), "20 %  ·  en dessous de 100 %, le texte reste lisible sous le tampon");
    cliquer(e, "positionHautGauche");
    EXPECT_EQ(apercu->rectCachet().topLeft(), QPointF(14, 14));
    // Nothing of that is stored before "Enregistrer".
    EXPECT_EQ(prefs().getString("cachet_recu_actif"), std::nullopt);
    cliquer(e, "boutonEnregistrer");
    EXPECT_EQ(message(e), "Le cachet apparaîtra sur les prochains reçus.");
    EXPECT_EQ(prefs().getString("cachet_recu_actif"), "oui");
    // The size is stored as a percentage and the opacity as a fraction, so the two values are not
    // on the same scale.
    EXPECT_EQ(prefs().getDouble("cachet_recu_taille"), 80);
    EXPECT_EQ(prefs().getDouble("cachet_recu_opacite"), 0.2);
    EXPECT_EQ(prefs().getInt("cachet_recu_position"), 0);
    EXPECT_TRUE(CachetRecu::calque(164.41));   // receipts carry it from now on
    QTest::mouseClick(e->findChild<QCheckBox*>("interrupteurCachet"), Qt::LeftButton, {}, QPoint(8, 8));
    cliquer(e, "boutonEnregistrer");
    EXPECT_EQ(message(e), "Cachet désactivé.");
    EXPECT_EQ(prefs().getString("cachet_recu_actif"), "non");
    // The image path remains stored, but with the setting at "non" no layer is produced for
    // receipts.
    EXPECT_FALSE(CachetRecu::calque(164.41));

    // A cancelled choice says nothing; a failed one says why and changes nothing.
    BandeauMessage::courant(e)->deleteLater();
    // The banner disappears when the event loop handles the deletion. Without this wait, the old
    // message would still be there when the cancelled choice is checked.
    attendreQue([&] { return message(e).isEmpty(); });
    reponse = QVariant();
    cliquer(e, "boutonImageCachet");
    EXPECT_TRUE(message(e).isEmpty());
    reponse = QVariant(42);
    cliquer(e, "boutonImageCachet");
    EXPECT_EQ(message(e), "Image non chargée : accès aux photos refusé");
    EXPECT_EQ(BandeauMessage::courant(e)->fond(), couleurs::rougeFonce);
    // After the cancelled and the refused choice, the screen still points to the copy made at the
    // start.
    EXPECT_EQ(e->cheminImage(), cible);
}

// ---- PDF viewers -------------------------------------------------------------------------------

TEST_F(EcransImpression, TheReaderShowsAMissingFileAsAnErrorAndOpensItOnRetry)
{
    // The file does not exist yet; it is created further down, before the retry.
    const QString chemin = dossier() + "/plus_tard.pdf";
    auto* e = ouvrir(new LirePDF(chemin));
    // The failure is checked without waiting, so this reader must have tried the file by the time
    // it is opened.
    EXPECT_TRUE(e->echec());
    EXPECT_EQ(texte(e, "titreErreur"), "Erreur de chargement du PDF");
    EXPECT_EQ(texte(e, "texteErreur"), "Exception: Fichier introuvable");
    EXPECT_FALSE(e->findChild<QPushButton*>("boutonPartager")->isEnabled());
    EXPECT_FALSE(e->findChild<QPushButton*>("boutonImprimer")->isEnabled());
    EXPECT_TRUE(e->findChild<QWidget*>("groupeZoom")->isHidden());
    EXPECT_TRUE(e->findChild<QWidget*>("barreBas")->isHidden());
    // The document is put at the path the screen already holds, so a retry has to read the disk
    // again and not reuse the earlier failure.
    QFile::copy(pdfDePages(3), chemin);
    cliquer(e, "boutonReessayer");
    EXPECT_FALSE(e->echec());
    EXPECT_EQ(e->pageCourante(), 1);
    EXPECT_EQ(texte(e, "compteurPages"), "1/3");
    EXPECT_EQ(texte(e, "libellePage"), "Page 1 / 3");
    EXPECT_FALSE(e->imagePage().isNull());
    EXPECT_EQ(texte(e, "titreEcran"), "plus_tard.pdf");
    // The bar reads: back, title, then the actions.
    {
        // The widgets may have different parents, so their positions are converted to the screen's
        // coordinates before being compared.
        const auto x = [e](const char* nom) { return e->findChild<QWidget*>(nom)->mapTo(e, QPoint()).x(); };
        EXPECT_LT(x("boutonRetour"), x("titreEcran"));
        EXPECT_LT(x("titreEcran"), x("boutonImprimer"));
    }
    // Paging.
    cliquer(e, "boutonPageSuivante");
    EXPECT_EQ(texte(e, "compteurPages"), "2/3");
    // The bar runs to 1000: page 2 of 3 is 666.7, rounded to 667.
    EXPECT_EQ(e->findChild<QProgressBar*>("progresPages")->value(), 667);
    cliquer(e, "boutonDernierePage");
    EXPECT_EQ(texte(e, "libellePage"), "Page 3 / 3");
    EXPECT_FALSE(e->findChild<QPushButton*>("boutonPageSuivante")->isEnabled());
    cliquer(e, "boutonPremierePage");
    EXPECT_EQ(e->pageCourante(), 1);
    EXPECT_FALSE(e->findChild<QPushButton*>("boutonPagePrecedente")->isEnabled());
    // A path with backslashes shows its last part.
    auto* w = ouvrir(new LirePDF("C:\\Users\\caisse\\Norvanta\\facture_260305.pdf"));
    EXPECT_EQ(texte(w, "titreEcran"), "facture_260305.pdf");
}

TEST_F(EcransImpression, TheReaderZoomsByHalvesBetweenOneAndFiveOnAOnePageDocument)
{
    auto* e = ouvrir(new LirePDF(pdfDePages(1)));
    EXPECT_EQ(texte(e, "libellePage"), "Page 1 / 1");
    for (const char* b : {"boutonPremierePage", "boutonPagePrecedente", "boutonPageSuivante", "boutonDernierePage"})
        EXPECT_FALSE(e->findChild<QPushButton*>(b)->isEnabled()) << b;
    // A single page is both first and last, so the bar is full from the start while all four
    // paging buttons are disabled.
    EXPECT_EQ(e->findChild<QProgressBar*>("progresPages")->value(), 1000);
    EXPECT_FALSE(e->findChild<QToolButton*>("zoomArriere")->isEnabled());
    // The page gets its real size once the layout has run in the event loop; a width read earlier
    // could not serve as the reference for the zoom ratios.
    patienter(50);   // laid out in the window
    const int largeur = e->taillePageAffichee().width();
    EXPECT_GT(largeur, 500);
    for (const char* attendu : {"150%", "200%", "250%", "300%", "350%"}) {
        cliquer(e, "zoomAvant");
        EXPECT_EQ(texte(e, "niveauZoom"), attendu);
    }
    // Five steps of 50 % lead from 100 % to 350 %, so the page must be shown 3.5 times as wide,
    // with a small tolerance for rounding.
    EXPECT_NEAR(double(e->taillePageAffichee().width()) / largeur, 3.5, 0.02);
    // The image behind it stays bounded (3 pixels per point).
    EXPECT_LE(e->imagePage().width(), 3 * 596);
    cliquer(e, "zoomAvant");
    cliquer(e, "zoomAvant");
    // From 350 %, three more steps go through 400 and 450 to the limit of 500 %, where the button
    // is disabled.
    cliquer(e, "zoomAvant");
    EXPECT_EQ(texte(e, "niveauZoom"), "500%");
    EXPECT_FALSE(e->findChild<QToolButton*>("zoomAvant")->isEnabled());
    cliquer(e, "zoomArriere");
    EXPECT_EQ(texte(e, "niveauZoom"), "450%");
    cliquer(e, "zoomReinitialiser");
    EXPECT_EQ(texte(e, "niveauZoom"), "100%");
    // Resetting must restore exactly the width measured at the start, so no rounding builds up
    // over the zoom steps.
    EXPECT_EQ(e->taillePageAffichee().width(), largeur);
}

TEST_F(EcransImpression, TheReaderPrintsTheFileAsItIsAndReportsShareFailures)
{
    const QString chemin = pdfDePages(2);
    QFile f(chemin);
    f.open(QIODevice::ReadOnly);
    // The original bytes are kept so that both routes, dialog and printer, can be compared with
    // the file itself.
    const QByteArray octets = f.readAll();
    auto* e = ouvrir(new LirePDF(chemin));

    // No document printer: the system dialog gets the unchanged file.
    {
        // The block limits the life of this fake dialog, so the next block starts with a new one
        // whose count is zero.
        FauxDialogue dialogue;
        cliquer(e, "boutonImprimer");
        ASSERT_TRUE(attendreQue([&] { return dialogue.ouvertures().size() == 1; }));
        EXPECT_EQ(dialogue.ouvertures().first().pdf, octets);
        EXPECT_EQ(dialogue.ouvertures().first().nom, "Document");
        EXPECT_EQ(dialogue.ouvertures().first().format, FormatPdf::a4());
    }
    // A document printer: the file goes to it, no dialog.
    {
        ImprimanteIpp ipp;
        ASSERT_TRUE(ipp.demarree()) << ipp.erreur().toStdString();
        surPorts(ipp.port());
        ImprimantesChoisies::choisirDocument("ipp://127.0.0.1:631/ipp/print");
        FauxDialogue dialogue;
        cliquer(e, "boutonImprimer");
        ASSERT_TRUE(attendreQue([&] { return ipp.travaux().size() == 1; }, 10000));
        QFile recu(ipp.travaux().first());
        // The job file can be listed before it is completely written, so its size is awaited
        // before its content is compared.
        ASSERT_TRUE(attendreQue([&] { return recu.size() == octets.size(); }));
        recu.open(QIODevice::ReadOnly);
        EXPECT_EQ(recu.readAll(), octets);
        // Leaves time for a dialog opened in addition to the direct job to show up before none is
        // expected.
        patienter(100);
        EXPECT_TRUE(dialogue.ouvertures().isEmpty());
    }
    // Sharing without a share service, then with one.
    cliquer(e, "boutonPartager");
    EXPECT_EQ(message(e), "Erreur lors du partage : Service non disponible sur cet appareil");
    // The handler copies the request here, so what the screen sent can be examined after the
    // click.
    QCborValue partage;
    Canaux::instance().enregistrer(canal::partage, gestionnaireCbor([&](const QString&, const QCborValue& a) {
        partage = a;
        return ReponseCanal::succes(true);
    }));
    cliquer(e, "boutonPartager");
    EXPECT_EQ(partage[QStringLiteral("fichiers")][0].toString(), chemin);
    EXPECT_EQ(partage[QStringLiteral("texte")].toString(), "Partager le document PDF");
    // The file gone: printing says why.
    QFile::remove(chemin);
    // Without a document printer the job takes the dialog route again, and the missing file must
    // be reported there too.
    ImprimantesChoisies::choisirDocument("");
    FauxDialogue dialogue;
    cliquer(e, "boutonImprimer");
    ASSERT_TRUE(attendreQue([&] { return message(e).startsWith("Erreur d'impression"); }));
    EXPECT_EQ(message(e), "Erreur d'impression : Fichier introuvable");
}

TEST_F(EcransImpression, TheSecondViewerPagesThroughTheFileAndShowsItsErrors)
{
    const QString chemin = pdfDePages(2, "presences.pdf");
    auto* e = ouvrir(new PDFViewerScreen(QFileInfo(chemin)));
    EXPECT_EQ(texte(e, "titreEcran"), "presences.pdf");
    // Unlike the other reader, this one loads in the background, so its labels are read once the
    // loading has ended.
    ASSERT_TRUE(attendreQue([&] { return !e->chargement(); }));
    EXPECT_EQ(texte(e, "compteurPages"), "1 / 2");
    EXPECT_EQ(texte(e, "libellePage"), "1 / 2");
    EXPECT_FALSE(e->findChild<QPushButton*>("boutonPagePrecedente")->isEnabled());
    cliquer(e, "boutonPageSuivante");
    // Pages are counted from 0 here, so 1 is the second page, whereas pageCourante() of the other
    // reader gives 1 for the first.
    EXPECT_EQ(e->pageCourante(), 1);
    EXPECT_EQ(texte(e, "compteurPages"), "2 / 2");
    EXPECT_EQ(e->findChild<QProgressBar*>("progresPages")->value(), 1000);
    EXPECT_FALSE(e->findChild<QPushButton*>("boutonDernierePage")->isEnabled());

    const QString absent = dossier() + "/absent.pdf";
    auto* x = ouvrir(new PDFViewerScreen(QFileInfo(absent)));
    ASSERT_TRUE(attendreQue([&] { return x->echec(); }));
    EXPECT_EQ(texte(x, "titreErreur"), "Impossible d'ouvrir le document");
    EXPECT_EQ(texte(x, "texteErreur"), "Fichier introuvable");
    EXPECT_FALSE(x->findChild<QPushButton*>("boutonImprimer")->isEnabled());
    QFile::copy(chemin, absent);
    cliquer(x, "boutonReessayer");
    // Both conditions are needed: a retry in progress may already have cleared the error while the
    // document is not yet loaded.
    ASSERT_TRUE(attendreQue([&] { return !x->chargement() && !x->echec(); }));
    EXPECT_EQ(x->nombrePages(), 2);
    // The document is already loaded and displayed, yet printing goes back to the file on disk, so
    // removing it must produce an error message.
    QFile::remove(absent);
    cliquer(x, "boutonImprimer");
    ASSERT_TRUE(attendreQue([&] { return !message(x).isEmpty(); }));
    EXPECT_EQ(message(x), "Erreur lors de l'impression : Fichier introuvable");
}
