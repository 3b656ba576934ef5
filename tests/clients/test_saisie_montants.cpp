// Amounts typed for a customer: the adjusted debt, the amount collected against credit invoices
// and the price of a subscription. What is not a finite sum of cents under the bound is refused
// with its reason before anything is written or handed on, the field keeping the typed text;
// what reads is taken exactly.
#include "clients/abonnement.h"
#include "clients/client_ajustement.h"
#include "clients/encaissement.h"
#include "clients/gestion_clients.h"
#include "components/feuille_bas.h"
#include "outils_impression.h"
#include "saisies_montants.h"
#include "services/nombres.h"
#include "test_abonnement_commun.h"
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>

namespace zolt::test {
namespace test_saisie_montants_clients {

class SaisieClients : public AvecAbonnes {
protected:
    void TearDown() override
    {
        f.reset();
        AvecAbonnes::TearDown();
    }
    void effacerMessages()
    {
        for (BarreMessage* b : BarreMessage::visibles(f->fenetre.get())) b->hide();
    }
    std::unique_ptr<Fenetre> f;
};

// "Nouvelle dette totale": a refusal says "Montant invalide." with its reason and changes no
// customer; an accepted debt becomes the customer's remaining amount.
TEST_F(SaisieClients, TheAdjustmentSheetSetsOnlyADebtThatReads)
{
    FauxDialogue faux;
    const qint64 id = bdd().insert("clients", {{"client", "Petit"}, {"idm", idm}, {"id_suc", idsuc}, {"status", "0"}, {"iu", "CP"},
                                               {"montant", 300.0}, {"montant_paye", 0.0}, {"montant_restant", 300.0},
                                               {"status_commande", "encours"}, {"etat", "ok"}});
    f = std::make_unique<Fenetre>(1366, 800);
    auto* e = new GestionClients;
    f->nav->push(e);
    ASSERT_TRUE(attendreQue([e] { return !e->etat().loading; }));
    const auto reste = [&] { return bdd().db().scalaire("SELECT montant_restant FROM clients WHERE id = ?", {id}).toDouble(); };
    for (const SaisieTypee& c : saisiesArgent()) {
        SCOPED_TRACE(c.texte);
        effacerMessages();
        const double avant = reste();
        const QVariantMap petit = bdd().rawQuery("SELECT * FROM clients WHERE id = ?", {id}).first();
        attendre(e->_ouvrirAjuster(petit, avant));
        ClientAjustement* feuille = nullptr;
        ASSERT_TRUE(attendreQue([&] { return (feuille = f->superpose<ClientAjustement>("FeuilleAjustement")) != nullptr; }));
        saisir(feuille, "nouvelleDette", c.texte);
        cliquer(feuille, "enregistrer");
        if (c.accepte) {
            QDialog* d = nullptr;
            ASSERT_TRUE(attendreQue([&] { return (d = dialogue<QDialog>("confirmerAjustement")) != nullptr; }));
            cliquer(d, "oui");
            ASSERT_TRUE(attendreQue([&] { return f->aAffiche("Dette ajustée."); })) << f->messages().join('|').toStdString();
            EXPECT_DOUBLE_EQ(reste(), c.valeur);
            continue;
        }
        const QString message = QStringLiteral("Montant invalide. ") + nombres::lireSaisie(c.texte).erreur;
        EXPECT_TRUE(attendreQue([&] { return f->aAffiche(message); })) << f->messages().join('|').toStdString();
        patienter(50);
        EXPECT_EQ(dialogue<QDialog>("confirmerAjustement"), nullptr);
        EXPECT_FALSE(f->aAffiche("Dette ajustée."));
        EXPECT_DOUBLE_EQ(reste(), avant);
        EXPECT_TRUE(feuille->isVisible()) << "the sheet stays open";
        EXPECT_EQ(feuille->champ()->text(), c.texte);
        feuille->fermer();
        ASSERT_TRUE(attendreQue([&] { return f->superpose<ClientAjustement>("FeuilleAjustement") == nullptr; }));
    }
}

// "Montant reçu *" of the collection sheet: its filter takes digits and one mark with two
// decimals at most, keystroke by keystroke; what it lets through is read by the one reader. A
// refusal keeps the sheet open with its reason and hands nothing to the credit engine; an
// accepted amount is handed over as read.
TEST_F(SaisieClients, TheCollectionSheetHandsOnOnlyAnAmountThatReads)
{
    f = std::make_unique<Fenetre>(1366, 800);
    f->nav->push(new QWidget);
    const SaisieTypee saisies[] = {{"", false, 0},          {"0", false, 0},          {"0,00", false, 0}, {"12345678901234567", false, 0},
                                    {"1000000000000,01", false, 0}, {"1.000", false, 0},      {"12,300", false, 0},
                                    {"1500,50", true, 1500.5}, {"1500", true, 1500}};
    for (const SaisieTypee& c : saisies) {
        SCOPED_TRACE(c.texte);
        ContexteEncaissement contexte;
        contexte.factures = {QVariantMap{{"facture", "F1"}, {"reste", 2000.0}}};
        contexte.totalRestant = 2000;
        contexte.deviseTotal = "FC";
        contexte.pivot = "FC";
        std::optional<ChoixEncaissement> choix;
        bool fini = false;
        executerEnBoucle(
            [](QWidget* ecran, ContexteEncaissement ctx, std::optional<ChoixEncaissement>* sortie, bool* fin) -> QCoro::Task<> {
                *sortie = co_await demanderEncaissement(ecran, ctx);
                *fin = true;
            }(f->courant(), contexte, &choix, &fini),
            [](std::exception_ptr) {});
        FeuilleBas* s = nullptr;
        ASSERT_TRUE(attendreQue([&] { return (s = f->superpose<FeuilleBas>("feuilleEncaissement")) != nullptr; }));
        saisir(s, "montantRecu", c.texte);
        ASSERT_EQ(trouver<QLineEdit>(s, "montantRecu")->text(), c.texte) << "the filter takes it";
        cliquer(s, "validerEncaissement");
        if (c.accepte) {
            ASSERT_TRUE(attendreQue([&] { return fini; }));
            ASSERT_TRUE(choix.has_value());
            EXPECT_DOUBLE_EQ(choix->montant, c.valeur);
            EXPECT_EQ(choix->devise, "FC");
            continue;
        }
        patienter(50);
        EXPECT_FALSE(fini);
        EXPECT_TRUE(s->isVisible());
        EXPECT_EQ(trouver<QLabel>(s, "erreurMontantRecu")->text(), nombres::lireSaisieMontant(c.texte, "FC", {.zeroPermis = false}).erreur);
        EXPECT_FALSE(trouver<QLabel>(s, "erreurMontantRecu")->isHidden());
        EXPECT_EQ(trouver<QLineEdit>(s, "montantRecu")->text(), c.texte);
        s->fermer();
        ASSERT_TRUE(attendreQue([&] { return fini; }));
        EXPECT_FALSE(choix.has_value());
    }
}

// "Montant" of the subscription sheet: a refusal writes nothing on the customer's row and keeps
// the sheet; an accepted price is the period's price the payments read.
TEST_F(SaisieClients, TheSubscriptionSheetWritesOnlyAPriceThatReads)
{
    client("Mbala", "C1");
    formule("Or", 25, "Mois", "USD", "1740992700001");
    f = std::make_unique<Fenetre>(1366, 800);
    auto* hote = new QWidget;
    hote->setObjectName("GestionClients");
    f->nav->push(hote);
    const QVariant prixAvant = ligneClient("C1").value("prix_loyer"), natureAvant = ligneClient("C1").value("nature_garantie");
    for (const SaisieTypee& c : saisiesArgent()) {
        SCOPED_TRACE(c.texte);
        effacerMessages();
        bdd().execute("UPDATE clients SET prix_loyer = ?, nature_garantie = ? WHERE iu = 'C1'", {prixAvant, natureAvant});
        AppelsClients appels;
        FeuilleSouscription* s = _showSouscrireClientModal(hote, "Mbala", "0811111111", "C1", appels);
        s->showFormules();
        QListWidget* liste = nullptr;
        ASSERT_TRUE(attendreQue([&] { return (liste = trouverAffiche<QListWidget>(f->fenetre.get(), "listeFormules")) != nullptr; }));
        toucherLigne(liste, "Or");
        s->selectDate();
        ASSERT_TRUE(repondreDate(QDate(2025, 3, 10)));
        ASSERT_TRUE(attendreQue([&] { return !trouver<QLineEdit>(s, "champDatePremierPaiement")->text().isEmpty(); }));
        saisir(s, "champMontant", c.texte);
        saisir(s, "champNombreFois", "2");
        cliquer(s, "enregistrerSouscription");
        if (c.accepte) {
            ASSERT_TRUE(attendreQue([&] { return f->aAffiche("Souscription enregistrée!"); })) << f->messages().join('|').toStdString();
            const QVariantMap l = ligneClient("C1");
            EXPECT_DOUBLE_EQ(l.value("prix_loyer").toDouble(), c.valeur);
            EXPECT_DOUBLE_EQ(ClientAbonne::depuisLigne(l).prix, c.valeur);
            continue;
        }
        const QString message = QStringLiteral("Montant : ") + nombres::lireSaisieMontant(c.texte, "USD").erreur;
        EXPECT_TRUE(attendreQue([&] { return f->aAffiche(message); })) << f->messages().join('|').toStdString();
        patienter(50);
        EXPECT_FALSE(f->aAffiche("Souscription enregistrée!"));
        EXPECT_EQ(ligneClient("C1").value("prix_loyer"), prixAvant);
        EXPECT_EQ(ligneClient("C1").value("nature_garantie"), natureAvant);
        EXPECT_FALSE(s->estFermee());
        EXPECT_EQ(trouver<QLineEdit>(s, "champMontant")->text(), c.texte);
        QPointer<FeuilleSouscription> garde(s);
        s->fermer();
        ASSERT_TRUE(attendreQue([&] { return !garde || garde->estFermee(); }));
    }
}
}
}
