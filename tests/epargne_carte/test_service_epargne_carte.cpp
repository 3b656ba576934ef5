// The card-savings data service, on the device and through the server script: members, cards,
// deposits with their fee, withdrawals that close the card, deletion, balances, viewing rights,
// the server's answers and the exchange of a period's rows.
#include "outils_epargne_carte.h"
#include "scripts_epargne_carte.h"

using namespace zolt;
using namespace zolt::test;

namespace {

// Every case runs on the local database and against the demo server.
class ServiceEpargneCarte : public EpargneCarteTest, public ::testing::WithParamInterface<bool> {
protected:
    // The base fixture is set up first, then the parameter picks the mode: false works on the
    // local database, true sends the calls to the demo server. The expectations are the same for
    // both, which holds the two ways of working to one behaviour.
    void SetUp() override
    {
        EpargneCarteTest::SetUp();
        enLigne(GetParam());
    }
    Lignes operations(const QString& carte) { return attendre(svc().getOperationsCarte(carte)); }
    // Writes each operation as kind:amount, in the order the service returns them.
    // QString::number() keeps six significant digits, so 1500.0 gives 1500, but an amount of a
    // million would come out as 1e+06.
    static QStringList genres(const Lignes& l)
    {
        QStringList g;
        for (const auto& o : l) g << o.value("operation").toString() + ":" + QString::number(o.value("montant").toDouble());
        return g;
    }
};

TEST_P(ServiceEpargneCarte, AnEmptyMerchantHasZeroFigures)
{
    const QVariantMap s = attendre(svc().getStats());
    EXPECT_EQ(s.value("membres").toInt(), 0);
    EXPECT_EQ(s.value("cartes").toInt(), 0);
    EXPECT_TRUE(s.value("epargne_par_devise").toList().isEmpty());
    // An unknown card gives the four figures at zero, not an empty map, so callers can read each
    // key without checking for it.
    EXPECT_EQ(attendre(svc().getSolde("nulle")), (QVariantMap{{"depot", 0.0}, {"retrait", 0.0}, {"frais", 0.0}, {"solde", 0.0}}));
    EXPECT_FALSE(attendre(svc().hasDepot("nulle")));
}

TEST_P(ServiceEpargneCarte, TheFirstDepositBooksTheFeeOnceAndTheBalanceFollows)
{
    const QString c = membreEtCarte();
    const OperationEcrite d1 = depot(c, 3);
    EXPECT_FALSE(d1.iu.isEmpty());
    // The first deposit of 3 boxes at 500 books 1500 and a fee of one stake, which leaves 1000.
    // The second one, 2 boxes, adds its full 1000 and no fee.
    EXPECT_EQ(genres(operations(c)), (QStringList{"depot:1500", "frais:500"}));
    EXPECT_EQ(solde(c), 1000);
    depot(c, 2);
    EXPECT_EQ(solde(c), 2000);
    EXPECT_EQ(genres(operations(c)), (QStringList{"depot:1500", "frais:500", "depot:1000"}));
    const auto ops = operations(c);
    EXPECT_EQ(ops.value(0).value("iu").toString(), d1.iu);
    EXPECT_TRUE(ops.value(1).value("iu").toString().endsWith("F"));
}

// The card's only deposit deleted, the next one is not charged a second fee.
TEST_P(ServiceEpargneCarte, AFeeIsBookedOncePerCardEvenAfterItsOnlyDepositIsDeleted)
{
    const QString c = membreEtCarte();
    const OperationEcrite d1 = depot(c, 2);
    attendre(svc().deleteOperation(d1.iu));
    // hasDepot() is false again here while the fee row is still live, so a fee decided on
    // hasDepot() alone would be booked twice. The 4 boxes give 2000, less the one fee kept from
    // the deleted deposit: 1500.
    EXPECT_FALSE(attendre(svc().hasDepot(c)));
    depot(c, 4);
    EXPECT_EQ(genres(operations(c)), (QStringList{"frais:500", "depot:2000"}));
    EXPECT_EQ(solde(c), 1500);
}

TEST_P(ServiceEpargneCarte, AWithdrawalClosesTheCardAndItsDeletionReopensIt)
{
    QString m;
    const QString c = membreEtCarte("Kasa", 500, "FC", &m);
    depot(c, 4);
    const OperationEcrite r = attendre(svc().addRetrait("2026-12-20", "FC", c, m, "Kasa Lea", 500, 1500));
    EXPECT_EQ(solde(c), 0);
    EXPECT_TRUE(attendre(svc().getCartes(m)).isEmpty());
    const Lignes archives = attendre(svc().getCartesArchivees("", "", ""));
    ASSERT_EQ(archives.size(), 1);
    EXPECT_EQ(archives[0].value("membre").toString(), "Kasa Lea");
    EXPECT_EQ(archives[0].value("date_retrait").toString(), "2026-12-20");
    EXPECT_EQ(attendre(svc().getStats()).value("cartes_actives").toInt(), 0);

    // Deleting the withdrawal alone is enough to undo the closing: the balance, the member's cards
    // and the archive all go back to what they were.
    attendre(svc().deleteOperation(r.iu));
    EXPECT_EQ(solde(c), 1500);
    ASSERT_EQ(attendre(svc().getCartes(m)).size(), 1);
    EXPECT_TRUE(attendre(svc().getCartesArchivees("", "", "")).isEmpty());
}

TEST_P(ServiceEpargneCarte, ACardSoldAtAPriceRecordsItsSaleWithoutTouchingTheBalance)
{
    const QString m = attendre(svc().addMembre({{"nom", "Mbala"}, {"prenom", "Eli"}}));
    const QString c = attendre(svc().addCarte({{"iu_membre", m}, {"date_operation", "2026-12-18"}, {"mise", 1000.0}, {"devise", "USD"}, {"numero", "7"},
                                               {"mois", "Décembre"}, {"annee", "2026"}}, QString(), "Mbala Eli", 2.5));
    const Lignes ops = operations(c);
    ASSERT_EQ(ops.size(), 1);
    EXPECT_EQ(ops[0].value("operation").toString(), "carte");
    EXPECT_EQ(ops[0].value("devise").toString(), "USD");
    EXPECT_EQ(solde(c), 0);
    const QVariantList parDevise = attendre(svc().getStats()).value("epargne_par_devise").toList();
    // The sale is a live operation, so USD appears in the savings, but its kind counts for nothing
    // in the sum.
    ASSERT_EQ(parDevise.size(), 1);
    EXPECT_EQ(parDevise[0].toMap().value("solde").toDouble(), 0);
}

TEST_P(ServiceEpargneCarte, MembersAreSearchedSortedUpdatedAndDeleted)
{
    const QString a = attendre(svc().addMembre({{"nom", "zola"}, {"prenom", "Ana"}, {"telephone", "0811"}}));
    attendre(svc().addMembre({{"nom", "Amisi"}, {"prenom", "Bea"}, {"telephone", "0822"}}));
    auto noms = [&](const QString& q) {
        QStringList n;
        for (const auto& r : attendre(svc().getMembres(q))) n << r.value("nom").toString();
        return n;
    };
    EXPECT_EQ(noms(""), (QStringList{"Amisi", "zola"}));
    // Spaces around the searched text are ignored, and a phone number finds its member.
    EXPECT_EQ(noms(" 0811 "), (QStringList{"zola"}));
    attendre(svc().updateMembre(a, {{"telephone", "0899"}}));
    EXPECT_EQ(noms("0899"), (QStringList{"zola"}));
    attendre(svc().deleteMembre(a));
    EXPECT_EQ(noms(""), (QStringList{"Amisi"}));
}

// A user restricted to his own members sees only them and their cards; without an identifier
// he sees nothing at all.
TEST_P(ServiceEpargneCarte, RestrictedViewsShowOnlyTheUsersOwnRowsAndNothingWithoutIdentifier)
{
    QString mA;
    const QString cA = membreEtCarte("Autre", 500, "FC", &mA);
    depot(cA, 2);
    // The identity changes before the second member is written, so the two sets of rows belong to
    // different users. The rights are taken away only after both are in place.
    prefs().setString("email", "moi@ec.cd");
    QString mM;
    const QString cM = membreEtCarte("Moi", 100, "FC", &mM);
    depot(cM, 3, 100);
    prefs().setString("ec_voir_tous_membres", "non");
    prefs().setString("ec_voir_toutes_operations", "non");
    EXPECT_EQ(attendre(svc().getMembres("")).size(), 1);
    EXPECT_TRUE(attendre(svc().getCartes(mA)).isEmpty());
    EXPECT_EQ(attendre(svc().getCartes(mM)).size(), 1);
    const QVariantMap s = attendre(svc().getStats());
    EXPECT_EQ(s.value("membres").toInt(), 1);
    EXPECT_EQ(s.value("cartes").toInt(), 1);
    EXPECT_EQ(s.value("epargne_par_devise").toList().value(0).toMap().value("solde").toDouble(), 200);
    EXPECT_EQ(attendre(svc().getOperationsPeriode("2026-12-01", "2026-12-31", "", "agent@ec.cd")).size(), 2);

    // The rights are still restricted. With email and nom both gone there is no one to match the
    // rows with, and the answer must be empty, not everybody's rows.
    prefs().remove("email");
    prefs().remove("nom");
    EXPECT_TRUE(attendre(svc().getMembres("")).isEmpty());
    EXPECT_TRUE(attendre(svc().getOperationsPeriode("2026-12-01", "2026-12-31")).isEmpty());
    const QVariantMap vide = attendre(svc().getStats());
    EXPECT_EQ(vide.value("membres").toInt(), 0);
    EXPECT_TRUE(vide.value("epargne_par_devise").toList().isEmpty());
}

TEST_P(ServiceEpargneCarte, APeriodsOperationsCarryTheirCardNumberAndFilterByKind)
{
    const QString c = membreEtCarte();
    depot(c, 1);
    // Both ends of the period belong to it, as this single day shows. The deposit also booked a
    // fee, which the kind filter leaves out.
    const Lignes l = attendre(svc().getOperationsPeriode("2026-12-18", "2026-12-18", "depot"));
    ASSERT_EQ(l.size(), 1);
    EXPECT_EQ(l[0].value("numero").toString(), "C-1");
    EXPECT_TRUE(attendre(svc().getOperationsPeriode("2026-12-19", "2026-12-31")).isEmpty());
    EXPECT_EQ(attendre(svc().getUsers()), (QStringList{"agent@ec.cd"}));
}

// A period keeps the closed cards whose latest live withdrawal falls in it, whatever their
// earlier withdrawals: a card withdrawn in two years belongs to the later one only.
TEST_F(EpargneCarteTest, TheArchiveOfAPeriodKeepsTheCardsWhoseLatestWithdrawalFallsInIt)
{
    QString m1, m2;
    const QString c1 = membreEtCarte("Kasa", 500, "FC", &m1);
    const QString c2 = membreEtCarte("Mbala", 500, "FC", &m2);
    depot(c1, 4);
    depot(c2, 4);
    const OperationEcrite r1 = attendre(svc().addRetrait("2025-06-10", "FC", c1, m1, "Kasa Lea", 500, 1500));
    attendre(svc().addRetrait("2025-11-05", "FC", c2, m2, "Mbala Lea", 500, 1500));
    // A second withdrawal of the same card, dated 2026, is made by copying the first one under
    // another key. Plain SQL writes it, since the card is already emptied and closed by then.
    bdd().execute("INSERT INTO operations_epargne_carte (idm, id_suc, iu_carte, operation, status, date_operation, montant, devise, iu) "
                  "SELECT idm, id_suc, iu_carte, operation, status, '2026-02-03', montant, devise, iu || 'B' FROM operations_epargne_carte WHERE iu = ?",
                  {r1.iu});
    const auto membres = [&](const QString& debut, const QString& fin) {
        QStringList l;
        for (const auto& a : attendre(svc().getCartesArchivees(debut, fin, ""))) l << a.value("membre").toString() + "@" + a.value("date_retrait").toString();
        l.sort();
        return l;
    };
    EXPECT_EQ(membres("2025-01-01", "2025-12-31"), (QStringList{"Mbala Lea@2025-11-05"}));
    EXPECT_EQ(membres("2026-01-01", "2026-12-31"), (QStringList{"Kasa Lea@2026-02-03"}));
    // Even the exact day of the earlier withdrawal finds nothing, because only the latest one
    // counts. The empty bounds that follow set no limit.
    EXPECT_EQ(membres("2025-06-10", "2025-06-10"), QStringList());
    EXPECT_EQ(membres("", ""), (QStringList{"Kasa Lea@2026-02-03", "Mbala Lea@2025-11-05"}));
}

// Each TEST_P case runs twice, and the suffix Local or EnLigne tells in a report which mode
// failed. GoogleTest accepts only letters, digits and underscores in such a name.
INSTANTIATE_TEST_SUITE_P(Modes, ServiceEpargneCarte, ::testing::Values(false, true),
                         [](const auto& i) { return std::string(i.param ? "EnLigne" : "Local"); });

// Cases about the exchange itself: they start online, with the demo server keeping the requests it
// receives, and look at what was posted, at forced answers, and at what import and export leave on
// each side.
class ServeurEpargneCarte : public EpargneCarteTest {
protected:
    void SetUp() override
    {
        EpargneCarteTest::SetUp();
        enLigne();
        serveur().garderRequetes(50);
    }
    // Turns the outcome of a call into one text: the French message when it throws, aucune when it
    // succeeds. The task is moved in and awaited here, inside the try, where its exception comes
    // out.
    QString erreurDe(QCoro::Task<Lignes>&& t)
    {
        try {
            attendre(std::move(t));
        } catch (const std::exception& e) {
            return texteErreurEpargneCarte(e);
        }
        return "aucune";
    }
    demo::Requete derniere() { return serveur().requetesVers(EpargneCarteService::script).last(); }
};

TEST_F(ServeurEpargneCarte, ADepositPostsItsRowWithTheFirstFlagAndNoFeeRow)
{
    const QString c = membreEtCarte();
    depot(c, 3);
    const auto r = derniere();
    EXPECT_EQ(r.champ("action"), "add_depot");
    // The device tells the server that this is the card's first deposit, and no separate request
    // for the fee follows. The next deposit says non.
    EXPECT_EQ(r.champ("premier"), "oui");
    EXPECT_EQ(r.champ("montant"), "1500.0");
    EXPECT_EQ(r.champ("mise"), "500.0");
    EXPECT_EQ(r.champ("nombre_case"), "3");
    EXPECT_EQ(r.champ("idm"), "M1");
    depot(c, 1);
    EXPECT_EQ(derniere().champ("premier"), "non");
}

TEST_F(ServeurEpargneCarte, BadAnswersFailWithTheirFrenchMessages)
{
    const QString chemin = EpargneCarteService::script;
    // HTML instead of JSON: the message quotes its beginning, cut at 120 characters, so that a
    // long page doesn't fill the message.
    serveur().forcer(chemin, demo::Reponse::brut("<html><body>Maintenance du serveur en cours, merci de patienter quelques minutes avant de réessayer votre opération</body></html>",
                                                 "text/html"));
    const QString html = erreurDe(svc().getMembres(""));
    EXPECT_TRUE(html.startsWith("Exception: Réponse non-JSON: <html><body>Maintenance")) << html.toStdString();
    EXPECT_EQ(html.size(), QString("Exception: Réponse non-JSON: ").size() + 120);
    // A status that isn't a success and comes without a message gets the general text; with one,
    // as next, the server's words are shown.
    serveur().forcer(chemin, demo::Reponse::json({{"status", "refus"}}));
    EXPECT_EQ(erreurDe(svc().getMembres("")), "Exception: Erreur serveur");
    serveur().forcer(chemin, demo::Reponse::json({{"status", "error"}, {"message", "Session expirée"}}));
    EXPECT_EQ(erreurDe(svc().getMembres("")), "Exception: Session expirée");
    // The HTTP code decides here: the body alone, an object without status, would pass for a
    // success.
    serveur().forcer(chemin, demo::Reponse::json({}, 500));
    EXPECT_EQ(erreurDe(svc().getMembres("")), "Exception: HTTP 500");
    // An object without status is a success: an empty list here.
    serveur().forcer(chemin, demo::Reponse::json({{"count", 0}}));
    EXPECT_EQ(erreurDe(svc().getMembres("")), "aucune");
}

// Rows fetched twice are written once: the import updates the row of the same key.
TEST_F(ServeurEpargneCarte, ImportingAPeriodTwiceNeverDoublesTheBooks)
{
    const QString c = membreEtCarte();
    depot(c, 3);
    // Written online, the rows are on the server; going offline makes the checks below read the
    // local database that the import fills.
    enLigne(false);
    // A member, a card, a deposit and its fee make 4. The second import gives 4 too: it counts the
    // rows received, not the rows added.
    EXPECT_EQ(attendre(svc().importerDepuisServeur("2026-12-01", "2026-12-31")), 4);
    EXPECT_EQ(attendre(svc().importerDepuisServeur("2026-12-01", "2026-12-31")), 4);
    EXPECT_EQ(requete("SELECT COUNT(*) AS n FROM operations_epargne_carte").value(0).value("n").toInt(), 2);
    EXPECT_EQ(requete("SELECT COUNT(*) AS n FROM cartes_membres").value(0).value("n").toInt(), 1);
    EXPECT_EQ(solde(c), 1000);
    // The server's rows are written as sent: none goes back up over another device's change.
    for (const char* table : {"membres_epargnes_cartes", "cartes_membres", "operations_epargne_carte"})
        EXPECT_EQ(requete(QStringLiteral("SELECT COUNT(*) AS n FROM %1 WHERE etat IS NOT 'ok'").arg(table)).value(0).value("n").toInt(), 0) << table;
}

// The export sends what waits to go up and marks it sent: sent again, a copy this device did not
// change would put it back over another device's later change.
TEST_F(ServeurEpargneCarte, ExportingSendsTheRowsWaitingToGoUpAndMarksThemSent)
{
    // Made offline, the member, card, deposit and fee exist only on the device and wait to go up:
    // 4 rows.
    enLigne(false);
    const QString c = membreEtCarte();
    depot(c, 2);
    serveur().garderRequetes(20);
    EXPECT_EQ(attendre(svc().exportVersServeur("2026-12-01", "2026-12-31")), 4);
    EXPECT_EQ(demo::epargne_carte::lignes(serveur(), "operations_epargne_carte", "M1").size(), 2);
    // In SQLite, IS NOT also holds for a NULL etat, so a row never marked would be counted; a
    // plain inequality would miss it.
    for (const char* table : {"membres_epargnes_cartes", "cartes_membres", "operations_epargne_carte"})
        EXPECT_EQ(requete(QStringLiteral("SELECT COUNT(*) AS n FROM %1 WHERE etat IS NOT 'ok'").arg(table)).value(0).value("n").toInt(), 0) << table;
    const qsizetype envois = serveur().requetesVers(EpargneCarteService::script).size();
    EXPECT_EQ(attendre(svc().exportVersServeur("2026-12-01", "2026-12-31")), 0);
    EXPECT_EQ(serveur().requetesVers(EpargneCarteService::script).size(), envois) << "rien n'attend : rien ne part";
    // Changing a row through the service makes it wait again, and the next export sends that row
    // alone.
    attendre(svc().updateMembre(requete("SELECT iu FROM membres_epargnes_cartes").value(0).value("iu").toString(), {{"nom", "Kasa Changé"}}));
    EXPECT_EQ(attendre(svc().exportVersServeur("2026-12-01", "2026-12-31")), 1);
    EXPECT_EQ(demo::epargne_carte::lignes(serveur(), "membres_epargnes_cartes", "M1").value(0).value("nom").toString(), "Kasa Changé");
}

TEST(CleEpargneCarte, KeysAreSixteenDigitsAndAlwaysRise)
{
    QString avant = EpargneCarteService::genIu();
    // Keys asked for in a tight loop can fall in the same instant of the clock and must still rise
    // strictly, since rows are told apart by their key.
    for (int i = 0; i < 200; ++i) {
        const QString k = EpargneCarteService::genIu();
        EXPECT_EQ(k.size(), 16);
        EXPECT_GT(k.toLongLong(), avant.toLongLong());
        avant = k;
    }
    // The type of the value decides the text: a double keeps a decimal part, an integer has none,
    // and a null variant gives an empty text.
    EXPECT_EQ(EpargneCarteService::texteChamp(500.0), "500.0");
    EXPECT_EQ(EpargneCarteService::texteChamp(2.5), "2.5");
    EXPECT_EQ(EpargneCarteService::texteChamp(3), "3");
    EXPECT_EQ(EpargneCarteService::texteChamp(QVariant()), "");
}

// The home's savings per currency are kept as operations are written, whatever writes them; at
// each step they equal the direct sum of the branch's live operations.
TEST_F(EpargneCarteTest, TheHomesSavingsFollowEveryWriteOfTheOperations)
{
    const auto parDevise = [] {
        QStringList l;
        for (const QVariant& v : attendre(svc().getStats()).value("epargne_par_devise").toList())
            l << v.toMap().value("devise").toString() + "=" + QString::number(v.toMap().value("solde").toDouble());
        return l;
    };
    // The reference, computed afresh from the rows: deposits added, withdrawals and fees taken
    // off, card sales counted as 0. It covers all the users of the branch, so it is compared only
    // while the view isn't restricted.
    const auto direct = [] {
        QStringList l;
        for (const auto& r : requete("SELECT devise, SUM(CASE operation WHEN 'depot' THEN montant WHEN 'retrait' THEN -montant WHEN 'frais' THEN -montant "
                                     "ELSE 0 END) AS s FROM operations_epargne_carte WHERE idm = 'M1' AND id_suc = 'S1' AND status = '0' GROUP BY devise ORDER BY devise"))
            l << r.value("devise").toString() + "=" + QString::number(r.value("s").toDouble());
        return l;
    };
    EXPECT_TRUE(parDevise().isEmpty());   // the kept sums start from the table as it stands
    // The sums are kept by this connection's triggers, not summed again at each reading.
    const auto declencheurs = [] { return requete("SELECT name FROM temp.sqlite_master WHERE type = 'trigger' AND name LIKE 'totaux_oec_%'").size(); };
    // In the temp schema, triggers belong to one connection and end with it; another connection's
    // writes don't run them.
    EXPECT_EQ(declencheurs(), 3);
    QString m;
    const QString fc = membreEtCarte("Kasa", 500, "FC", &m);
    depot(fc, 3);                                                        // 1500 with its 500 fee
    const QString usd = membreEtCarte("Mbala", 10, "USD");
    const OperationEcrite d = depot(usd, 2, 10, "USD");                  // 20 with its 10 fee
    EXPECT_EQ(parDevise(), (QStringList{"FC=1000", "USD=10"}));
    attendre(svc().addRetrait("2026-12-20", "FC", fc, m, "Kasa Lea", 500, 1000));
    // FC stays at 0 because its rows are still live; a currency goes only when it has no live row
    // left.
    EXPECT_EQ(parDevise(), (QStringList{"FC=0", "USD=10"}));

    // Deleted through the service, hidden, changed and removed by plain statements, received
    // from the server, and a row of another branch: the sums follow each.
    attendre(svc().deleteOperation(d.iu));
    // 10 less the deleted deposit of 20: the fee stays booked, hence -10.
    EXPECT_EQ(parDevise(), (QStringList{"FC=0", "USD=-10"}));
    bdd().rawUpdate("UPDATE operations_epargne_carte SET montant = 12.5 WHERE devise = 'USD' AND operation = 'frais'");
    EXPECT_EQ(parDevise(), (QStringList{"FC=0", "USD=-12.5"}));
    bdd().rawUpdate("UPDATE operations_epargne_carte SET status = '1' WHERE devise = 'USD'");
    EXPECT_EQ(parDevise(), (QStringList{"FC=0"}));   // a currency without live operations drops out
    // R2 belongs to branch S2 and must not enter FC. R1 is then received again with 0.3, which
    // replaces 0.1 instead of adding up to 0.4.
    EpargneCarteService::ecrireRecus("operations_epargne_carte",
                                     {{{"iu", "R1"}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"}, {"operation", "depot"}, {"montant", 0.1}, {"devise", "CDF"},
                                       {"user", "agent@ec.cd"}, {"iu_carte", fc}},
                                      {{"iu", "R2"}, {"idm", "M1"}, {"id_suc", "S2"}, {"status", "0"}, {"operation", "depot"}, {"montant", 99.0}, {"devise", "FC"},
                                       {"user", "agent@ec.cd"}, {"iu_carte", fc}}});
    EpargneCarteService::ecrireRecus("operations_epargne_carte",
                                     {{{"iu", "R1"}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"}, {"operation", "depot"}, {"montant", 0.3}, {"devise", "CDF"},
                                       {"user", "agent@ec.cd"}, {"iu_carte", fc}}});
    EXPECT_EQ(parDevise(), (QStringList{"CDF=0.3", "FC=0"}));
    bdd().rawUpdate("DELETE FROM operations_epargne_carte WHERE iu = 'R1'");
    EXPECT_EQ(parDevise(), (QStringList{"FC=0"}));
    // A row replaced whole under its own id (a copy that carries the ids) counts once.
    const QVariantMap premier = requete("SELECT * FROM operations_epargne_carte WHERE id_suc = 'S1' AND status = '0' ORDER BY id LIMIT 1").value(0);
    QVariantMap remplace = premier;
    remplace.insert("montant", premier.value("montant").toDouble() + 40);
    // SQLite's REPLACE removes the old row without running delete triggers, unless recursive
    // triggers are on. A sum kept by plain insert and delete triggers would then hold both
    // amounts, which the comparison with the direct sum would show.
    bdd().insert("operations_epargne_carte", remplace, Conflit::Remplacer);
    EXPECT_EQ(parDevise(), direct());
    bdd().insert("operations_epargne_carte", premier, Conflit::Remplacer);
    EXPECT_EQ(parDevise(), (QStringList{"FC=0"}));
    EXPECT_EQ(parDevise(), direct());

    // A user restricted to his own operations reads his own sums only.
    depot(membreEtCarte("Zola", 500, "FC"), 2);   // 1000 with its 500 fee
    prefs().setString("email", "autre@ec.cd");
    depot(membreEtCarte("Autre", 100, "FC"), 3, 100);   // 300 with its 100 fee
    // 0 so far, plus 500 from the first new card and 200 from the second, make 700; the restricted
    // view below keeps the 200 alone.
    EXPECT_EQ(parDevise(), (QStringList{"FC=700"}));
    prefs().setString("ec_voir_toutes_operations", "non");
    EXPECT_EQ(parDevise(), (QStringList{"FC=200"}));
    prefs().remove("ec_voir_toutes_operations");
    EXPECT_EQ(parDevise(), direct());

    // The operations table made again (a restore): the sums are built again from its rows.
    bdd().execute("CREATE TABLE oec_copie AS SELECT * FROM operations_epargne_carte");
    // Dropping the table takes its triggers along, so the doubling below is a write that no
    // trigger records. 1400, twice 700, therefore shows that the rows were summed again.
    bdd().execute("DROP TABLE operations_epargne_carte");
    bdd().execute("ALTER TABLE oec_copie RENAME TO operations_epargne_carte");
    EXPECT_EQ(declencheurs(), 0);
    bdd().rawUpdate("UPDATE operations_epargne_carte SET montant = montant * 2");
    EXPECT_EQ(parDevise(), (QStringList{"FC=1400"}));
    EXPECT_EQ(declencheurs(), 3);
    EXPECT_EQ(parDevise(), direct());
}
}
