// A member's account totals equal their live operations after every road that writes, deletes or
// receives one: each road run through the member page's own call, then every kept total of the
// list compared with a fresh sum.
#include "outils_epargne.h"
#include "services/schema/totaux_ecriture.h"
#include "services/schema/totaux_liste.h"
#include <tuple>
#include <functional>

using namespace zolt;
using namespace zolt::test;

namespace {

class TotauxComptesEpargne : public EpargneTest {
protected:
    static std::string ecartsComptes()
    {
        std::string r;
        for (const auto& e : totaux::ecarts(bdd().db()))
            if (e.total.startsWith("comptes_")) r += e.total.toStdString() + " [" + e.cle.toStdString() + "] " + std::to_string(e.tenu) + " / " + std::to_string(e.frais) + "\n";
        return r;
    }
    QVariantMap operation(const QString& condition) { return bdd().rawQuery("SELECT * FROM operations WHERE " + condition + " ORDER BY id LIMIT 1").value(0); }
};

TEST_F(TotauxComptesEpargne, EveryRoadLeavesTheAccountsEqualToTheirOperations)
{
    auto s = etat();
    QString credit;   // the credit account's number, once opened
    const auto recue = [&](const QString& iu, const char* operation, double montant, const char* statut = "0") {
        return QVariantMap{{"iu", iu},         {"iu_membre", "MB1"},     {"iu_produit", "PC1"}, {"numero_compte", credit}, {"type", "Credit"},
                           {"operation", operation}, {"montant", montant}, {"devise", "USD"},     {"status", statut},      {"idm", "M1"}, {"id_suc", "S1"}};
    };
    struct Route {
        const char* quoi;
        std::function<void()> faire;
        double epargne, dette;   // savings FC entree − sortie, credit USD octroi + taux − rembours − penalite
    };
    const QList<Route> routes{
        {"un dépôt enregistré", [&] { enregistrer(*s, "Epargne", "PE1", "depot", "1000"); }, 1000, 0},
        {"un retrait avec ses frais", [&] { enregistrer(*s, "Epargne", "PE1", "retrait", "200"); }, 796, 0},
        {"un octroi avec ses intérêts", [&] {
             enregistrer(*s, "Credit", "PC1", "octroi", "1000", "USD");
             credit = bdd().db().scalaire("SELECT numero_compte FROM comptes_credit").toString();
         },
         796, 1050},
        {"un remboursement", [&] { enregistrer(*s, "Credit", "PC1", "rembours", "300", "USD"); }, 796, 750},
        {"le retrait supprimé de l'historique", [&] { attendre(s->_supprimerOperationHybride(operation("operation = 'retrait'"))); }, 996, 750},
        {"les frais supprimés de l'historique", [&] { attendre(s->_supprimerOperationHybride(operation("operation = 'frais'"))); }, 1000, 750},
        {"un remboursement et une pénalité reçus du serveur", [&] {
             fusionnerOperations(bdd(), {recue("CSRV1", "remboursement", 100), recue("CSRV2", "penalite", 20)}, "M1", "S1");
         },
         1000, 630},
        {"le remboursement annulé sur le serveur", [&] {
             fusionnerOperations(bdd(), {recue("CSRV1", "remboursement", 100, "1")}, "M1", "S1");
         },
         1000, 730},
        {"le remboursement du poste annulé sur le serveur", [&] {
             QVariantMap l = operation("operation = 'rembours'");
             l.insert("status", "1");
             fusionnerOperations(bdd(), {l}, "M1", "S1");
         },
         1000, 1030},
        {"une pénalité reçue deux fois dans un envoi, annulée la seconde", [&] {
             fusionnerOperations(bdd(), {recue("CSRV3", "penalite", 40), recue("CSRV3", "penalite", 40, "1")}, "M1", "S1");
         },
         1000, 1030},
        {"les comptes recalculés par les statistiques", [&] { attendre(s->_chargerStatistiques()); }, 1000, 1030},
    };
    for (const Route& r : routes) {
        r.faire();
        EXPECT_EQ(ecartsComptes(), "") << r.quoi;
        EXPECT_NEAR(scalaire("SELECT TOTAL(entree - sortie) FROM comptes_epargne WHERE status = '0' AND devise = 'FC'"), r.epargne, 0.001) << r.quoi;
        EXPECT_NEAR(scalaire("SELECT TOTAL(octroi + taux - rembours - penalite) FROM comptes_credit WHERE status = '0' AND devise = 'USD'"), r.dette, 0.001)
            << r.quoi;
    }
    EXPECT_EQ(scalaire("SELECT COUNT(*) FROM comptes_epargne") + scalaire("SELECT COUNT(*) FROM comptes_credit"), 2);
}

// An operation written by a plain statement moves only its own account, and only its kind.
TEST_F(TotauxComptesEpargne, AnOperationMovesOnlyTheAccountOfItsFourValuesAndType)
{
    for (const char* n : {"A1", "A2"})
        bdd().insert("comptes_epargne", {{"iu_membre", "MB1"}, {"numero_compte", n}, {"iu_produit", "PE1"}, {"devise", "FC"}, {"entree", 0.0}, {"sortie", 0.0},
                                         {"interet", 0.0}, {"status", "0"}});
    bdd().insert("comptes_credit", {{"iu_membre", "MB1"}, {"numero_compte", "A1"}, {"iu_produit", "PE1"}, {"devise", "FC"}, {"octroi", 0.0}, {"rembours", 0.0},
                                    {"penalite", 0.0}, {"taux", 0.0}, {"status", "0"}});
    const auto op = [](const char* iu, const char* type, const char* operation, double montant, const char* devise = "FC") {
        bdd().insert("operations", {{"iu", iu}, {"iu_membre", "MB1"}, {"numero_compte", "A1"}, {"iu_produit", "PE1"}, {"type", type}, {"operation", operation},
                                    {"montant", montant}, {"devise", devise}, {"status", "0"}, {"idm", "M1"}, {"id_suc", "S1"}});
    };
    op("O1", "Epargne", "depot", 40);
    op("O2", "Cotisation", "interet", 5);
    op("O3", "Credit", "octroi", 300);
    op("O4", "Epargne", "depot", 7, "USD");   // another currency: no account of it
    op("O5", "Produit", "depot", 9);          // a product sale counts in no account
    EXPECT_EQ(ecartsComptes(), "");
    const auto valeurs = [&](const char* table, const char* colonnes) {
        return bdd().db().scalaire(QStringLiteral("SELECT GROUP_CONCAT(v, ' ') FROM (SELECT %1 AS v FROM %2 ORDER BY id)").arg(colonnes, table)).toString();
    };
    EXPECT_EQ(valeurs("comptes_epargne", "entree || '/' || sortie || '/' || interet"), "45.0/0.0/5.0 0.0/0.0/0.0");
    EXPECT_EQ(valeurs("comptes_credit", "octroi"), "300.0");
    // Moved to the other account, then removed.
    bdd().db().execute("UPDATE operations SET numero_compte = 'A2' WHERE iu = 'O1'");
    EXPECT_EQ(valeurs("comptes_epargne", "entree"), "5.0 40.0");
    bdd().db().execute("DELETE FROM operations WHERE iu IN ('O1', 'O3')");
    EXPECT_EQ(valeurs("comptes_epargne", "entree"), "5.0 0.0");
    EXPECT_EQ(valeurs("comptes_credit", "octroi"), "0.0");
    EXPECT_EQ(ecartsComptes(), "");
}

// An operation rewritten in its account (a status flipped by a download, an amount or a code
// corrected, a type of the same kind) moves its account by the difference, from a sum that is
// not its own; one rewritten into the other kind leaves one account for the other.
TEST_F(TotauxComptesEpargne, AnOperationRewrittenInItsAccountMovesItByTheDifference)
{
    bdd().insert("comptes_epargne", {{"iu_membre", "MB1"}, {"numero_compte", "A1"}, {"iu_produit", "PE1"}, {"devise", "FC"}, {"entree", 0.0}, {"sortie", 0.0},
                                     {"interet", 0.0}, {"status", "0"}});
    bdd().insert("comptes_credit", {{"iu_membre", "MB1"}, {"numero_compte", "A1"}, {"iu_produit", "PE1"}, {"devise", "FC"}, {"octroi", 0.0}, {"rembours", 0.0},
                                    {"penalite", 0.0}, {"taux", 0.0}, {"status", "0"}});
    for (auto [iu, operation, montant] : QList<std::tuple<const char*, const char*, double>>{{"O1", "depot", 40}, {"O2", "retrait", 10}, {"O3", "interet", 5}})
        bdd().insert("operations", {{"iu", iu}, {"iu_membre", "MB1"}, {"numero_compte", "A1"}, {"iu_produit", "PE1"}, {"type", "Epargne"},
                                    {"operation", operation}, {"montant", montant}, {"devise", "FC"}, {"status", "0"}, {"idm", "M1"}, {"id_suc", "S1"}});
    const auto comptes = [] {
        return bdd().db().scalaire("SELECT (SELECT entree || '/' || sortie || '/' || interet FROM comptes_epargne) || ' ' || "
                                   "(SELECT octroi || '/' || rembours FROM comptes_credit)").toString();
    };
    ASSERT_EQ(comptes(), "45.0/10.0/5.0 0.0/0.0");
    struct Cas {
        const char* quoi;
        const char* sql;
        const char* attendu;
    };
    const QList<Cas> cas{
        {"the deposit cancelled", "UPDATE operations SET status = '1' WHERE iu = 'O1'", "5.0/10.0/5.0 0.0/0.0"},
        {"the deposit cancelled again: nothing moves", "UPDATE operations SET status = '1' WHERE iu = 'O1'", "5.0/10.0/5.0 0.0/0.0"},
        {"the deposit restored", "UPDATE operations SET status = '0' WHERE iu = 'O1'", "45.0/10.0/5.0 0.0/0.0"},
        {"the withdrawal's amount corrected", "UPDATE operations SET montant = 12 WHERE iu = 'O2'", "45.0/12.0/5.0 0.0/0.0"},
        {"the interest recoded as a deposit", "UPDATE operations SET operation = 'depot' WHERE iu = 'O3'", "45.0/12.0/0.0 0.0/0.0"},
        {"the deposit written again as it was, with its keys", "UPDATE operations SET numero_compte = 'A1', devise = 'FC', status = '0' WHERE iu = 'O1'",
         "45.0/12.0/0.0 0.0/0.0"},
        {"the deposit a contribution: the same kind", "UPDATE operations SET type = 'Cotisation' WHERE iu = 'O1'", "45.0/12.0/0.0 0.0/0.0"},
        {"the deposit a credit grant: the other kind", "UPDATE operations SET type = 'Credit', operation = 'octroi' WHERE iu = 'O1'", "5.0/12.0/0.0 40.0/0.0"},
        {"the grant cancelled and back into savings at once", "UPDATE operations SET type = 'Epargne', operation = 'depot', status = '1' WHERE iu = 'O1'",
         "5.0/12.0/0.0 0.0/0.0"},
    };
    for (const Cas& c : cas) {
        bdd().db().execute(QString::fromLatin1(c.sql));
        EXPECT_EQ(comptes(), c.attendu) << c.quoi;
        EXPECT_EQ(ecartsComptes(), "") << c.quoi;
    }
}

// The page's recompute writes an account only where a figure differs from its operations' sum:
// an account already right keeps its row as it was (no write, no recompute by its triggers), one
// that drifted takes its sums.
TEST_F(TotauxComptesEpargne, TheStatisticsRewriteOnlyAnAccountThatDrifted)
{
    auto s = etat();
    enregistrer(*s, "Epargne", "PE1", "depot", "1000");
    enregistrer(*s, "Credit", "PC1", "octroi", "1000", "USD");
    const auto lignes = [] {
        return bdd().db().scalaire("SELECT (SELECT entree || '/' || sys FROM comptes_epargne) || ' ' || (SELECT octroi || '/' || taux || '/' || sys FROM comptes_credit)")
            .toString();
    };
    const QString avant = lignes();
    ASSERT_TRUE(avant.startsWith("1000.0/")) << avant.toStdString();
    Horloge::fixer(QDateTime(QDate(2026, 12, 18), QTime(11, 0)));
    attendre(s->_chargerStatistiques());
    EXPECT_EQ(lignes(), avant);
    // Figures put out of step by a statement the triggers take for their own.
    totaux_ecriture::pendant(bdd().db(), [] {
        bdd().db().execute("UPDATE comptes_epargne SET entree = 1");
        bdd().db().execute("UPDATE comptes_credit SET taux = 2");
    });
    EXPECT_NE(ecartsComptes(), "");
    attendre(s->_chargerStatistiques());
    EXPECT_EQ(ecartsComptes(), "");
    EXPECT_TRUE(lignes().startsWith("1000.0/2026-12-18 11:00:00 1000.0/50.0/2026-12-18 11:00:00")) << lignes().toStdString();
}

// An account left by another device or an earlier program, none of its operations here: the
// member page's writes and recomputes and the downloads of other operations leave its figures,
// until its first operation here defines them.
TEST_F(TotauxComptesEpargne, AnAccountWithoutItsOperationsHereKeepsItsFiguresUntilItsFirstOne)
{
    bdd().insert("comptes_epargne", {{"iu_membre", "MB1"}, {"numero_compte", "A9"}, {"iu_produit", "PE2"}, {"devise", "FC"}, {"entree", 300.0}, {"sortie", 20.0},
                                     {"interet", 5.0}, {"status", "0"}, {"idm", "M1"}, {"id_suc", "S1"}});
    auto s = etat();
    const auto recue = [&](const QString& iu, const QString& numero, const char* produit, double montant) {
        return QVariantMap{{"iu", iu},          {"iu_membre", "MB1"}, {"iu_produit", produit}, {"numero_compte", numero}, {"type", "Epargne"},
                           {"operation", "depot"}, {"montant", montant}, {"devise", "FC"},    {"status", "0"},        {"idm", "M1"}, {"id_suc", "S1"}};
    };
    const auto a9 = [&] { return bdd().db().scalaire("SELECT entree || '/' || sortie || '/' || interet FROM comptes_epargne WHERE numero_compte = 'A9'").toString(); };
    struct Route {
        const char* quoi;
        std::function<void()> faire;
    };
    const QList<Route> routes{
        {"a deposit on his other product", [&] { enregistrer(*s, "Epargne", "PE1", "depot", "1000"); }},
        {"the accounts recomputed by the statistics", [&] { attendre(s->_chargerStatistiques()); }},
        {"an operation of his other account downloaded", [&] {
             const QString numero = bdd().db().scalaire("SELECT numero_compte FROM comptes_epargne WHERE iu_produit = 'PE1'").toString();
             fusionnerOperations(bdd(), {recue("ESRV1", numero, "PE1", 40)}, "M1", "S1");
         }},
    };
    for (const Route& r : routes) {
        r.faire();
        EXPECT_EQ(a9(), "300.0/20.0/5.0") << r.quoi;
        EXPECT_EQ(ecartsComptes(), "") << r.quoi;
    }
    EXPECT_DOUBLE_EQ(scalaire("SELECT entree FROM comptes_epargne WHERE iu_produit = 'PE1'"), 1040);
    fusionnerOperations(bdd(), {recue("ESRV2", "A9", "PE2", 50)}, "M1", "S1");
    EXPECT_EQ(a9(), "50.0/0.0/0.0");
    EXPECT_EQ(ecartsComptes(), "");
    // Its one operation cancelled by the server: here, and nothing live.
    QVariantMap annulee = recue("ESRV2", "A9", "PE2", 50);
    annulee.insert("status", "1");
    fusionnerOperations(bdd(), {annulee}, "M1", "S1");
    EXPECT_EQ(a9(), "0.0/0.0/0.0");
    EXPECT_EQ(ecartsComptes(), "");
}
}
