// The subscription formulas screen: the list, the add sheet, the edit dialog, the deletion by
// status, the typed-number rule and the millisecond keys.
#include "clients/formule.h"
#include "components/feuille_bas.h"
#include "test_abonnement_commun.h"
#include <QComboBox>
#include <QLabel>
#include <QRegularExpression>

namespace zolt::test {
namespace test_formules_ecran {

// Works the formulas screen through its widgets and compares what the cards show with the local
// table and the demo server's copy. Adding, editing and deleting each write locally and then start
// an upload, so the tests wait for envoisEnCours() to fall to zero before they compare the two
// sides. ajouter() goes through the add sheet, toutes() reads the rows in id order, and cartes()
// reads the visible cards. Two further tests call the typed-quantity reader and the millisecond
// key maker directly, without opening the screen.
class Formules : public AvecAbonnes {
protected:
    std::unique_ptr<Fenetre> f;
    void TearDown() override
    {
        f.reset();
        AvecAbonnes::TearDown();
    }
    // The width is a parameter so that the same screen can also be laid out in a narrow window
    // (420).
    FormuleScreen* ouvrir(int largeur = 1366)
    {
        f = std::make_unique<Fenetre>(largeur, 800);
        auto* e = new FormuleScreen;
        f->nav->push(e);
        EXPECT_TRUE(attendreQue([e] { return e->charge(); }));
        return e;
    }
    // Fills the add sheet and presses "Ajouter"; waits for the upload that follows a write.
    void ajouter(FormuleScreen* e, const QString& description, const QString& prix, const QString& frequence = "Mois",
                 const QString& devise = "USD")
    {
        cliquer(e, "ajouter");
        FeuilleBas* s = nullptr;
        // The sheet appears some time after the click, so it is polled for; s is set inside the
        // condition and is not null once the wait succeeds.
        ASSERT_TRUE(attendreQue([&] { return (s = f->superpose<FeuilleBas>("feuilleAjoutFormule")) != nullptr; }));
        // Checked on each call, including those that come after a refused entry, so nothing typed
        // earlier may be carried over.
        EXPECT_EQ(trouver<QLineEdit>(s, "champDescription")->text(), "") << "le formulaire s'ouvre vide";
        EXPECT_EQ(trouver<QComboBox>(s, "choixFrequence")->currentText(), "Mois");
        saisir(s, "champDescription", description);
        saisir(s, "champPrix", prix);
        choisir(s, "choixFrequence", frequence);
        choisir(s, "choixDevise", devise);
        cliquer(s, "validerFormulaire");
        // Covers both outcomes: after a write it waits for the upload to end, and after a refused
        // entry it can return without one.
        ASSERT_TRUE(attendreQue([e] { return e->envoisEnCours() == 0 && !e->occupe(); }));
    }
    Lignes toutes() { return bdd().rawQuery("SELECT * FROM formules ORDER BY id"); }
    QStringList cartes(FormuleScreen* e)
    {
        QStringList r;
        // Frames without an "id" property or hidden within the screen are skipped. isVisibleTo(e)
        // looks at visibility relative to the screen, whatever the state of the window. A card
        // reads like "Abonnement Fer | 0.0 USD".
        for (auto* c : e->findChildren<QFrame*>("carteFormule"))
            if (!c->property("id").isNull() && c->isVisibleTo(e))
                r << c->findChild<QLabel*>("descriptionFormule")->text() + " | " + c->findChild<QLabel*>("prixFormule")->text();
        return r;
    }
};

TEST_F(Formules, AddEditAndDeleteKeepTheTableAndTheServerInStep)
{
    FormuleScreen* e = ouvrir();
    EXPECT_TRUE(trouver<QLabel>(e, "aucuneFormule")->isVisible());
    EXPECT_EQ(trouver<QLabel>(e, "compte")->text(), "0 enregistré·s");

    // FCFA has no cents: the price of a formula in it is a whole number, grouped by thousands.
    ajouter(e, "Abonnement Or", "12,5", "Trimestre", "FCFA");
    // The expected text is built from the amount reader itself, so this checks that the form
    // passes the reader's reason on, whatever its wording.
    EXPECT_TRUE(f->aAffiche(QStringLiteral("Prix : ") + nombres::lireSaisieMontant("12,5", "FCFA").erreur));
    ASSERT_TRUE(toutes().isEmpty());
    ajouter(e, "Abonnement Or", "1 250", "Trimestre", "FCFA");
    ASSERT_TRUE(f->aAffiche("Formule ajoutée avec succès"));
    // A price that does not read writes nothing and keeps the form open; 0 is a price.
    ajouter(e, "Abonnement Fer", "abc");
    EXPECT_TRUE(f->aAffiche(QStringLiteral("Prix : ") + nombres::lireSaisieMontant("abc", "USD").erreur));
    ASSERT_EQ(toutes().size(), 1);
    ajouter(e, "Abonnement Fer", "0");
    // An empty price counts as a missing field and gets the general message, not the "Prix : "
    // one.
    ajouter(e, "Sans prix", "");
    EXPECT_TRUE(f->aAffiche("Veuillez remplir tous les champs"));
    ASSERT_EQ(toutes().size(), 2);
    // A copy taken before the edit. It later fills the dialog and serves as the reference for the
    // key, which must not change.
    const QVariantMap premiere = toutes().first();
    EXPECT_DOUBLE_EQ(premiere.value("prix").toDouble(), 1250);
    EXPECT_EQ(premiere.value("frequence").toString(), "Trimestre");
    EXPECT_EQ(premiere.value("devise").toString(), "FCFA");
    EXPECT_EQ(premiere.value("idm").toString(), idm);
    EXPECT_EQ(premiere.value("id_suc").toString(), idsuc);
    EXPECT_EQ(premiere.value("status").toString(), "0");
    // The key is a time in milliseconds since the epoch, 13 digits long, such as 1740992700001.
    EXPECT_TRUE(QRegularExpression("^\\d{13}$").match(premiere.value("iu").toString()).hasMatch());
    EXPECT_DOUBLE_EQ(toutes().at(1).value("prix").toDouble(), 0);
    // Newest first; the count under the title is the one of the opening.
    ASSERT_TRUE(attendreQue([&] { return cartes(e).size() == 2; }));
    // Cards print the price with one decimal even in a currency without cents: 1250 shows as
    // "1250.0 FCFA".
    EXPECT_EQ(cartes(e), QStringList({"Abonnement Fer | 0.0 USD", "Abonnement Or | 1250.0 FCFA"}));
    EXPECT_EQ(trouver<QLabel>(e, "compte")->text(), "0 enregistré·s");
    // Every write was followed by an upload of the branch's whole list.
    EXPECT_EQ(serveur().stockage().scalaire("SELECT COUNT(*) FROM srv_formules WHERE idm = ?", {idm}).toInt(), 2);

    // Edit through the dialog: the form comes filled from the row.
    e->_showEditFormuleDialog(premiere);
    QDialog* d = nullptr;
    ASSERT_TRUE(attendreQue([&] { return (d = dialogue<QDialog>("dialogueModifierFormule")) != nullptr; }));
    EXPECT_EQ(trouver<QLineEdit>(d, "champPrix")->text(), "1250.0");
    EXPECT_EQ(trouver<QComboBox>(d, "choixDevise")->currentText(), "FCFA");
    saisir(d, "champPrix", "15");
    cliquer(d, "enregistrerDialogue");
    ASSERT_TRUE(attendreQue([&] { return f->aAffiche("Formule modifiée avec succès"); }));
    ASSERT_TRUE(attendreQue([e] { return e->envoisEnCours() == 0; }));
    EXPECT_DOUBLE_EQ(toutes().first().value("prix").toDouble(), 15);
    EXPECT_EQ(toutes().first().value("iu"), premiere.value("iu")) << "la clé ne change pas";
    // The id being edited is cleared after a successful save, so the screen no longer considers a
    // row open for editing.
    EXPECT_FALSE(e->idEdite().has_value());

    // Deletion asks first; the row stays with status "1" and the server learns it.
    e->_confirmDeleteFormule(premiere.value("id").toLongLong());
    ASSERT_TRUE(attendreQue([&] { return (d = dialogue<QDialog>("confirmerSuppressionFormule")) != nullptr; }));
    cliquer(d, "oui");
    ASSERT_TRUE(attendreQue([&] { return f->aAffiche("Formule supprimée avec succès"); }));
    ASSERT_TRUE(attendreQue([e] { return e->envoisEnCours() == 0; }));
    EXPECT_EQ(toutes().size(), 2);
    EXPECT_EQ(toutes().first().value("status").toString(), "1");
    EXPECT_EQ(cartes(e), QStringList({"Abonnement Fer | 0.0 USD"}));
    // The server's row is found by iu, the key both sides share; the local id has no meaning
    // there.
    EXPECT_EQ(serveur().stockage().scalaire("SELECT status FROM srv_formules WHERE iu = ?", {premiere.value("iu")}).toString(), "1");
    photo(f->fenetre.get(), "formules_1366");
}

TEST_F(Formules, RowsReceivedWithoutCurrencyOrKnownFrequencyStayAsTheyAre)
{
    // QVariant() stores no currency, and "Quinzaine" stands for a frequency outside the known
    // choices.
    formule("Pressing", 10, "Quinzaine", QVariant(), "1700000000000");
    FormuleScreen* e = ouvrir(420);
    EXPECT_EQ(trouver<QLabel>(e, "compte")->text(), "1 enregistré·s");
    // A missing currency is shown as FCFA on the card, while the dialog below preselects USD.
    EXPECT_EQ(cartes(e), QStringList({"Pressing | 10.0 FCFA"}));
    photo(f->fenetre.get(), "formules_420");
    e->_showEditFormuleDialog(e->formules().first());
    QDialog* d = nullptr;
    ASSERT_TRUE(attendreQue([&] { return (d = dialogue<QDialog>("dialogueModifierFormule")) != nullptr; }));
    EXPECT_EQ(trouver<QComboBox>(d, "choixDevise")->currentText(), "USD");
    // The unknown frequency is still the selected choice; if the dialog fell back to a listed one,
    // saving would silently replace it.
    EXPECT_EQ(trouver<QComboBox>(d, "choixFrequence")->currentText(), "Quinzaine");
    cliquer(d, "enregistrerDialogue");
    ASSERT_TRUE(attendreQue([&] { return f->aAffiche("Formule modifiée avec succès"); }));
    const QVariantMap l = bdd().rawQuery("SELECT * FROM formules").value(0);
    EXPECT_EQ(l.value("frequence").toString(), "Quinzaine");
    // Saving without touching a field writes the dialog's preselected USD into the row that had no
    // currency.
    EXPECT_EQ(l.value("devise").toString(), "USD");
}

// A comma or a point marks the decimals and spaces are ignored: " 2 000 " reads as 2000. Negative
// numbers, "nan" and "1e999", which is too large for a double, are refused, as is "1,2345"
// although "1 500.25" passes.
TEST(FormulesNombres, TypedNumbersReadAsTheFormsRead)
{
    // 0 stands for a refusal: a quantity is above 0.
    const std::pair<const char*, double> cas[] = {{"12,5", 12.5}, {" 2 000 ", 2000}, {"1 500.25", 1500.25}, {"abc", 0}, {"", 0},
                                                  {"-3", 0},      {"nan", 0},       {"1e999", 0},         {"0", 0},   {"1,2345", 0}};
    for (const auto& [texte, attendu] : cas) {
        const nombres::Saisie s = lireQuantiteSaisie(QString::fromUtf8(texte));
        // The three results must agree: a refusal has ok false, the value 0 and a reason, while an
        // accepted number has no reason.
        EXPECT_EQ(s.ok, attendu > 0) << texte;
        EXPECT_DOUBLE_EQ(s.valeur, attendu) << texte;
        EXPECT_EQ(s.erreur.isEmpty(), attendu > 0) << texte;
    }
}

TEST_F(Formules, MillisecondKeysNeverRepeatUnderAStillClock)
{
    // The instant lies 5000 ms ahead of the clock. It is first stored as a key, then the clock is
    // stopped exactly there, so the first key the maker could offer is already taken.
    const QString instant = QString::number(Horloge::msDepuisEpoque() + 5000);
    formule("Déjà là", 1, "Mois", "USD", instant);
    Horloge::fixer(QDateTime::fromMSecsSinceEpoch(instant.toLongLong()));
    // Neither key is inserted between the two calls, so a look at the table alone could not tell
    // them apart; the maker must also move past the key it last gave.
    const QString a = cleMillisecondeLibre("formules", idm), b = cleMillisecondeLibre("formules", idm);
    EXPECT_NE(a, instant) << "une clé déjà prise est sautée";
    EXPECT_NE(a, b);
    EXPECT_GT(b.toLongLong(), a.toLongLong());
}
}
}
