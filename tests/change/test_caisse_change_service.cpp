// The exchange desk's cash ledger: balances, the funds check, the movements and their keys,
// locally and through the server script.
#include "outils_change.h"
#include "capture_console.h"
#include "services/api_http.h"
#include <QRegularExpression>
#include <QSet>

using namespace zolt;
using namespace zolt::test;

namespace {

class CaisseChange : public ChangeTest {};

// Each row after the first two differs from them in one respect, so a filter left out shows in the
// figure: 150 − 30.5 = 119.5, and counting the cancelled row, for instance, would give 1119.5.
TEST_F(CaisseChange, BalanceCountsLiveEntriesLessLiveOutflowsOfTheCashierCurrencyAndBranch)
{
    mouvementLocal("USD", "entree", 150);
    mouvementLocal("USD", "sortie", 30.5);
    mouvementLocal("USD", "entree", 1000, "kasa@change.cd", "S1", "1");   // cancelled
    mouvementLocal("USD", "entree", 70, "autre@change.cd");               // another cashier
    mouvementLocal("USD", "entree", 80, "kasa@change.cd", "S2");          // another branch
    mouvementLocal("FC", "entree", 9000);                                 // another currency
    // The rows are dated the day before the fixture's day and still count: this balance runs over
    // the whole ledger, unlike the cash of the day on the exchange screen.
    EXPECT_DOUBLE_EQ(attendre(CaisseChangeService::soldeDisponible("USD", "S1")), 119.5);
    EXPECT_DOUBLE_EQ(attendre(CaisseChangeService::soldeDisponible("FC", "S1")), 9000);
    // A currency without any movement gives 0 rather than an error.
    EXPECT_DOUBLE_EQ(attendre(CaisseChangeService::soldeDisponible("EURO", "S1")), 0);
}

// The balance is the one the database keeps per name the cashier went by; a ledger whose kept
// balances could not be made is summed from its rows, to the same figure.
TEST_F(CaisseChange, BalanceCountsEveryNameOfTheCashierWithOrWithoutTheKeptBalances)
{
    // One cashier address under two names: 100 + 50 − 20 − 5 = 125 while all four rows are live.
    // The sum must follow the address, as either name alone would give only a part.
    mouvementLocal("USD", "entree", 100, "kasa@change.cd", "S1", "0", "Kasa");
    mouvementLocal("USD", "entree", 50, "kasa@change.cd", "S1", "0", "Kasa Mbuyi");
    mouvementLocal("USD", "sortie", 20, "kasa@change.cd", "S1", "0", "Kasa Mbuyi");
    mouvementLocal("USD", "sortie", 5, "kasa@change.cd", "S1", "0", "Kasa");
    // Cancelling the outflow of 5 gives it back, from 125 to 130. The change is made to a row
    // already counted, so a kept balance has to follow updates as well as inserts.
    DatabaseService::instance().execute("UPDATE caisse_change SET status = '1' WHERE montant = 5");
    EXPECT_DOUBLE_EQ(attendre(CaisseChangeService::soldeDisponible("USD", "S1")), 130);
    auto& db = DatabaseService::instance();
    // With the table of kept balances gone, the 130 read next can come only from the ledger's
    // rows. Its triggers go too, as they would otherwise stay on the ledger without it.
    for (const char* t : {"ai", "ad", "au_avant", "au_apres"}) db.execute(QString("DROP TRIGGER caisse_change_soldes_") + t);
    db.execute("DROP TABLE caisse_change_soldes");
    EXPECT_DOUBLE_EQ(attendre(CaisseChangeService::soldeDisponible("USD", "S1")), 130);
    // One cent over the balance is enough to be refused, in this mode as well.
    EXPECT_EQ(attendre(CaisseChangeService::bloquerSiFondsInsuffisants("USD", "S1", 130.01)).value_or("(rien)"),
              QString::fromUtf8("Fonds insuffisants : disponible 130 USD"));
}

TEST_F(CaisseChange, FundsCheckRefusesBeyondTheCentWithTheFrenchBalance)
{
    struct Cas {
        double solde, sortie;
        const char* refus;   // nullptr: allowed
    };
    // An excess of 0.004 is below the cent and passes, while 0.01 is refused. The messages also
    // fix how the balance is written: a narrow no-break space between thousands, a decimal comma,
    // and no useless decimals, so 1234.5 reads 1 234,5 and 1000 reads 1 000.
    const Cas cas[] = {{100, 100.004, nullptr},
                       {100, 100.01, "Fonds insuffisants : disponible 100 USD"},
                       {1234.5, 5000, "Fonds insuffisants : disponible 1\u202F234,5 USD"},
                       {1000, 1000.5, "Fonds insuffisants : disponible 1\u202F000 USD"},
                       {0, 1, "Fonds insuffisants : disponible 0 USD"}};
    for (const Cas& c : cas) {
        // Emptied for each case, or the balances would add up from one to the next. The case at 0
        // inserts no row at all, which covers a cashier who has never had a movement.
        DatabaseService::instance().execute("DELETE FROM caisse_change");
        if (c.solde > 0) mouvementLocal("USD", "entree", c.solde);
        const auto r = attendre(CaisseChangeService::bloquerSiFondsInsuffisants("USD", "S1", c.sortie));
        if (!c.refus)
            EXPECT_FALSE(r.has_value()) << c.sortie;
        else
            EXPECT_EQ(r.value_or("(rien)"), QString::fromUtf8(c.refus)) << c.sortie;
    }
}

TEST_F(CaisseChange, WhatIsLeftOfSmallMovementsCanBePaidOutWhole)
{
    // 0.30 in and 0.10 out leave 0.19999999999999998 in real arithmetic: 0.20 goes out, 0.21 does not.
    mouvementLocal("USD", "entree", 0.30);
    mouvementLocal("USD", "sortie", 0.10);
    // The second value tells whether a refusal is expected. A plain comparison would refuse 0.20,
    // which is greater than the sum by a rounding error far smaller than a cent.
    const QList<QPair<double, bool>> cas{{0.20, false}, {0.21, true}};
    for (const auto& [sortie, refuse] : cas)
        EXPECT_EQ(attendre(CaisseChangeService::bloquerSiFondsInsuffisants("USD", "S1", sortie)).has_value(), refuse) << sortie;
}

TEST_F(CaisseChange, SwitchesOffMeanNoCheckAndNoMovement)
{
    struct Cas {
        const char* gestion;
        const char* conditionne;
        bool refuse, ecrit;
    };
    // The first switch governs the whole ledger, and an empty value counts as off, like "non". The
    // second governs the check alone: with "oui" then "non" nothing is refused but the movement is
    // still written.
    const Cas cas[] = {{"", "oui", false, false}, {"non", "oui", false, false}, {"oui", "non", false, true}, {"oui", "oui", true, true}};
    for (const Cas& c : cas) {
        DatabaseService::instance().execute("DELETE FROM caisse_change");
        prefs().setString("gestion_solde_caisse", c.gestion);
        prefs().setString("solde_conditionne_sortie", c.conditionne);
        // The ledger is empty here, so an outflow of 10 is refused whenever the check is in force.
        EXPECT_EQ(attendre(CaisseChangeService::bloquerSiFondsInsuffisants("USD", "S1", 10)).has_value(), c.refuse) << c.gestion << c.conditionne;
        // An empty result means no error, not that a row was written: the cases with the ledger
        // off return it too. Recording does not check the funds either. In the last case the check
        // has just refused the 10, yet the row is written and the balance ends at −10; a caller
        // must ask first.
        EXPECT_FALSE(attendre(CaisseChangeService::enregistrerMouvement("2026-12-18", "USD", "S1", "Dépense x", "R1", "sortie", 10, "DEPENSE")));
        EXPECT_EQ(requete("SELECT * FROM caisse_change").size(), c.ecrit ? 1 : 0) << c.gestion << c.conditionne;
    }
    // Unconditioned outflows may take the balance below zero.
    EXPECT_DOUBLE_EQ(attendre(CaisseChangeService::soldeDisponible("USD", "S1")), -10);
}

TEST_F(CaisseChange, MovementRowBelongsToTheSignedInCashierUnderAFreshKey)
{
    EXPECT_FALSE(attendre(CaisseChangeService::enregistrerMouvement("2026-12-18", "FC", "S1", "Change reçu USD → FC", "OP1", "entree", 280000, "CHANGE_IN")));
    // A zero or negative amount is passed over without an error, so the three calls leave a single
    // row. The direction is carried by the sens column, never by the sign.
    EXPECT_FALSE(attendre(CaisseChangeService::enregistrerMouvement("2026-12-18", "FC", "S1", "Change reçu USD → FC", "OP1", "entree", 0, "CHANGE_IN")));
    EXPECT_FALSE(attendre(CaisseChangeService::enregistrerMouvement("2026-12-18", "FC", "S1", "Change reçu USD → FC", "OP1", "entree", -5, "CHANGE_IN")));
    const Lignes l = requete("SELECT * FROM caisse_change");
    ASSERT_EQ(l.size(), 1);
    const QVariantMap& m = l.first();
    // The caller passes neither the merchant, the cashier nor the time: the service fills them
    // from the session and the fixture's clock, hence 10:00:00.
    for (auto [col, val] : QList<QPair<QString, QVariant>>{{"idm", "M1"}, {"id_suc", "S1"}, {"caissier_iu", "kasa@change.cd"}, {"caissier_nom", "Kasa"},
                                                           {"user", "Kasa"}, {"devise", "FC"}, {"sens", "entree"}, {"type", "CHANGE_IN"},
                                                           {"reference", "OP1"}, {"libelle", QString::fromUtf8("Change reçu USD → FC")},
                                                           {"date_operation", "2026-12-18"}, {"heure", "10:00:00"}, {"status", "0"}, {"etat", "no"}})
        EXPECT_EQ(m.value(col).toString(), val.toString()) << col.toStdString();
    EXPECT_DOUBLE_EQ(m.value("montant").toDouble(), 280000);
    // The key is CC, then the date, time and milliseconds in 17 digits, here 20261218 100000 000,
    // then four capitals or digits.
    EXPECT_TRUE(QRegularExpression("^CC20261218100000000[A-Z0-9]{4}$").match(m.value("iu").toString()).hasMatch()) << m.value("iu").toString().toStdString();
}

TEST_F(CaisseChange, TwoMovementsOfOneMillisecondNeverShareAKey)
{
    QSet<QString> cles;
    // The fixture's time gives these keys the same digits, so the four final characters are left
    // to tell them apart. The set drops duplicates: a size of 50 means that none was repeated.
    for (int i = 0; i < 50; ++i) cles.insert(CaisseChangeService::nouvelleCle());
    EXPECT_EQ(cles.size(), 50);
}

TEST_F(CaisseChange, TypeLabelsInFrenchAndUnknownTypesAsStored)
{
    const QList<QPair<QString, QString>> cas{{"INITIAL", "Solde initial"},       {"DEPOT", "Dépôt"},
                                             {"FRAIS", "Frais de retrait"},      {"CHANGE_IN", "Change (entrée)"},
                                             {"CHANGE_OUT", "Change (sortie)"},  {"DEPENSE", "Dépense"},
                                             {"DISPATCH_OUT", "Dotation (sortie)"}, {"RESTITUTION_IN", "Restitution (entrée)"},
                                             {"AUTRE", "AUTRE"}};
    // A type without a label comes back unchanged, so a row of an unforeseen type still shows
    // something.
    for (const auto& [type, libelle] : cas) EXPECT_EQ(CaisseChangeService::_typeFr(type), libelle);
}

TEST_F(CaisseChange, LocalWriteFailureIsReportedAndLogged)
{
    // Without its table the insert must fail. The failure comes back as a value and is not thrown,
    // so the caller has to look at the result to learn of it.
    DatabaseService::instance().execute("DROP TABLE caisse_change");
    // Created before the call, so that what the call logs is captured.
    CaptureConsole journal;
    const auto echec = attendre(CaisseChangeService::enregistrerMouvement("2026-12-18", "FC", "S1", "x", "R", "entree", 5, "DEPOT"));
    ASSERT_TRUE(echec.has_value());
    EXPECT_TRUE(echec->startsWith(QString::fromUtf8("Mouvement de caisse non enregistré (DEPOT) : "))) << echec->toStdString();
    EXPECT_TRUE(journal.texte().contains(QString::fromUtf8("Mouvement de caisse non enregistré"))) << journal.texte().toStdString();
}

TEST_F(CaisseChange, OnlineMovementIsPostedWithItsFieldsAndStoredOnceByKey)
{
    // From here the service talks to the demo server, so the movement is looked for among the
    // posts and the server's rows, not in the local table.
    enLigne();
    EXPECT_FALSE(attendre(CaisseChangeService::enregistrerMouvement("2026-12-18", "USD", "S1", "Dépense loyer", "DEP1", "sortie", 1500, "DEPENSE")));
    const auto p = postes(CaisseChangeService::script(), "add_mouvement");
    ASSERT_EQ(p.size(), 1);
    // The amount is posted as text with a decimal even when it is whole.
    EXPECT_EQ(p[0].champ("montant"), "1500.0");
    // The server is not asked to check the funds. The post goes through on an empty ledger, and
    // the balance read below is −1500.
    EXPECT_EQ(p[0].champ("check_funds"), "0");
    EXPECT_EQ(p[0].champ("caissier_iu"), "kasa@change.cd");
    EXPECT_EQ(p[0].champ("user"), "Kasa");
    EXPECT_EQ(p[0].champ("type"), "DEPENSE");
    EXPECT_TRUE(p[0].champ("iu").startsWith("CC20261218100000000"));
    EXPECT_DOUBLE_EQ(attendre(CaisseChangeService::soldeDisponible("USD", "S1")), -1500);
    // The same post again (a retried request) leaves one row on the server.
    demo::Requete encore = p[0];
    // Counted just before the repeat, so the comparison shows what the second post alone added.
    const auto lignesAvant = demo::lignesStockees(serveur(), "caisse_change", "M1").size();
    ApiHttp::instance();
    ChampsFormulaire champs;
    // All the fields are copied, iu included: it is by this key that the server recognises the
    // movement. A new key would make the repeat a second movement.
    for (auto it = encore.champs.cbegin(); it != encore.champs.cend(); ++it) champs.append(qMakePair(it.key(), it.value()));
    const ReponseApi r = attendre(ApiHttp::postUnique(CaisseChangeService::script(), champs, std::chrono::seconds(5)));
    // The repeat is answered as a success although it adds nothing, so a client that lost the
    // first answer can post again and go on.
    EXPECT_TRUE(r.succes());
    EXPECT_EQ(demo::lignesStockees(serveur(), "caisse_change", "M1").size(), lignesAvant);
}

TEST_F(CaisseChange, OnlineBalanceReadsTheServerAndFailuresCountAsZero)
{
    enLigne();
    // Only the cashier's own rows count: 200 − 50 = 150. The 999 belongs to another address and
    // would show at once in the total.
    mouvementServeur("USD", "entree", 200);
    mouvementServeur("USD", "sortie", 50);
    mouvementServeur("USD", "entree", 999, "autre@change.cd");
    EXPECT_DOUBLE_EQ(attendre(CaisseChangeService::soldeDisponible("USD", "S1")), 150);
    EXPECT_DOUBLE_EQ(attendre(CaisseChangeService::soldeDisponible("EURO", "S1")), 0);   // absent from data
    const auto p = postes(CaisseChangeService::script(), "get_soldes");
    ASSERT_FALSE(p.isEmpty());
    // The cashier and the branch go with the request, so the server can narrow the sum to them.
    EXPECT_EQ(p.last().champ("caissier_iu"), "kasa@change.cd");
    EXPECT_EQ(p.last().champ("id_suc"), "S1");

    // A page that is not the expected answer gives a balance of 0, not an error. The funds check
    // then refuses even 1, where the real 150 would have allowed it: when the server cannot be
    // read, money stays in the drawer.
    serveur().forcer(CaisseChangeService::script(), demo::Reponse::brut("<html>panne</html>", "text/html"));
    EXPECT_DOUBLE_EQ(attendre(CaisseChangeService::soldeDisponible("USD", "S1")), 0);
    EXPECT_EQ(attendre(CaisseChangeService::bloquerSiFondsInsuffisants("USD", "S1", 1)).value_or(""),
              "Fonds insuffisants : disponible 0 USD");
}

TEST_F(CaisseChange, OnlineRefusedMovementIsReportedNotSwallowed)
{
    enLigne();
    // An error given by the server is passed on in its own words after the type of movement, and
    // it also reaches the log.
    serveur().forcer(CaisseChangeService::script(), demo::Reponse::erreur("Caisse fermée"));
    CaptureConsole journal;
    const auto echec = attendre(CaisseChangeService::enregistrerMouvement("2026-12-18", "USD", "S1", "x", "R", "sortie", 5, "DEPENSE"));
    EXPECT_EQ(echec.value_or(""), QString::fromUtf8("Mouvement de caisse non enregistré (DEPENSE) : Caisse fermée"));
    EXPECT_TRUE(journal.texte().contains("Caisse fermée"));
    // This answer has no message to pass on, so the HTTP status takes its place in the text.
    serveur().forcer(CaisseChangeService::script(), demo::Reponse::brut("introuvable", "text/html", 404));
    EXPECT_EQ(attendre(CaisseChangeService::enregistrerMouvement("2026-12-18", "USD", "S1", "x", "R", "sortie", 5, "DEPENSE")).value_or(""),
              QString::fromUtf8("Mouvement de caisse non enregistré (DEPENSE) : HTTP 404"));
}

TEST_F(CaisseChange, FundsCheckAndMovementsRunInTheCallersTransaction)
{
    mouvementLocal("FC", "entree", 100000);
    // Read once, before any transaction opens, then handed to each call: the check and the writes
    // all act for the same cashier.
    const CaisseCtx ctx = CaisseChangeService::_ctx();
    // A refusal inside the transaction leaves nothing of the caller's rows.
    EXPECT_THROW(DatabaseService::instance().transaction([&](Transaction& t) {
        // Written first on purpose. When the check then fails, 280000 wanted against 100000 held,
        // there is already a row to undo.
        CaisseChangeService::ecrireMouvementLocal(t, ctx, "2026-12-18", "USD", "S1", "in", "K1", "entree", 100, "CHANGE_IN");
        // The check only returns its refusal and undoes nothing by itself. It is the exception
        // leaving the block that rolls the transaction back, so a caller that merely returned here
        // would keep K1.
        if (auto refus = CaisseChangeService::verifierFondsLocal(t, ctx, "FC", "S1", 280000)) throw std::runtime_error(refus->toStdString());
    }), std::runtime_error);
    EXPECT_EQ(requete("SELECT * FROM caisse_change WHERE reference = 'K1'").size(), 0);
    DatabaseService::instance().transaction([&](Transaction& t) {
        // 90000 is within the 100000 still held, so the refusal is empty. The check and the write
        // share the transaction t, so the outflow is judged on the same state it is written to.
        EXPECT_FALSE(CaisseChangeService::verifierFondsLocal(t, ctx, "FC", "S1", 90000).has_value());
        // True here means that the row was written, whereas enregistrerMouvement reports success
        // by an empty result.
        EXPECT_TRUE(CaisseChangeService::ecrireMouvementLocal(t, ctx, "2026-12-18", "FC", "S1", "out", "K2", "sortie", 90000, "CHANGE_OUT"));
    });
    // Read after the commit: 100000 − 90000 = 10000, with no trace of the attempt rolled back.
    EXPECT_DOUBLE_EQ(attendre(CaisseChangeService::soldeDisponible("FC", "S1")), 10000);
}
}
