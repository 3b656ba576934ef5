// The financial letter composer, driven through its widgets: the values it opens with, the
// amount in figures and in words, the images and their files, the sizes, the generation with its
// checks and kept entries, and both exports read back (the PDF by its text, the PNG by its size
// and pixels) with the actions of the result dialog.
#include "components/feuille_bas.h"
#include "fixture.h"
#include "impression/ui_impression.h"
#include "mobile_money/messagerie_financiere_screen.h"
#include "outils_impression.h"
#include "pilotage_ecrans.h"
#include "plateforme/canaux.h"
#include "plateforme/dossiers.h"
#include "plateforme/horloge.h"
#include "services/nombres.h"
#include <QCborArray>
#include <QCborMap>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScrollArea>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>

using namespace zolt;
using namespace zolt::test;

namespace {

// Opens the letter screen in a real window, acts on its widgets by object name, then checks the
// fields, the stored "mf_" preferences, the banner messages and the files written. Preferences and
// image files live through a whole test, so a test can open the screen again and see what the
// previous one left behind. The company profile and the clock are set before any opening, since
// the initial values of the form are drawn from them. Sharing, printing and image picking are
// answered by fakes, and the outcome is awaited by polling where it arrives later.
class MessagerieTest : public ZoltTest {
protected:
    void SetUp() override
    {
        ZoltTest::SetUp();
        // The fixed time decides the letter's date, 18/12/2026, and the export name,
        // messagerie_261218_100000, so both can be written out literally in the tests.
        Horloge::fixer(QDateTime(QDate(2026, 12, 18), QTime(10, 0)));
        // The spaces around the name are there to be trimmed: the form must open with "Alpha Sarl"
        // and "Pour Alpha Sarl".
        prefs().setString("entreprise", " Alpha Sarl ");
        prefs().setString("telephone", "0990000001");
        prefs().setString("adresse", "12 av. du Port, Kinshasa");
        prefs().setString("devise", "USD");
    }
    void TearDown() override
    {
        // Result dialogs are top-level widgets and may outlive the click that opened them.
        // deleteLater only posts the deletion, so the list being walked is not changed under the
        // loop.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<QDialog*>(w)) w->deleteLater();
        f.reset();
        Horloge::liberer();
        ZoltTest::TearDown();
    }

    MessagerieFinanciereScreen* ouvrir(int largeur = 1366)
    {
        // Assigning f destroys the window of an earlier call. A test that opens the screen twice
        // must carry on with the pointer returned last and look its widgets up again.
        f = std::make_unique<Fenetre>(largeur, 800);
        // The company profile it is opened from.
        auto* profil = new QWidget;
        profil->setObjectName("ProfileScreen");
        f->nav->push(profil);
        auto* e = new MessagerieFinanciereScreen;
        f->nav->push(e);
        // The fields are read only once charge() is true; a test that looked sooner could see a
        // form not yet filled. A time-out is recorded as a failure, and the screen is returned all
        // the same.
        EXPECT_TRUE(attendreQue([e] { return e->charge(); }));
        return e;
    }
    static QString texte(QWidget* e, const QString& nom)
    {
        // Single-line and multi-line fields are read through the same call: the name is tried as a
        // QLineEdit first, then as a QPlainTextEdit. An unknown name fails the test but returns an
        // empty text, so the remaining checks still run.
        if (auto* l = trouver<QLineEdit>(e, nom)) return l->text();
        if (auto* p = trouver<QPlainTextEdit>(e, nom)) return p->toPlainText();
        ADD_FAILURE() << "champ absent : " << nom.toStdString();
        return {};
    }
    static void ecrire(QWidget* e, const QString& nom, const QString& valeur)
    {
        auto* p = trouver<QPlainTextEdit>(e, nom);
        // ASSERT_NE leaves this helper alone, not the test that called it; what it prevents is the
        // use of a null pointer on the next line.
        ASSERT_NE(p, nullptr) << nom.toStdString();
        p->setPlainText(valeur);
    }
    static QString message(QWidget* e)
    {
        // No banner and an empty banner both give an empty text, which is how tests state that
        // nothing was said to the user.
        auto* b = BandeauMessage::courant(e);
        return b ? b->texte() : QString();
    }
    // A picture of that colour written in the test's folder.
    QString image(const QString& nom, QColor couleur = Qt::red, QSize taille = {300, 200})
    {
        QImage i(taille, QImage::Format_RGB32);
        i.fill(couleur);
        const QString chemin = dossier() + '/' + nom;
        // QImage::save takes the format from the file's suffix, so the name passed by the test
        // decides whether a PNG or a JPEG is written.
        EXPECT_TRUE(i.save(chemin));
        return chemin;
    }
    // The image picker answers with that file (an empty text: cancelled).
    static void pickerRepond(const QString& chemin)
    {
        // Registering again changes the answer for the next pick, which lets one test choose
        // several pictures in turn. The path is captured by value because the handler runs after
        // this function has returned.
        Canaux::instance().enregistrer(canal::images, gestionnaireCbor([chemin](const QString& m, const QCborValue&) {
            if (m != QLatin1String("choisir")) return ReponseCanal::echec("methode_inconnue", m);
            // A cancelled pick is a success carrying an undefined CBOR value, not an error; the
            // screen must then stay silent.
            return ReponseCanal::succes(chemin.isEmpty() ? QCborValue() : QCborValue(chemin));
        }));
    }
    QString dossierImages() const { return Dossiers::documents() + "/img"; }

    // Presses "Générer le document", waits for the format sheet and picks a format; returns the
    // result dialog.
    QDialog* generer(MessagerieFinanciereScreen* e, const QString& choix)
    {
        cliquer(e, "genererDocument");
        QWidget* feuille = nullptr;
        // The sheet appears some time after the click, so it is polled for; the assignment inside
        // the condition keeps the pointer found by the last poll.
        EXPECT_TRUE(attendreQue([&] { return (feuille = f->superpose("feuilleFormat")) != nullptr; }));
        // EXPECT_TRUE does not stop the function, hence this exit before the null sheet is
        // clicked. Callers check the result with ASSERT_NE for the same reason.
        if (!feuille) return nullptr;
        // The generation already counts as running while the user is still choosing a format.
        EXPECT_TRUE(e->enGeneration());
        cliquer(feuille, choix);
        QDialog* d = nullptr;
        EXPECT_TRUE(attendreQue([&] { return (d = dialogue<QDialog>("dialogueFichier")) != nullptr; }));
        return d;
    }
    void remplir(MessagerieFinanciereScreen* e, const QString& montant = "1500,5")
    {
        saisir(e, "montant", montant);
        saisir(e, "referenceCourrier", "REF-77");
        saisir(e, "destinataire", "Monsieur Kabeya");
        // Typed with spaces on both sides: the stored preference and the shared text are both
        // expected as "Provision de trésorerie".
        saisir(e, "objet", "  Provision de trésorerie ");
        saisir(e, "nomSignataire", "Jean Mukendi");
    }

    // The window of the current opening, used by the tests to reach the navigation stack and the
    // sheets laid over the screen. It is null until ouvrir() is called and released in TearDown
    // before the clock is freed.
    std::unique_ptr<Fenetre> f;
};

TEST_F(MessagerieTest, ValeursALOuvertureSansRienDeGarde)
{
    auto* e = ouvrir();
    EXPECT_EQ(texte(e, "raisonSociale"), "Alpha Sarl");
    EXPECT_EQ(texte(e, "natureDocument"), "MESSAGERIE FINANCIÈRE");
    EXPECT_EQ(texte(e, "referenceCourrier"), "");
    EXPECT_EQ(texte(e, "lieu"), "");
    EXPECT_EQ(texte(e, "date"), "18/12/2026");
    EXPECT_EQ(texte(e, "mention"), "Pour Alpha Sarl");
    EXPECT_EQ(texte(e, "mentionsLegales"), "12 av. du Port, Kinshasa\nTÉL : 0990000001");
    EXPECT_TRUE(texte(e, "corps").startsWith("Par la présente, nous vous informons qu'en ce jour, nous accréditons votre compte "
                                             "précité d'un montant de {MONTANT} (soit : {LETTRES}).\n\nCe transfert"));
    // Two blank lines mean three paragraphs in the default body. Its {MONTANT} and {LETTRES}
    // markers stay visible in the field and are replaced in the exported letter.
    EXPECT_EQ(texte(e, "corps").count("\n\n"), 2);
    EXPECT_EQ(trouver<QComboBox>(e, "devise")->currentText(), "USD");
    EXPECT_EQ(trouver<QComboBox>(e, "devise")->count(), 11);
    EXPECT_FALSE(trouverAffiche(e, "boiteLettres"));
    // The millimetres come from points at 72 per inch: 62 × 25.4 / 72 = 21.87, shown as 21.9. The
    // same sum gives 16.2 for 46 points and 44.1 for 125.
    EXPECT_EQ(trouver<QLabel>(e, "legendeTailleLogo")->text(), "Taille du logo : 62 pt  (21.9 mm)");
    EXPECT_EQ(trouver<QLabel>(e, "legendeTailleSignature")->text(), "Taille de la signature : 46 pt  (16.2 mm)");
    EXPECT_EQ(trouver<QLabel>(e, "legendeTailleCachet")->text(), "Taille du cachet : 125 pt  (44.1 mm)");
    // No logo anywhere: the note says so and every tile offers to add a picture.
    EXPECT_TRUE(trouverAffiche(e, "aucunLogo"));
    EXPECT_FALSE(trouverAffiche(e, "reprendreLogo"));
    for (const char* nom : {"Logo", "Signature", "Cachet"}) {
        auto* v = trouver<QToolButton>(e, QStringLiteral("vignette") + nom);
        ASSERT_NE(v, nullptr) << nom;
        EXPECT_EQ(v->text(), nom);
        EXPECT_EQ(iconeDe(v), "add_photo_alternate");
    }
    auto* bouton = trouver<QPushButton>(e, "genererDocument");
    EXPECT_EQ(bouton->accessibleName(), "Générer le document");
    EXPECT_TRUE(bouton->isEnabled());
}

TEST_F(MessagerieTest, MentionsLegalesEtNomParDefautSelonLEntreprise)
{
    struct Cas {
        const char* entreprise;   // nullptr: absent
        const char* adresse;
        const char* telephone;
        const char* mention;
        const char* pied;
    };
    // The footer is made of whichever parts exist: address alone, telephone alone with its "TÉL :
    // " prefix, or nothing. A value of spaces counts as missing, so the third row gives an empty
    // footer and not a bare prefix.
    const Cas cas[] = {
        {"Beta", "Rue 1", nullptr, "Pour Beta", "Rue 1"},
        {"Beta", nullptr, "081", "Pour Beta", "TÉL : 081"},
        {"Beta", "  ", "  ", "Pour Beta", ""},
        {nullptr, nullptr, nullptr, "", ""},
    };
    for (const auto& c : cas) {
        // SetUp has stored all three values, and the previous row may have stored others, so they
        // are removed first; otherwise a nullptr in the table would not mean absent.
        prefs().remove("entreprise");
        prefs().remove("adresse");
        prefs().remove("telephone");
        if (c.entreprise) prefs().setString("entreprise", c.entreprise);
        if (c.adresse) prefs().setString("adresse", c.adresse);
        if (c.telephone) prefs().setString("telephone", c.telephone);
        auto* e = ouvrir();
        EXPECT_EQ(texte(e, "raisonSociale"), c.entreprise ? c.entreprise : "");
        EXPECT_EQ(texte(e, "mention"), QString::fromUtf8(c.mention));
        EXPECT_EQ(texte(e, "mentionsLegales"), QString::fromUtf8(c.pied));
    }
    // Without a name the letter cannot be generated, until one is typed.
    auto* e = ouvrir();
    // The last row left no company name. With a valid amount typed, the missing name is the one
    // thing left to refuse.
    saisir(e, "montant", "10");
    cliquer(e, "genererDocument");
    EXPECT_EQ(message(e), "Indiquez le nom qui figurera en en-tête.");
    EXPECT_EQ(BandeauMessage::courant(e)->fond(), couleurs::rougeFonce);
    EXPECT_FALSE(f->superpose("feuilleFormat"));
    // The refusal comes before the entries are stored: not even the body, which has a default
    // text, has reached the preferences.
    EXPECT_FALSE(prefs().contient("mf_corps"));
    saisir(e, "raisonSociale", "Gamma");
    cliquer(e, "genererDocument");
    EXPECT_TRUE(attendreQue([&] { return f->superpose("feuilleFormat") != nullptr; }));
}

TEST_F(MessagerieTest, ValeursGardeesEtLeursReplis)
{
    // Three blank values, three outcomes: the subtitle falls back to its default, the place is
    // shown with its spaces, and the subject opens empty. The other keys must win over what the
    // company profile would give, as "Delta Sarl" does over "Alpha Sarl".
    for (auto [k, v] : QList<QPair<QString, QString>>{{"mf_entete", "Delta Sarl"}, {"mf_sous_titre", "  "}, {"mf_lieu", "   "},
                                                       {"mf_objet", "  "}, {"mf_banque", "Banque X\nCompte 1"}, {"mf_civilite", "Madame,"},
                                                       {"mf_corps", "Corps gardé."}, {"mf_pour", "Pour DELTA"}, {"mf_signataire", "Nadia"},
                                                       {"mf_fonction", "Gérante"}, {"mf_pied", "RCCM 1"}})
        prefs().setString(k, v);
    // 200 lies above the slider's maximum of 110, while 60 for the stamp is inside its range and
    // must come back unchanged in both places.
    prefs().setDouble("mf_taille_logo", 200);
    prefs().setDouble("mf_taille_cachet", 60);
    auto* e = ouvrir();
    EXPECT_EQ(texte(e, "raisonSociale"), "Delta Sarl");
    EXPECT_EQ(texte(e, "natureDocument"), "MESSAGERIE FINANCIÈRE");   // blank kept: default
    EXPECT_EQ(texte(e, "lieu"), "   ");                               // the place as stored
    EXPECT_EQ(texte(e, "objet"), "");
    EXPECT_EQ(texte(e, "coordonneesBancaires"), "Banque X\nCompte 1");
    EXPECT_EQ(texte(e, "civilite"), "Madame,");
    EXPECT_EQ(texte(e, "corps"), "Corps gardé.");
    EXPECT_EQ(texte(e, "mention"), "Pour DELTA");
    EXPECT_EQ(texte(e, "nomSignataire"), "Nadia");
    EXPECT_EQ(texte(e, "fonction"), "Gérante");
    EXPECT_EQ(texte(e, "mentionsLegales"), "RCCM 1");
    // A kept size outside the slider's range is kept as it is; the slider stands at its end.
    EXPECT_EQ(e->tailleLogo(), 200);
    EXPECT_EQ(trouver<QSlider>(e, "tailleLogo")->value(), 110);
    // The caption follows the kept size and not the slider's position: 200 points is 70.6 mm,
    // where 110 would have given 38.8.
    EXPECT_EQ(trouver<QLabel>(e, "legendeTailleLogo")->text(), "Taille du logo : 200 pt  (70.6 mm)");
    EXPECT_EQ(e->tailleCachet(), 60);
    EXPECT_EQ(trouver<QSlider>(e, "tailleCachet")->value(), 60);
}

TEST_F(MessagerieTest, MontantLuEnChiffresEtEnLettres)
{
    struct Cas {
        const char* saisi;
        const char* devise;
        double montant;
        const char* chiffres;
        const char* lettres;   // nullptr: no words box
    };
    // Comma and point are both accepted as decimal mark, but a lone comma followed by three
    // digits, or a mix of the two marks, is refused and counts as zero. A currency unknown to the
    // words, such as EURO, is written with its code.
    const Cas cas[] = {
        {"1500,5", "USD", 1500.5, "1 500,50 USD", "Mille cinq cents dollars américains et cinquante cents."},
        {"1.5", "USD", 1.5, "1,50 USD", "Un dollars américains et cinquante cents."},
        {"1,500", "USD", 0, "0,00 USD", nullptr}, // thousands written with a comma: never read as 1,50
        {"1.500,50", "USD", 0, "0,00 USD", nullptr},
        {"", "USD", 0, "0,00 USD", nullptr},
        {"0", "USD", 0, "0,00 USD", nullptr},
        {"1000", "FC", 1000, "1 000,00 FC", "Mille francs congolais."},
        {"2", "EURO", 2, "2,00 EURO", "Deux EURO."},
    };
    for (const auto& c : cas) {
        // The preference must be set before the screen is opened, because the currency is taken
        // from it at opening.
        prefs().setString("devise", c.devise);
        auto* e = ouvrir();
        saisir(e, "montant", c.saisi);
        EXPECT_DOUBLE_EQ(e->_montant(), c.montant) << c.saisi;
        // Amounts are formatted with no-break spaces; both kinds are turned into plain ones to
        // match the table.
        EXPECT_EQ(e->_enChiffres().replace(QChar(0x202F), ' ').replace(QChar(0xA0), ' '), QString::fromUtf8(c.chiffres)) << c.saisi;
        EXPECT_EQ(trouverAffiche(e, "boiteLettres") != nullptr, c.lettres != nullptr) << c.saisi;
        if (c.lettres) EXPECT_EQ(trouver<QLabel>(e, "montantEnLettres")->text(), QString::fromUtf8(c.lettres)) << c.saisi;
        if (!c.lettres) {
            // Nothing above zero: refused before anything is kept; a text the reader refused says why.
            cliquer(e, "genererDocument");
            const nombres::Saisie lu = nombres::lireSaisieMontant(QString::fromUtf8(c.saisi), c.devise);
            // An empty field and a plain "0" get the short message, since there is no reading
            // error to explain. "1,500" and "1.500,50" are refused by the reader, and its error is
            // added after a space.
            const bool sansRaison = lu || QString::fromUtf8(c.saisi).isEmpty();
            EXPECT_EQ(message(e), QStringLiteral("Saisissez un montant supérieur à zéro.") + (sansRaison ? QString() : QLatin1Char(' ') + lu.erreur)) << c.saisi;
            EXPECT_FALSE(f->superpose("feuilleFormat"));
            // The letterhead is among the entries stored by an accepted generation, so its absence
            // shows that the refusal came first. No row may generate successfully, or this check
            // would fail for the rows after it.
            EXPECT_FALSE(prefs().contient("mf_entete"));
        }
        // The list shows the currency only when it is one of its codes.
        auto* liste = trouver<QComboBox>(e, "devise");
        // For EURO the list has no current entry, index -1, although the screen goes on using that
        // code in the figures and the words.
        EXPECT_EQ(liste->currentIndex() >= 0, QString(c.devise) != "EURO");
        if (liste->currentIndex() >= 0) EXPECT_EQ(liste->currentText(), c.devise);
    }
}

TEST_F(MessagerieTest, LaSaisieDuMontantNAccepteQueChiffresPointEtVirgule)
{
    auto* e = ouvrir();
    // Sent as separate key presses so that the field's filter sees each character: the letters,
    // the space and the minus are dropped, leaving 1, 2, the comma and 5.
    QTest::keyClicks(trouver<QLineEdit>(e, "montant"), "1a2 b,-5e");
    EXPECT_EQ(texte(e, "montant"), "12,5");
    // The words follow each keystroke and a picked currency.
    EXPECT_EQ(trouver<QLabel>(e, "montantEnLettres")->text(), "Douze dollars américains et cinquante cents.");
    auto* liste = trouver<QComboBox>(e, "devise");
    liste->setCurrentIndex(liste->findText("ZMW"));
    // setCurrentIndex does not emit activated, the signal Qt keeps for a choice made by the user,
    // so it is emitted by hand to imitate one.
    emit liste->activated(liste->currentIndex());
    EXPECT_EQ(e->devise(), "ZMW");
    // The minor unit changes with the currency too: cents become ngwees for the same 12,5.
    EXPECT_EQ(trouver<QLabel>(e, "montantEnLettres")->text(), "Douze kwachas zambiens et cinquante ngwees.");
}

// An amount above the bound of typed amounts is no amount: no words, and the generation is
// refused as for an amount that does not read.
TEST_F(MessagerieTest, UnMontantTropGrandEstDitDansLaBoiteEtRefuseALaGeneration)
{
    auto* e = ouvrir();
    // The text is digits alone, so the keyboard filter has nothing to object to; the bound is what
    // refuses it.
    saisir(e, "montant", "1000000000000000");
    EXPECT_FALSE(trouver<QLabel>(e, "montantEnLettres")->isVisibleTo(e));
    cliquer(e, "genererDocument");
    // The bound is printed from nombres::montantMaximal, so the expected message follows the
    // constant if it changes.
    EXPECT_EQ(message(e), QStringLiteral("Saisissez un montant supérieur à zéro. Le montant dépasse ") + nombres::montantSouple(nombres::montantMaximal) + '.');
    EXPECT_FALSE(f->superpose("feuilleFormat"));
    // A refusal must not leave the screen in its generating state, or the button would stay
    // disabled; the typed amount remains for correction.
    EXPECT_FALSE(e->enGeneration());
    EXPECT_TRUE(trouver<QPushButton>(e, "genererDocument")->isEnabled());
    EXPECT_EQ(texte(e, "montant"), "1000000000000000");
}

TEST_F(MessagerieTest, ImagesChoisiesCopieesEtGardees)
{
    auto* e = ouvrir();
    // The name has a space and an upper-case suffix on purpose: the copy is called mf_logo.png,
    // taking the preference key as its name and the suffix in lower case.
    pickerRepond(image("Mon Logo.PNG"));
    cliquer(e, "vignetteLogo");
    EXPECT_EQ(message(e), "Logo enregistré.");
    EXPECT_EQ(BandeauMessage::courant(e)->fond(), couleurs::vertFonce);
    EXPECT_TRUE(QFile::exists(dossierImages() + "/mf_logo.png"));
    EXPECT_EQ(prefs().getString("mf_logo"), dossierImages() + "/mf_logo.png");
    EXPECT_EQ(trouver<QToolButton>(e, "vignetteLogo")->text(), "Logo");
    // An empty icon name is how these tests recognise a tile that shows a picture in place of its
    // "add" icon.
    EXPECT_EQ(iconeDe(trouver<QToolButton>(e, "vignetteLogo")), "");
    EXPECT_TRUE(trouverAffiche(e, "reprendreLogo"));
    EXPECT_FALSE(trouverAffiche(e, "aucunLogo"));

    // A JPEG afterwards: both files stay, the JPEG is the one kept.
    pickerRepond(image("autre.jpg", Qt::blue));
    cliquer(e, "vignetteLogo");
    EXPECT_TRUE(QFile::exists(dossierImages() + "/mf_logo.png"));
    EXPECT_TRUE(QFile::exists(dossierImages() + "/mf_logo.jpg"));
    // Since both copies exist, the preference alone tells which one is in use; it has to hold the
    // full path, suffix included.
    EXPECT_EQ(prefs().getString("mf_logo"), dossierImages() + "/mf_logo.jpg");

    for (const char* nom : {"Signature", "Cachet"}) {
        pickerRepond(image(QStringLiteral("%1.png").arg(nom), Qt::darkGreen));
        cliquer(e, QStringLiteral("vignette") + nom);
        EXPECT_EQ(message(e), QStringLiteral("%1 enregistré.").arg(nom));
        // The preference key doubles as the file's base name: "Signature" gives mf_signature,
        // stored as mf_signature.png.
        const QString cle = QStringLiteral("mf_") + QString(nom).toLower();
        EXPECT_EQ(prefs().getString(cle), dossierImages() + '/' + cle + ".png");
        EXPECT_EQ(iconeDe(trouver<QToolButton>(e, QStringLiteral("vignette") + nom)), "");
    }

    // The next opening finds them again.
    auto* suivante = ouvrir();
    EXPECT_TRUE(trouverAffiche(suivante, "reprendreLogo"));
    EXPECT_EQ(iconeDe(trouver<QToolButton>(suivante, "vignetteCachet")), "");
    // A kept file removed since is ignored without a word; its preference stays.
    QFile::remove(dossierImages() + "/mf_cachet.png");
    auto* troisieme = ouvrir();
    EXPECT_EQ(iconeDe(trouver<QToolButton>(troisieme, "vignetteCachet")), "add_photo_alternate");
    EXPECT_TRUE(prefs().contient("mf_cachet"));
    EXPECT_EQ(message(troisieme), "");
}

TEST_F(MessagerieTest, ChoixAnnuleOuImpossible)
{
    auto* e = ouvrir();
    // An empty path makes the fake picker answer as if the user had cancelled.
    pickerRepond(QString());
    cliquer(e, "vignetteSignature");
    EXPECT_EQ(message(e), "");
    EXPECT_FALSE(prefs().contient("mf_signature"));

    // A file that is no image: refused, nothing copied or kept.
    const QString faux = dossier() + "/faux.png";
    QFile fichier(faux);
    ASSERT_TRUE(fichier.open(QIODevice::WriteOnly));
    fichier.write("pas une image");
    fichier.close();
    pickerRepond(faux);
    cliquer(e, "vignetteSignature");
    EXPECT_TRUE(message(e).startsWith("Image non chargée : ")) << message(e).toStdString();
    EXPECT_EQ(BandeauMessage::courant(e)->fond(), couleurs::rougeFonce);
    EXPECT_FALSE(QFile::exists(dossierImages() + "/mf_signature.png"));
    EXPECT_FALSE(prefs().contient("mf_signature"));

    // No image picker on this platform.
    Canaux::instance().retirer(canal::images);
    cliquer(e, "vignetteCachet");
    EXPECT_TRUE(message(e).startsWith("Image non chargée : ")) << message(e).toStdString();
}

TEST_F(MessagerieTest, RetourAuLogoDeLEntreprise)
{
    struct Cas {
        bool logoEntreprise;
        const char* message;
        const char* legende;
    };
    // Going back to the company logo has two outcomes: the logo exists and the tile is captioned
    // "Logo (entreprise)", or there is none and the tile returns to its plain caption with the "no
    // logo" note.
    for (const Cas& c : {Cas{true, "Logo de l'entreprise rétabli.", "Logo (entreprise)"}, Cas{false, "Aucun logo d'entreprise enregistré.", "Logo"}}) {
        // The folder is emptied in each round; otherwise the logo.jpg of the first would still be
        // found in the second, which needs a company without one.
        QDir(dossierImages()).removeRecursively();
        QDir().mkpath(dossierImages());
        if (c.logoEntreprise) QImage(image("source.png", Qt::black)).save(dossierImages() + "/logo.jpg");
        pickerRepond(image("choisi.png", Qt::yellow));
        // Opened after logo.jpg is written, so the tile's first caption already reflects the
        // company logo.
        auto* e = ouvrir();
        EXPECT_EQ(trouver<QToolButton>(e, "vignetteLogo")->text(), QString::fromUtf8(c.legende));
        cliquer(e, "vignetteLogo");
        EXPECT_EQ(trouver<QToolButton>(e, "vignetteLogo")->text(), "Logo");
        cliquer(e, "reprendreLogo");
        EXPECT_EQ(message(e), QString::fromUtf8(c.message));
        // Removing the preference is what undoes the choice. It also means the second round starts
        // without a chosen logo.
        EXPECT_FALSE(prefs().contient("mf_logo"));
        EXPECT_TRUE(QFile::exists(dossierImages() + "/mf_logo.png"));   // the copy stays
        EXPECT_EQ(trouver<QToolButton>(e, "vignetteLogo")->text(), QString::fromUtf8(c.legende));
        EXPECT_FALSE(trouverAffiche(e, "reprendreLogo"));
        EXPECT_EQ(trouverAffiche(e, "aucunLogo") != nullptr, !c.logoEntreprise);
    }
}

TEST_F(MessagerieTest, GenerationRetientLesSaisiesEtExporteLePdf)
{
    auto* e = ouvrir();
    remplir(e);
    saisir(e, "lieu", " Kinshasa ");
    // The amount marker appears twice to show that all its occurrences are replaced, and the outer
    // spaces show that the body is stored exactly as typed.
    ecrire(e, "corps", "Montant : {MONTANT}, soit {LETTRES}. Rappel : {MONTANT}.\n\n  Second paragraphe.  ");
    ecrire(e, "coordonneesBancaires", "Banque Lumbu  \nCompte 42");
    auto* curseur = trouver<QSlider>(e, "tailleCachet");
    curseur->setValue(150);
    EXPECT_EQ(trouver<QLabel>(e, "legendeTailleCachet")->text(), "Taille du cachet : 150 pt  (52.9 mm)");
    // Nothing is kept before a generation.
    EXPECT_FALSE(prefs().contient("mf_taille_cachet"));

    // The steps of generer() are written out here because the checks have to run while the format
    // sheet is still open.
    cliquer(e, "genererDocument");
    ASSERT_TRUE(attendreQue([&] { return f->superpose("feuilleFormat") != nullptr; }));
    auto* bouton = trouver<QPushButton>(e, "genererDocument");
    EXPECT_FALSE(bouton->isEnabled());
    EXPECT_EQ(bouton->accessibleName(), "Génération…");
    EXPECT_TRUE(trouverAffiche(e, "roueGeneration"));
    // Entries are stored before a format is picked. The place and the subject are trimmed, whereas
    // the bank details and the body keep their spaces and line breaks.
    EXPECT_EQ(prefs().getString("mf_lieu"), "Kinshasa");
    EXPECT_EQ(prefs().getString("mf_objet"), "Provision de trésorerie");
    EXPECT_EQ(prefs().getString("mf_banque"), "Banque Lumbu  \nCompte 42");
    EXPECT_EQ(prefs().getString("mf_corps"), "Montant : {MONTANT}, soit {LETTRES}. Rappel : {MONTANT}.\n\n  Second paragraphe.  ");
    EXPECT_EQ(prefs().getString("mf_entete"), "Alpha Sarl");
    EXPECT_EQ(prefs().getString("mf_pour"), "Pour Alpha Sarl");
    EXPECT_EQ(prefs().getDouble("mf_taille_cachet"), 150.0);
    // The logo slider was not touched, yet its size is stored as well: a generation keeps the
    // sizes in force, defaults included.
    EXPECT_EQ(prefs().getDouble("mf_taille_logo"), 62.0);
    // The reference belongs to one letter, so it is not carried over to the next.
    EXPECT_FALSE(prefs().contient("mf_reference"));
    auto* feuille = f->superpose("feuilleFormat");
    EXPECT_EQ(trouver<QLabel>(feuille, "titreFeuille")->text(), "Document généré");
    EXPECT_TRUE(trouver<QLabel>(feuille, "noteFormat")->text().startsWith("L'image s'affiche directement"));
    cliquer(feuille, "choixPdf");
    QDialog* d = nullptr;
    ASSERT_TRUE(attendreQue([&] { return (d = dialogue<QDialog>("dialogueFichier")) != nullptr; }));
    // The button must be usable again as soon as the result dialog is up, without waiting for it
    // to be closed.
    EXPECT_TRUE(bouton->isEnabled());
    EXPECT_EQ(bouton->accessibleName(), "Générer le document");
    EXPECT_EQ(d->windowTitle(), "PDF prêt");
    EXPECT_EQ(trouver<QLabel>(d, "nomFichier")->text(), "messagerie_261218_100000.pdf");
    for (const char* b : {"afficher", "partager", "imprimer", "fermer"}) EXPECT_NE(trouver<QPushButton>(d, b), nullptr) << b;

    const QString chemin = QDir::tempPath() + "/messagerie_261218_100000.pdf";
    EXPECT_EQ(e->dernierFichier(), chemin);
    QFile fichier(chemin);
    ASSERT_TRUE(fichier.open(QIODevice::ReadOnly));
    const QByteArray pdf = fichier.readAll();
    EXPECT_EQ(pagesPdf(pdf), 1);
    EXPECT_NEAR(taillePagePdf(pdf).width(), 595.28, 0.5);
    EXPECT_NEAR(taillePagePdf(pdf).height(), 841.89, 0.5);
    // Raw mode makes pdftotext follow the order of the page's content, and simplified() turns line
    // breaks into single spaces, so a sentence wrapped in the letter can still be found whole.
    const QString t = pdftotext(pdf, {QStringLiteral("-raw")}).replace(QChar(0x202F), ' ').simplified();
    EXPECT_EQ(t.count("1 500,50 USD"), 2) << t.toStdString();
    EXPECT_TRUE(t.contains("soit Mille cinq cents dollars américains et cinquante cents.")) << t.toStdString();
    // The letterhead is expected in capitals although the field holds "Alpha Sarl"; the signature
    // line keeps the case as typed.
    for (const char* attendu : {"ALPHA SARL", "MESSAGERIE FINANCIÈRE", "Réf. : REF-77", "Kinshasa, le 18/12/2026",
                                "À l'attention de Monsieur Kabeya", "Banque Lumbu", "Objet : Provision de trésorerie",
                                "Second paragraphe.", "Pour Alpha Sarl", "Jean Mukendi", "TÉL : 0990000001"})
        EXPECT_TRUE(t.contains(QString::fromUtf8(attendu))) << attendu << "\n" << t.toStdString();
    cliquer(d, "fermer");
    EXPECT_TRUE(attendreQue([] { return dialogue<QDialog>("dialogueFichier") == nullptr; }));
    EXPECT_EQ(f->route(), "MessagerieFinanciereScreen");
}

TEST_F(MessagerieTest, ImageHauteDefinitionA200Points)
{
    auto* e = ouvrir();
    remplir(e);
    QDialog* d = generer(e, "choixImage");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->windowTitle(), "Image prête");
    EXPECT_EQ(trouver<QLabel>(d, "nomFichier")->text(), "messagerie_261218_100000.png");
    EXPECT_EQ(trouver<QPushButton>(d, "imprimer"), nullptr);
    const QImage png(QDir::tempPath() + "/messagerie_261218_100000.png");
    ASSERT_FALSE(png.isNull());
    // The page's size in points at 200 dots per inch: about 1654 × 2339 pixels for an A4 page.
    const QSizeF page = taillePagePdf(e->_composer());
    // 595.28 points × 200 / 72 gives 1653.6, rounded to 1654, and 841.89 gives 2338.6, rounded to
    // 2339. Composing the PDF again supplies the page size the picture is compared with.
    EXPECT_EQ(png.size(), (page * 200 / 72).toSize());
    EXPECT_NEAR(png.width(), 1654, 2);
    EXPECT_NEAR(png.height(), 2339, 2);
    // On white, with the letter drawn: the letterhead's band holds ink, the right margin none.
    auto encre = [&png](QRect zone) {
        int n = 0;
        // Sampling one pixel in two in both directions looks at a quarter of the zone, which is
        // enough to tell print from paper; grey below 128 counts as ink.
        for (int y = zone.top(); y <= zone.bottom(); y += 2)
            for (int x = zone.left(); x <= zone.right(); x += 2) n += qGray(png.pixel(x, y)) < 128 ? 1 : 0;
        return n;
    };
    EXPECT_GT(encre(QRect(156, 106, 600, 60)), 50);
    // The strip runs from x = 1514 to 1643, inside the right margin, so one dark sample there
    // would mean that content spills out.
    EXPECT_EQ(encre(QRect(1654 - 140, 0, 130, 2339)), 0);
    EXPECT_EQ(qGray(png.pixel(5, 5)), 255);
    cliquer(d, "afficher");
    ASSERT_TRUE(attendreQue([&] { return f->route() == "ApercuImage"; }));
    auto* apercu = f->courant();
    patienter(100);
    // Captures go to the folder named by ZOLT_CAPTURES, or to the test's own folder when it is not
    // set.
    f->fenetre->grab().save(QDir(qEnvironmentVariable("ZOLT_CAPTURES", dossier())).filePath("messagerie_apercu.png"));
    auto* vue = trouver<QLabel>(apercu, "imageApercu");
    ASSERT_TRUE(attendreQue([&] { return !vue->pixmap().isNull(); }));
    const QSize avant = vue->pixmap().size();
    auto* a = qobject_cast<ApercuImage*>(apercu);
    ASSERT_NE(a, nullptr);
    // Twenty steps of 1.25 would multiply the size by about 87, so the zoom must stop at its
    // ceiling of 6, reached on the ninth step.
    for (int i = 0; i < 20; ++i) a->zoomer(1.25);
    EXPECT_DOUBLE_EQ(a->zoom(), 6.0);
    EXPECT_NEAR(vue->pixmap().width(), avant.width() * 6, 6);
    // Down from 6, the ninth step of 0.8 would pass below 1; the floor holds the zoom at exactly 1
    // for the remaining steps.
    for (int i = 0; i < 20; ++i) a->zoomer(0.8);
    EXPECT_DOUBLE_EQ(a->zoom(), 1.0);
}

TEST_F(MessagerieTest, ActionsDuDialogue)
{
    QList<QCborMap> partages;
    // The fake share channel records what it receives and reports success, so the file list and
    // the text can be checked without a system share sheet.
    Canaux::instance().enregistrer(canal::partage, gestionnaireCbor([&](const QString&, const QCborValue& a) {
        partages << a.toMap();
        return ReponseCanal::succes();
    }));
    FauxDialogue impression(FauxDialogue::Reponse::imprime);
    auto* e = ouvrir();
    remplir(e);
    const QString chemin = QDir::tempPath() + "/messagerie_261218_100000.pdf";

    QDialog* d = generer(e, "choixPdf");
    ASSERT_NE(d, nullptr);
    cliquer(d, "partager");
    ASSERT_TRUE(attendreQue([&] { return !partages.isEmpty(); }));
    EXPECT_EQ(partages[0].value(QStringLiteral("fichiers")).toArray().toVariantList(), QVariantList{chemin});
    // The PDF is shared with the letter's subject, trimmed, as its accompanying text.
    EXPECT_EQ(partages[0].value(QStringLiteral("texte")).toString(), "Provision de trésorerie");

    d = generer(e, "choixPdf");
    ASSERT_NE(d, nullptr);
    cliquer(d, "imprimer");
    ASSERT_TRUE(attendreQue([&] { return !impression.ouvertures().isEmpty(); }));
    const auto o = impression.ouvertures().first();
    // The print dialog must be given the A4 format together with the letter itself, which the
    // signatory's name identifies.
    EXPECT_EQ(o.format, FormatPdf::a4());
    EXPECT_TRUE(pdftotext(o.pdf).contains("Jean Mukendi"));

    d = generer(e, "choixPdf");
    ASSERT_NE(d, nullptr);
    cliquer(d, "afficher");
    ASSERT_TRUE(attendreQue([&] { return f->route() == "LirePDF"; }));
    // The reader was pushed over the form; it is popped so that the next generation starts from
    // the form again.
    f->nav->pop();

    // The image's preview shares the image alone.
    d = generer(e, "choixImage");
    ASSERT_NE(d, nullptr);
    cliquer(d, "partager");
    ASSERT_TRUE(attendreQue([&] { return partages.size() == 2; }));
    EXPECT_EQ(partages[1].value(QStringLiteral("fichiers")).toArray().toVariantList(),
              QVariantList{QDir::tempPath() + "/messagerie_261218_100000.png"});
    d = generer(e, "choixImage");
    ASSERT_NE(d, nullptr);
    cliquer(d, "afficher");
    ASSERT_TRUE(attendreQue([&] { return f->route() == "ApercuImage"; }));
    cliquer(f->courant(), "partagerImage");
    // No polling here: the preview's share has to reach the channel during the click itself.
    ASSERT_EQ(partages.size(), 3);
    EXPECT_EQ(partages[2].value(QStringLiteral("texte")).toString(), "");
}

TEST_F(MessagerieTest, DeuxExportsDeLaMemeSecondeSeRemplacent)
{
    auto* e = ouvrir();
    remplir(e);
    QDialog* d = generer(e, "choixPdf");
    ASSERT_NE(d, nullptr);
    cliquer(d, "fermer");
    // A different signatory marks the second letter, so the text of the file tells which export it
    // came from.
    saisir(e, "nomSignataire", "Autre Signataire");
    d = generer(e, "choixPdf");
    ASSERT_NE(d, nullptr);
    cliquer(d, "fermer");
    const QStringList fichiers = QDir(QDir::tempPath()).entryList({"messagerie_*"}, QDir::Files);
    // The clock is fixed, so both exports get the same name; a single entry shows that the second
    // did not create a numbered sibling.
    EXPECT_EQ(fichiers, QStringList{"messagerie_261218_100000.pdf"});
    QFile fichier(QDir::tempPath() + "/messagerie_261218_100000.pdf");
    ASSERT_TRUE(fichier.open(QIODevice::ReadOnly));
    const QString t = pdftotext(fichier.readAll());
    EXPECT_TRUE(t.contains("Autre Signataire"));
    EXPECT_FALSE(t.contains("Jean Mukendi"));
}

TEST_F(MessagerieTest, EchecsQuiGardentLeFormulaire)
{
    auto* e = ouvrir();
    remplir(e);
    // The sheet dismissed: no export, the button usable again.
    cliquer(e, "genererDocument");
    ASSERT_TRUE(attendreQue([&] { return f->superpose("feuilleFormat") != nullptr; }));
    // Closing the sheet without a choice has to end the generation, or enGeneration() would stay
    // true and the button disabled.
    qobject_cast<FeuilleBas*>(f->superpose("feuilleFormat"))->fermer();
    ASSERT_TRUE(attendreQue([&] { return !e->enGeneration(); }));
    EXPECT_TRUE(QDir(QDir::tempPath()).entryList({"messagerie_*"}, QDir::Files).isEmpty());

    // A temporary file that cannot be written: a red message, nothing lost.
    ASSERT_TRUE(QDir().mkpath(QDir::tempPath() + "/messagerie_261218_100000.pdf"));
    QDialog* d = nullptr;
    cliquer(e, "genererDocument");
    ASSERT_TRUE(attendreQue([&] { return f->superpose("feuilleFormat") != nullptr; }));
    cliquer(f->superpose("feuilleFormat"), "choixPdf");
    ASSERT_TRUE(attendreQue([&] { return message(e).startsWith("Fichier non enregistré : "); })) << message(e).toStdString();
    EXPECT_EQ(BandeauMessage::courant(e)->fond(), couleurs::rougeFonce);
    d = dialogue<QDialog>("dialogueFichier");
    // A failed write must end with the banner and not with a dialog offering to show or share a
    // file that does not exist.
    EXPECT_EQ(d, nullptr);
    EXPECT_EQ(texte(e, "nomSignataire"), "Jean Mukendi");

    // A kept logo that no longer decodes fails the generation with its reason.
    QDir().mkpath(dossierImages());
    // No logo has been chosen in this test, so the company's logo.png is the one the new screen
    // takes up. It is written before the opening, and its content is not a picture.
    QFile logo(dossierImages() + "/logo.png");
    ASSERT_TRUE(logo.open(QIODevice::WriteOnly));
    logo.write("abimé");
    logo.close();
    auto* suivante = ouvrir();
    remplir(suivante);
    cliquer(suivante, "genererDocument");
    // Read straight after the click: composing fails before any format is asked for, so there is
    // neither a sheet nor a file to wait for.
    EXPECT_TRUE(message(suivante).startsWith("Génération impossible : image illisible")) << message(suivante).toStdString();
    EXPECT_FALSE(f->superpose("feuilleFormat"));
    EXPECT_TRUE(trouver<QPushButton>(suivante, "genererDocument")->isEnabled());
}

TEST_F(MessagerieTest, FermerLEcranPendantLeChoixDuFormat)
{
    auto* e = ouvrir();
    remplir(e);
    cliquer(e, "genererDocument");
    ASSERT_TRUE(attendreQue([&] { return f->superpose("feuilleFormat") != nullptr; }));
    // QPointer turns null when the widget is destroyed, so the end of the screen can be observed
    // without touching a dead pointer.
    QPointer<QWidget> ecran(e);
    f->nav->pop();
    // Deletions posted by deleteLater are delivered explicitly, as ordinary event processing may
    // hold them back until control returns to an outer loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(attendreQue([&] { return ecran.isNull(); }));
    EXPECT_EQ(f->route(), "ProfileScreen");
    // The sheet goes with its screen; the entries stored at generation stay.
    EXPECT_TRUE(attendreQue([&] { return f->superpose("feuilleFormat") == nullptr; }));
    EXPECT_EQ(prefs().getString("mf_signataire"), "Jean Mukendi");
    // A short wait gives any leftover step of the interrupted generation time to run; opening a
    // result dialog after the screen is gone would be caught below.
    patienter(50);
    EXPECT_EQ(dialogue<QDialog>("dialogueFichier"), nullptr);
}

TEST_F(MessagerieTest, ImagesALaLargeurDuBureauEtEtroite)
{
    pickerRepond(image("logo_choisi.png", QColor(0x15, 0x65, 0xc0), {240, 120}));
    // The same form is laid out at a desktop width and at a narrow one, and captured at both.
    for (int largeur : {1366, 820}) {
        auto* e = ouvrir(largeur);
        saisir(e, "montant", "1500,5");
        // The logo is picked at the first width alone; the second opening finds it again through
        // its preference.
        if (largeur == 1366) cliquer(e, "vignetteLogo");
        saisir(e, "referenceCourrier", "REF-2026-118");
        saisir(e, "lieu", "Kinshasa");
        saisir(e, "destinataire", "Monsieur le Gérant de Beta Change");
        saisir(e, "objet", "Provision de trésorerie");
        saisir(e, "civilite", "Monsieur le Gérant,");
        saisir(e, "nomSignataire", "Jean Mukendi");
        saisir(e, "fonction", "Directeur général");
        ecrire(e, "coordonneesBancaires", "Banque Lumbu\nCompte 00012345-67\nSWIFT LUMBCDKI");
        // Pending layout work is processed first, so the positions measured below are the final
        // ones.
        QCoreApplication::processEvents();
        // Every field stays inside the screen's width.
        for (auto* champ : e->findChildren<QLineEdit*>())
            if (champ->isVisible()) EXPECT_LE(champ->mapTo(e, QPoint(champ->width(), 0)).x(), e->width()) << champ->objectName().toStdString();
        auto* bouton = trouver<QPushButton>(e, "genererDocument");
        EXPECT_LE(bouton->geometry().right(), e->width());
        EXPECT_LE(bouton->geometry().bottom(), e->height());
        const QDir captures(qEnvironmentVariable("ZOLT_CAPTURES", dossier()));
        f->fenetre->grab().save(captures.filePath(QStringLiteral("messagerie_%1.png").arg(largeur)));
        auto* defilement = trouver<QScrollArea>(e, "defilementFormulaire");
        // The picture settings are scrolled into view, for a second capture that shows the size
        // sliders.
        defilement->ensureWidgetVisible(trouver<QWidget>(e, "tailleCachet"));
        QCoreApplication::processEvents();
        f->fenetre->grab().save(captures.filePath(QStringLiteral("messagerie_images_%1.png").arg(largeur)));
        // The export is run at the narrow width, so the format sheet and the result dialog are
        // captured over the tighter layout, and the letter is copied beside them.
        if (largeur == 820) {
            cliquer(e, "genererDocument");
            ASSERT_TRUE(attendreQue([&] { return f->superpose("feuilleFormat") != nullptr; }));
            patienter(300);
            f->fenetre->grab().save(captures.filePath("messagerie_format.png"));
            cliquer(f->superpose("feuilleFormat"), "choixPdf");
            QDialog* d = nullptr;
            ASSERT_TRUE(attendreQue([&] { return (d = dialogue<QDialog>("dialogueFichier")) != nullptr; }));
            d->grab().save(captures.filePath("messagerie_dialogue.png"));
            cliquer(d, "fermer");
            QFile::copy(e->dernierFichier(), captures.filePath("messagerie_lettre.pdf"));
        }
    }
}
}
