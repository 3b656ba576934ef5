// The amount of a cash top-up: what is not a finite sum of the currency's cents under the bound
// is refused with its reason before anything is written or printed, the form keeping the typed
// text; what reads is the entry's amount.
#include "outils_tresorerie.h"
#include "saisies_montants.h"
#include "services/nombres.h"
#include "tresorerie/approvisionnercaisse.h"
#include <QLineEdit>

using namespace zolt;
using namespace zolt::test;

namespace {

class SaisieTresorerie : public AvecTresorerie {};

TEST_F(SaisieTresorerie, ATopUpIsWrittenOnlyWithAnAmountThatReads)
{
    FauxDialogue impression;
    auto* e = ouvrir<ApprovisionCaissePage>([](auto* p) { return p->ouvert() && !p->chargement(); });
    // Each accepted case leaves a row and a print, so the counts are taken afresh in every pass
    // and the checks compare against them, not against zero.
    for (const SaisieTypee& c : saisiesArgent()) {
        SCOPED_TRACE(c.texte);
        // A refusal left on screen by an earlier case could satisfy aAffiche for this one, so
        // visible bars are hidden first.
        for (BarreMessage* b : BarreMessage::visibles(f->fenetre.get())) b->hide();
        Horloge::avancer(1000);
        cliquer(e, "ajouterEntree");
        // The page may still hold the closed form of the previous case; a non-null pointer alone
        // would not prove that a new form is open.
        ASSERT_TRUE(attendreQue([e] { return e->formulaire() != nullptr && !e->formulaire()->estFermee(); }));
        FormulaireEntree* fo = e->formulaire();
        const int entrees = bdd().db().scalaire("SELECT COUNT(*) FROM approvisionner_caisse").toInt();
        const int bons = int(impression.ouvertures().size());
        saisir(fo, "montant", c.texte);
        choisir(fo, "devise", "USD");
        saisir(fo, "libelle", "Apport du gérant");
        // Read before saving, because an accepted form closes; it is the key that finds this
        // case's row below.
        const QString iu = trouver<QLineEdit>(fo, "numeroBon")->text();
        cliquer(fo, "enregistrer");
        if (c.accepte) {
            ASSERT_TRUE(attendreQue([&] { return int(impression.ouvertures().size()) == bons + 1; })) << f->messages().join('|').toStdString();
            EXPECT_DOUBLE_EQ(bdd().db().scalaire("SELECT montant FROM approvisionner_caisse WHERE iu = ?", {iu}).toDouble(), c.valeur);
            ASSERT_TRUE(attendreQue([e] { return !e->formulaire() || e->formulaire()->estFermee(); }));
            continue;
        }
        // The expected text is built with the same reader, so this checks that its reason reaches
        // the user, not how it is worded.
        const QString message = QStringLiteral("Montant : ") + nombres::lireSaisieMontant(c.texte, "USD").erreur;
        EXPECT_TRUE(attendreQue([&] { return f->aAffiche(message); })) << f->messages().join('|').toStdString();
        // Leaves time for a late write or print to show up before the counts are compared.
        patienter(50);
        EXPECT_EQ(bdd().db().scalaire("SELECT COUNT(*) FROM approvisionner_caisse").toInt(), entrees);
        EXPECT_EQ(int(impression.ouvertures().size()), bons);
        EXPECT_FALSE(fo->estFermee());
        EXPECT_EQ(trouver<QLineEdit>(fo, "montant")->text(), c.texte);
        fo->fermer();
        ASSERT_TRUE(attendreQue([e] { return !e->formulaire() || e->formulaire()->estFermee(); }));
    }
}
}
