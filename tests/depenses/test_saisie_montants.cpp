// Amounts typed for an expense and for an order's expense: what is not a finite sum of the
// currency's cents under the bound is refused with its reason before anything is written, the
// form keeping the typed text; what reads is written exactly.
#include "components/registre_ecrans.h"
#include "depenses/gerer_commandes.h"
#include "outils_depenses.h"
#include "saisies_montants.h"
#include "services/nombres.h"
#include <QLineEdit>
#include <QPushButton>

namespace zolt::test {
namespace test_saisie_montants_depenses {

class SaisieDepenses : public AvecDepenses {
protected:
    int compter(const char* sql) { return bdd().db().scalaire(QString::fromLatin1(sql)).toInt(); }
    void effacerMessages()
    {
        for (BarreMessage* b : BarreMessage::visibles(f->fenetre.get())) b->hide();
    }
};

// The expense form: a refusal says "Montant invalide : " and why, writes no expense and prints
// no voucher; an accepted amount is the expense's amount.
TEST_F(SaisieDepenses, TheExpenseFormWritesOnlyAnAmountThatReads)
{
    FauxDialogue impression;
    auto* e = ouvrir<DepensesScreen>();
    for (const SaisieTypee& c : saisiesArgent()) {
        SCOPED_TRACE(c.texte);
        effacerMessages();
        Horloge::avancer(1000);
        // The screen opens a form once the last one is gone.
        ASSERT_TRUE(attendreQue([e] { return !e->formulaire(); }));
        cliquer(e, "ajouterDepense");
        ASSERT_TRUE(attendreQue([e] { return e->formulaire() && !e->formulaire()->estFermee(); }));
        FormulaireDepense* fo = e->formulaire();
        const int depenses = compter("SELECT COUNT(*) FROM depenses");
        const int bons = int(impression.ouvertures().size());
        saisir(fo, "motif", "Carburant");
        fo->setCategorie("Frais de Transport");
        saisir(fo, "beneficiaire", "Station");
        saisir(fo, "montant", c.texte);
        choisir(fo, "devise", "USD");
        const QString iu = trouver<QLineEdit>(fo, "numeroBon")->text();
        cliquer(fo, "enregistrer");
        if (c.accepte) {
            ASSERT_TRUE(attendreQue([&] { return int(impression.ouvertures().size()) == bons + 1; })) << f->messages().join('|').toStdString();
            EXPECT_DOUBLE_EQ(bdd().db().scalaire("SELECT montant FROM depenses WHERE iu = ?", {iu}).toDouble(), c.valeur);
            ASSERT_TRUE(attendreQue([&] { return !e->formulaire() || e->formulaire()->estFermee(); }));
            continue;
        }
        const QString message = QStringLiteral("Montant invalide : ") + nombres::lireSaisieMontant(c.texte, "USD").erreur;
        EXPECT_TRUE(attendreQue([&] { return f->aAffiche(message); })) << f->messages().join('|').toStdString();
        patienter(50);
        EXPECT_EQ(compter("SELECT COUNT(*) FROM depenses"), depenses);
        EXPECT_EQ(int(impression.ouvertures().size()), bons);
        EXPECT_FALSE(fo->estFermee());
        EXPECT_EQ(trouver<QLineEdit>(fo, "montant")->text(), c.texte);
        cliquer(fo, "fermerFormulaire");
        ASSERT_TRUE(attendreQue([&] { return !e->formulaire() || e->formulaire()->estFermee(); }));
    }
}

// An order's expense: a refusal keeps the dialog open with its reason and adds nothing to the
// order's total; an accepted amount is added as read.
TEST_F(SaisieDepenses, AnOrdersExpenseIsWrittenOnlyWithAnAmountThatReads)
{
    f = std::make_unique<Fenetre>(1366, 800);
    auto* e = qobject_cast<GererCommandesPage*>(creerEcran("GererCommandesPage", {{"email", "kasa@boutique.cd"}, {"idm", "M1"}, {"idsuc", "S1"}}));
    ASSERT_NE(e, nullptr);
    f->nav->push(e);
    ASSERT_TRUE(e->_addCommande("Palettes 120x80", "Brasserie"));
    ASSERT_TRUE(attendreQue([e] { return e->commandes().size() == 1; }));
    const QString iu = e->commandes().first().iu;
    double total = 0;
    for (const SaisieTypee& c : saisiesArgent()) {
        SCOPED_TRACE(c.texte);
        effacerMessages();
        executerEnBoucle(e->_showAddDepenseDialog(iu), [](std::exception_ptr) {});
        QDialog* d = nullptr;
        ASSERT_TRUE(attendreQue([&] { return (d = dialogue<QDialog>("dialogueDepenseCommande")) != nullptr; }));
        saisir(d, "motif", "Clous");
        saisir(d, "montant", c.texte);
        saisir(d, "beneficiaire", "Quincaillerie");
        const int lignes = int(GererCommandesPage::_getDepensesForCommande(iu).size());
        cliquer(d, "Ajouter");
        if (c.accepte) {
            ASSERT_TRUE(attendreQue([&] { return dialogue<QDialog>("dialogueDepenseCommande") == nullptr; }));
            total += c.valeur;
            EXPECT_DOUBLE_EQ(GererCommandesPage::_getTotalDepensesForCommande(iu), total);
            continue;
        }
        const QString message = QStringLiteral("Motif et montant valide requis : ") +
                                nombres::lireSaisieMontant(c.texte, "USD", {.zeroPermis = false}).erreur;
        EXPECT_TRUE(attendreQue([&] { return f->aAffiche(message); })) << f->messages().join('|').toStdString();
        EXPECT_EQ(int(GererCommandesPage::_getDepensesForCommande(iu).size()), lignes);
        EXPECT_DOUBLE_EQ(GererCommandesPage::_getTotalDepensesForCommande(iu), total);
        ASSERT_NE(dialogue<QDialog>("dialogueDepenseCommande"), nullptr) << "the dialog stays open";
        EXPECT_EQ(trouver<QLineEdit>(d, "montant")->text(), c.texte);
        d->reject();
        ASSERT_TRUE(attendreQue([&] { return dialogue<QDialog>("dialogueDepenseCommande") == nullptr; }));
    }
}
}
}
