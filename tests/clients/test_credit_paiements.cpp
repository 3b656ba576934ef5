/*
 * Drives credit payments, article removals and write-offs through CreditService, then reads back
 * the rows they left. A case seeds invoices, tickets and a customer row with the fixture's
 * helpers, awaits one service call, and compares the returned map with the statuses, tickets and
 * cached totals stored in the tables or in the demo server. Most suites run in both modes; one
 * needs the server, to refuse or lose an answer, and one needs the local database, to make a write
 * fail. Payments carry a key, and several cases rest on the same key being applied once.
 */
#include "test_credit_outils.h"
#include "scripts_credit.h"
#include "services/stock_service.h"
#include <QJsonArray>
#include <QJsonDocument>

using namespace zolt;
using namespace zolt::test;

namespace test_credit_paiements {

// Holds the shared debts and the payment helpers. The members are empty until deuxFactures() has
// run, so a case that builds its own rows must keep the keys it gets back itself.
class PaiementsCredit : public CreditFixture {
protected:
    // Alice owes A (older, 60) and B (70), and carries `restant` in her cached totals.
    QString iuClient, a1, a2, b1;
    // Invoice A is split into two lines, 40 and 20, so that paying it off has to move more than
    // one row. The cached `montant` stays 130 whatever `restant` is, which lets a case make the
    // cache disagree with the invoices.
    void deuxFactures(double restant = 130)
    {
        a1 = vente("Alice", "A", 40, "2026-12-01");
        a2 = vente("Alice", "A", 20, "2026-12-01");
        b1 = vente("Alice", "B", 70, "2026-12-02");
        iuClient = client("Alice", 130, 0, restant);
    }
    // The default key is evaluated anew at each call, so two plain calls are two separate
    // payments. To repeat a payment, pass the same `cle` both times. The service object is new
    // each time too, so nothing carries over between calls inside it.
    QVariantMap payer(double montant, std::optional<QString> cible = std::nullopt, const QString& cle = CreditService::nouvelleClePaiement(),
                      const QString& devise = "FC")
    {
        CreditService credit;
        return attendre(credit.payer("Alice", devise, cible, "Cash", montant, cle));
    }
    // The server's credit script, wrapped: `avant` answers in its place after it applied the
    // request (a cut, an answer held back).
    void envelopper(std::function<demo::Reponse(demo::Reponse)> apres)
    {
        // repondre() runs first and changes the store; `apres` receives the finished answer and
        // can alter just what the client gets to see. Routing again with an identity function
        // brings back the normal answers.
        serveur().route("/zolt/mob/api_credit.php", [apres](const demo::Requete& r, demo::ServeurDemo& s) {
            return apres(demo::credit::repondre(r, s));
        });
    }
};

// What only the server does: refuse, or leave an outcome unknown.
class PaiementsEnLigne : public PaiementsCredit {};

// One expected share of a payment: the invoice it goes to, the amount in the pivot, and what that
// invoice still owes afterwards.
struct Attendue {
    QString facture;
    double montant, nouveauReste;
};
// `alloue` and `nonAlloue` add up to `montant` in each case. `restantCache` is the customer's
// cached remainder before the payment and may be above or below the 130 the two invoices owe;
// `restantApres` and `statutApres` are what the customer row must show afterwards.
struct CasPaiement {
    const char* nom;
    double montant;
    std::optional<QString> cible;
    double restantCache;
    QList<Attendue> parts;
    double alloue, nonAlloue;
    bool aSoldee, bSoldee;
    double restantApres;
    QString statutApres;
};

// Invoices are served first, the targeted one ahead of the oldest. Whatever the cache holds beyond
// them is previous debt: with 200 paid and 150 cached, A takes 60, B takes 70, the previous debt
// takes the remaining 20, and 50 comes back unallocated. A cache lower than the invoices, 50
// against 130, ends at 0 and not at -80.
TEST_P(PaiementsCredit, APaymentIsSpreadOverInvoicesThenThePreviousDebt)
{
    const std::vector<CasPaiement> cas = {
        {"le plus ancien d'abord", 100, std::nullopt, 130, {{"A", 60, 0}, {"B", 40, 30}}, 100, 0, true, false, 30, "encours"},
        {"la facture visée d'abord", 100, QString("B"), 130, {{"B", 70, 0}, {"A", 30, 30}}, 100, 0, false, true, 30, "encours"},
        {"une cible inconnue ne change rien", 100, QString("Z"), 130, {{"A", 60, 0}, {"B", 40, 30}}, 100, 0, true, false, 30, "encours"},
        {"puis la dette antérieure", 200, std::nullopt, 150, {{"A", 60, 0}, {"B", 70, 0}, {"(dette antérieure)", 20, 0}}, 150, 50, true, true, 0, "clos"},
        {"un reste de 0,005 solde la facture", 59.995, std::nullopt, 130, {{"A", 59.995, 0.005}}, 59.995, 0, true, false, 70.005, "encours"},
        {"0,005 ne paie rien", 0.005, std::nullopt, 130, {}, 0, 0.005, false, false, 130, "encours"},
        {"plus payé que le cache ne dit", 130, std::nullopt, 50, {{"A", 60, 0}, {"B", 70, 0}}, 130, 0, true, true, 0, "clos"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        // A fresh merchant per case: the rows of the last case stay behind under the old one.
        static int marchand = 0;
        // The counter is static, so it keeps rising when the same test body runs again in the
        // other mode, and no merchant key is used twice.
        const QString idm = QString("MP%1").arg(++marchand);
        prefs().setString("idm", idm);
        // Puts the case's merchant into a row. Without it the helpers fall back to M1 and the
        // payment, made under the merchant in the preferences, would not meet these rows.
        const auto avec = [&](QVariantMap m) { m["idm"] = idm; return m; };
        const QString ia = vente("Alice", "A", 60, "2026-12-01", avec({}));
        const QString ib = vente("Alice", "B", 70, "2026-12-02", avec({}));
        const QString ic = ajouter("clients", avec({{"client", "Alice"}, {"montant", 130.0}, {"montant_paye", 0.0},
                                                    {"montant_restant", c.restantCache}, {"status_commande", "encours"}}));
        // The fixture's lignes() reads M1 online and every merchant locally. This one filters on
        // the case's merchant in both modes, so rows from earlier cases don't enter the counts
        // below.
        const auto lire = [&](const QString& table) {
            if (!enLigne()) return bdd().rawQuery(QString("SELECT * FROM %1 WHERE idm = ? ORDER BY id").arg(table), {idm});
            Lignes r;
            for (const QJsonObject& o : demo::lignesStockees(serveur(), table, idm)) r << o.toVariantMap();
            return r;
        };
        // The rows have to be in place and the merchant preference set before this call, since the
        // payment is spread over what it finds stored at that moment.
        const auto r = payer(c.montant, c.cible);
        EXPECT_EQ(r.value("status").toString(), "success");
        EXPECT_NEAR(r.value("alloue").toDouble(), c.alloue, 1e-9);
        EXPECT_NEAR(r.value("reste_non_alloue").toDouble(), c.nonAlloue, 1e-9);
        const QVariantList parts = r.value("allocations").toList();
        // A fatal check, because the loop below indexes the expected shares with the position of
        // the returned ones.
        ASSERT_EQ(parts.size(), c.parts.size());
        for (int i = 0; i < parts.size(); ++i) {
            const QVariantMap p = parts[i].toMap();
            EXPECT_EQ(p.value("facture").toString(), c.parts[i].facture);
            EXPECT_NEAR(p.value("montant").toDouble(), c.parts[i].montant, 1e-9);
            EXPECT_NEAR(p.value("nouveau_reste").toDouble(), c.parts[i].nouveauReste, 1e-9);
        }
        // One ticket per share, in the pivot, the previous debt's without an invoice number.
        const Lignes t = lire("journaliers");
        ASSERT_EQ(t.size(), c.parts.size());
        for (int i = 0; i < t.size(); ++i) {
            // The previous debt is shown to the user under a label in brackets, which is no
            // invoice number. Its ticket therefore carries an empty `facture`, and the leading
            // bracket tells the two kinds of share apart.
            const QString attendue = c.parts[i].facture.startsWith('(') ? QString() : c.parts[i].facture;
            EXPECT_EQ(texteOuVide(t[i].value("facture")), attendue);
            EXPECT_NEAR(t[i].value("montant").toDouble(), c.parts[i].montant, 1e-9);
            EXPECT_EQ(texteOuVide(t[i].value("devise")), "FC");
            EXPECT_EQ(texteOuVide(t[i].value("mode_paiement")), "Cash");
            EXPECT_EQ(texteOuVide(t[i].value("status")), "0");
            EXPECT_EQ(texteOuVide(t[i].value("date_operation")), "2026-12-17");
            EXPECT_EQ(texteOuVide(t[i].value("user")), "Kasa Mbuyi");
            EXPECT_TRUE(texteOuVide(t[i].value("iu")).startsWith("JCR"));
        }
        // The fixture's statut() looks among M1's rows when online, so the status is searched
        // through `lire` instead. An unknown key gives an empty string, which matches neither "0"
        // nor "5".
        const auto statutDe = [&](const QString& iu) {
            for (const auto& l : lire("ventes"))
                if (texteOuVide(l.value("iu")) == iu) return texteOuVide(l.value("status"));
            return QString();
        };
        // An invoice is paid off once what is left is negligible, not exactly zero: 59.995 paid on
        // A leaves 0.005 and its line still goes to "0", while the customer keeps 130 - 59.995 =
        // 70.005 to pay.
        EXPECT_EQ(statutDe(ia), c.aSoldee ? "0" : "5");
        EXPECT_EQ(statutDe(ib), c.bSoldee ? "0" : "5");
        const QVariantMap cl = lire("clients").value(0);
        EXPECT_EQ(texteOuVide(cl.value("iu")), ic);
        EXPECT_NEAR(cl.value("montant_restant").toDouble(), c.restantApres, 1e-9);
        EXPECT_NEAR(cl.value("montant_paye").toDouble(), c.alloue > 0.009 ? c.alloue : 0, 1e-9);
        // A payment moves the paid and remaining totals but leaves `montant` alone. With 150
        // allocated on the previous-debt case, the paid total ends above the 130 of `montant`, so
        // the three columns need not add up.
        EXPECT_DOUBLE_EQ(cl.value("montant").toDouble(), 130);
        EXPECT_EQ(texteOuVide(cl.value("status_commande")), c.statutApres);
    }
}

// The invoices a payment pays off go back to '0' with every one of their credit lines; the
// invoices it only pays in part, another customer's and a removed line stay as they were.
TEST_P(PaiementsCredit, APaymentSettlesEveryLineOfTheInvoicesItPaysOffAndNoOther)
{
    // `attendus` holds one character per sale line, in the order the lines are created below, so a
    // wrong status can be traced to its line by position.
    struct Cas {
        const char* nom;
        double montant;
        std::optional<QString> cible;
        QString attendus;   // statuses of C1 C2 A1 A2 A-removed B Z, in that order
    };
    // C owes 30 + 20 = 50, A owes 40 + 20 = 60 since its removed line of 15 doesn't count, and B
    // owes 70. Paying 110 clears C and A exactly. Paying 100 with B as target clears B and leaves
    // 30 for C, the oldest, which stays on credit in both its lines.
    const std::vector<Cas> cas = {
        {"la plus ancienne seule", 50, std::nullopt, "0055155"},
        {"deux factures soldées", 110, std::nullopt, "0000155"},
        {"la visée soldée, l'ancienne en partie", 100, QString("B"), "5555105"},
        {"tout", 1000, std::nullopt, "0000105"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        static int marchand = 0;
        const QString idm = QString("MS%1").arg(++marchand);
        prefs().setString("idm", idm);
        // The order of this list is the order of the characters in `attendus`. The removed line
        // keeps status "1" and a delete time, and Bruno's invoice is the oldest of them, so a
        // payment that ignored the customer would reach it first.
        const QStringList iu = {
            vente("Alice", "C", 30, "2026-11-30", {{"idm", idm}}),
            vente("Alice", "C", 20, "2026-11-30", {{"idm", idm}}),
            vente("Alice", "A", 40, "2026-12-01", {{"idm", idm}}),
            vente("Alice", "A", 20, "2026-12-01", {{"idm", idm}}),
            vente("Alice", "A", 15, "2026-12-01", {{"idm", idm}, {"status", "1"}, {"delete_time", "2026-12-03T10:00:00.000000"}}),
            vente("Alice", "B", 70, "2026-12-02", {{"idm", idm}}),
            vente("Bruno", "Z", 50, "2026-11-01", {{"idm", idm}}),
        };
        ajouter("clients", {{"client", "Alice"}, {"idm", idm}, {"montant", 180.0}, {"montant_paye", 0.0}, {"montant_restant", 180.0},
                            {"status_commande", "encours"}});
        EXPECT_EQ(payer(c.montant, c.cible).value("status").toString(), "success");
        Lignes ventes;
        if (!enLigne())
            ventes = bdd().rawQuery("SELECT * FROM ventes WHERE idm = ?", {idm});
        else
            for (const QJsonObject& o : demo::lignesStockees(serveur(), "ventes", idm)) ventes << o.toVariantMap();
        // Built by walking the keys and not the table, so the result doesn't depend on the order
        // in which rows come back.
        QString statuts;
        for (const QString& k : iu)
            for (const auto& l : ventes)
                if (texteOuVide(l.value("iu")) == k) statuts += texteOuVide(l.value("status"));
        EXPECT_EQ(statuts, c.attendus);
    }
}

TEST_P(PaiementsCredit, APaymentSettlesHundredsOfInvoicesAtOnce)
{
    // The server settles the 300 invoices within the call: on two busy cores that takes longer than
    // the program's time-out allows a user to wait, which is not what this case is about.
    CreditService::delaiServeurMs = 300'000;
    // The months cycle with `i % 12`, so 25 invoices share each date and creation order is not
    // date order. The total of 3000 matches the payment exactly, so each invoice gets one ticket
    // of 10 and nothing is left over.
    constexpr int n = 300;
    for (int i = 0; i < n; ++i) vente("Alice", QString("F%1").arg(i, 3, 10, QChar('0')), 10, QString("2026-%1-01").arg(1 + i % 12, 2, 10, QChar('0')));
    vente("Bruno", "X1", 10);
    const QString iu = client("Alice", 10 * n, 0, 10 * n);
    const auto r = payer(10 * n);
    EXPECT_EQ(r.value("allocations").toList().size(), n);
    EXPECT_EQ(tickets("Alice").size(), n);
    int credit = 0;
    for (const auto& l : lignes("ventes")) credit += texteOuVide(l.value("status")) == "5";
    EXPECT_EQ(credit, 1) << "only the other customer's line stays on credit";
    EXPECT_NEAR(cache(iu).value("montant_restant").toDouble(), 0, 1e-9);
    EXPECT_EQ(texteOuVide(cache(iu).value("status_commande")), "clos");
}

// 0.05 USD at 2300 is 115 FC. A takes 60 and B the other 55, so A is settled, B still owes 15, and
// the cached remainder falls from 130 to 15.
TEST_P(PaiementsCredit, APaymentInAnotherCurrencyIsConvertedToThePivot)
{
    deuxFactures();
    const auto r = payer(0.05, std::nullopt, CreditService::nouvelleClePaiement(), "USD");
    EXPECT_NEAR(r.value("alloue").toDouble(), 115, 1e-9);
    EXPECT_EQ(statut(a1), "0");
    EXPECT_EQ(statut(b1), "5");
    EXPECT_NEAR(cache(iuClient).value("montant_restant").toDouble(), 15, 1e-9);
}

// Both payments are started before either is awaited, from two service objects, so recognising the
// repeat can't rely on the state of one object. The 100 gives two tickets, 60 on A and 40 on B;
// applied twice, there would be more tickets and the remainder would not be 30.
TEST_P(PaiementsCredit, ADoublePressAppliesThePaymentOnce)
{
    deuxFactures();
    const QString cle = CreditService::nouvelleClePaiement();
    CreditService c1, c2;
    std::optional<QVariantMap> r1, r2;
    // The lambda captures nothing and takes the task by value, so the coroutine's frame owns it
    // after the full expression ends. The result goes through a reference to a local of the test,
    // which is why both must be filled before going on. A payment that throws leaves its optional
    // empty and the wait below then fails.
    auto lancer = [](QCoro::Task<QVariantMap> t, std::optional<QVariantMap>& r) -> QCoro::Task<> { r = co_await t; };
    executerEnBoucle(lancer(c1.payer("Alice", "FC", std::nullopt, "Cash", 100, cle), r1), [](std::exception_ptr) {});
    executerEnBoucle(lancer(c2.payer("Alice", "FC", std::nullopt, "Cash", 100, cle), r2), [](std::exception_ptr) {});
    ASSERT_TRUE(attendreQue([&] { return r1 && r2; }, 20000));
    EXPECT_EQ(*r1, *r2);
    EXPECT_EQ(tickets("Alice").size(), 2);
    EXPECT_NEAR(cache(iuClient).value("montant_restant").toDouble(), 30, 1e-9);
    // Another collection, with its own key, pays again.
    payer(10);
    EXPECT_EQ(tickets("Alice").size(), 3);
}

// The server stored the payment but its answer never came back (cut, held past the time-out,
// HTTP error): the payment is unconfirmed, and the retry with the same key gets the first
// answer without paying twice.
TEST_P(PaiementsEnLigne, AnUnknownOutcomeIsRetriedWithTheSameKeyAndAppliedOnce)
{
    // Shorter than the 3000 ms for which one case holds its answer back, so that answer arrives
    // too late. TearDown puts the usual time-out back.
    CreditService::delaiServeurMs = 1500;
    struct Cas {
        const char* nom;
        std::function<demo::Reponse(demo::Reponse)> apres;
    };
    // In each case the server has already applied the payment when its answer is lost, replaced or
    // delayed. The client can't tell this from a payment that was never received, so it must raise
    // an error and not report success or refusal.
    const std::vector<Cas> cas = {
        {"coupure après stockage", [](demo::Reponse) { return demo::Reponse::coupure(); }},
        {"réponse retenue au-delà du délai", [](demo::Reponse r) { r.delaiMs = 3000; return r; }},
        {"erreur HTTP après stockage", [](demo::Reponse) { return demo::Reponse::erreur("panne", 500); }},
        {"réponse illisible", [](demo::Reponse) { return demo::Reponse::brut("<html>erreur</html>", "text/html"); }},
    };
    int n = 0;
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        // Customer and invoice are new in each case, so the ticket count and balance below belong
        // to this payment alone.
        const QString nom = QString("Client %1").arg(++n);
        vente(nom, "F" + QString::number(n), 100);
        const QString cle = CreditService::nouvelleClePaiement();
        envelopper(c.apres);
        CreditService credit;
        EXPECT_ANY_THROW(attendre(credit.payer(nom, "FC", std::nullopt, "Cash", 40, cle)));
        envelopper([](demo::Reponse r) { return r; });
        // Same key, same amount: the server must answer as for the first attempt. The balance goes
        // from 100 to 60; a second application would bring it to 20 and add a second ticket.
        const auto r = attendre(credit.payer(nom, "FC", std::nullopt, "Cash", 40, cle));
        EXPECT_EQ(r.value("status").toString(), "success");
        EXPECT_NEAR(r.value("alloue").toDouble(), 40, 1e-9);
        EXPECT_EQ(tickets(nom).size(), 1);
        EXPECT_NEAR(attendre(credit.soldeClient(nom)), 60, 1e-9);
        EXPECT_TRUE(bdd().rawQuery("SELECT 1 FROM journaliers").isEmpty()) << "nothing written on this device online";
        // The failed attempt and the retry: the HTTP client never sent the payment again by itself.
        int envois = 0;
        for (const auto& q : serveur().requetesVers("/zolt/mob/api_credit.php"))
            if (q.champs.value("cle_paiement") == cle) ++envois;
        EXPECT_EQ(envois, 2);
    }
}

// An error answer without an HTTP failure is a known outcome, so it comes back as a map with its
// message and nothing is thrown. The request fields are checked too: numbers travel with a decimal
// part, as in "100.0", and the target is left out altogether when there is none.
TEST_P(PaiementsEnLigne, ARefusalIsAnAnswerNotAnError)
{
    deuxFactures();
    serveur().forcer("/zolt/mob/api_credit.php", demo::Reponse::erreur("Client bloqué"));
    const auto r = payer(100);
    EXPECT_EQ(r.value("status").toString(), "error");
    EXPECT_EQ(r.value("message").toString(), "Client bloqué");
    serveur().nePlusForcer("/zolt/mob/api_credit.php");
    const auto champs = serveur().requetesVers("/zolt/mob/api_credit.php").last().champs;
    EXPECT_EQ(champs.value("montant"), "100.0");
    EXPECT_EQ(champs.value("taux"), "2300.0");
    EXPECT_EQ(champs.value("pivot"), "FC");
    EXPECT_EQ(champs.value("id_user"), "kasa@boutique.cd");
    EXPECT_FALSE(champs.contains("facture_cible"));
    EXPECT_FALSE(champs.value("cle_paiement").isEmpty());
}

// The amount is rejected by an exception, unlike a refusal from the server, and in both modes no
// ticket may exist afterwards.
TEST_P(PaiementsCredit, ANegativeAmountIsRefusedBeforeAnyWrite)
{
    deuxFactures();
    EXPECT_THROW(payer(-5), std::runtime_error);
    EXPECT_TRUE(tickets("Alice").isEmpty());
}

TEST_P(PaiementsCredit, RemovingAnArticleReturnsItsStockAndLowersTheCacheByItsAmount)
{
    const QString bc = "6001";
    // Stock is prepared and checked in local mode alone. The product starts at 8 with an entry of
    // 10, as after selling 2, so removing the line of 2 must bring it back to 10.
    if (!enLigne()) {
        bdd().insert("produits", {{"produit", "Savon"}, {"barcode", bc}, {"qte", 8.0}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"},
                                  {"nature", "Produit"}, {"pa", 1.0}, {"pv", 2.0}});
        bdd().insert("entre_sorties", {{"barcode", bc}, {"operation", "Entree"}, {"qte", 10.0}, {"status", "0"}, {"idm", "M1"},
                                       {"id_suc", "S1"}, {"date_operation", "2026-12-01"}, {"iu", "E1"}, {"produit", "Savon"}});
    }
    // Line of 2 soaps at 5 USD each, tax 1, discount 0.5 (USD): 10.5 USD = 24150 FC.
    const QString l1 = vente("Alice", "F1", 10, "2026-12-01",
                             {{"devise", "USD"}, {"qte", 2.0}, {"barcode", bc}, {"tva", 1.0}, {"remise", 0.5}, {"nature", "Produit"}});
    const QString l2 = vente("Alice", "F1", 1000, "2026-12-01", {{"barcode", ""}});
    const QString iu = client("Alice", 25150, 0, 25150);
    CreditService credit;
    auto articles = attendre(credit.articlesFacture("F1"));
    ASSERT_EQ(articles.size(), 2);
    // The article row doesn't serve as it is: the invoice and customer are added by hand before it
    // is handed to retirerArticle(), and the same has to be done for each row below.
    QVariantMap ligne = articles[0];
    ligne["facture"] = "F1";
    ligne["client"] = "Alice";
    attendre(credit.retirerArticle(ligne));
    EXPECT_EQ(statut(l1), "1");
    EXPECT_EQ(statut(l2), "5");
    // `this->` is needed because the local variable `ligne` hides the fixture's method of that
    // name.
    EXPECT_FALSE(texteOuVide(this->ligne("ventes", l1).value("delete_time")).isEmpty());
    // 25150 - 24150 = 1000, taken off both the total and the remainder. What is left is exactly
    // the second line, so the customer stays open.
    EXPECT_NEAR(cache(iu).value("montant_restant").toDouble(), 1000, 1e-6);
    EXPECT_NEAR(cache(iu).value("montant").toDouble(), 1000, 1e-6);
    EXPECT_EQ(texteOuVide(cache(iu).value("status_commande")), "encours");
    if (!enLigne())
        EXPECT_DOUBLE_EQ(bdd().rawQuery("SELECT qte FROM produits WHERE barcode = ?", {bc}).value(0).value("qte").toDouble(), 10);

    // A second press removes nothing more.
    attendre(credit.retirerArticle(ligne));
    EXPECT_NEAR(cache(iu).value("montant_restant").toDouble(), 1000, 1e-6);

    // The last unpaid line removed: the invoice is settled, the customer closed.
    ligne = attendre(credit.articlesFacture("F1")).value(0);
    ligne["facture"] = "F1";
    ligne["client"] = "Alice";
    attendre(credit.retirerArticle(ligne));
    EXPECT_EQ(statut(l2), "1");
    EXPECT_NEAR(cache(iu).value("montant_restant").toDouble(), 0, 1e-6);
    EXPECT_EQ(texteOuVide(cache(iu).value("status_commande")), "clos");
    EXPECT_TRUE(attendre(credit.facturesNonSoldees("Alice")).isEmpty());
}

// F1 totals 150 with 100 paid. Taking out the line of 50 leaves 100 owed against 100 paid, so the
// other line must go to "0" although no new payment was made. There is no customer row here, and
// the removal has to work without one.
TEST_P(PaiementsCredit, RemovingTheLastUnpaidPartSettlesTheRestOfTheInvoice)
{
    const QString paye = vente("Alice", "F1", 100);
    const QString du = vente("Alice", "F1", 50);
    ticket("Alice", "F1", 100);
    CreditService credit;
    QVariantMap l;
    for (const auto& a : attendre(credit.articlesFacture("F1")))
        if (a.value("tot_pv").toDouble() == 50) l = a;
    l["facture"] = "F1";
    l["client"] = "Alice";
    attendre(credit.retirerArticle(l));
    EXPECT_EQ(statut(du), "1");
    EXPECT_EQ(statut(paye), "0");
}

// Two forms of failure must reach the caller as exceptions: an error answer gives its message
// behind "Exception: ", and an HTTP failure gives the code and not the body's text. FAIL() stands
// after each call because a call that didn't throw would otherwise skip the catch and pass.
TEST_P(PaiementsEnLigne, ARemovalTheServerRefusesIsReported)
{
    CreditService credit;
    try {
        attendre(credit.retirerArticle({{"id", "999"}, {"facture", "F1"}, {"client", "Alice"}}));
        FAIL() << "no error";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Exception: Article introuvable.");
    }
    serveur().forcer("/zolt/mob/api_credit.php", demo::Reponse::erreur("Refus", 500));
    try {
        attendre(credit.annulerToutesLesDettes("Alice"));
        FAIL() << "no error";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "HTTP 500");
    }
}

// Lines go to "0", as when paid, and not to "1" as when removed. The cached total drops from 500
// to the 200 already paid, which leaves nothing due. F2 belongs to another branch, so the
// write-off must reach beyond the current one.
TEST_P(PaiementsCredit, WritingOffClosesEveryDebtWithoutATicket)
{
    const QString l1 = vente("Alice", "F1", 300);
    const QString l2 = vente("Alice", "F2", 200, "2026-12-01", {{"id_suc", "S2"}});
    const QString autre = vente("Bruno", "F3", 200);
    const QString iu = client("Alice", 500, 200, 300);
    CreditService credit;
    attendre(credit.annulerToutesLesDettes("Alice"));
    EXPECT_EQ(statut(l1), "0");
    EXPECT_EQ(statut(l2), "0");
    EXPECT_EQ(statut(autre), "5");
    EXPECT_DOUBLE_EQ(cache(iu).value("montant").toDouble(), 200);
    EXPECT_DOUBLE_EQ(cache(iu).value("montant_restant").toDouble(), 0);
    EXPECT_EQ(texteOuVide(cache(iu).value("status_commande")), "clos");
    EXPECT_TRUE(tickets("Alice").isEmpty());
    EXPECT_TRUE(attendre(credit.facturesNonSoldees("Alice")).isEmpty());
}

// GoogleTest doesn't pass a suite's tests on to a derived fixture, so the server suite needs its
// own line and runs just the cases declared for it, with the mode fixed to online.
INSTANTIATE_TEST_SUITE_P(Modes, PaiementsCredit, ::testing::Bool(), nomMode);
INSTANTIATE_TEST_SUITE_P(Serveur, PaiementsEnLigne, ::testing::Values(true), nomMode);

// A local payment that fails half-way leaves nothing behind: no ticket, no settled invoice.
class PaiementLocalEchoue : public CreditFixture {};

// The key is fixed so that the second call repeats the first. A failed attempt must leave no trace
// of that key either, or the retry could be taken for a payment already made. Once the trigger is
// gone, the 100 is spread as 60 on A and 40 on B, hence two tickets.
TEST_P(PaiementLocalEchoue, AFailedLocalPaymentWritesNothing)
{
    vente("Alice", "A", 60, "2026-12-01");
    const QString b = vente("Alice", "B", 70, "2026-12-02");
    client("Alice", 130, 0, 130);
    // The customer update fails: the tickets and settlements before it are undone with it.
    bdd().execute("CREATE TRIGGER refus BEFORE UPDATE ON clients BEGIN SELECT RAISE(ABORT, 'disque plein'); END");
    CreditService credit;
    EXPECT_ANY_THROW(attendre(credit.payer("Alice", "FC", std::nullopt, "Cash", 100, "K1")));
    EXPECT_TRUE(tickets("Alice").isEmpty());
    EXPECT_EQ(statut(b), "5");
    bdd().execute("DROP TRIGGER refus");
    // The same key, retried, now applies.
    EXPECT_NEAR(attendre(credit.payer("Alice", "FC", std::nullopt, "Cash", 100, "K1")).value("alloue").toDouble(), 100, 1e-9);
    EXPECT_EQ(tickets("Alice").size(), 2);
}

// Local mode only: the trigger sits in the device's database, which doesn't hold the customer row
// when the fixture runs online.
INSTANTIATE_TEST_SUITE_P(Local, PaiementLocalEchoue, ::testing::Values(false), nomMode);
}
