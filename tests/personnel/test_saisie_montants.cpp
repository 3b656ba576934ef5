// A worker's salary and bonus typed in the staff form, driven as a user types them: what is not a
// finite amount of the currency's cents under the bound is refused with the field's name and the
// reason before anything is written, the form stays open with the text, and what reads is written
// exactly.
#include "outils_personnel.h"
#include "personnel/gestion_personnel.h"
#include "saisies_montants.h"
#include "services/nombres.h"
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

using namespace zolt;
using namespace zolt::personnel;
using namespace zolt::test;

namespace {

class SaisieMontantsPersonnel : public EcranPersonnelTest<GestionPersonnel> {
protected:
    // Counts every row with no filter, so an insertion under any name or matricule shows up in the
    // before and after comparison.
    static int travailleurs() { return bdd().db().scalaire("SELECT COUNT(*) FROM travailleurs").toInt(); }
};

TEST_F(SaisieMontantsPersonnel, SalaryAndBonus)
{
    // Numbers the cases across both fields, so that each one has its own name and matricule and no
    // save can be refused as a duplicate.
    int n = 0;
    for (const char* champ : {"Salaire de base", "Prime"})
        for (const SaisieTypee& c : saisiesArgent()) {
            SCOPED_TRACE(std::string(champ) + " " + c.texte);
            // Each case gets a new window, so a message shown in an earlier case cannot satisfy
            // the checks of this one.
            f = std::make_unique<Fenetre>(1366, 800);
            auto* e = new GestionPersonnel;
            f->nav->push(e);
            ASSERT_TRUE(attendreQue([e] { return !e->occupe() && !e->chargement(); }));
            cliquer(e, "Ajouter Travailleur");
            auto* s = f->superpose<FeuilleTravailleur>("FeuilleTravailleur");
            ASSERT_NE(s, nullptr);
            const int avant = travailleurs();
            const QString nom = QStringLiteral("Travailleur %1").arg(++n);
            // The offset gives twelve digits, for instance 500000000001 for the first case, and
            // the row is found again by this value.
            const QString matricule = QStringLiteral("%1").arg(500000000000LL + n);
            saisir(s->panneau(), "Nom complet", nom);
            s->champ("Matricule")->setText(matricule);
            choisir(s->panneau(), "Devise", "USD");
            saisir(s->panneau(), champ, QString::fromUtf8(c.texte));
            s->enregistrer()->click();
            ASSERT_TRUE(attendreQue([e] { return !e->occupe(); }));
            const bool salaire = QString::fromLatin1(champ) == "Salaire de base";
            if (!c.accepte) {
                // The reason is taken from the number reader itself rather than copied here, so
                // the test checks that the form passes it on after the name of the field.
                const QString attendu = (salaire ? QStringLiteral("Salaire de base invalide : ") : QStringLiteral("Prime invalide : "))
                                        + nombres::lireSaisie(QString::fromUtf8(c.texte)).erreur;
                EXPECT_TRUE(attendreQue([&] { return f->aAffiche(attendu); }, 2000)) << f->messages().join('|').toStdString();
                // The same pointer means that the original form is still open, not that a new one
                // was opened in its place.
                EXPECT_EQ(f->superpose<FeuilleTravailleur>("FeuilleTravailleur"), s);
                EXPECT_EQ(s->champ(champ)->text(), QString::fromUtf8(c.texte));
                EXPECT_FALSE(f->aAffiche(QString::fromUtf8("Travailleur ajouté")));
                EXPECT_EQ(travailleurs(), avant);
                // The rest of the loop body concerns accepted amounts only.
                continue;
            }
            ASSERT_TRUE(attendreQue([&] { return f->aAffiche(QString::fromUtf8("Travailleur ajouté")); }));
            const QVariantMap l = bdd().rawQuery("SELECT * FROM travailleurs WHERE iu = ?", {matricule}).value(0);
            EXPECT_DOUBLE_EQ(l.value(salaire ? "salaire" : "prime").toDouble(), c.valeur);
            // The field that was not typed must be stored as 0, which also shows that salary and
            // bonus are not swapped.
            EXPECT_DOUBLE_EQ(l.value(salaire ? "prime" : "salaire").toDouble(), 0);
            EXPECT_EQ(travailleurs(), avant + 1);
        }
}
}
