// Recording a member's operations on the device: the account found or opened, the withdrawal
// fee and the grant's interest, the balance test, the keys of the rows, the totals kept in the
// account tables and the member's statistics.
#include "outils_epargne.h"
#include "services/cle_horloge.h"

using namespace zolt;
using namespace zolt::test;

namespace {

// The fixture adds nothing to EpargneTest and serves to group the tests. They lean on what the
// base provides: a clock standing at 2026-12-18 10:00:00 until a test moves it, the member MB1,
// the products PE1 and PC1, and the lists messages and recus, which collect what the state shows
// and the receipts it asks for.
class Enregistrement : public EpargneTest {};

TEST_F(Enregistrement, AFirstDepositOpensTheAccountWithAFreshNumberAndCountsInItsTotals)
{
    auto s = etat();
    // Before any account the form shows a provisional number, never stored.
    ASSERT_EQ(s->_compteEpargne.size(), 17);
    // The first digit keeps the two numbers apart although both have 17 characters: 3 marks the
    // provisional one, 1 the savings number stored further down.
    EXPECT_TRUE(s->_compteEpargne.startsWith("3")) << s->_compteEpargne.toStdString();
    enregistrer(*s, "Epargne", "PE1", "depot", "1000");
    const Lignes comptes = bdd().rawQuery("SELECT * FROM comptes_epargne WHERE iu_membre = 'MB1'");
    ASSERT_EQ(comptes.size(), 1);
    const QString numero = comptes[0]["numero_compte"].toString();
    // The number is the digit 1, the fourteen digits of the clock (20261218100000), then two more
    // digits, which the test leaves open because they are drawn.
    EXPECT_TRUE(numero.startsWith("120261218100000")) << numero.toStdString();
    EXPECT_EQ(comptes[0]["entree"].toDouble(), 1000);
    EXPECT_EQ(comptes[0]["id_suc"].toString(), "S1");
    const Lignes ops = bdd().rawQuery("SELECT * FROM operations");
    ASSERT_EQ(ops.size(), 1);
    EXPECT_EQ(ops[0]["numero_compte"].toString(), numero);
    EXPECT_EQ(ops[0]["operation"].toString(), "depot");
    EXPECT_EQ(ops[0]["id_user"].toString(), "caisse@coop.cd");
    EXPECT_EQ(ops[0]["depose_par"].toString(), "Mado Kasa Lunda");
    EXPECT_EQ(ops[0]["date_operation"].toString(), "2026-12-18");
    EXPECT_EQ(ops[0]["mode_paiement"].toString(), "Cash");
    // The key is the letter C, the fourteen digits of the clock and a suffix of four characters,
    // hence the size of 19 tested next.
    EXPECT_TRUE(ops[0]["iu"].toString().startsWith("C20261218100000")) << ops[0]["iu"].toString().toStdString();
    EXPECT_EQ(ops[0]["iu"].toString().size(), 19);
    // The form now shows the real number, and the receipt was asked for with it.
    EXPECT_EQ(s->_compteEpargneController->text(), numero);
    // One recording asks for one receipt, and the receipt carries the account number as stored,
    // not the provisional one the form showed before.
    ASSERT_EQ(recus.size(), 1);
    EXPECT_EQ(recus[0]["numero_compte"].toString(), numero);
    EXPECT_EQ(recus[0]["succursaleNom"].toString(), "Agence Centre");
    EXPECT_EQ(recus[0]["date"].toString(), "2026-12-18 10:00:00");
    EXPECT_TRUE(messages.contains("Opération enregistrée avec succès !"));
}

TEST_F(Enregistrement, AWithdrawalAddsItsFeeRowKeyedOnTheSecondPlusOneWithTheSameSuffix)
{
    auto s = etat();
    enregistrer(*s, "Epargne", "PE1", "depot", "1000");
    // The second 59 is chosen because it is the one where adding one leaves the two-digit range. A
    // key computed by moving the date would read 100500 instead of 100460.
    Horloge::fixer(QDateTime(QDate(2026, 12, 18), QTime(10, 4, 59)));
    enregistrer(*s, "Epargne", "PE1", "retrait", "200");
    const Lignes ops = bdd().rawQuery("SELECT * FROM operations WHERE operation IN ('retrait','frais') ORDER BY id");
    ASSERT_EQ(ops.size(), 2);
    const QString c = ops[0]["iu"].toString(), f = ops[1]["iu"].toString();
    EXPECT_TRUE(c.startsWith("C20261218100459")) << c.toStdString();
    // The fee keeps the operation's minute with its second plus one as two digits: second 59
    // gives "60", as the peers read the key.
    EXPECT_TRUE(f.startsWith("F20261218100460")) << f.toStdString();
    // The last four characters are the suffix. Sharing it is what ties a fee row to its
    // withdrawal, since the two keys differ in both letter and second.
    EXPECT_EQ(c.right(4), f.right(4));
    // PE1 takes 2 percent on a withdrawal: 200 gives a fee of 4, stored as a row of its own and
    // not added to the amount withdrawn.
    EXPECT_EQ(ops[1]["montant"].toDouble(), 4);
    EXPECT_EQ(ops[1]["numero_compte"], ops[0]["numero_compte"]);
    EXPECT_TRUE(messages.contains("Frais de retrait appliqués: 4.0 FC"));
    EXPECT_EQ(recus.last()["frais"].toDouble(), 4);
    // Statistics: deposits 1000, withdrawals and fee 204.
    ASSERT_TRUE(s->_statsEpargne.contains("FC"));
    EXPECT_EQ(s->_statsEpargne["FC"].total_depot, 1000);
    EXPECT_EQ(s->_statsEpargne["FC"].total_retrait, 204);
    // The fee counts as money taken out: 1000 - (200 + 4) = 796.
    EXPECT_EQ(s->_statsEpargne["FC"].solde, 796);
    EXPECT_EQ(s->_statsCredit["FC"].solde, 0);
    // The account table follows the same rule as the statistics: its sortie column holds 204, the
    // fee included, and not the 200 handed to the member.
    EXPECT_EQ(scalaire("SELECT sortie FROM comptes_epargne"), 204);
}

TEST_F(Enregistrement, AWithdrawalOfTheWholeBalanceWithItsFeePassesAndOneCentMoreIsRefused)
{
    auto s = etat();
    enregistrer(*s, "Epargne", "PE1", "depot", "102");
    // The balance test uses the amount plus its fee. 100.5 alone would fit in 102, but its 2
    // percent adds 2.01 and the 102.51 required goes past the balance.
    enregistrer(*s, "Epargne", "PE1", "retrait", "100.5");
    EXPECT_TRUE(messages.contains("Solde insuffisant ! Solde actuel: 102.0 FC, Total requis: 102.51 FC (Montant: 100.5 + Frais: 2.01)"))
        << messages.join('\n').toStdString();
    // The deposit is the one row left: a refusal writes neither the withdrawal nor its fee.
    EXPECT_EQ(scalaire("SELECT COUNT(*) FROM operations"), 1);
    // 100 plus a fee of 2 is exactly the 102 available, so the limit itself is accepted. The three
    // rows counted next are the deposit, the withdrawal and the fee.
    enregistrer(*s, "Epargne", "PE1", "retrait", "100");
    EXPECT_EQ(scalaire("SELECT COUNT(*) FROM operations"), 3);
    EXPECT_EQ(s->_statsEpargne["FC"].solde, 0);
}

TEST_F(Enregistrement, AWithdrawalOfWhatIsLeftPassesThoughTheRealSumFallsShortOfIt)
{
    // 0.30 - 0.10 sums to 0.19999999999999998: withdrawing the 0.20 left is accepted, a cent more is not.
    ajouter("produit_epargne", {{"produit", "Epargne sans frais"}, {"iu", "PE0"}, {"pourcentage_retrait", 0}});
    struct Cas {
        const char* retrait;
        bool accepte;
    };
    // The refused case is one cent above the 0.20 left, the accepted one is equal to it. Comparing
    // the raw doubles would refuse both, as 0.20 is greater than 0.19999999999999998.
    for (const Cas c : {Cas{"0.21", false}, Cas{"0.20", true}}) {
        // Both cases count rows from zero. Without this deletion the second case would start with
        // the two rows the first one leaves, and its balance would no longer be 0.30 - 0.10.
        bdd().db().execute("DELETE FROM operations");
        auto s = etat();
        enregistrer(*s, "Epargne", "PE0", "depot", "0.30", "USD");
        enregistrer(*s, "Epargne", "PE0", "retrait", "0.10", "USD");
        messages.clear();
        enregistrer(*s, "Epargne", "PE0", "retrait", c.retrait, "USD");
        // Three rows are the deposit and two withdrawals. A product with a rate of zero therefore
        // writes no fee row at all, not one with an amount of 0.
        EXPECT_EQ(scalaire("SELECT COUNT(*) FROM operations"), c.accepte ? 3 : 2) << c.retrait << " " << messages.join('|').toStdString();
        EXPECT_EQ(messages.join('|').contains("Solde insuffisant"), !c.accepte) << c.retrait;
    }
}

TEST_F(Enregistrement, AGrantAddsItsInterestAndTheCreditAccountCountsRepaymentsOfBothSpellings)
{
    auto s = etat();
    // PC1 charges 5 percent: a grant of 1000 brings an interest row of 50, recorded right after
    // the grant.
    enregistrer(*s, "Credit", "PC1", "octroi", "1000", "USD");
    const Lignes ops = bdd().rawQuery("SELECT * FROM operations ORDER BY id");
    ASSERT_EQ(ops.size(), 2);
    EXPECT_EQ(ops[1]["operation"].toString(), "Taux interet");
    EXPECT_EQ(ops[1]["montant"].toDouble(), 50);
    // The interest key follows the fee's rule with its own letter: I, then the operation's second
    // plus one, here 00 turned into 01.
    EXPECT_TRUE(ops[1]["iu"].toString().startsWith("I20261218100001"));
    // Credit account numbers start with 2 where savings numbers start with 1.
    EXPECT_TRUE(ops[0]["numero_compte"].toString().startsWith("2")) << ops[0]["numero_compte"].toString().toStdString();
    EXPECT_TRUE(messages.contains("Intérêts appliqués: 50.0 USD"));
    EXPECT_EQ(recus.last()["frais"].toDouble(), 50);
    // A repayment recorded here and one that came from the server under its other code.
    enregistrer(*s, "Credit", "PC1", "rembours", "300", "USD");
    const QString numero = ops[0]["numero_compte"].toString();
    // This row goes straight into the table, without passing through the state, so neither the
    // statistics nor the account totals know of it until _chargerStatistiques runs below.
    bdd().insert("operations", {{"iu_membre", "MB1"}, {"iu_produit", "PC1"}, {"numero_compte", numero}, {"type", "Credit"}, {"montant", 100}, {"devise", "USD"},
                                {"operation", "remboursement"}, {"iu", "CSRV1"}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"}});
    bdd().insert("operations", {{"iu_membre", "MB1"}, {"iu_produit", "PC1"}, {"numero_compte", numero}, {"type", "Credit"}, {"montant", 20}, {"devise", "USD"},
                                {"operation", "penalite"}, {"iu", "CSRV2"}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"}});
    attendre(s->_chargerStatistiques());
    // The page's repayments are those recorded under "rembours"; the account counts both spellings.
    const StatsCredit c = s->_statsCredit.value("USD");
    // The interest is part of what the member owes: 1000 + 50.
    EXPECT_EQ(c.total_octroi, 1050);
    EXPECT_EQ(c.total_rembours, 300);
    EXPECT_EQ(c.total_penalite, 20);
    // The balance is 1050 - 300 - 20 = 730. A penalty lowers it as a repayment does, and the 100
    // recorded as "remboursement" is not taken off here, although the account row counts it.
    EXPECT_EQ(c.solde, 730);
    const Lignes comptes = bdd().rawQuery("SELECT * FROM comptes_credit");
    ASSERT_EQ(comptes.size(), 1);
    EXPECT_EQ(comptes[0]["octroi"].toDouble(), 1000);
    EXPECT_EQ(comptes[0]["taux"].toDouble(), 50);
    // 300 under "rembours" plus 100 under "remboursement". A change to either spelling in the
    // account query makes this total drop.
    EXPECT_EQ(comptes[0]["rembours"].toDouble(), 400);
    EXPECT_EQ(comptes[0]["penalite"].toDouble(), 20);
    // The one-account recomputation of a recording reads the same totals.
    enregistrer(*s, "Credit", "PC1", "rembours", "10", "USD");
    // 400 + 10: the recording recomputes from every row of the account, so the repayment that came
    // under the other spelling must still be in the sum.
    EXPECT_EQ(scalaire("SELECT rembours FROM comptes_credit"), 410);
    EXPECT_EQ(scalaire("SELECT taux FROM comptes_credit"), 50);
}

TEST_F(Enregistrement, BadInputIsRefusedWithItsMessageAndWritesNothing)
{
    struct Cas {
        const char* montant;
        bool produit;
        const char* message;
        bool raison;   // a text that does not read as cents: the reason follows the form's words
    };
    // The first two rows lack a field and the third reads as a number but is zero: these get the
    // plain message. The last four do not read as an amount in cents. "1,505" is among them: it is
    // neither taken as 1505 nor rounded to 1.51.
    const Cas cas[] = {{"", true, "Veuillez remplir tous les champs !", false},
                       {"100", false, "Veuillez remplir tous les champs !", false},
                       {"0", true, "Montant invalide !", false},
                       {"-5", true, "Montant invalide !", true},
                       {"abc", true, "Montant invalide !", true},
                       {"1,505", true, "Montant invalide !", true},
                       {"inf", true, "Montant invalide !", true}};
    auto s = etat();
    for (const Cas& c : cas) {
        messages.clear();
        // One state serves all the cases, so the choices of the previous turn must be erased.
        // Otherwise the case without a product would find the one chosen just before it.
        s->_produitSelectionne.clear();
        s->_nomProduit.clear();
        s->_operation.clear();
        if (c.produit) s->choisirProduit(s->_produitsEpargne.first());
        s->choisirDevise("FC");
        s->_montantController->setText(c.montant);
        attendre(s->_enregistrerOperation());
        // Exactly one message per attempt: a refusal stops at the first fault found.
        ASSERT_EQ(messages.size(), 1) << c.montant;
        const QString attendu = QString::fromUtf8(c.message);
        if (c.raison) {
            EXPECT_TRUE(messages[0].startsWith(attendu + QLatin1Char(' '))) << c.montant << " " << messages[0].toStdString();
            // The prefix test would also pass with nothing after the blank. This one demands at
            // least one character of reason.
            EXPECT_GT(messages[0].size(), attendu.size() + 1) << c.montant;
        } else {
            EXPECT_EQ(messages[0], attendu) << c.montant;
        }
    }
    EXPECT_EQ(scalaire("SELECT COUNT(*) FROM operations"), 0);
    EXPECT_EQ(scalaire("SELECT COUNT(*) FROM comptes_epargne"), 0);
}

TEST_F(Enregistrement, ProductAndServiceOperationsTouchNoAccountAndContributionsSkipTheBalanceTest)
{
    auto s = etat();
    // The row is recorded with an empty account number, and no savings account is opened even
    // though PE1 is a savings product: the type decides, not the product.
    enregistrer(*s, "Service", "PE1", "depot", "50");
    EXPECT_EQ(scalaire("SELECT COUNT(*) FROM operations WHERE numero_compte = ''"), 1);
    EXPECT_EQ(scalaire("SELECT COUNT(*) FROM comptes_epargne"), 0);
    // Nothing was ever deposited as a contribution, yet the withdrawal of 75 goes through. It also
    // brings no fee row, although PE1 has a withdrawal rate.
    enregistrer(*s, "Cotisation", "PE1", "retrait", "75");
    EXPECT_EQ(scalaire("SELECT COUNT(*) FROM operations WHERE operation = 'retrait'"), 1);
    EXPECT_EQ(scalaire("SELECT COUNT(*) FROM operations WHERE operation = 'frais'"), 0);
}

TEST_F(Enregistrement, TwoRecordingsOfOneSecondGetDistinctKeysAndAUsedAccountNumberIsDrawnAgain)
{
    // Every number of this second but one is taken: the account opened gets the free one.
    for (int i = 0; i < 98; ++i)
        bdd().insert("comptes_credit", {{"numero_compte", QStringLiteral("120261218100000%1").arg(i, 2, 10, QLatin1Char('0'))}, {"iu_membre", "AUTRE"}, {"status", "0"}});
    auto s = etat();
    enregistrer(*s, "Epargne", "PE1", "depot", "10");
    EXPECT_EQ(bdd().db().scalaire("SELECT numero_compte FROM comptes_epargne WHERE iu_membre = 'MB1'").toString(), "12026121810000098");
    enregistrer(*s, "Epargne", "PE1", "depot", "20");
    const Lignes ops = bdd().rawQuery("SELECT iu FROM operations ORDER BY id");
    ASSERT_EQ(ops.size(), 2);
    // The first fifteen characters are the letter C and the clock, equal because the clock does
    // not move between the two deposits. The suffix alone makes the keys differ.
    EXPECT_EQ(ops[0]["iu"].toString().left(15), ops[1]["iu"].toString().left(15));
    EXPECT_NE(ops[0]["iu"], ops[1]["iu"]);
}

// Whatever the member page refuses, every table stays as it was: a missing field, an amount, a
// product row gone from the catalogue since the page loaded it, a balance short on a first
// account or on an existing one. The account a recording opens for its operation goes with the
// refusal.
TEST_F(Enregistrement, ARefusedOperationLeavesEveryTableAsItWas)
{
    // Both products are inserted before the state is built so that the page loads them. The cases
    // then delete the rows, which leaves the page with a choice the catalogue no longer has.
    ajouter("produit_epargne", {{"produit", "Epargne fermée"}, {"iu", "PE9"}, {"pourcentage_retrait", 1}});
    ajouter("produit_credit", {{"produit", "Crédit fermé"}, {"iu", "PC9"}, {"taux", 3}});
    auto s = etat();
    // The snapshot is one flat list: each table's name, then a "column=value" text for each value
    // of its rows. Comparing two of them catches a row added, removed or changed in any table, but
    // not a NULL turned into an empty text, because both print as nothing.
    const auto tables = [] {
        QStringList t;
        for (const auto& l : bdd().rawQuery("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' ORDER BY name")) {
            const QString nom = l["name"].toString();
            t << nom;
            for (const auto& ligne : bdd().rawQuery(QStringLiteral("SELECT * FROM \"%1\"").arg(nom)))
                for (auto it = ligne.cbegin(); it != ligne.cend(); ++it) t << it.key() + '=' + it.value().toString();
        }
        return t;
    };
    struct Cas {
        const char* quoi;
        std::function<void()> avant;   // what the page did before, recorded
        const char *type, *produit, *operation, *montant, *devise;
        const char* message;   // the refusal's first words
    };
    const auto rien = [] {};
    // A table name cannot be bound as a parameter, so it is put into the statement's text, while
    // the key is bound. The lambda returned keeps the two pointers, which is fine for the string
    // literals given below.
    const auto fermer = [](const char* table, const char* iu) {
        return [table, iu] { bdd().db().execute(QStringLiteral("DELETE FROM %1 WHERE iu = ?").arg(QLatin1String(table)), {QString::fromLatin1(iu)}); };
    };
    // The order counts. The last case makes the one deposit of the list and so opens an account,
    // while the case of a first withdrawal needs a member without any. In that last case 99 with
    // its fee of 1.98 makes 100.98, above the 100 deposited.
    const QList<Cas> cas{
        {"no amount", rien, "Epargne", "PE1", "depot", "", "FC", "Veuillez remplir tous les champs !"},
        {"no currency", rien, "Credit", "PC1", "octroi", "100", "", "Veuillez remplir tous les champs !"},
        {"an amount of zero", rien, "Epargne", "PE1", "depot", "0", "FC", "Montant invalide !"},
        {"an amount that is no number", rien, "Produit", "PE1", "depot", "abc", "FC", "Montant invalide !"},
        {"a first withdrawal, nothing on the account", rien, "Epargne", "PE1", "retrait", "10", "FC", "Solde insuffisant !"},
        {"a withdrawal on a product gone from the catalogue", fermer("produit_epargne", "PE9"), "Epargne", "PE9", "retrait", "10", "USD",
         "Informations produit non trouvées !"},
        {"a grant on a product gone from the catalogue", fermer("produit_credit", "PC9"), "Credit", "PC9", "octroi", "500", "USD",
         "Informations produit non trouvées !"},
        {"a withdrawal beyond the balance of his account", [&] { enregistrer(*s, "Epargne", "PE1", "depot", "100"); }, "Epargne", "PE1", "retrait", "99",
         "FC", "Solde insuffisant !"},
    };
    for (const Cas& c : cas) {
        c.avant();
        // The snapshot is taken after the preparation, so that the product deleted or the deposit
        // made there is not mistaken for a trace of the refused operation.
        const QStringList avant = tables();
        messages.clear();
        enregistrer(*s, c.type, c.produit, c.operation, c.montant, c.devise);
        ASSERT_FALSE(messages.isEmpty()) << c.quoi;
        EXPECT_TRUE(messages.last().startsWith(QString::fromUtf8(c.message))) << c.quoi << " : " << messages.join('|').toStdString();
        EXPECT_EQ(tables(), avant) << c.quoi;
        // The button is free again.
        EXPECT_FALSE(s->_enregistrementEnCours) << c.quoi;
    }
    // The account comes from the deposit that prepares the last case. The refused first withdrawal
    // and the refused grant have left none.
    EXPECT_EQ(scalaire("SELECT COUNT(*) FROM comptes_epargne"), 1);
    EXPECT_EQ(scalaire("SELECT COUNT(*) FROM comptes_credit"), 0);
}

TEST_F(Enregistrement, AnExistingAccountIsUsedAsChosenAndAnotherCurrencyGetsItsOwnRowUnderThatNumber)
{
    auto s = etat();
    enregistrer(*s, "Epargne", "PE1", "depot", "100");
    const QString numero = s->_compteEpargne;
    // The form still holds the account of the first deposit. Its number is reused, but totals in
    // two currencies cannot be added, so the dollars get their own row.
    enregistrer(*s, "Epargne", "PE1", "depot", "7", "USD");
    const Lignes comptes = bdd().rawQuery("SELECT numero_compte, devise, entree FROM comptes_epargne ORDER BY id");
    ASSERT_EQ(comptes.size(), 2);
    EXPECT_EQ(comptes[1]["numero_compte"].toString(), numero);
    EXPECT_EQ(comptes[1]["devise"].toString(), "USD");
    EXPECT_EQ(comptes[1]["entree"].toDouble(), 7);
    EXPECT_EQ(comptes[0]["entree"].toDouble(), 100);
}

TEST_F(Enregistrement, DeletedOperationsCountInNoTotalAndAccountsAreRecomputedOnReload)
{
    auto s = etat();
    enregistrer(*s, "Epargne", "PE1", "depot", "100");
    enregistrer(*s, "Epargne", "PE1", "depot", "40");
    // A status of '1' marks a deleted row. The update goes round the state, so the account still
    // says 140 until the reload brings it down to 100.
    bdd().execute("UPDATE operations SET status = '1' WHERE montant = 40");
    attendre(s->_chargerStatistiques());
    EXPECT_EQ(s->_statsEpargne["FC"].total_depot, 100);
    EXPECT_EQ(scalaire("SELECT entree FROM comptes_epargne"), 100);
}

TEST_F(Enregistrement, TheAmountFormatGroupsThousandsWithABlank)
{
    // Two decimals are always written, the rest is rounded (1234567.891 gives .89), and the sign
    // stays in front of the first group.
    const QList<QPair<double, QString>> cas{{0, "0.00"}, {999, "999.00"}, {1000000, "1 000 000.00"}, {1234567.891, "1 234 567.89"}, {-1234, "-1 234.00"}};
    for (const auto& [v, t] : cas) EXPECT_EQ(OperationsScreenState::_formatMontant(v), t) << v;
}

TEST_F(Enregistrement, TheStampKeyTakesTheClockSecondAndItsSuffix)
{
    const CleHorloge c(QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59)), "AB12");
    EXPECT_EQ(c.cle("C"), "C20261231235959AB12");
    // Here the added second moves the date itself, so the last second of the year turns into
    // 2027-01-01 00:00:00. The fee key of a withdrawal behaves otherwise and shows "60".
    EXPECT_EQ(c.cle("F", 1), "F20270101000000AB12");
    EXPECT_EQ(c.horodatage(), "20261231235959");
}

TEST_F(Enregistrement, TheSectorChoosesTheFirstTypeAndTheAccountsArePreselected)
{
    auto ong = etat(mado("ONG"));
    EXPECT_EQ(ong->_typeOperation, "Cotisation");
    // The accounts are inserted after the first state has been built and before the second, which
    // is the one that must preselect them.
    bdd().insert("comptes_epargne", {{"iu_membre", "MB1"}, {"numero_compte", "A1"}, {"iu_produit", "PE1"}, {"devise", "FC"}, {"status", "0"}});
    bdd().insert("comptes_epargne", {{"iu_membre", "MB1"}, {"numero_compte", "A2"}, {"iu_produit", "PE1"}, {"devise", "USD"}, {"status", "0"}});
    bdd().insert("comptes_credit", {{"iu_membre", "MB1"}, {"numero_compte", "K1"}, {"iu_produit", "PC1"}, {"devise", "FC"}, {"status", "0"}});
    bdd().insert("comptes_credit", {{"iu_membre", "MB1"}, {"numero_compte", "K2"}, {"iu_produit", "PC1"}, {"devise", "USD"}, {"status", "0"}});
    auto s = etat();
    EXPECT_EQ(s->_typeOperation, "Epargne");
    // With two accounts of each kind, the first savings account and the last credit account are
    // chosen.
    EXPECT_EQ(s->_compteEpargne, "A1");
    EXPECT_EQ(s->_compteCredit, "K2");
    EXPECT_EQ(s->_modesPaiement, QStringList{"Cash"});
}

TEST_F(Enregistrement, AnAccountCreatedFromTheSheetIsSelectedAndASecondOneForTheSameProductIsRefused)
{
    auto s = etat();
    s->_devise = "FC";
    // Here the product and the currency are given, so the empty number is what gets refused.
    EXPECT_FALSE(attendre(s->creerCompte("Epargne", "", s->_produitsEpargne.first(), "FC")));
    EXPECT_EQ(messages.last(), "Le numéro de compte est requis !");
    EXPECT_FALSE(attendre(s->creerCompte("Epargne", "N1", {}, "FC")));
    EXPECT_EQ(messages.last(), "Veuillez sélectionner un produit et une devise !");
    EXPECT_TRUE(attendre(s->creerCompte("Epargne", "N1", s->_produitsEpargne.first(), "FC")));
    EXPECT_EQ(messages.last(), "Compte Epargne créé avec succès !");
    EXPECT_EQ(s->_compteEpargne, "N1");
    // The rule is one account per product and currency. Another number does not get round it.
    EXPECT_FALSE(attendre(s->creerCompte("Epargne", "N2", s->_produitsEpargne.first(), "FC")));
    EXPECT_EQ(messages.last(), "Un compte existe déjà pour ce produit et cette devise !");
    EXPECT_EQ(scalaire("SELECT COUNT(*) FROM comptes_epargne"), 1);
}

TEST_F(Enregistrement, TheAccountSheetChecksTheChoiceFirstKeepsTheNumberAsTypedAndHandsItsWholeProductToTheForm)
{
    ajouter("produit_epargne", {{"produit", "Plan B"}, {"iu", "PE2"}, {"pourcentage_retrait", 4}});
    auto s = etat();
    // Nothing chosen and no number: the choice is asked first.
    EXPECT_FALSE(attendre(s->creerCompte("Epargne", "", {}, "")));
    EXPECT_EQ(messages.last(), "Veuillez sélectionner un produit et une devise !");
    // Blanks count as a number and are kept.
    QVariantMap planB;
    // The product is searched by key because its place in the loaded list is not something the
    // test should depend on.
    for (const auto& p : s->_produitsEpargne)
        if (p.value("iu") == "PE2") planB = p;
    ASSERT_FALSE(planB.isEmpty());
    EXPECT_TRUE(attendre(s->creerCompte("Epargne", " N1 ", planB, "USD")));
    EXPECT_EQ(bdd().rawQuery("SELECT numero_compte FROM comptes_epargne").value(0).value("numero_compte").toString(), " N1 ");
    // The whole product must reach the form, not just its name: the rate of 4 is what a later
    // withdrawal would compute its fee from.
    EXPECT_EQ(s->_produitSelectionne.value("pourcentage_retrait").toDouble(), 4);
    EXPECT_EQ(s->_nomProduit, "Plan B");
    EXPECT_EQ(s->_devise, "USD");
    // Same product in another currency, another product in the same currency: both accepted; a
    // second savings account leaves the first one chosen after the reload.
    EXPECT_TRUE(attendre(s->creerCompte("Epargne", "N2", planB, "FC")));
    // The reload ends after creerCompte has returned, hence the wait. N2 is then given up in
    // favour of the first account.
    EXPECT_TRUE(attendreQue([&] { return s->_compteEpargne == " N1 "; }));
    EXPECT_TRUE(attendre(s->creerCompte("Epargne", "N3", s->_produitsEpargne.first(), "USD")));
    EXPECT_FALSE(attendre(s->creerCompte("Epargne", "N4", planB, "USD")));
    EXPECT_EQ(messages.last(), "Un compte existe déjà pour ce produit et cette devise !");
    // A new credit account is chosen; the member's first savings account is linked to it.
    EXPECT_TRUE(attendre(s->creerCompte("Credit", "K1", s->_produitsCredit.first(), "USD")));
    EXPECT_TRUE(attendre(s->creerCompte("Credit", "K2", s->_produitsCredit.first(), "FC")));
    EXPECT_TRUE(attendreQue([&] { return s->_compteCredit == "K2"; }));
    EXPECT_EQ(bdd().rawQuery("SELECT numero_epargne FROM comptes_credit WHERE numero_compte = 'K2'").value(0).value("numero_epargne").toString(), " N1 ");
}

TEST_F(Enregistrement, OnlineANewAccountLivesInTheListWithItsFourValues)
{
    enLigne(true);
    auto s = etat();
    const int avant = int(s->_comptesCredit.size());
    EXPECT_TRUE(attendre(s->creerCompte("Credit", "K9", s->_produitsCredit.first(), "FC")));
    ASSERT_EQ(s->_comptesCredit.size(), avant + 1);
    const QVariantMap c = s->_comptesCredit.last();
    // A QVariantMap returns its keys sorted, so this equality also proves that the entry holds
    // nothing besides these four.
    EXPECT_EQ(c.keys(), (QStringList{"devise", "iu_produit", "nom_produit", "numero_compte"}));
    EXPECT_EQ(c.value("iu_produit").toString(), "PC1");
    EXPECT_EQ(scalaire("SELECT COUNT(*) FROM comptes_credit"), 0);
    // The local table is empty at this point, so the duplicate can only have been found in the
    // list in memory.
    EXPECT_FALSE(attendre(s->creerCompte("Credit", "K10", s->_produitsCredit.first(), "FC")));
    EXPECT_EQ(messages.last(), "Un compte existe déjà pour ce produit et cette devise !");
}
}
