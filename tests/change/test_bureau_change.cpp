// The quick exchange desk: the rate of each pair, the franc on one side only, the cash of the
// day, the two rows written together, and the voucher.
#include "change/ecrans_change.h"
#include "outils_change.h"
#include "outils_impression.h"
#include "pilotage_ecrans.h"
#include <QComboBox>
#include <QDialog>
#include <QDir>

using namespace zolt;
using namespace zolt::test;

namespace {

class BureauChange : public ChangeTest {
protected:
    // The two rates differ so that a test can tell which one the screen took. They are set before
    // any screen opens; a test that needs another rate changes the preference before calling
    // ouvrir.
    void SetUp() override
    {
        ChangeTest::SetUp();
        prefs().setString("taux_vente", "2800");
        prefs().setString("taux_achat", "2850");
        prefs().setString("nomsuccursale", "Gombe");
    }
    BureauChangeScreen* ouvrir() { return ouvrirEcran<BureauChangeScreen>(); }
    // Cash of the day in the cashier's drawer.
    static void caisse(const QString& devise, double montant, const QString& date = "2026-12-18")
    {
        // The row carries no client, so a search by client name finds only what the screen itself
        // wrote.
        DatabaseService::instance().insert("approvisionner_caisse", {{"date_operation", date}, {"montant", montant}, {"devise", devise},
                                                                     {"caisse", "kasa@change.cd"}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"}});
    }
    static void depense(const QString& devise, double montant)
    {
        DatabaseService::instance().insert("depenses", {{"date_operation", "2026-12-18"}, {"montant", montant}, {"devise", devise}, {"user", "Kasa"},
                                                        {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"}});
    }
    static QString texte(QWidget* e, const char* nom) { return trouver<QLabel>(e, nom)->text(); }
};

TEST_F(BureauChange, RateFollowsThePairAndOnlyTheFrancOnOneSideIsComputed)
{
    // The fixture's rates give two conversions: 10 USD to FC multiplies, 10 × 2800 = 28000, and
    // 28500 FC to USD divides, 28500 / 2850 = 10. Changing the pair also replaces the rate shown
    // in the field.
    auto* e = ouvrir();
    EXPECT_EQ(trouver<QLineEdit>(e, "champTaux")->text(), "2800.0");
    saisir(e, "champMontant", "10");
    EXPECT_EQ(texte(e, "montantARemettre"), QString::fromUtf8("28\u202F000,00 FC"));
    choisir(e, "choixProvenance", "FC");
    choisir(e, "choixRestitution", "USD");
    EXPECT_EQ(trouver<QLineEdit>(e, "champTaux")->text(), "2850.0");
    saisir(e, "champMontant", "28500");
    EXPECT_DOUBLE_EQ(e->montantARemettre(), 10);
    struct Cas {
        const char *de, *vers;
    };
    // No franc, or the franc on both sides, leaves nothing to compute: the result is 0 whatever
    // the amount, the warning shows and saving is barred.
    for (const Cas& c : {Cas{"USD", "EURO"}, Cas{"FC", "FC"}, Cas{"EURO", "EURO"}}) {
        choisir(e, "choixProvenance", c.de);
        choisir(e, "choixRestitution", c.vers);
        saisir(e, "champMontant", "100");
        EXPECT_DOUBLE_EQ(e->montantARemettre(), 0) << c.de << c.vers;
        EXPECT_TRUE(trouver<QLabel>(e, "avertissementPaire")->isVisible());
        EXPECT_EQ(texte(e, "avertissementPaire"), QString::fromUtf8("Choisissez FC d'un côté du change"));
        EXPECT_FALSE(trouver<QPushButton>(e, "boutonEnregistrer")->isEnabled());
    }
    // The loop ended on EURO to EURO, so bringing FC back on one side is what must hide the
    // warning.
    choisir(e, "choixProvenance", "EURO");
    choisir(e, "choixRestitution", "FC");
    EXPECT_FALSE(trouver<QLabel>(e, "avertissementPaire")->isVisible());
}

TEST_F(BureauChange, RatesReadADecimalComma)
{
    // Set before the screen opens, which reads it as 2800.5. The rate typed afterwards takes over
    // for the computation alone: 2 × 2000.5 = 4001.
    prefs().setString("taux_vente", "2800,5");
    auto* e = ouvrir();
    EXPECT_DOUBLE_EQ(e->tauxVente(), 2800.5);
    saisir(e, "champTaux", "2000,5");
    saisir(e, "champMontant", "2");
    EXPECT_DOUBLE_EQ(e->montantARemettre(), 4001);
}

TEST_F(BureauChange, CashOfTheDayDecidesAndTheMessagesSaySo)
{
    // Only the rows of 18 December enter the figure: 500 in less 100 spent leaves 400. Had the 900
    // of the day before counted, it would be 1300.
    caisse("USD", 500);
    caisse("USD", 900, "2026-12-17");   // yesterday does not count
    depense("USD", 100);
    EXPECT_EQ(ouvrir()->getSoldeParDevise().value("USD"), 400);
    auto* e = qobject_cast<BureauChangeScreen*>(f->courant());
    choisir(e, "choixProvenance", "FC");
    choisir(e, "choixRestitution", "USD");
    // At a rate of 1 the amount handed back equals the amount typed, so the limit can be tried
    // directly: exactly 400 passes and 400.01, one cent more, is refused.
    saisir(e, "champTaux", "1");
    saisir(e, "champMontant", "400");
    EXPECT_TRUE(e->fondsSuffisants());
    EXPECT_EQ(texte(e, "soldeDisponible"), QString::fromUtf8("Solde disponible en USD: 400,00"));
    saisir(e, "champMontant", "400.01");
    EXPECT_FALSE(e->fondsSuffisants());
    EXPECT_FALSE(trouver<QPushButton>(e, "boutonEnregistrer")->isEnabled());
    EXPECT_EQ(texte(e, "soldeInsuffisant"), QString::fromUtf8("Solde insuffisant en USD pour cette opération"));
    // An empty amount is not a shortage, so the button comes back. The click is then stopped by
    // the check on required fields, which tells the cashier what is lacking.
    trouver<QLineEdit>(e, "champMontant")->clear();
    EXPECT_TRUE(trouver<QPushButton>(e, "boutonEnregistrer")->isEnabled());
    cliquer(e, "boutonEnregistrer");
    EXPECT_TRUE(f->aAffiche("Veuillez remplir tous les champs obligatoires"));
}

TEST_F(BureauChange, SavesBothRowsUnderOneKeyAndOffersTheVoucher)
{
    // The drawer needs francs before the screen opens, since 10 USD at 2800 pays out 28000 FC and
    // a short balance would disable the button.
    caisse("FC", 100000);
    auto* e = ouvrir();
    saisir(e, "champTaux", "2800,0");
    saisir(e, "champMontant", "10");
    saisir(e, "champClient", "Mbuyi");
    cliquer(e, "boutonEnregistrer");
    QDialog* d = nullptr;
    // The dialog may appear some time after the click, so it is polled for; the assertion keeps
    // the null pointer from being used below.
    ASSERT_TRUE(attendreQue([&] { return (d = dialogue<QDialog>("dialogueOperationReussie")) != nullptr; }));
    EXPECT_EQ(d->windowTitle(), QString::fromUtf8("Opération réussie"));
    // Accepting is what leads to the voucher read further down, so the PDF is looked for only
    // after the success message has shown.
    cliquer(d, "oui");
    ASSERT_TRUE(attendreQue([&] { return f->aAffiche(QString::fromUtf8("Transaction enregistrée avec succès")); }));
    const Lignes entree = requete("SELECT * FROM approvisionner_caisse WHERE client = 'Mbuyi'");
    const Lignes sortie = requete("SELECT * FROM depenses WHERE beneficiaire = 'Mbuyi'");
    ASSERT_EQ(entree.size(), 1);
    ASSERT_EQ(sortie.size(), 1);
    // The shared key is what ties the money received to the money handed over, as they sit in two
    // different tables.
    EXPECT_EQ(entree[0].value("iu"), sortie[0].value("iu"));
    // The rate was typed with a comma, yet both labels carry it with a point: the stored text
    // follows the number read, not the keystrokes.
    EXPECT_EQ(entree[0].value("libelle").toString(), "Change devise USD vers FC (Taux : 2800.0)");
    EXPECT_EQ(sortie[0].value("motif").toString(), "Remise Change devise USD vers FC (Taux : 2800.0)");
    EXPECT_DOUBLE_EQ(sortie[0].value("montant").toDouble(), 28000);
    EXPECT_EQ(sortie[0].value("devise").toString(), "FC");
    EXPECT_EQ(sortie[0].value("categorie").toString(), "Change");
    EXPECT_EQ(sortie[0].value("mois").toString(), "12");
    EXPECT_EQ(entree[0].value("caisse").toString(), "kasa@change.cd");
    EXPECT_EQ(trouver<QLineEdit>(e, "champMontant")->text(), "");
    // The screen's own figure has followed the save without being reopened: 100000 − 28000 =
    // 72000.
    EXPECT_EQ(e->getSoldeParDevise().value("FC"), 72000);
    // Exactly one match is required, so a voucher left in the temporary directory by another test
    // would fail this one.
    const QStringList bons = QDir::temp().entryList({"bon_change_*.pdf"});
    ASSERT_EQ(bons.size(), 1);
    QFile fichier(QDir::temp().filePath(bons.first()));
    ASSERT_TRUE(fichier.open(QIODevice::ReadOnly));
    const QByteArray pdf = fichier.readAll();
    // simplified() turns each run of white space, line breaks and narrow no-break spaces included,
    // into one plain space. That is why the expected texts below write 28 000,00 with an ordinary
    // space.
    const QString t = pdftotext(pdf).simplified();
    for (const char* attendu : {"Gombe", "BON DE CHANGE", "Date: 18/12/2026 10:00", "N°: change_", "Client Mbuyi", "Montant 10,00 USD", "Taux 2 800,00",
                                "À remettre 28 000,00 FC", "Le Caissier", "Kasa"})
        EXPECT_TRUE(t.contains(QString::fromUtf8(attendu))) << attendu << "\n" << t.toStdString();
    EXPECT_NEAR(taillePagePdf(pdf).width(), 595.28, 1);
    EXPECT_NEAR(taillePagePdf(pdf).height(), 419.53, 1);
}

TEST_F(BureauChange, AFailedSaveWritesNeitherRow)
{
    caisse("FC", 100000);
    auto* e = ouvrir();
    saisir(e, "champMontant", "10");
    // Renamed once the screen is open, so the screen loads normally and only the save meets the
    // missing table.
    DatabaseService::instance().execute("ALTER TABLE depenses RENAME TO depenses_ailleurs");
    cliquer(e, "boutonEnregistrer");
    ASSERT_TRUE(attendreQue([&] {
        // Only the start of the message is compared, since what follows it depends on the error
        // met.
        for (const QString& m : f->messages())
            if (m.startsWith(QString::fromUtf8("Erreur lors de l'enregistrement: "))) return true;
        return false;
    }));
    // The one row left is the cash put in by the test. A second would mean that the entry had been
    // kept without its outflow.
    EXPECT_EQ(requete("SELECT * FROM approvisionner_caisse").size(), 1);
    // The button must be usable again after a failure, or the cashier could not retry.
    EXPECT_TRUE(trouver<QPushButton>(e, "boutonEnregistrer")->isEnabled());
    f->fenetre->grab().save(QDir(qEnvironmentVariable("ZOLT_CAPTURES", dossier())).filePath("bureau_change_1366.png"));
}
}
