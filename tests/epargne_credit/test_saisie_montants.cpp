// Amounts, rates and percentages typed in the savings forms (a member's operation, the savings
// and credit catalogues): what is not a finite sum of the field's decimals under its bound is
// refused in French before anything is written, no success is shown, the form keeps the text,
// and an accepted text writes exactly its value. A balance held as no finite sum covers nothing.
#include "components/registre_ecrans.h"
#include "epargne_credit/impression_transaction.h"
#include "epargne_credit/operations_screen.h"
#include "outils_epargne.h"
#include "outils_impression.h"
#include "produits_financiers/catalogue_produits.h"
#include "saisies_montants.h"
#include "services/nombres.h"
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <cmath>
#include <limits>

using namespace zolt;
using namespace zolt::test;

namespace {

// A percentage: two decimals, at most 100.
const std::vector<SaisieTypee> saisiesPourcentageEpargne = avecEnPlus(saisiesPourcentage(), {{"100,01", false, 0}});

// Tests of typed text go through real pages in a window. Two tests work on the page's state alone,
// through etat(), and never open f. The base fixture supplies the member MB1, the product PE1 and
// the lists messages and recus.
class SaisieMontantsEpargne : public EpargneTest {
protected:
    // Null until ouvrirOperations or ouvrirCatalogue runs. Every pointer to a screen, sheet or
    // field found in it is good only while this same window lives.
    std::unique_ptr<Fenetre> f;
    // Takes the place of the print dialog and remembers its openings for the whole test, so a new
    // receipt shows as a longer list, not as a list of one.
    std::unique_ptr<FauxDialogue> impression;
    void SetUp() override
    {
        EpargneTest::SetUp();
        impression = std::make_unique<FauxDialogue>();
    }
    void TearDown() override
    {
        // The window goes before the base fixture is torn down, so no screen outlives what that
        // fixture set up.
        f.reset();
        impression.reset();
        EpargneTest::TearDown();
    }
    void effacerMessages()
    {
        // essayerCatalogue calls this before each text because one window serves its whole loop;
        // with no window there is nothing to hide.
        if (!f) return;
        for (BarreMessage* b : BarreMessage::visibles(f->fenetre.get())) b->hide();
    }
    // Compares only the start of each message, for sentences whose end varies. A window must be
    // open.
    bool ditCommencantPar(const QString& debut) const
    {
        const QStringList m = f->messages();
        return std::any_of(m.begin(), m.end(), [&](const QString& t) { return t.startsWith(debut); });
    }

    // The member's operations page in its own window, loaded.
    OperationsScreen* ouvrirOperations()
    {
        // The new window is built before the assignment destroys the previous one. The page and
        // sheet of the earlier text die with it, so a caller must fetch them again on each pass.
        f = std::make_unique<Fenetre>(1366, 800);
        auto* e = qobject_cast<OperationsScreen*>(creerEcran("OperationsScreen", {{"membreIu", "MB1"}, {"membreTelephone", "0990001122"},
                                                                                  {"membreNomComplet", "Mado Kasa Lunda"}, {"membreType", "Particulier"},
                                                                                  {"secteurCompte", "EPARGNE ET CREDIT"}, {"membreIdSuc", "S1"},
                                                                                  {"membreSuccursale", "Agence Centre"}}));
        EXPECT_NE(e, nullptr);
        // EXPECT_NE does not stop the function, and ASSERT_* cannot be used in one that returns a
        // value. The null return lets the caller's own ASSERT end the test.
        if (!e) return nullptr;
        f->nav->push(e);
        // Both conditions count: the sheet is filled from the operation type, so its controller
        // must exist as well as the loading being over.
        EXPECT_TRUE(attendreQue([&] { return !e->state()._chargement && e->state()._typeOperationController; }));
        patienter(30);
        return e;
    }
    void choisirDans(const QString& champ, const QString& dialogueNom, const QString& ligne)
    {
        auto* c = trouverPartout<ChampChoix>(champ);
        ASSERT_NE(c, nullptr) << champ.toStdString();
        QTest::mouseClick(c, Qt::LeftButton);
        QDialog* d = nullptr;
        // The polled lambda also assigns d, so the pass that succeeds leaves it on the open
        // dialog. A failed ASSERT here leaves only this helper; remplirDepot goes on to its next
        // field.
        ASSERT_TRUE(attendreQue([&] { return (d = dialogue<QDialog>(dialogueNom)) != nullptr; })) << dialogueNom.toStdString();
        toucherLigne(d->findChild<QListWidget*>(), ligne);
        patienter(10);
    }
    // The new-operation sheet filled for an FC deposit on "Epargne libre", the amount typed.
    FeuilleBas* remplirDepot(OperationsScreen* e, const QString& montant)
    {
        // Fills the sheet and saves nothing: the caller still has to press boutonEnregistrer,
        // after noting the counts it will compare. Returns null when the sheet never opened.
        cliquer(e, "boutonNouvelleOperation");
        EXPECT_TRUE(attendreQue([&] { return e->feuilleOperation() != nullptr; }));
        FeuilleBas* feuille = e->feuilleOperation();
        if (!feuille) return nullptr;
        choisirDans("champType", "dialogueType", "Epargne");
        choisirDans("champProduit", "dialogueProduit", "Epargne libre");
        choisirDans("champDevise", "dialogueDevise", "FC");
        saisir(feuille, "champMontant", montant);
        return feuille;
    }
    int produits = 0;   // every product tried gets a name of its own
    // With no account row SUM gives NULL, which COALESCE turns into 0, the value of the running
    // total before a first accepted text.
    double entrees() { return scalaire("SELECT COALESCE(SUM(entree), 0) FROM comptes_epargne WHERE iu_membre = 'MB1'"); }

    // A catalogue in its own window.
    template <typename T>
    T* ouvrirCatalogue()
    {
        f = std::make_unique<Fenetre>(1366, 800);
        auto* e = new T;
        f->nav->push(e);
        return e;
    }
    // Each text typed in `colonne` of a new product of `categorie` (the other inputs filled
    // with `autres`), saved: a refusal leaves the table and the open dialog with its text, an
    // acceptance stores exactly the value.
    void essayerCatalogue(CatalogueProduitsScreen* e, const QString& table, const QString& categorie, const QMap<QString, QString>& autres,
                          const QString& colonne, const QString& libelle, const std::vector<SaisieTypee>& cas,
                          const std::function<nombres::Saisie(const QString&)>& lecture)
    {
        for (const SaisieTypee& c : cas) {
            // All the texts run in one test, so a failure must name the column and the text it
            // came from.
            SCOPED_TRACE((colonne + " « " + c.texte + " »").toStdString());
            effacerMessages();
            // Read again for each text, since every accepted one adds a row.
            const double avant = scalaire("SELECT COUNT(*) FROM " + table);
            // QPointer becomes null by itself when the dialog is deleted. The checks below rely on
            // it to tell a closed dialog from one still open without touching freed memory.
            QPointer<QDialog> d = e->showAddDialog();
            ASSERT_TRUE(d);
            // The counter runs on through all the calls of one test, refusals included, giving
            // names such as "Produit taux 1" then "Produit taux 2". The SELECT by name below can
            // then match one row only.
            const QString nom = QStringLiteral("Produit %1 %2").arg(colonne).arg(++produits);
            saisir(d, "produit", nom);
            auto* cat = d->findChild<QComboBox*>("categorie");
            // findText wants the exact label; an unknown one gives -1, which leaves the box with
            // nothing selected.
            cat->setCurrentIndex(cat->findText(categorie));
            for (auto it = autres.cbegin(); it != autres.cend(); ++it) {
                // A key that names a combo box is selected by label, any other is typed as text.
                // QMap walks its keys in sorted order, so inputs are filled alphabetically and not
                // in the order the test lists them.
                if (auto* b = d->findChild<QComboBox*>(it.key())) b->setCurrentIndex(b->findText(it.value()));
                else saisir(d, it.key(), it.value());
            }
            // The text under test goes in last, after the category and the other inputs, so none
            // of those steps can change it before the save.
            saisir(d, colonne, c.texte);
            cliquer(d, e->reglages().boutonAjout);
            if (!c.accepte) {
                // The expected sentence comes from the reader itself, so the test holds no copy of
                // it. The ASSERT makes sure the table of cases and the reader agree that this
                // text, "100,01" for a percentage for instance, is refused.
                const nombres::Saisie lu = lecture(c.texte);
                ASSERT_FALSE(lu);
                EXPECT_TRUE(attendreQue([&] { return f->aAffiche(libelle + " : " + lu.erreur); })) << f->messages().join('|').toStdString();
                EXPECT_FALSE(ditCommencantPar(e->reglages().messageEnvoi)) << "nothing sent";
                EXPECT_EQ(scalaire("SELECT COUNT(*) FROM " + table), avant);
                ASSERT_TRUE(d);
                EXPECT_TRUE(d->isVisible()) << "the dialog stays open for a correction";
                EXPECT_EQ(d->findChild<QLineEdit*>(colonne)->text(), c.texte);
                // Closes the refused dialog so that the next text starts from a new one.
                d->reject();
                patienter(10);
                continue;
            }
            // Acceptance shows as a dialog either deleted or merely hidden, hence the two
            // conditions.
            ASSERT_TRUE(attendreQue([&] { return !d || !d->isVisible(); }));
            // Placeholders bind values and not identifiers, so the column and table are joined
            // into the text, while the name is bound.
            const Lignes l = bdd().rawQuery("SELECT " + colonne + " AS v FROM " + table + " WHERE produit = ?", {nom});
            ASSERT_EQ(l.size(), 1);
            EXPECT_DOUBLE_EQ(l[0].value("v").toDouble(), c.valeur);
            // Waits for the exchanges this save began, so they do not run on into the next text.
            attendreQue([e] { return e->echangesEnCours() == 0; });
        }
    }
};

// The page is opened afresh for each text while the database is kept, so total follows the
// accepted values. After deposits of 10 and 2.5, a refused text must still find 12.5 in the
// account.
TEST_F(SaisieMontantsEpargne, AMembersDepositTypedInTheOperationForm)
{
    double total = 0;
    for (const SaisieTypee& c : saisiesArgent()) {
        SCOPED_TRACE(std::string(c.texte));
        const double operations = scalaire("SELECT COUNT(*) FROM operations");
        OperationsScreen* e = ouvrirOperations();
        ASSERT_NE(e, nullptr);
        FeuilleBas* feuille = remplirDepot(e, c.texte);
        ASSERT_NE(feuille, nullptr);
        // Taken before the click: openings from earlier accepted texts are still in the list.
        const int recus = int(impression->ouvertures().size());
        cliquer(feuille, "boutonEnregistrer");
        if (!c.accepte) {
            const QString attendu = QStringLiteral("Montant invalide ! ") + nombres::lireSaisieMontant(c.texte, "FC").erreur;
            EXPECT_TRUE(attendreQue([&] { return f->aAffiche(attendu); })) << f->messages().join('|').toStdString();
            // The refusal is already displayed; this pause gives a wrongly started recording time
            // to show its success message or receipt before their absence is checked.
            patienter(50);
            EXPECT_FALSE(f->aAffiche("Opération enregistrée avec succès !"));
            EXPECT_EQ(f->route(), "OperationsScreen") << "no receipt";
            EXPECT_EQ(scalaire("SELECT COUNT(*) FROM operations"), operations);
            EXPECT_DOUBLE_EQ(entrees(), total);
            EXPECT_TRUE(feuille->isVisible());
            EXPECT_EQ(trouver<QLineEdit>(feuille, "champMontant")->text(), c.texte);
            continue;
        }
        ASSERT_TRUE(attendreQue([&] { return int(impression->ouvertures().size()) > recus; }));
        ASSERT_TRUE(attendreQue([&] { return f->route() == "ImpressionTransaction"; }));
        auto* recu = qobject_cast<ImpressionTransaction*>(f->courant());
        ASSERT_NE(recu, nullptr);
        EXPECT_DOUBLE_EQ(recu->transaction["montant"].toDouble(), c.valeur);
        // The receipt must finish sending and printing before the next pass replaces the window
        // that holds it.
        attendreQue([&] { return recu->envoiTermine() && !recu->impressionEnCours(); });
        total += c.valeur;
        EXPECT_EQ(scalaire("SELECT COUNT(*) FROM operations"), operations + 1);
        EXPECT_DOUBLE_EQ(scalaire("SELECT montant FROM operations ORDER BY id DESC LIMIT 1"), c.valeur);
        EXPECT_DOUBLE_EQ(entrees(), total);
    }
}

TEST_F(SaisieMontantsEpargne, ARefusedAmountIsNeverSentOnline)
{
    enLigne(true);
    // Requests have to be kept for requetesVers to find them at the end.
    serveur().garderRequetes(20);
    auto s = etat();
    for (const char* texte : {"inf", "nan", "1e308", "-5", "1500.505"}) {
        // Emptied on each pass, so that a size of 1 means this text gave one message, the refusal,
        // and nothing after it.
        messages.clear();
        enregistrer(*s, "Epargne", "PE1", "depot", texte);
        ASSERT_EQ(messages.size(), 1) << texte;
        EXPECT_TRUE(messages[0].startsWith("Montant invalide ! ")) << texte << " " << messages[0].toStdString();
        EXPECT_TRUE(recus.isEmpty()) << texte;
    }
    // The page's loading asks the same script; no recording reached it.
    for (const auto& r : serveur().requetesVers("/zolt/mob/api_epargne_credit_mobile.php")) EXPECT_NE(r.champ("action"), "save_operation");
    // The same form with a sum of cents is sent, once.
    enregistrer(*s, "Epargne", "PE1", "depot", "1 500,50");
    int envois = 0;
    for (const auto& r : serveur().requetesVers("/zolt/mob/api_epargne_credit_mobile.php"))
        if (r.champ("action") == "save_operation") {
            ++envois;
            // The space groups thousands and the comma marks decimals: "1 500,50" is read as
            // 1500.5 and travels with a point and no trailing zero.
            EXPECT_EQ(r.champ("montant"), "1500.5");
        }
    EXPECT_EQ(envois, 1);
}

TEST_F(SaisieMontantsEpargne, ABalanceThatIsNoFiniteSumCoversNoWithdrawal)
{
    // Rows written before typed amounts were checked: an infinite deposit and its account.
    bdd().insert("comptes_epargne", {{"iu_membre", "MB1"}, {"iu_produit", "PE1"}, {"nom_produit", "Epargne libre"}, {"numero_compte", "N1"}, {"devise", "FC"},
                                     {"entree", std::numeric_limits<double>::infinity()}, {"sortie", 0.0}, {"interet", 0.0}, {"idm", "M1"}, {"id_suc", "S1"},
                                     {"status", "0"}});
    bdd().insert("operations", {{"iu_membre", "MB1"}, {"iu_produit", "PE1"}, {"nom_produit", "Epargne libre"}, {"numero_compte", "N1"}, {"type", "Epargne"},
                                {"operation", "depot"}, {"montant", std::numeric_limits<double>::infinity()}, {"devise", "FC"}, {"iu", "CANCIEN"},
                                {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"}});
    // Checks that infinity survived storage. Had the database kept something else, the refusal
    // below would prove nothing about infinite balances.
    ASSERT_TRUE(std::isinf(scalaire("SELECT SUM(montant) FROM operations")));
    auto s = etat();
    s->choisirCompteEpargne("N1");
    // A plain comparison would let this through, because infinity is greater than 5000000.
    enregistrer(*s, "Epargne", "PE1", "retrait", "5000000");
    // Shows the withdrawal was tried on N1, the account with the infinite deposit, and not refused
    // for want of an account.
    ASSERT_EQ(s->_compteEpargne, "N1");
    EXPECT_TRUE(std::any_of(messages.begin(), messages.end(), [](const QString& m) { return m.startsWith("Solde insuffisant ! "); }))
        << messages.join('|').toStdString();
    EXPECT_FALSE(messages.contains("Opération enregistrée avec succès !"));
    // The one row is the old deposit inserted above.
    EXPECT_EQ(scalaire("SELECT COUNT(*) FROM operations"), 1);
    EXPECT_TRUE(recus.isEmpty());
}

TEST_F(SaisieMontantsEpargne, TheSavingsCatalogueContributionAndRates)
{
    serveur().garderRequetes(50);
    auto* e = ouvrirCatalogue<ProduitEpargneScreen>();
    // The currency chosen in the form and the one given to the reader must be the same, as the
    // reader takes it into account.
    essayerCatalogue(e, "produit_epargne", "COTISATION FERMEE", {{"devise", "FC"}}, "montant_cotisation", "Montant de cotisation", saisiesArgent(),
                     [](const QString& t) { return nombres::lireSaisieMontant(t, "FC"); });
    essayerCatalogue(e, "produit_epargne", "COURANT", {}, "pourcentage_retrait", "Pourcentage Retrait (%)", saisiesPourcentageEpargne,
                     [](const QString& t) { return nombres::lireSaisie(t, ChampCatalogue::pourcentage()); });
    essayerCatalogue(e, "produit_epargne", "DAT", {{"pourcentage_retrait", "1"}, {"frequence_interet", "Mensuel"}}, "pourcentage_dat", "Pourcentage DAT (%)",
                     saisiesPourcentageEpargne, [](const QString& t) { return nombres::lireSaisie(t, ChampCatalogue::pourcentage()); });
}

TEST_F(SaisieMontantsEpargne, TheCreditCatalogueRates)
{
    serveur().garderRequetes(50);
    auto* e = ouvrirCatalogue<ProduitCreditScreen>();
    const auto pourcentage = [](const QString& t) { return nombres::lireSaisie(t, ChampCatalogue::pourcentage()); };
    // The two rates take turns: the one not under test holds a plain value, here 1 for the
    // penalty, so that a refusal can only come from the other.
    essayerCatalogue(e, "produit_credit", "CREDIT LONG TERME", {{"pourcentage_penalite", "1"}, {"mode_remboursement", "CONSTANT"}}, "taux", "Taux d'intérêt (%)",
                     saisiesPourcentageEpargne, pourcentage);
    essayerCatalogue(e, "produit_credit", "CREDIT COURT TERME", {{"taux", "5"}, {"mode_remboursement", "DEGRESSIF"}}, "pourcentage_penalite",
                     "Pourcentage Pénalité (%)", saisiesPourcentageEpargne, pourcentage);
}
}
