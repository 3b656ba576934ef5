// What a screen reader hears of the patient form's choices: each is named by its label and
// carries its value, so that « Civilité, combo box, Mme » is heard, not the value as a name.
#include "hopital/patients_screen.h"
#include "outils_hopital.h"
#include <QAccessible>
#include <QComboBox>
#include <QDialog>
#include <QLabel>

using namespace zolt;
using namespace zolt::test;

namespace {

class NomsFormulaires : public HopitalTest {};

TEST_F(NomsFormulaires, LesChoixDuPatientPortentLeurLibelleEtLeurValeur)
{
    auto* e = ouvrir<PatientsScreen>(1366);
    cliquer(e, "ajouter");
    QDialog* d = dialogueOuvert("DialogueAjoutPatient");
    ASSERT_NE(d, nullptr);
    struct Cas {
        const char* nom;
        const char* libelle;
        const char* choix;   // chosen before reading; empty: the first entry
    };
    for (const Cas& c : {Cas{"genre", "Civilité", ""}, Cas{"genre", "Civilité", "Mme"}, Cas{"groupe_sanguin", "Groupe sanguin", ""},
                         Cas{"groupe_sanguin", "Groupe sanguin", "AB-"}}) {
        SCOPED_TRACE(std::string(c.nom) + " " + c.choix);
        auto* combo = trouver<QComboBox>(d, c.nom);
        ASSERT_NE(combo, nullptr);
        if (*c.choix) choisir(d, c.nom, QString::fromUtf8(c.choix));
        ASSERT_FALSE(combo->currentText().isEmpty());
        // The label shown beside it is its buddy: the reader's relation and the name agree.
        QLabel* libelle = nullptr;
        for (auto* l : d->findChildren<QLabel*>())
            if (l->buddy() == combo) libelle = l;
        ASSERT_NE(libelle, nullptr);
        EXPECT_EQ(libelle->text(), QString::fromUtf8(c.libelle));
        QAccessibleInterface* i = QAccessible::queryAccessibleInterface(combo);
        ASSERT_NE(i, nullptr);
        EXPECT_EQ(i->text(QAccessible::Name), QString::fromUtf8(c.libelle));
        EXPECT_EQ(i->text(QAccessible::Value), combo->currentText());
    }
    capture(d, "formulaire_patient");
}
}
