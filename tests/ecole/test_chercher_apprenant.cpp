// Finding a learner from his card's QR code: a wedge scan or a picture of the card, locally or
// online, with his placement, guardian and fee balance, and the messages of an unknown code.
#include "components/icone.h"
#include "ecole/apprenants_screen.h"
#include "ecole/chercher_apprenant_screen.h"
#include "historique/scanner_screen.h"
#include "outils_ecole.h"
#include "plateforme/canaux.h"
#include "services/pdf/codes_pdf.h"
#include <QCborMap>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>

namespace zolt::test {
namespace {

// Base of both the tests that run in two modes and the local-only payment test. It seeds one
// learner with two payments and drives the screen through the real scanner instead of calling the
// search directly.
class ChercherApprenantLocal : public AvecEcole {
protected:
    void SetUp() override
    {
        AvecEcole::SetUp();
        // The stored "paye" of 120.5 equals the two payments seeded below, 100 + 20.5, so the same
        // expected balance, 300 - 120.5 = 179.50, holds in both modes. Change one and the other
        // must follow.
        semerApprenant("MAT-001", "Kabila", "Jean",
                       {{"postnom", "Mutombo"}, {"sexe", "M"}, {"section", "SCI"}, {"classe", "no"}, {"optiona", "no"}, {"date_naissance", "2010-04-02"},
                        {"tutaire", "Marie Kabila"}, {"tel_tutaire", "0990001122"}, {"tot_frais", 300.0}, {"paye", "120.5"}});
        // Locally the paid total is the sum of the learner's school fees of the year.
        prefs().setString("annee", "2025-2026");
        // The year given here has to match the "annee" preference, since the local total counts
        // the payments of that year.
        semerPaiement("MAT-001", 100, "2025-2026");
        semerPaiement("MAT-001", 20.5, "2025-2026");
    }

    ChercherApprenantScreen* ouvrir(Fenetre& f)
    {
        auto* e = new ChercherApprenantScreen;
        f.nav->push(e);
        return e;
    }

    // Opens the scanner from the screen's button and waits for it.
    void ouvrirScanner(Fenetre& f, ChercherApprenantScreen* e)
    {
        QTest::mouseClick(trouver<QPushButton>(e, "boutonScanner"), Qt::LeftButton);
        // An ASSERT in a helper leaves only the helper: the calling test goes on, with a failure
        // recorded. It also forces the helper to return void.
        ASSERT_TRUE(attendreQue([&] { return qobject_cast<ScannerScreen*>(f.courant()) != nullptr; }));
    }

    // Scans with the keyboard wedge: the code typed into the scanner's field, then Enter.
    void scanner(Fenetre& f, ChercherApprenantScreen* e, const QString& code)
    {
        ouvrirScanner(f, e);
        auto* champ = trouver<QLineEdit>(f.courant(), "saisieScanner");
        champ->setText(code);
        QTest::keyClick(champ, Qt::Key_Return);
        // Three conditions are needed: the scanner has closed, the search has ended, and the last
        // code is the one just typed. Without the code check, a second scan could pass on the
        // state left by the first. The comparison is exact, spaces included.
        ASSERT_TRUE(attendreQue([&] { return f.courant() == e && !e->recherche() && e->dernierCode() == code; }));
    }

    // A missing label gives "<absent>", so the test fails with a readable mismatch instead of
    // dereferencing null. The name goes through fromUtf8 because some object names carry accents,
    // such as "valeur_Téléphone".
    static QString texteDe(QWidget* e, const char* nom)
    {
        auto* l = trouverAffiche<QLabel>(e, QString::fromUtf8(nom));
        return l ? l->text() : QStringLiteral("<absent>");
    }
    static bool affiche(QWidget* e, const char* nom) { return trouverAffiche<QWidget>(e, QString::fromUtf8(nom)) != nullptr; }
};

// WithParamInterface is used rather than TestWithParam because the fixture already inherits the
// test class through AvecEcole, and a second copy of that base would be ambiguous. The parameter
// is true for online.
class ChercherApprenant : public ChercherApprenantLocal, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        ChercherApprenantLocal::SetUp();
        // The mode is switched after the seeding, so both modes start from the same learner and
        // payments.
        enLigne(GetParam());
    }
};

TEST_P(ChercherApprenant, AWedgeScanShowsTheLearnerHisPlacementGuardianAndBalance)
{
    Fenetre f(1366, 800);
    auto* e = ouvrir(f);
    EXPECT_EQ(e->titre()->text(), "Chercher un Apprenant");
    EXPECT_EQ(texteDe(e, "titreScan"), "Scanner la carte de l'Apprenant");
    EXPECT_EQ(trouver<QPushButton>(e, "boutonScanner")->text(), "Scanner");
    // Checked before any scan, so that the code and sheet found later are known to come from the
    // scan.
    EXPECT_FALSE(affiche(e, "codeScanne"));
    EXPECT_FALSE(affiche(e, "feuilleApprenant"));

    scanner(f, e, "MAT-001");
    EXPECT_EQ(texteDe(e, "codeScanne"), "Code : MAT-001");
    EXPECT_EQ(trouver<QPushButton>(e, "boutonScanner")->text(), "Nouveau scan");
    EXPECT_TRUE(trouver<QPushButton>(e, "boutonScanner")->isEnabled());
    EXPECT_FALSE(affiche(e, "boiteErreur"));
    // The name reads nom, postnom, prenom, whatever the order of the seeded fields.
    EXPECT_EQ(texteDe(e, "nomComplet"), "Kabila Mutombo Jean");
    EXPECT_EQ(texteDe(e, "initiale"), "K");
    EXPECT_EQ(texteDe(e, "matricule"), "MAT-001");
    EXPECT_EQ(texteDe(e, "sexe"), "♂ Masculin");
    // Section and class as stored ("no" shown); an option of "no" has no line.
    EXPECT_EQ(texteDe(e, "valeur_Section"), "SCI");
    EXPECT_EQ(texteDe(e, "valeur_Classe"), "no");
    EXPECT_FALSE(affiche(e, "valeur_Option"));
    EXPECT_EQ(texteDe(e, "valeur_Date de naissance"), "2010-04-02");
    EXPECT_EQ(texteDe(e, "valeur_Nom"), "Marie Kabila");
    EXPECT_EQ(texteDe(e, "valeur_Téléphone"), "0990001122");
    EXPECT_EQ(texteDe(e, "totalAPayer"), "300.00");
    EXPECT_EQ(texteDe(e, "paye"), "120.50");
    EXPECT_EQ(texteDe(e, "solde"), "179.50");
    // A balance above zero is red and repeated in a "Solde restant" line. The next test covers the
    // other side: green, and no such line.
    EXPECT_TRUE(trouver<QLabel>(e, "solde")->styleSheet().contains("#c62828"));
    EXPECT_EQ(texteDe(e, "texteSoldeRestant"), "Solde restant : 179.50");
    EXPECT_EQ(e->apprenant()->value("code").toString(), "MAT-001");
}

TEST_P(ChercherApprenant, EachSheetFollowsItsLearnersOwnValues)
{
    // Mixes "no" and empty values with real ones to show which lines disappear: the empty section,
    // the birth date of "no" and the guardian of "no". The total paid, 150, exceeds the 100 due.
    semerApprenant("MAT-002", "Ilunga", "Awa",
                   {{"sexe", "no"}, {"section", ""}, {"classe", "6B"}, {"optiona", "BIO"}, {"date_naissance", "no"}, {"tutaire", "no"},
                    {"tel_tutaire", "0812223344"}, {"tot_frais", 100.0}, {"paye", 150.0}});
    semerPaiement("MAT-002", 150, "2025-2026");
    semerApprenant("MAT-003", "", "", {{"postnom", ""}, {"sexe", ""}, {"tot_frais", "abc"}});
    Fenetre f(1366, 800);
    auto* e = ouvrir(f);

    scanner(f, e, "MAT-002");
    EXPECT_EQ(texteDe(e, "nomComplet"), "Ilunga no Awa");
    // Only "M" has given Masculin in these tests; "no" here and the empty value of MAT-003 both
    // read as Féminin.
    EXPECT_EQ(texteDe(e, "sexe"), "♀ Féminin");
    EXPECT_FALSE(affiche(e, "valeur_Section"));
    EXPECT_EQ(texteDe(e, "valeur_Classe"), "6B");
    EXPECT_EQ(texteDe(e, "valeur_Option"), "BIO");
    EXPECT_FALSE(affiche(e, "valeur_Date de naissance"));
    // No guardian, no guardian card, even with a phone number.
    EXPECT_FALSE(affiche(e, "carteTuteur"));
    // 100 - 150 = -50: an overpayment stays negative instead of being cut to zero, and counts as
    // nothing left to pay.
    EXPECT_EQ(texteDe(e, "solde"), "-50.00");
    EXPECT_TRUE(trouver<QLabel>(e, "solde")->styleSheet().contains("#2e7d32"));
    EXPECT_FALSE(affiche(e, "soldeRestant"));

    // Each scan replaces the sheet before.
    scanner(f, e, "MAT-003");
    // findChildren also returns hidden widgets, so a count of 1 proves that the old sheet was
    // removed and not merely hidden.
    EXPECT_EQ(e->findChildren<QWidget*>("feuilleApprenant").size(), 1);
    EXPECT_EQ(texteDe(e, "initiale"), "?");
    EXPECT_EQ(texteDe(e, "sexe"), "♀ Féminin");
    // The fee total "abc" is not a number and counts as 0. With no payment the balance is exactly
    // 0, which also shows no remaining line.
    EXPECT_EQ(texteDe(e, "totalAPayer"), "0.00");
    EXPECT_EQ(texteDe(e, "solde"), "0.00");
    EXPECT_FALSE(affiche(e, "soldeRestant"));
}

TEST_P(ChercherApprenant, AnUnknownOrDeletedCodeIsNotFoundAndLeavingTheScannerKeepsTheMessage)
{
    semerApprenant("MAT-SUPPR", "Efface", "Paul", {{"status", "1"}});
    Fenetre f(1366, 800);
    auto* e = ouvrir(f);
    // Starts from a successful scan, so the first failure below has a sheet to remove; on an empty
    // screen its absence would prove nothing.
    scanner(f, e, "MAT-001");
    ASSERT_TRUE(affiche(e, "feuilleApprenant"));
    // An unseeded code, a learner whose status is "1", and a known code with a leading space. The
    // last shows that codes are not trimmed: " MAT-001" does not match MAT-001.
    for (const char* code : {"INCONNU-9", "MAT-SUPPR", " MAT-001"}) {
        scanner(f, e, QString::fromUtf8(code));
        EXPECT_FALSE(affiche(e, "feuilleApprenant")) << code;
        EXPECT_TRUE(affiche(e, "boiteErreur")) << code;
        EXPECT_EQ(texteDe(e, "texteErreur"), QStringLiteral("Apprenant introuvable pour le code : ") + QString::fromUtf8(code));
        EXPECT_EQ(texteDe(e, "codeScanne"), QStringLiteral("Code : ") + QString::fromUtf8(code));
    }

    ouvrirScanner(f, e);
    // Leaves the scanner without giving a code, which must start no search and clear nothing.
    QTest::mouseClick(trouver<QToolButton>(f.courant(), "boutonRetour"), Qt::LeftButton);
    ASSERT_TRUE(attendreQue([&] { return f.courant() == e; }));
    // Nothing is expected to happen, so there is no condition to wait for; the short pause gives
    // an unwanted change time to appear.
    QTest::qWait(50);
    // The double space is intended: one belongs to the message and the other to the scanned code.
    EXPECT_EQ(texteDe(e, "texteErreur"), "Apprenant introuvable pour le code :  MAT-001");
    EXPECT_EQ(texteDe(e, "codeScanne"), "Code :  MAT-001");
    EXPECT_TRUE(trouver<QPushButton>(e, "boutonScanner")->isEnabled());
}

TEST_P(ChercherApprenant, APictureOfTheCardsQrCodeFindsTheLearner)
{
    QImage carte(400, 400, QImage::Format_RGB32);
    // A new QImage holds uninitialised pixels. The white fill also leaves a 40-pixel margin around
    // the code, the quiet zone a QR reader needs.
    carte.fill(Qt::white);
    {
        // The inner block destroys the painter before the image is saved.
        QPainter p(&carte);
        ASSERT_TRUE(CodesPdf::dessiner(p, QRectF(40, 40, 320, 320), TypeCode::Qr, QStringLiteral("MAT-001")));
    }
    const QString chemin = dossier() + "/carte.png";
    ASSERT_TRUE(carte.save(chemin));
    // Takes the place of the file picker: whatever method is called, the answer is the path of the
    // picture. It must be registered before the button is clicked.
    Canaux::instance().enregistrer(canal::fichiers, gestionnaireCbor([&](const QString&, const QCborValue&) { return ReponseCanal::succes(chemin); }));

    Fenetre f(1366, 800);
    auto* e = ouvrir(f);
    ouvrirScanner(f, e);
    QTest::mouseClick(trouver<QPushButton>(f.courant(), "boutonOuvrirImage"), Qt::LeftButton);
    // Nothing was scanned before on this screen, so it is enough that dernierCode() holds a value;
    // the text is checked below. Reading a picture gets an explicit limit of 10000.
    ASSERT_TRUE(attendreQue([&] { return f.courant() == e && e->dernierCode() && !e->recherche(); }, 10000));
    EXPECT_EQ(texteDe(e, "codeScanne"), "Code : MAT-001");
    EXPECT_EQ(texteDe(e, "nomComplet"), "Kabila Mutombo Jean");
}

TEST_P(ChercherApprenant, AUniversitySaysStudent)
{
    // Set before the screen is opened, so that the title, the scan heading and the error message
    // can all use the word for a university.
    Terms::setSecteur(QStringLiteral("UNIVERSITE"));
    Fenetre f(420, 800);
    auto* e = ouvrir(f);
    EXPECT_EQ(e->titre()->text(), "Chercher un Étudiant");
    EXPECT_EQ(texteDe(e, "titreScan"), "Scanner la carte de l'Étudiant");
    scanner(f, e, "X-404");
    EXPECT_EQ(texteDe(e, "texteErreur"), "Étudiant introuvable pour le code : X-404");
}

// Runs the five TEST_P cases twice, ten tests in all, with the mode in the name so that a failure
// tells which one broke.
INSTANTIATE_TEST_SUITE_P(Modes, ChercherApprenant, ::testing::Values(false, true),
                         [](const auto& i) { return i.param ? std::string("EnLigne") : std::string("Local"); });

// What the sheet records is what the search shows next: the learner's paid total moves with the
// payment, not when his payment sheet is opened again.
TEST_F(ChercherApprenantLocal, APaymentAtTheFeeSheetIsPaidAtTheNextScan)
{
    prefs().setString("devise", "USD");
    prefs().setString("nom", "Caissier");
    const QVariantMap a = bdd().rawQuery("SELECT * FROM apprenants WHERE code = 'MAT-001'").value(0);
    ApprenantsScreen registre;
    // Records the payment through the register's own method, without showing that screen. Its
    // first value is the school year, the same as the "annee" preference, so the payment enters
    // the total.
    ASSERT_TRUE(attendre(registre.enregistrerPaiement(a, {"2025-2026", "FRSC", "Frais scolaire", "100", "USD", "2025-10-01", "Mama", "0812223344", "Cash"})));
    Fenetre f(1366, 800);
    auto* e = ouvrir(f);
    scanner(f, e, "MAT-001");
    // 100 + 20.5 seeded, plus 100 just recorded, gives 220.50, and 300 - 220.50 leaves 79.50.
    EXPECT_EQ(texteDe(e, "paye"), "220.50");
    EXPECT_EQ(texteDe(e, "solde"), "79.50");
}

TEST_F(AvecEcole, LocallyALearnerOfAnotherBranchOfTheMerchantIsFound)
{
    semer(QStringLiteral("apprenants"), {{"code", "MAT-S2"}, {"nom", "Tshala"}, {"postnom", "no"}, {"prenom", "Ruth"}}, QStringLiteral("S2"));
    Fenetre f(1366, 800);
    auto* e = new ChercherApprenantScreen;
    f.nav->push(e);
    // Calls the search directly, since the scanner plays no part in this case.
    attendre(e->_search(QStringLiteral("MAT-S2")));
    ASSERT_TRUE(e->apprenant());
    EXPECT_EQ(e->apprenant()->value("nom").toString(), "Tshala");
}

TEST_F(AvecEcole, OnlineFailuresShowTheErrorAndTheUserCanScanAgain)
{
    enLigne(true);
    semerApprenant("MAT-001", "Kabila", "Jean");
    struct Cas {
        demo::Reponse reponse;
        QString texte;
    };
    // Three kinds of failure: a refusal with its own message, an HTTP error whose body is not
    // JSON, and valid JSON of the wrong shape. The last says "success" but inside an array, and is
    // still refused.
    const QList<Cas> cas{
        {demo::Reponse::erreur(QStringLiteral("Base indisponible")), QStringLiteral("Erreur : Base indisponible")},
        {demo::Reponse::brut("oops", "text/plain", 500), QStringLiteral("Erreur : HTTP 500")},
        {demo::Reponse::brut("[{\"status\":\"success\"}]", "application/json"), QStringLiteral("Erreur : Réponse invalide")},
    };
    Fenetre f(1366, 800);
    auto* e = new ChercherApprenantScreen;
    f.nav->push(e);
    for (const Cas& c : cas) {
        serveur().forcer(QStringLiteral("/zolt/mob/api_ecole_mobile.php"), c.reponse);
        attendre(e->_search(QStringLiteral("MAT-001")));
        EXPECT_EQ(e->erreur(), c.texte);
        EXPECT_FALSE(e->apprenant());
        EXPECT_TRUE(trouver<QPushButton>(e, "boutonScanner")->isEnabled());
    }
    // The forced answer stays in place until it is lifted. The same screen then searches again,
    // proving that a success clears the error text.
    serveur().nePlusForcer(QStringLiteral("/zolt/mob/api_ecole_mobile.php"));
    attendre(e->_search(QStringLiteral("MAT-001")));
    EXPECT_TRUE(e->erreur().isEmpty());
    ASSERT_TRUE(e->apprenant());
}

TEST_F(AvecEcole, OneSearchAtATimeAndAnAnswerAfterLeavingChangesNothing)
{
    enLigne(true);
    semerApprenant("MAT-001", "Kabila", "Jean");
    QJsonObject reponse{{"status", "success"}, {"data", QJsonObject{{"code", "MAT-001"}, {"nom", "Kabila"}}}};
    demo::Reponse lente = demo::Reponse::json(reponse);
    // The delay leaves time to observe the busy state before the answer arrives.
    lente.delaiMs = 800;
    serveur().forcer(QStringLiteral("/zolt/mob/api_ecole_mobile.php"), lente);
    Fenetre f(1366, 800);
    auto* dessous = new QWidget;
    f.nav->push(dessous);
    auto* e = new ChercherApprenantScreen;
    f.nav->push(e);

    // Not awaited on purpose: the checks that follow need the search still running.
    e->_search(QStringLiteral("MAT-001"));
    ASSERT_TRUE(e->recherche());
    EXPECT_FALSE(trouver<QPushButton>(e, "boutonScanner")->isEnabled());
    EXPECT_TRUE(trouverAffiche<QProgressBar>(e, QString()) != nullptr);
    EXPECT_EQ(trouverAffiche<QWidget>(e, "feuilleApprenant"), nullptr);
    ASSERT_TRUE(attendreQue([&] { return !e->recherche(); }));
    EXPECT_TRUE(trouver<QPushButton>(e, "boutonScanner")->isEnabled());
    ASSERT_TRUE(e->apprenant());

    // Left while the server is still answering: the late answer finds no screen to change.
    e->_search(QStringLiteral("MAT-001"));
    f.nav->pop();
    ASSERT_TRUE(attendreQue([&] { return f.courant() == dessous; }));
    // Waits longer than the 800 delay, so the late answer arrives during the pause. After the pop,
    // e must not be used again.
    patienter(1500);
    EXPECT_EQ(f.courant(), dessous);
}

}
}
