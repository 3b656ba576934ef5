// Amounts, rates, fees and durations typed in the cooperative's forms (a member's deposit, the
// credit and savings catalogues): what is not a finite number of the field's decimals under its
// bound is refused in French before anything is written, no success is shown, the form keeps
// the text, and an accepted text writes exactly its value.
#include "banque_cooperative/coopec_donnees.h"
#include "banque_cooperative/detail_coopec_screen.h"
#include "banque_cooperative/impression_coopec_screen.h"
#include "banque_cooperative/produits_coopec_screen.h"
#include "outils_coopec.h"
#include "outils_impression.h"
#include "saisies_montants.h"
#include "services/nombres.h"
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <cmath>
#include <limits>

using namespace zolt;
using namespace zolt::test;

namespace {

// Money in FC or USD (currencies with cents); a negative amount is refused by each form.
const std::vector<SaisieTypee> saisiesArgentCoopec = avecEnPlus(saisiesArgent(), {{"1\u00A0500,50", true, 1500.5}});

// A duration in months: whole, a century at most.
const std::vector<SaisieTypee> saisiesDureeCoopec = {
    {"inf", false, 0},      {"nan", false, 0},      {"1e308", false, 0}, {"1e400", false, 0}, {"-5", false, 0},
    {"1 500,50", false, 0}, {"1500.505", false, 0}, {"1500", false, 0},  {"6,5", false, 0},   {"12", true, 12},
    {"1 200", true, 1200},
};

// Holds the window, the row counts and the routine that tries a table of typed texts against one
// catalogue column.
class SaisieMontantsCoopec : public CoopecTest {
protected:
    std::unique_ptr<Fenetre> f;
    void TearDown() override
    {
        // The count of uploads belongs to the sheet class, not to one sheet, so it covers sheets
        // already closed. The window and the database stay up until it reaches zero or the wait
        // runs out.
        if (f) attendreQue([] { return OperationFormSheet::envoisEnCours() == 0; }, 20000);
        f.reset();
        CoopecTest::TearDown();
    }
    void effacerMessages()
    {
        if (!f) return;
        // A success bar left by an accepted text would still be showing when the next text, a
        // refused one, expects none.
        for (BarreMessage* b : BarreMessage::visibles(f->fenetre.get())) b->hide();
    }
    // A table name cannot be a bound parameter, so it is joined to the SQL; callers pass literals.
    static int compter(const QString& table) { return int(bdd().db().scalaire("SELECT COUNT(*) FROM " + table, {}).toLongLong()); }
    int produits = 0;   // every product tried gets a name of its own

    // Each text typed in `colonne` of a new product (the other inputs filled with `autres`) and
    // saved: a refusal leaves the table and the open dialog with its text, an acceptance stores
    // exactly the value.
    void essayerCatalogue(CatalogueProduitsScreen* e, const QString& table, const QMap<QString, QString>& autres, const QString& colonne,
                          const QString& libelle, const std::vector<SaisieTypee>& cas, const std::function<nombres::Saisie(const QString&)>& lecture)
    {
        // A failed ASSERT in this loop leaves this routine but not the test, so the remaining
        // texts of this column are dropped while the test's next call still runs.
        for (const SaisieTypee& c : cas) {
            SCOPED_TRACE((colonne + " « " + c.texte + " »").toStdString());
            effacerMessages();
            const int avant = compter(table);
            // The guarded pointer turns null if the dialog is deleted on closing, which lets the
            // checks below accept a dialog that is either hidden or gone.
            QPointer<QDialog> d = e->showAddDialog();
            ASSERT_TRUE(d);
            // The counter runs on across calls within a test, so the lookup by name further down
            // finds exactly one row even when a column is tried twice, as frais_etude is.
            const QString nom = QStringLiteral("Produit %1 %2").arg(colonne).arg(++produits);
            saisir(d, "produit", nom);
            auto* cat = d->findChild<QComboBox*>("categorie");
            cat->setCurrentIndex(0);
            for (auto it = autres.cbegin(); it != autres.cend(); ++it) {
                // Keys are widget names: a combo box of that name gets the entry with the given
                // text, and anything else is typed into. {"type_frais_etude", "FIXE"} selects,
                // {"duree", "6"} types.
                if (auto* b = d->findChild<QComboBox*>(it.key())) b->setCurrentIndex(b->findText(it.value()));
                else saisir(d, it.key(), it.value());
            }
            // Typed after the other inputs, so a fee is entered once its type and currency are
            // chosen.
            saisir(d, colonne, c.texte);
            cliquer(d, "Ajouter");
            if (!c.accepte) {
                // The same reader the field is expected to use supplies the French reason, so the
                // message is compared with the rule itself. The assertion also catches a table
                // entry marked refused that the reader would accept.
                const nombres::Saisie lu = lecture(c.texte);
                ASSERT_FALSE(lu);
                EXPECT_TRUE(f->aAffiche(libelle + " : " + lu.erreur)) << f->messages().join('|').toStdString();
                EXPECT_FALSE(f->aAffiche("Produit ajouté avec succès"));
                EXPECT_EQ(compter(table), avant);
                ASSERT_TRUE(d);
                EXPECT_TRUE(d->isVisible()) << "the form stays open for a correction";
                // The text stays as typed, not reformatted or emptied, so the user can correct it.
                EXPECT_EQ(d->findChild<QLineEdit*>(colonne)->text(), c.texte);
                // The refused dialog is closed by hand and the event loop gets a moment, so the
                // next text starts from a new dialog.
                d->reject();
                patienter(10);
                continue;
            }
            EXPECT_TRUE(f->aAffiche("Produit ajouté avec succès"));
            EXPECT_TRUE(!d || !d->isVisible());
            // The input's name is also the column's name, so one argument serves for typing and
            // for reading back. "1 200" typed in duree must come back as 1200.
            const Lignes l = bdd().rawQuery("SELECT " + colonne + " AS v FROM " + table + " WHERE nom = ?", {nom});
            ASSERT_EQ(l.size(), 1);
            EXPECT_DOUBLE_EQ(l[0].value("v").toDouble(), c.valeur);
        }
    }
};

TEST_F(SaisieMontantsCoopec, AMembersDepositTypedInTheDepositSheet)
{
    FauxDialogue impression;
    // The database lasts through the loop while the window is rebuilt, so the balance on the card
    // is the sum of the deposits accepted so far.
    double total = 0;
    for (const SaisieTypee& c : saisiesArgentCoopec) {
        SCOPED_TRACE(std::string(c.texte));
        const int operations = compter("operationsCoopec"), ecritures = compter("livre_compta");
        // The previous case's uploads end before its window closes.
        attendreQue([] { return OperationFormSheet::envoisEnCours() == 0; }, 20000);
        // Emptied first, because a plain assignment would build the new window while the old one
        // still exists.
        f.reset();
        f = std::make_unique<Fenetre>(1366, 800);
        auto* e = new DetailCoopecScreen(mado());
        f->nav->push(e);
        ASSERT_TRUE(attendreQue([&] { return !e->chargement(); }));
        cliquer(e, "ajouterOperation");
        QPointer<OperationFormSheet> s = f->superpose<OperationFormSheet>("OperationFormSheet");
        ASSERT_TRUE(s);
        // The FC account, chosen in its dialog as the cashier does.
        cliquer(s, "choixCompte");
        QDialog* choix = nullptr;
        ASSERT_TRUE(attendreQue([&] { return (choix = dialogue<QDialog>("choisirCompte")) != nullptr; }));
        toucherLigne(trouver<QListWidget>(choix, "listeComptes"), "3301");
        // The amount's rules depend on the currency, so the account must be in place before the
        // amount is typed and saved.
        ASSERT_TRUE(attendreQue([&] { return trouver<QPushButton>(s, "choixCompte")->text() == "3301"; }));
        saisir(s, "montant", c.texte);
        cliquer(s, "enregistrerOperation");
        if (!c.accepte) {
            // A text that is not cents is refused beside the field; a sign reads, and the
            // recording refuses an amount below zero in its own words.
            const nombres::Saisie lu = nombres::lireSaisieMontant(c.texte, "FC");
            const bool signe = QString(c.texte).startsWith('-');
            // Time for a wrongly accepted deposit to show itself, since the checks that follow
            // expect nothing to have changed.
            patienter(50);
            if (signe) {
                EXPECT_TRUE(f->aAffiche("Montant saisi invalide")) << f->messages().join('|').toStdString();
            } else {
                ASSERT_TRUE(s);
                auto* erreur = trouver<QLabel>(s, "erreurMontant");
                EXPECT_TRUE(erreur->isVisible());
                EXPECT_EQ(erreur->text(), "Montant invalide : " + lu.erreur);
            }
            EXPECT_FALSE(f->aAffiche("Dépôt enregistré avec succès!"));
            EXPECT_EQ(f->route(), "DetailCoopecScreen") << "no receipt";
            EXPECT_EQ(compter("operationsCoopec"), operations);
            EXPECT_EQ(compter("livre_compta"), ecritures);
            // The card still shows the total of the earlier accepted deposits; a refused text adds
            // nothing to it.
            EXPECT_EQ(e->cartes().first(), "3301|FC|" + nombres::reelCourt(total));
            ASSERT_TRUE(s);
            EXPECT_EQ(f->superpose<OperationFormSheet>("OperationFormSheet"), s.data()) << "the sheet stays open";
            EXPECT_EQ(trouver<QLineEdit>(s, "montant")->text(), c.texte);
            continue;
        }
        // Acceptance is seen by the receipt replacing the member's page as the current screen.
        ASSERT_TRUE(attendreQue([&] { return f->route() == "ImpressionCoopecScreen"; }));
        EXPECT_TRUE(f->aAffiche("Dépôt enregistré avec succès!"));
        auto* recu = qobject_cast<ImpressionCoopecScreen*>(f->courant());
        ASSERT_NE(recu, nullptr);
        EXPECT_DOUBLE_EQ(recu->donnees.value("montant").toDouble(), c.valeur);
        total += c.valeur;
        EXPECT_EQ(compter("operationsCoopec"), operations + 1);
        // Newest first: l[0] is the credit line, written last, and l[1] the debit line. Both carry
        // the full amount, so the entry balances.
        const Lignes l = bdd().rawQuery("SELECT debit, credit FROM livre_compta ORDER BY id DESC LIMIT 2");
        ASSERT_EQ(l.size(), 2);
        EXPECT_DOUBLE_EQ(l[1].value("debit").toDouble(), c.valeur);
        EXPECT_DOUBLE_EQ(l[0].value("credit").toDouble(), c.valeur);
        // The member's page lies under the receipt and refreshes later, hence the wait. value(0)
        // gives an empty text, not a crash, if the cards are momentarily absent.
        EXPECT_TRUE(attendreQue([&] { return e->cartes().value(0) == "3301|FC|" + nombres::reelCourt(total); })) << e->cartes().join(' ').toStdString();
        ASSERT_TRUE(attendreQue([] { return OperationFormSheet::envoisEnCours() == 0; }, 20000));
    }
}

TEST_F(SaisieMontantsCoopec, TheRecordingRefusesASumThatIsNotFiniteOrOverTheBound)
{
    // Calls the recording directly, past the sheet's own reading. NaN needs its own case because
    // every ordered comparison with it is false, so a test such as montant <= 0 would let it
    // through.
    for (const double montant : {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN(), 2e12, 0.0, -5.0}) {
        try {
            coopec::enregistrerDepot(mado(), "501", montant);
            // Reached when nothing was thrown. An exception of another type is not caught here and
            // fails the test as well.
            ADD_FAILURE() << montant;
        } catch (const ErreurCoopec& e) {
            EXPECT_EQ(e.message(), "Montant saisi invalide") << montant;
        }
    }
    // The refusal must come before the first write: neither the operation nor its ledger lines may
    // remain.
    EXPECT_EQ(compter("operationsCoopec"), 0);
    EXPECT_EQ(compter("livre_compta"), 0);
}

TEST_F(SaisieMontantsCoopec, TheCreditCatalogueRateFeeAndDuration)
{
    f = std::make_unique<Fenetre>(1366, 800);
    auto* e = new ProduitCreditCoopecScreen;
    f->nav->push(e);
    const auto pourcentage = [](const QString& t) { return nombres::lireSaisie(t, ChampCatalogue::pourcentage()); };
    // The duration is filled with a valid 6 so that the rate is the one input that can cause a
    // refusal.
    essayerCatalogue(e, "credit_produit", {{"duree", "6"}}, "taux_interet", "Taux d'intérêt (%) *", saisiesPourcentage(), pourcentage);
    // 1200 months is the bound and is itself accepted: "1 200" passes, "1500" is over it and "6,5"
    // is not whole.
    essayerCatalogue(e, "credit_produit", {{"taux_interet", "5"}}, "duree", "Durée (en mois) *", saisiesDureeCoopec,
                     [](const QString& t) { return nombres::lireSaisie(t, ChampCatalogue::entier(1200)); });
    // A fixed study fee is money of its currency; a fee in percent is a percentage.
    essayerCatalogue(e, "credit_produit", {{"taux_interet", "5"}, {"duree", "6"}, {"type_frais_etude", "FIXE"}, {"devise_frais_etude", "USD"}}, "frais_etude",
                     "Frais d'étude", saisiesArgentCoopec, [](const QString& t) { return nombres::lireSaisieMontant(t, "USD"); });
    // Same column and label as the fixed fee above, but choosing POURCENTAGE changes the reader,
    // and so the bound and the reason shown.
    essayerCatalogue(e, "credit_produit", {{"taux_interet", "5"}, {"duree", "6"}, {"type_frais_etude", "POURCENTAGE"}}, "frais_etude", "Frais d'étude",
                     saisiesPourcentage(), pourcentage);
    essayerCatalogue(e, "credit_produit", {{"taux_interet", "5"}, {"duree", "6"}}, "penalite_credit", "Pénalité (%)", saisiesPourcentage(), pourcentage);
}

TEST_F(SaisieMontantsCoopec, TheSavingsCatalogueRatesAndPenalty)
{
    f = std::make_unique<Fenetre>(1366, 800);
    auto* e = new ProduitEpargneCoopecScreen;
    f->nav->push(e);
    const auto pourcentage = [](const QString& t) { return nombres::lireSaisie(t, ChampCatalogue::pourcentage()); };
    // No other input is needed here: name, category and rate are enough to save a savings product.
    essayerCatalogue(e, "epargne_produit", {}, "taux_interet", "Taux d'intérêt (%) *", saisiesPourcentage(), pourcentage);
    essayerCatalogue(e, "epargne_produit", {{"taux_interet", "4"}}, "pourcentage_retrait", "Pourcentage de retrait (%)", saisiesPourcentage(), pourcentage);
    // This penalty is read with the reader's default rules, with no currency given, yet must treat
    // the money texts as a deposit does: "1 500,50" with a no-break space is stored as 1500.5.
    essayerCatalogue(e, "epargne_produit", {{"taux_interet", "4"}}, "penalite_rupture", "Pénalité de rupture", saisiesArgentCoopec,
                     [](const QString& t) { return nombres::lireSaisie(t); });
    // Shares the credit duration's table and its bound of 1200 months, though the column and label
    // differ.
    essayerCatalogue(e, "epargne_produit", {{"taux_interet", "4"}}, "duree_interet", "Durée intérêt (mois)", saisiesDureeCoopec,
                     [](const QString& t) { return nombres::lireSaisie(t, ChampCatalogue::entier(1200)); });
}
}
