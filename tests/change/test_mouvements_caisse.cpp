// The hand-entered movements of the cash ledger: the amount read from the form, opening
// balances, dotations and restitutions written as whole pairs (or not at all), the funds check
// locally and on the server, and the sheet's messages.
#include "change/mouvements_caisse.h"
#include "change/solde_caisse_change.h"
#include "components/barre_message.h"
#include "outils_change.h"
#include "pilotage_ecrans.h"
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>

using namespace zolt;
using namespace zolt::test;

TEST(MontantMouvementCaisse, ReadsCommaAndRefusesWhatIsNotAboveZero)
{
    struct Cas { const char* texte; std::optional<double> attendu; };
    // Spaces around the number are ignored, and a comma or a dot marks the decimals, but only
    // once: "1,2,3" is refused rather than cut to 1.2. Zero, negative, empty and non-numeric texts
    // all give nullopt, so a caller can't mistake a refusal for an amount.
    for (const Cas& c : {Cas{"1,5", 1.5}, Cas{" 1500 ", 1500.0}, Cas{"0.25", 0.25}, Cas{"0", std::nullopt}, Cas{"-3", std::nullopt},
                         Cas{"abc", std::nullopt}, Cas{"", std::nullopt}, Cas{"1,2,3", std::nullopt}})
        EXPECT_EQ(MouvementsCaisse::lireMontant(c.texte), c.attendu) << c.texte;
}

TEST(MontantMouvementCaisse, ServerFormKeepsWholeAmountsDecimal)
{
    struct Cas { double montant; const char* attendu; };
    // A whole amount gains ".0" (1500 becomes "1500.0"), a large one isn't put in exponent form,
    // and 0.1 stays "0.1" without binary rounding digits.
    for (const Cas& c : {Cas{1500, "1500.0"}, Cas{1.5, "1.5"}, Cas{0.1, "0.1"}, Cas{100.00005, "100.00005"}, Cas{12345678, "12345678.0"}})
        EXPECT_EQ(MouvementsCaisse::montantServeur(c.montant), QString(c.attendu)) << c.montant;
}

namespace {

class MouvementsCaisseEcran : public ChangeTest {
protected:
    // The base set-up runs first because the users are inserted into the database. The drop-down
    // tests expect people in this insertion order, so reordering the calls changes their results.
    void SetUp() override
    {
        ChangeTest::SetUp();
        utilisateur("kasa@change.cd", "Kasa", "Admin");
        utilisateur("lea@change.cd", "Lea", "Caissier");
        utilisateur("bob@change.cd", "Bob", "Admin");
    }
    static void utilisateur(const QString& email, const QString& nom, const QString& role)
    {
        DatabaseService::instance().insert("login", {{"idm", "M1"}, {"email", email}, {"nom", nom}, {"role", role}, {"idsuc", "S1"}});
    }
    SoldeCaisseChangePage* ouvrirAdmin()
    {
        // The role has to be in the preferences before the page opens, since it decides which
        // action buttons are offered.
        prefs().setString("role", "Admin");
        return ouvrirEcran<SoldeCaisseChangePage>();
    }
    // Presses a button of the actions row and waits for its sheet.
    FeuilleMouvementCaisse* feuille(SoldeCaisseChangePage* e, const QString& bouton)
    {
        trouver<QPushButton>(e, bouton)->click();
        // EXPECT and not ASSERT, because ASSERT can't be used in a function that returns a value.
        // The result may therefore be null, and the tests check it with ASSERT_TRUE(fe) before
        // using it.
        EXPECT_TRUE(attendreQue([&] { return e->feuille() && e->feuille()->isVisible(); }));
        return e->feuille();
    }
    // Types the amount, presses "ENREGISTRER" and waits for the message it ends with.
    QString enregistrer(SoldeCaisseChangePage* e, FeuilleMouvementCaisse* fe, const QString& montant)
    {
        // Counted before the click, because messages of earlier attempts can still be showing:
        // waiting for a text could match an old one, while a higher count means a new message.
        const int avant = BarreMessage::textesVisibles(e).size();
        fe->findChild<QLineEdit*>("champMontant")->setText(montant);
        fe->findChild<QPushButton*>("enregistrer")->click();
        EXPECT_TRUE(attendreQue([&] { return BarreMessage::textesVisibles(e).size() > avant; }));
        const QStringList t = BarreMessage::textesVisibles(e);
        return t.isEmpty() ? QString() : t.last();
    }
    // The entries of the beneficiary or administrator drop-down.
    static QStringList offerts(FeuilleMouvementCaisse* fe)
    {
        QStringList r;
        auto* autre = fe->findChild<QComboBox*>("champAutre");
        // A sheet without the drop-down gives an empty list instead of a crash.
        for (int i = 0; autre && i < autre->count(); ++i) r << autre->itemText(i);
        return r;
    }
    // The condition is pasted into the SQL as it is; the default "1" is true for each row. Sorting
    // by iu fixes the order of a pair: the key ending in I (the receiver) comes before the one
    // ending in O (the giver), so l[0] is always the incoming row.
    static Lignes lignes(const QString& where = "1")
    {
        return requete("SELECT iu, caissier_iu, caissier_nom, sens, montant, type, reference, contrepartie_iu, libelle, id_suc, devise, "
                       "date_operation, user FROM caisse_change WHERE " + where + " ORDER BY iu");
    }
};

TEST_F(MouvementsCaisseEcran, DispatchChecksTheGiversFundsAndWritesBothRows)
{
    mouvementLocal("USD", "entree", 100);
    auto* e = ouvrirAdmin();
    auto* fe = feuille(e, "boutonDotation");
    ASSERT_TRUE(fe);
    EXPECT_EQ(offerts(fe), QStringList({"Lea (Caissier)", "Bob (Admin)"}));   // never the signed-in administrator
    EXPECT_EQ(fe->devise(), "USD");
    // One cent above the 100 available. The sheet stays open after a refusal, which is why the
    // same fe serves for the next attempts.
    EXPECT_EQ(enregistrer(e, fe, "100,01"), "Fonds insuffisants (disponible : 100)");
    EXPECT_TRUE(fe->isVisible());
    EXPECT_TRUE(lignes("type LIKE 'DISPATCH%'").isEmpty());
    // A typed amount holds the currency's cents: past them it is refused, the whole balance passes.
    EXPECT_EQ(enregistrer(e, fe, "100.00005"), QString::fromUtf8("Montant invalide : Au plus 2 décimales après la virgule."));
    EXPECT_TRUE(lignes("type LIKE 'DISPATCH%'").isEmpty());
    EXPECT_EQ(enregistrer(e, fe, "100"), QString::fromUtf8("Dotation effectuée"));
    const Lignes l = lignes("type LIKE 'DISPATCH%'");
    ASSERT_EQ(l.size(), 2);
    const QString cle = l[0].value("reference").toString();
    EXPECT_TRUE(cle.startsWith("CC"));
    EXPECT_EQ(l[0].value("iu").toString(), cle + "I");
    EXPECT_EQ(l[1].value("iu").toString(), cle + "O");
    // The rows mirror each other: the incoming one belongs to Lea with Kasa as counterpart, the
    // outgoing one to Kasa. Each label names the other person.
    EXPECT_EQ(l[0].value("caissier_iu"), "lea@change.cd");
    EXPECT_EQ(l[0].value("contrepartie_iu"), "kasa@change.cd");
    EXPECT_EQ(l[0].value("libelle"), "Dotation recue de Kasa");
    EXPECT_EQ(l[1].value("caissier_iu"), "kasa@change.cd");
    EXPECT_EQ(l[1].value("libelle"), "Dotation a Lea");
    EXPECT_EQ(l[1].value("sens"), "sortie");
    EXPECT_EQ(l[1].value("date_operation"), "2026-12-18");
    EXPECT_EQ(l[1].value("id_suc"), "S1");
    // Saving makes the page reload, so the test lets that finish before it ends. The pair moves
    // the money without creating any: Lea goes from 0 to 100 and Kasa from 100 to 0.
    ASSERT_TRUE(attendreQue([&] { return !e->chargement() && !e->soldes().isEmpty(); }));
    EXPECT_NEAR(MouvementsCaisse::soldeLocal("M1", "S1", "lea@change.cd", "USD"), 100, 1e-9);
    EXPECT_NEAR(MouvementsCaisse::soldeLocal("M1", "S1", "kasa@change.cd", "USD"), 0, 1e-9);
}

TEST_F(MouvementsCaisseEcran, DispatchUsesTheFormsBranchForFundsAndRows)
{
    mouvementLocal("USD", "entree", 100);                               // current branch
    mouvementLocal("USD", "entree", 20, "kasa@change.cd", "S2");        // the branch chosen below
    auto* e = ouvrirAdmin();
    auto* fe = feuille(e, "boutonDotation");
    ASSERT_TRUE(fe);
    EXPECT_EQ(fe->findChild<QPushButton*>("champSuccursale")->text(), "Ma succursale");
    // A movement has to belong to one branch, so the empty id of "all branches" is ignored and S1
    // stays chosen.
    fe->choisirSuccursale("", "Toutes les succursales");               // all branches: unchanged
    EXPECT_EQ(fe->idSuc(), "S1");
    fe->choisirSuccursale("S2", "Gombe");
    EXPECT_EQ(fe->findChild<QPushButton*>("champSuccursale")->text(), "Gombe");
    // The 100 in S1 would cover 50, so this refusal shows that the funds are looked up in the
    // chosen branch, where only 20 are held.
    EXPECT_EQ(enregistrer(e, fe, "50"), "Fonds insuffisants (disponible : 20)");
    EXPECT_EQ(enregistrer(e, fe, "20"), QString::fromUtf8("Dotation effectuée"));
    EXPECT_EQ(lignes("type LIKE 'DISPATCH%' AND id_suc = 'S2'").size(), 2);
    // Both rows went to S2: the giver's balance in S1 is untouched and Lea's 20 are in S2.
    EXPECT_DOUBLE_EQ(MouvementsCaisse::soldeLocal("M1", "S1", "kasa@change.cd", "USD"), 100);
    EXPECT_DOUBLE_EQ(MouvementsCaisse::soldeLocal("M1", "S2", "lea@change.cd", "USD"), 20);
}

TEST_F(MouvementsCaisseEcran, WithoutFundsCheckTheGiverGoesNegative)
{
    // Turns the funds check off before the page opens. The same kind of dotation then passes
    // beyond the balance: 100 - 150 = -50.
    prefs().setString("solde_conditionne_sortie", "non");
    mouvementLocal("USD", "entree", 100);
    auto* e = ouvrirAdmin();
    auto* fe = feuille(e, "boutonDotation");
    ASSERT_TRUE(fe);
    EXPECT_EQ(enregistrer(e, fe, "150"), QString::fromUtf8("Dotation effectuée"));
    EXPECT_DOUBLE_EQ(MouvementsCaisse::soldeLocal("M1", "S1", "kasa@change.cd", "USD"), -50);
}

TEST_F(MouvementsCaisseEcran, FailingSecondRowLeavesNothing)
{
    mouvementLocal("USD", "entree", 100);
    // Makes SQLite refuse just the receiver's row, whose key ends in I, while the giver's row
    // would be accepted. The pair has to be written in one transaction: otherwise the giver would
    // lose 10 that nobody received.
    requete("CREATE TEMP TRIGGER refus_entree BEFORE INSERT ON caisse_change WHEN NEW.iu LIKE 'CC%I' BEGIN SELECT RAISE(ABORT, 'disque plein'); END");
    auto* e = ouvrirAdmin();
    auto* fe = feuille(e, "boutonDotation");
    ASSERT_TRUE(fe);
    const QString m = enregistrer(e, fe, "10");
    EXPECT_TRUE(m.startsWith("Erreur: Exception: ")) << m.toStdString();
    EXPECT_TRUE(m.contains("disque plein")) << m.toStdString();
    // Neither half of the pair may remain, whichever row was written first.
    EXPECT_TRUE(lignes("iu LIKE 'CC%'").isEmpty());
    EXPECT_TRUE(fe->isVisible());
    // The button must work again after a failure, or the user couldn't retry from the sheet that
    // stayed open.
    EXPECT_TRUE(fe->findChild<QPushButton*>("enregistrer")->isEnabled());
}

TEST_F(MouvementsCaisseEcran, InvalidAmountsWriteNothingAndKeepTheSheet)
{
    auto* e = ouvrirAdmin();
    auto* fe = feuille(e, "boutonSoldeInitial");
    ASSERT_TRUE(fe);
    // Each refusal says why, as the reader words it.
    const std::pair<QString, const char*> cas[] = {{"0", "Le montant doit être supérieur à 0."},
                                                   {"-3", "Le montant ne peut pas être négatif."},
                                                   {"abc", "« abc » n'est pas un nombre : saisissez des chiffres, avec une virgule ou un point "
                                                           "pour les décimales (par exemple 1 500,50)."},
                                                   {"", "Saisissez un montant."}};
    // The four refusals go through one sheet, so each also shows that the previous one left it
    // usable.
    for (const auto& [t, raison] : cas) {
        EXPECT_EQ(enregistrer(e, fe, t), "Montant invalide : " + QString::fromUtf8(raison)) << t.toStdString();
        // A refused entry is shown in orange; the last visible message is the one just added.
        EXPECT_EQ(BarreMessage::visibles(e).last()->fond(), BarreMessage::orange());
    }
    EXPECT_TRUE(fe->isVisible());
    EXPECT_TRUE(lignes().isEmpty());
}

TEST_F(MouvementsCaisseEcran, OpeningBalancesAddUpWhateverTheFunds)
{
    auto* e = ouvrirAdmin();
    // The ledger starts empty and the entries still pass, because an opening balance brings money
    // in and needs no funds.
    for (const char* montant : {"1500", "2,5"}) {
        auto* fe = feuille(e, "boutonSoldeInitial");
        ASSERT_TRUE(fe);
        EXPECT_EQ(fe->titre(), "Solde initial");
        EXPECT_EQ(enregistrer(e, fe, montant), QString::fromUtf8("Solde initial enregistré"));
        // A successful save closes the sheet and reloads the page. Both must be over before the
        // next round, or feuille() could return the old sheet.
        ASSERT_TRUE(attendreQue([&] { return !e->feuille(); }));
        ASSERT_TRUE(attendreQue([&] { return !e->chargement(); }));
    }
    const Lignes l = lignes();
    ASSERT_EQ(l.size(), 2);
    for (const auto& r : l) {
        // An opening balance is a single row, not a pair, so two entries give two rows. The user
        // column holds the name here, not the e-mail address.
        EXPECT_EQ(r.value("type"), "INITIAL");
        EXPECT_EQ(r.value("libelle"), "Solde initial");
        EXPECT_EQ(r.value("caissier_nom"), "Kasa");
        EXPECT_EQ(r.value("user"), "Kasa");
    }
    // Opening balances accumulate instead of replacing one another: 1500 + 2.5 = 1502.5.
    EXPECT_DOUBLE_EQ(MouvementsCaisse::soldeLocal("M1", "S1", "kasa@change.cd", "USD"), 1502.5);
    QStringList tuiles;
    for (auto* t : e->findChildren<QLabel*>("ligneSolde")) tuiles << t->text();
    // French grouping with a narrow no-break space, and the own card beside the administrator's section.
    const QString attendu = QStringLiteral("1") + QChar(0x202F) + QStringLiteral("502,5 USD");
    EXPECT_EQ(tuiles, QStringList({attendu, attendu}));
}

TEST_F(MouvementsCaisseEcran, CashierGivesBackToAnAdministratorOnly)
{
    mouvementLocal("USD", "entree", 40);
    auto* e = ouvrirEcran<SoldeCaisseChangePage>();
    // Kasa's login row says Admin, yet the administrator's buttons are absent: the page goes by
    // the role in the preferences, not by that table.
    EXPECT_FALSE(e->findChild<QPushButton*>("boutonSoldeInitial"));
    EXPECT_FALSE(e->findChild<QPushButton*>("boutonDotation"));
    auto* fe = feuille(e, "boutonRestitution");
    ASSERT_TRUE(fe);
    EXPECT_EQ(fe->titre(), QString::fromUtf8("Restitution à l'administrateur"));
    EXPECT_FALSE(fe->findChild<QPushButton*>("champSuccursale"));
    // The choices are the users whose login row says Admin, so Lea is left out. Their role isn't
    // repeated after the name, as it is for a dotation.
    EXPECT_EQ(offerts(fe), QStringList({"Kasa", "Bob"}));
    // Index 1 is Bob; the default choice would be Kasa, the very person giving the money back.
    fe->findChild<QComboBox*>("champAutre")->setCurrentIndex(1);
    EXPECT_EQ(enregistrer(e, fe, "40"), QString::fromUtf8("Restitution effectuée"));
    const Lignes l = lignes("type LIKE 'RESTITUTION%'");
    ASSERT_EQ(l.size(), 2);
    // The same pair layout as a dotation: the incoming row, first by key, belongs to the
    // administrator who receives, and the outgoing one to the cashier, whose balance ends at 40 -
    // 40 = 0.
    EXPECT_EQ(l[0].value("caissier_iu"), "bob@change.cd");
    EXPECT_EQ(l[0].value("type"), "RESTITUTION_IN");
    EXPECT_EQ(l[0].value("libelle"), "Restitution recue de Kasa");
    EXPECT_EQ(l[1].value("libelle"), "Restitution a Bob");
    EXPECT_DOUBLE_EQ(MouvementsCaisse::soldeLocal("M1", "S1", "kasa@change.cd", "USD"), 0);
}

TEST_F(MouvementsCaisseEcran, NobodyToOfferSaysSoWithoutASheet)
{
    // Empties the table and puts back Kasa alone as a cashier, so there is no administrator to
    // give the money to.
    requete("DELETE FROM login");
    utilisateur("kasa@change.cd", "Kasa", "Caissier");
    auto* e = ouvrirEcran<SoldeCaisseChangePage>();
    trouver<QPushButton>(e, "boutonRestitution")->click();
    ASSERT_TRUE(attendreQue([&] { return BarreMessage::textesVisibles(e).contains(QString::fromUtf8("Aucun administrateur trouvé")); }));
    EXPECT_FALSE(e->feuille());
    prefs().setString("role", "Admin");
    // The role changed while the page was open; refreshing is what makes it show the
    // administrator's buttons. Kasa is still the only user and is never offered to themselves, so
    // nobody is left for a dotation.
    trouver<QToolButton>(e, "actualiser")->click();
    ASSERT_TRUE(attendreQue([&] { return !e->chargement(); }));
    trouver<QPushButton>(e, "boutonDotation")->click();
    ASSERT_TRUE(attendreQue([&] { return BarreMessage::textesVisibles(e).contains(QString::fromUtf8("Aucun utilisateur à doter")); }));
    EXPECT_FALSE(e->feuille());
}

TEST_F(MouvementsCaisseEcran, CurrenciesFallBackAndFollowTheMerchant)
{
    const ContexteCaisse ctx{false, true, "M1", "kasa@change.cd", "Kasa"};
    // With no currency recorded for the merchant, the list falls back to USD and FC.
    EXPECT_EQ(attendre(MouvementsCaisse::chargerDevises(ctx)), QStringList({"USD", "FC"}));
    DatabaseService::instance().insert("devises", {{"idm", "M1"}, {"devise", "EUR"}, {"status", "0"}, {"iu", "D1"}});
    DatabaseService::instance().insert("devises", {{"idm", "M1"}, {"devise", "CDF"}, {"status", "1"}, {"iu", "D2"}});
    DatabaseService::instance().insert("devises", {{"idm", "M2"}, {"devise", "XAF"}, {"status", "0"}, {"iu", "D3"}});
    // Of the three rows only EUR qualifies: CDF has status "1" and XAF belongs to another
    // merchant. One usable row is enough to replace the fallback, which isn't merged in.
    EXPECT_EQ(attendre(MouvementsCaisse::chargerDevises(ctx)), QStringList({"EUR"}));
}

TEST_F(MouvementsCaisseEcran, OnlineTheServerChecksFundsAndNothingIsWrittenHere)
{
    enLigne();
    mouvementServeur("USD", "entree", 100);
    mouvementServeur("USD", "entree", 5, "lea@change.cd", "S1", "Lea");
    auto* e = ouvrirAdmin();
    auto* fe = feuille(e, "boutonDotation");
    ASSERT_TRUE(fe);
    // Bob is missing and Lea's role reads "User" although the login table says otherwise: online,
    // the choices don't come from the local users.
    EXPECT_EQ(offerts(fe), QStringList({"Lea (User)"}));
    EXPECT_EQ(enregistrer(e, fe, "150"), "Fonds insuffisants (disponible : 100)");
    EXPECT_EQ(enregistrer(e, fe, "100"), QString::fromUtf8("Dotation effectuée"));
    const auto envois = postes(CaisseChangeService::script(), "dispatch");
    // The refused 150 was sent as well, so it is the server's answer, not a local check, that
    // stopped it.
    ASSERT_EQ(envois.size(), 2);
    // The second request is the accepted one. Its amount has the ".0" form of montantServeur, and
    // check_funds "1" asks the server to verify the balance.
    EXPECT_EQ(envois[1].champ("montant"), "100.0");
    EXPECT_EQ(envois[1].champ("check_funds"), "1");
    EXPECT_EQ(envois[1].champ("admin_iu"), "kasa@change.cd");
    EXPECT_EQ(envois[1].champ("user_iu"), "lea@change.cd");
    EXPECT_EQ(envois[1].champ("user_nom"), "Lea");
    EXPECT_TRUE(envois[1].champ("iu").startsWith("CC"));
    // Online the ledger is the server's: a local copy of the pair would count the same movement
    // twice.
    EXPECT_TRUE(lignes().isEmpty());
    ASSERT_TRUE(attendreQue([&] { return !e->chargement(); }));
    QStringList soldes;
    for (const auto& s : e->soldes()) soldes << s.value("caissier_iu").toString() + "=" + QString::number(s.value("solde").toDouble());
    // Lea holds 5 + 100 = 105. Kasa, at 100 - 100 = 0, isn't listed.
    EXPECT_EQ(soldes, QStringList({"lea@change.cd=105"}));
}

TEST_F(MouvementsCaisseEcran, OnlineRefusalShowsTheServersMessage)
{
    enLigne();
    auto* e = ouvrirAdmin();
    auto* fe = feuille(e, "boutonSoldeInitial");
    ASSERT_TRUE(fe);
    // Forced only once the page and its sheet are open, so the error meets the save and not the
    // initial loading.
    serveur().forcer(CaisseChangeService::script(), demo::Reponse::erreur("Caisse fermée"));
    EXPECT_EQ(enregistrer(e, fe, "20"), QString::fromUtf8("Erreur: Exception: Caisse fermée"));
    EXPECT_TRUE(fe->isVisible());
    // The picture goes to the folder named by the environment variable, or to the test's own
    // folder when that isn't set. Its saving isn't checked and can't fail the test.
    f->fenetre->grab().save(QDir(qEnvironmentVariable("ZOLT_CAPTURES", dossier())).filePath("mouvement_caisse_1366.png"));
}

TEST_F(MouvementsCaisseEcran, NarrowWindowKeepsEveryFieldAndButtonInside)
{
    prefs().setString("role", "Admin");
    auto* e = ouvrirEcran<SoldeCaisseChangePage>(819);
    auto* fe = feuille(e, "boutonDotation");
    ASSERT_TRUE(fe);
    const QRect fenetre = f->fenetre->rect();
    // Inside the sheet's fields area, not merely inside the window: a field cut by its edge is a
    // fault too.
    QWidget* vue = fe->findChild<QWidget*>("champsFeuille");
    for (const char* nom : {"champSuccursale", "champAutre", "champDevise", "champDate", "champMontant", "suffixeMontant", "enregistrer"}) {
        auto* w = fe->findChild<QWidget*>(nom);
        ASSERT_TRUE(w) << nom;
        // Each field's rectangle is translated into the coordinates of the fields area and must
        // fit entirely: a field that is partly cut off fails as well.
        EXPECT_TRUE(vue->rect().contains(QRect(w->mapTo(vue, QPoint(0, 0)), w->size()))) << nom;
    }
    // The action buttons are on the page behind the sheet, so they are measured against the window
    // instead.
    for (auto* b : e->findChild<QWidget*>("rangeeActions")->findChildren<QPushButton*>())
        EXPECT_TRUE(fenetre.contains(QRect(b->mapTo(f->fenetre.get(), QPoint(0, 0)), b->size()))) << b->text().toStdString();
    f->fenetre->grab().save(QDir(qEnvironmentVariable("ZOLT_CAPTURES", dossier())).filePath("mouvement_caisse_819.png"));
}
}
