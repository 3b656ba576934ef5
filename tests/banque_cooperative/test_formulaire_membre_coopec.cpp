// The cooperative member's edit sheet: what it shows of the row, the checks of its required
// fields, what its save writes (and the register's columns it leaves as downloaded), the date
// picker and the look-ups of places already used in the branch.
#include "banque_cooperative/membres_coopec_screen.h"
#include "outils_coopec.h"
#include <QCalendarWidget>
#include <QComboBox>
#include <QCompleter>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace zolt;
using namespace zolt::test;

namespace {

// The tests drive the sheet over the fixture's member row, the one whose tmp is 7781. A test sets
// columns in the table, opens the sheet, edits fields by object name, calls _save() directly
// instead of pressing a button, then reads the row back with mado(). The sheet lives in the window
// held by f, so a pointer to it must not be used after a successful save has closed it or after
// f.reset().
class FormulaireMembre : public CoopecEcranTest {
protected:
    MembresCoopecScreen* ecran = nullptr;
    // The sheet opened on Mado's row, as the list's edit button opens it.
    _MemberFormSheet* ouvrirFeuille()
    {
        // The row handed to the sheet is read here, so a test must update the table before it
        // opens the sheet if the sheet is to show the new values.
        ecran = ouvrir<MembresCoopecScreen>();
        ecran->_showMemberForm(mado());
        return f->superpose<_MemberFormSheet>("_MemberFormSheet");
    }
    // A field's object name is "champ_" followed by the column it edits, so "nom" finds champ_nom.
    static QLineEdit* champ(QWidget* feuille, const QString& colonne) { return trouver<QLineEdit>(feuille, "champ_" + colonne); }
    // Columns the register alone fills, as downloaded.
    static QVariantMap colonnesDuRegistre()
    {
        // One map serves twice: it fills the row before the sheet opens and gives the expected
        // values after the save. A column added here is therefore checked without any other
        // change.
        return {{"photo", "p.jpg"},     {"fichier_pc_ident", "pi.pdf"}, {"signature_membre", "s.png"}, {"fiche_membre", "f.pdf"},
                {"exercice", "2026"},   {"compte_fc", "FC-77"},         {"compte_usd", "USD-77"},      {"sys", "2026-12-01 08:00:00"},
                {"paye", 2500.0},       {"categorie", "Fondateur"},     {"date_entree", "2020-01-05"}, {"mdp", "empreinte"}};
    }
};

TEST_F(FormulaireMembre, TheSheetShowsTheRowStoredValuesAndLabelsOfItsChoices)
{
    bdd().update("membres",
                 {{"date_naissance", "1990-04-02"}, {"nbre_parts", 4}, {"etat_civil", "Marié"}, {"profession", "Salarié"}, {"compte", "C1"}, {"zone", "Kauka"}},
                 "tmp = '7781'");
    auto* feuille = ouvrirFeuille();
    ASSERT_NE(feuille, nullptr);
    // valeur() looks a field up by its visible label, including the star of a required field and
    // any hint in brackets. Rewording a label breaks these checks even if the column is unchanged.
    EXPECT_EQ(feuille->valeur("Nom *"), "Mado");
    EXPECT_EQ(feuille->valeur("Postnom"), "Kasa");
    EXPECT_EQ(feuille->valeur("Zone"), "Kauka");
    EXPECT_EQ(feuille->valeur("Nombre de parts"), "4");
    EXPECT_EQ(feuille->valeur("Compte (laisser vide pour générer)"), "C1");
    EXPECT_EQ(feuille->valeur("Date de naissance"), "02/04/1990");
    EXPECT_FALSE(iconeDe(trouver<QWidget>(feuille, "champ_date_naissance")).isEmpty());
    // "Marié" is shown by its label; the stored "M" is no choice of the list and shows none.
    EXPECT_EQ(trouver<QComboBox>(feuille, "champ_etat_civil")->currentText(), "Marié.e");
    EXPECT_EQ(trouver<QComboBox>(feuille, "champ_profession")->currentText(), "Salarié");
    EXPECT_EQ(trouver<QComboBox>(feuille, "champ_civilite")->currentIndex(), -1);
    // The combo box has no selection, yet the field still reports the stored "M". This is what
    // lets a save keep a civilité that the list does not offer.
    EXPECT_EQ(feuille->valeur("Civilité *"), "M");
    patienter(50);
    // The result of save() is not checked, so a picture that cannot be written does not fail the
    // test. It goes to the ZOLT_CAPTURES folder, or to dossier() when that variable is not set.
    feuille->grab().save(QDir(qEnvironmentVariable("ZOLT_CAPTURES", dossier())).filePath("membre_coopec_feuille.png"));
}

TEST_F(FormulaireMembre, TheSaveWritesTheFieldsAndTheAgentAndLeavesTheRegisterColumnsAsDownloaded)
{
    bdd().update("membres", colonnesDuRegistre(), "tmp = '7781'");
    auto* feuille = ouvrirFeuille();
    ASSERT_NE(feuille, nullptr);
    champ(feuille, "telephone")->setText("0977000000");
    champ(feuille, "adresse")->setText("  Av. Kato 3 ");
    // The choice is picked by its label, "Veuf.ve", while the column receives the stored value,
    // "Veuf". Comparing the row with the label would fail.
    choisir(feuille, "champ_etat_civil", "Veuf.ve");
    choisir(feuille, "champ_piece_identite", "Passeport");
    EXPECT_TRUE(feuille->_save());
    const QVariantMap m = mado();
    EXPECT_EQ(m.value("telephone").toString(), "0977000000");
    EXPECT_EQ(m.value("adresse").toString(), "  Av. Kato 3 ");   // as typed
    EXPECT_EQ(m.value("etat_civil").toString(), "Veuf");
    EXPECT_EQ(m.value("piece_identite").toString(), "Passeport");
    EXPECT_EQ(m.value("civilite").toString(), "M");   // kept: no other was picked
    EXPECT_EQ(m.value("id_agent").toString(), "12");
    EXPECT_EQ(m.value("tmp").toString(), "7781");
    const QVariantMap registre = colonnesDuRegistre();
    // Both sides are compared as text, so the number 2500.0 and the value read back agree as
    // "2500" whatever numeric type the database returns.
    for (auto it = registre.cbegin(); it != registre.cend(); ++it) EXPECT_EQ(m.value(it.key()).toString(), it.value().toString()) << it.key().toStdString();
    EXPECT_TRUE(f->aAffiche("Membre modifié"));
    EXPECT_EQ(f->superpose<_MemberFormSheet>("_MemberFormSheet"), nullptr);
    // The list re-read the table after the save.
    ASSERT_TRUE(attendreQue([&] { return ecran->lignes().value(0).value("telephone").toString() == "0977000000"; }));
}

TEST_F(FormulaireMembre, SharesReadAsAWholeNumberAnEmptyFieldAsNoneAndAnythingElseIsRefused)
{
    struct Cas {
        QString texte;
        bool accepte;
        qint64 parts;   // what the row holds after the press
    };
    bdd().update("membres", {{"nbre_parts", 3}}, "tmp = '7781'");
    // The cases depend on their order, since the row carries over from one to the next. "7"
    // replaces the starting 3, the five refusals must then leave 7 in place, the empty text writes
    // 0, and "1 200" is read as 1200 with its space ignored.
    const QList<Cas> cas{{"7", true, 7},     {"4.5", false, 7}, {"abc", false, 7}, {"inf", false, 7}, {"1e3", false, 7},
                         {"-2", false, 7},   {"", true, 0},     {"1 200", true, 1200}, {"12", true, 12}};
    for (const Cas& c : cas) {
        auto* feuille = ouvrirFeuille();
        ASSERT_NE(feuille, nullptr);
        QLineEdit* parts = champ(feuille, "nbre_parts");
        // The field opens filled with the stored number, and keyClicks() adds to what is there:
        // without the clear, typing 7 over a stored 3 would not give 7.
        parts->clear();
        QTest::keyClicks(parts, c.texte);
        choisir(feuille, "champ_civilite", "Mr.");
        EXPECT_EQ(feuille->_save(), c.accepte) << c.texte.toStdString();
        EXPECT_EQ(mado().value("nbre_parts").toLongLong(), c.parts) << c.texte.toStdString();
        if (!c.accepte) {
            // The sheet stays with what was typed and says why in French.
            EXPECT_EQ(f->superpose<_MemberFormSheet>("_MemberFormSheet"), feuille) << c.texte.toStdString();
            // The characters were typed as key presses, so this also shows that the field let
            // "abc" or "-2" in and that the refusal comes from the save.
            EXPECT_EQ(parts->text(), c.texte);
            const QStringList dits = f->messages();
            // The prefix "Nombre de parts : " is 18 characters long, so a size above 18 demands
            // that a reason follows it.
            EXPECT_TRUE(std::any_of(dits.begin(), dits.end(), [](const QString& m) { return m.startsWith("Nombre de parts : ") && m.size() > 18; }))
                << c.texte.toStdString() << " " << dits.join('|').toStdString();
            EXPECT_FALSE(f->aAffiche("Membre modifié")) << c.texte.toStdString();
        }
        // A refused case leaves its sheet open and its message on display. Dropping the window
        // gives the next case a fresh one; otherwise the checks on the sheet and on "Membre
        // modifié" could see leftovers.
        f.reset();
    }
}

TEST_F(FormulaireMembre, AnEmptyAccountIsMadeFromTheTimeAndATypedOneIsKeptAsTyped)
{
    auto* feuille = ouvrirFeuille();
    ASSERT_NE(feuille, nullptr);
    champ(feuille, "compte")->clear();
    EXPECT_TRUE(feuille->_save());
    // The expected number is computed after the save, so the equality holds only because the test
    // clock stands still between the two readings.
    EXPECT_EQ(mado().value("compte").toString(), "COMP" + QString::number(Horloge::msDepuisEpoque()));
    // Four letters of "COMP" and the 13 digits of a present-day time in milliseconds make 17.
    EXPECT_EQ(mado().value("compte").toString().size(), 17);
    f.reset();
    feuille = ouvrirFeuille();
    champ(feuille, "compte")->setText(" C-9 ");
    EXPECT_TRUE(feuille->_save());
    EXPECT_EQ(mado().value("compte").toString(), " C-9 ");
}

TEST_F(FormulaireMembre, RequiredFieldsShowRequisAndNothingIsWrittenUntilFilled)
{
    // The stored "M" would satisfy the required field even though the list does not offer it, so
    // the column has to be emptied for the check to fail.
    bdd().update("membres", {{"civilite", QVariant()}}, "tmp = '7781'");
    auto* feuille = ouvrirFeuille();
    ASSERT_NE(feuille, nullptr);
    champ(feuille, "nom")->clear();
    // The telephone is valid and serves as a witness: if the refused save wrote part of the
    // fields, the old number expected below would be gone.
    champ(feuille, "telephone")->setText("0811111111");
    EXPECT_FALSE(feuille->_save());
    EXPECT_TRUE(trouverAffiche<QLabel>(feuille, "requis_nom"));
    EXPECT_TRUE(trouverAffiche<QLabel>(feuille, "requis_civilite"));
    EXPECT_FALSE(trouverAffiche<QLabel>(feuille, "requis_prenom"));
    EXPECT_EQ(mado().value("telephone").toString(), "0990001122");
    EXPECT_NE(f->superpose<_MemberFormSheet>("_MemberFormSheet"), nullptr);
    // Blanks count as a name; a civilité must still be picked.
    champ(feuille, "nom")->setText("   ");
    EXPECT_FALSE(feuille->_save());
    choisir(feuille, "champ_civilite", "Mlle");
    EXPECT_TRUE(feuille->_save());
    // The row is fetched by tmp, which the save leaves alone, so finding it does not depend on the
    // name that has just been blanked.
    const QVariantMap m = bdd().query("membres", {{}, "tmp = '7781'"}).value(0);
    EXPECT_EQ(m.value("nom").toString(), "   ");
    EXPECT_EQ(m.value("civilite").toString(), "Mlle");
}

TEST_F(FormulaireMembre, TheDatePickerStartsTwentyYearsBackAndAPickedDateIsSaved)
{
    auto* feuille = ouvrirFeuille();
    ASSERT_NE(feuille, nullptr);
    EXPECT_EQ(feuille->valeur("Date de naissance"), "Sélectionner");
    cliquer(feuille, "champ_date_naissance");
    QDialog* d = nullptr;
    ASSERT_TRUE(attendreQue([&] { return (d = dialogue<QDialog>("choixDateNaissance")) != nullptr; }));
    auto* cal = trouver<QCalendarWidget>(d, "calendrier");
    // 7300 days are 20 times 365, without leap days. Five of them fall in the span, so the picker
    // opens on 23 December 2006 and not on the 18th.
    EXPECT_EQ(cal->selectedDate(), QDate(2026, 12, 18).addDays(-7300));
    EXPECT_EQ(cal->minimumDate(), QDate(1900, 1, 1));
    EXPECT_EQ(cal->maximumDate(), QDate(2026, 12, 18));
    // A cancelled picker changes nothing.
    cliquer(d, "Annuler");
    // The first picker must be gone before the field is clicked again, or the next wait would find
    // the old dialog and not the new one.
    ASSERT_TRUE(attendreQue([&] { return !dialogue<QDialog>("choixDateNaissance"); }));
    EXPECT_EQ(feuille->valeur("Date de naissance"), "Sélectionner");
    cliquer(feuille, "champ_date_naissance");
    ASSERT_TRUE(attendreQue([&] { return (d = dialogue<QDialog>("choixDateNaissance")) != nullptr; }));
    trouver<QCalendarWidget>(d, "calendrier")->setSelectedDate(QDate(1985, 3, 9));
    cliquer(d, "OK");
    // The sheet shows the day first, 09/03/1985, while the column is written year first,
    // 1985-03-09.
    ASSERT_TRUE(attendreQue([&] { return feuille->valeur("Date de naissance") == "09/03/1985"; }));
    EXPECT_TRUE(feuille->_save());
    EXPECT_EQ(mado().value("date_naissance").toString(), "1985-03-09");
}

TEST_F(FormulaireMembre, AMemberWithoutADateOfBirthKeepsNone)
{
    // A stored text that is not a date is treated as no date, and the save then replaces it with
    // null instead of writing it back.
    bdd().update("membres", {{"date_naissance", "pas une date"}}, "tmp = '7781'");
    auto* feuille = ouvrirFeuille();
    ASSERT_NE(feuille, nullptr);
    EXPECT_FALSE(feuille->dateNaissance().has_value());
    EXPECT_TRUE(feuille->_save());
    EXPECT_TRUE(mado().value("date_naissance").isNull());
}

TEST_F(FormulaireMembre, LookUpsOfferTenLiveValuesOfTheBranchInOrder)
{
    // The zones are inserted from "Zone 11" down to "Zone 00", padded to two digits, so an ordered
    // result cannot come from the order of insertion. Twelve distinct values also exceed the limit
    // of ten.
    for (int i = 0; i < 12; ++i) membre({{"nom", "N"}, {"tmp", QString::number(9000 + i)}, {"zone", QString("Zone %1").arg(11 - i, 2, 10, QChar('0'))}});
    membre({{"nom", "Supprimé"}, {"tmp", "9100"}, {"zone", "Zone 00 cachée"}, {"delete_status", 1}});
    membre({{"nom", "Ailleurs"}, {"tmp", "9101"}, {"zone", "Zone 00 ailleurs"}, {"idsuc", "S2"}});
    membre({{"nom", "Doublon"}, {"tmp", "9102"}, {"zone", "Zone 01"}});
    membre({{"nom", "Ville"}, {"tmp", "9103"}, {"ville", "Goma"}, {"province", "Nord-Kivu"}, {"commune", "Karisimbi"}, {"nationalite", "RDC"}});
    auto* feuille = ouvrirFeuille();
    ASSERT_NE(feuille, nullptr);
    const QStringList z = feuille->_searchZone("zone");
    ASSERT_EQ(z.size(), 10);
    EXPECT_EQ(z.first(), "Zone 00");
    // The last value checks the filters as well: one intruder near the top, such as the other
    // branch's "Zone 00 ailleurs" or a second "Zone 01", would push "Zone 09" out and leave "Zone
    // 08" last.
    EXPECT_EQ(z.last(), "Zone 09");
    EXPECT_EQ(z.count("Zone 01"), 1);
    // An empty search offers nothing, not the first ten values.
    EXPECT_TRUE(feuille->_searchZone("").isEmpty());
    EXPECT_TRUE(feuille->_searchZone("cachée").isEmpty());
    EXPECT_TRUE(feuille->_searchZone("ailleurs").isEmpty());
    // The text is matched inside the value and without regard to case, as "om" in "Goma" and
    // "kivu" in "Nord-Kivu" show.
    EXPECT_EQ(feuille->_searchVille("om"), QStringList{"Goma"});
    EXPECT_EQ(feuille->_searchProvince("kivu"), QStringList{"Nord-Kivu"});
    EXPECT_EQ(feuille->_searchCommune("ris"), QStringList{"Karisimbi"});
    EXPECT_EQ(feuille->_searchNationalite("rd"), QStringList{"RDC"});
    // Typing in the field offers them; the chosen one fills the field.
    saisir(feuille, "champ_ville", "Go");
    auto* c = champ(feuille, "ville")->completer();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->model()->rowCount(), 1);
    EXPECT_EQ(c->model()->index(0, 0).data().toString(), "Goma");
}
}
