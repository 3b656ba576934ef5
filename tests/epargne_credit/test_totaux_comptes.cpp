// A member's account totals equal their live operations after every road that writes, deletes or
// receives one: each road run through the member page's own call, then every kept total of the
// list compared with a fresh sum.
#include "outils_epargne.h"
#include "demarrage/reinitialisation.h"
#include "services/schema/totaux_comptes.h"
#include "services/schema/totaux_liste.h"
#include "services/schema/version_v75.h"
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
            if (e.total.startsWith("comptes_") || e.total.startsWith("operations_membres")) r += e.total.toStdString() + " [" + e.cle.toStdString() + "] " + std::to_string(e.tenu) + " / " + std::to_string(e.frais) + "\n";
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
        {"les statistiques rechargées", [&] { attendre(s->_chargerStatistiques()); }, 1000, 1030},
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

// The member page's figures are all his live operations of each currency, whatever their type
// and account ("Produit" and "Service" ones, booked on no account, included): after each step,
// recorded on his page or another member's, deleted from the history or received from the
// server, both pages show what a fresh sum of their rows gives, one entry per currency in which
// the member has a live operation, and every kept total equals its rows.
TEST_F(TotauxComptesEpargne, ThePageShowsEveryLiveOperationOfTheMemberPerCurrency)
{
    ajouter("membres_epargne", {{"nom", "Kito"}, {"postnom", "Mbala"}, {"prenom", "Ngoy"}, {"iu", "MB2"}, {"type_membre", "Particulier"}});
    auto mb1 = etat();
    auto mb2 = etat({"MB2", "0990003344", "Kito Mbala Ngoy", "Particulier", "EPARGNE ET CREDIT", "S1", "Agence Centre"});
    // Per currency: deposits and interest, withdrawals and fees, the savings balance, grants and
    // their interest, repayments, penalties, the credit balance.
    using Chiffres = QMap<QString, QList<double>>;
    const auto definition = [&](const QString& membre) {
        Chiffres r;
        for (const auto& l : bdd().rawQuery("SELECT devise, TOTAL(CASE WHEN operation IN ('depot', 'interet') THEN montant END) AS d, "
                                            "TOTAL(CASE WHEN operation IN ('retrait', 'frais') THEN montant END) AS r, "
                                            "TOTAL(CASE WHEN operation IN ('octroi', 'Taux interet') THEN montant END) AS o, "
                                            "TOTAL(CASE WHEN operation = 'rembours' THEN montant END) AS rb, "
                                            "TOTAL(CASE WHEN operation = 'penalite' THEN montant END) AS p "
                                            "FROM operations WHERE iu_membre = ? AND status = '0' GROUP BY devise",
                                            {membre})) {
            const double d = l["d"].toDouble(), rt = l["r"].toDouble(), o = l["o"].toDouble(), rb = l["rb"].toDouble(), p = l["p"].toDouble();
            r.insert(l["devise"].toString(), {d, rt, d - rt, o, rb, p, o - (rb + p)});
        }
        return r;
    };
    const auto affiches = [](const OperationsScreenState& s) {
        Chiffres r;
        EXPECT_EQ(s._statsEpargne.keys(), s._statsCredit.keys());
        for (const QString& devise : s._statsEpargne.keys() + s._statsCredit.keys()) {
            const StatsEpargne e = s._statsEpargne.value(devise);
            const StatsCredit c = s._statsCredit.value(devise);
            r.insert(devise, {e.total_depot, e.total_retrait, e.solde, c.total_octroi, c.total_rembours, c.total_penalite, c.solde});
        }
        return r;
    };
    const auto operation = [&](const QString& condition) { return bdd().rawQuery("SELECT * FROM operations WHERE " + condition + " LIMIT 1").value(0); };
    // What the server holds of the member, as another device recorded or cancelled it.
    const auto auServeur = [&](QVariantMap l) {
        l.remove("id");
        serveur().stockage().execute("DELETE FROM operations WHERE iu = ?", {l.value("iu")});
        l.insert({{"iu_membre", "MB1"}, {"idm", "M1"}, {"id_suc", "S1"}, {"iu_produit", "PE1"}});
        demo::epargne::ajouterLigneEpargne(serveur(), "operations", l);
    };
    struct Pas {
        const char* quoi;
        std::function<void()> faire;
        OperationsScreenState& page;
        const char* devise;
        double depots, retraits;   // what that page shows in that currency
    };
    const QList<Pas> pas{
        {"his savings deposit of 50", [&] { enregistrer(*mb1, "Epargne", "PE1", "depot", "50", "USD"); }, *mb1, "USD", 50, 0},
        {"his product deposit of 100", [&] { enregistrer(*mb1, "Produit", "PE1", "depot", "100", "USD"); }, *mb1, "USD", 150, 0},
        {"his service withdrawal of 20", [&] { enregistrer(*mb1, "Service", "PE1", "retrait", "20", "USD"); }, *mb1, "USD", 150, 20},
        {"the other member's product deposit of 30", [&] { enregistrer(*mb2, "Produit", "PE1", "depot", "30", "USD"); }, *mb2, "USD", 30, 0},
        {"his product deposit in a currency nothing else uses", [&] { enregistrer(*mb1, "Produit", "PE1", "depot", "70", "FCFA"); }, *mb1, "FCFA", 70, 0},
        {"his product deposit deleted from the history",
         [&] {
             attendre(mb1->_supprimerOperationHybride(operation("type = 'Produit' AND montant = 100")));
             // The deletion sends his operations to the server.
             attendreQue([&] { return !mb1->_chargement; });
         },
         *mb1, "USD", 50, 20},
        {"received: his savings deposit cancelled, a service deposit, a penalty, a repayment of the other spelling in a new currency",
         [&] {
             QVariantMap annule = operation("type = 'Epargne' AND operation = 'depot'");
             annule.insert("status", "1");
             auServeur(annule);
             auServeur({{"iu", "SRV1"}, {"type", "Service"}, {"operation", "depot"}, {"montant", 25}, {"devise", "USD"}, {"status", "0"}});
             auServeur({{"iu", "SRV2"}, {"type", "Credit"}, {"operation", "penalite"}, {"montant", 5}, {"devise", "USD"}, {"status", "0"}});
             auServeur({{"iu", "SRV3"}, {"type", "Credit"}, {"operation", "remboursement"}, {"montant", 40}, {"devise", "EURO"}, {"status", "0"}});
             attendre(mb1->recevoirOperations());
             ASSERT_TRUE(messages.contains("Opérations synchronisées : 3 nouvelles, 1 status modifiés, 3 inchangées")) << messages.join('|').toStdString();
         },
         *mb1, "USD", 25, 20},
    };
    for (const Pas& p : pas) {
        messages.clear();
        p.faire();
        for (auto* s : {mb1.get(), mb2.get()}) {
            attendre(s->_chargerStatistiques());
            EXPECT_EQ(affiches(*s), definition(s->membreIu)) << p.quoi << " — " << s->membreIu.toStdString();
        }
        EXPECT_DOUBLE_EQ(p.page._statsEpargne.value(p.devise).total_depot, p.depots) << p.quoi;
        EXPECT_DOUBLE_EQ(p.page._statsEpargne.value(p.devise).total_retrait, p.retraits) << p.quoi;
        EXPECT_EQ(ecartsComptes(), "") << p.quoi;
    }
    // The received penalty lowers his credit balance; a currency whose only row is of a code the
    // figures leave out still has its entry.
    EXPECT_DOUBLE_EQ(mb1->_statsCredit.value("USD").solde, -5);
    EXPECT_EQ(mb1->_statsEpargne.keys(), (QStringList{"EURO", "FCFA", "USD"}));
    EXPECT_DOUBLE_EQ(mb1->_statsCredit.value("EURO").total_rembours, 0);
    EXPECT_EQ(mb2->_statsEpargne.keys(), QStringList{"USD"});
}

// One download's merge over the rows of several members, accounts, kinds and currencies: new rows
// of every kind (one deleted, one without currency, one of another branch, one received twice),
// and known keys received with another amount, member, currency or code, their status changed or
// not (one deleted here, received live, stays deleted). The merge moves the figures in bulk; after
// it every account and every member's figure equals a fresh sum of its rows.
TEST_F(TotauxComptesEpargne, AMergeOfNewRowsAndKnownKeysLeavesEveryFigureEqualToItsRows)
{
    struct Ligne {
        const char *iu, *membre, *numero, *produit, *type, *operation;
        double montant;
        const char *devise, *statut;
    };
    const auto carte = [](const Ligne& l) {
        QVariantMap m{{"iu", l.iu},       {"iu_membre", l.membre}, {"numero_compte", l.numero}, {"iu_produit", l.produit}, {"type", l.type},
                      {"operation", l.operation}, {"montant", l.montant}, {"status", l.statut},    {"idm", "M1"},           {"id_suc", "S1"}};
        if (l.devise) m.insert("devise", l.devise);
        return m;
    };
    const QList<Ligne> ici{
        {"L1", "MB1", "E1", "PE1", "Epargne", "depot", 500, "FC", "0"},   {"L2", "MB1", "E1", "PE1", "Epargne", "retrait", 100, "FC", "0"},
        {"L3", "MB1", "K1", "PC1", "Credit", "octroi", 800, "USD", "0"}, {"L4", "MB2", "E2", "PE1", "Epargne", "depot", 300, "USD", "0"},
        {"L5", "MB2", "", "PE1", "Produit", "depot", 60, "FC", "0"},     {"L6", "MB3", "E3", "PE1", "Cotisation", "depot", 90, "FC", "1"},
        {"L7", "MB3", "K3", "PC1", "Credit", "penalite", 15, "FC", "0"},
    };
    for (const Ligne& l : ici) bdd().insert("operations", carte(l));
    // Their accounts, as a download of them would open them.
    totaux_comptes::ouvrirManquants(bdd().db(), 0, "2026-12-18 10:00:00");
    ASSERT_EQ(ecartsComptes(), "");
    const QList<Ligne> recues{
        // Known keys.
        {"L1", "MB1", "E1", "PE1", "Epargne", "depot", 999, "FC", "0"},      // another amount, same status: unchanged
        {"L2", "MB1", "E1", "PE1", "Epargne", "retrait", 100, "FC", "1"},    // deleted on the server
        {"L3", "MB9", "K9", "PC1", "Credit", "rembours", 5, "EURO", "1"},    // another member, account, code and currency, deleted
        {"L6", "MB3", "E3", "PE1", "Cotisation", "depot", 90, "FC", "0"},    // deleted here, live there: stays deleted
        {"L7", "MB3", "K3", "PC1", "Credit", "penalite", 15, "USD", "2"},    // another currency, a status that is not live
        // New keys.
        {"N1", "MB1", "E1", "PE1", "Epargne", "interet", 12, "FC", "0"},     {"N2", "MB2", "K2", "PC1", "Credit", "octroi", 400, "USD", "0"},
        {"N3", "MB2", "K2", "PC1", "Credit", "Taux interet", 20, "USD", "0"}, {"N4", "MB4", "E4", "PE1", "Epargne", "depot", 70, nullptr, "0"},
        {"N5", "MB3", "", "PE1", "Service", "retrait", 8, "FC", "1"},        {"N6", "MB1", "K1", "PC1", "Credit", "rembours", 30, "USD", "0"},
        {"N7", "MB2", "E2", "PE1", "Epargne", "frais", 3, "USD", "0"},       {"N7", "MB2", "E2", "PE1", "Epargne", "frais", 3, "USD", "1"},
    };
    Lignes lignes;
    for (const Ligne& l : recues) lignes << carte(l);
    lignes[6].insert("id_suc", "S2");
    const FusionOperations f = fusionnerOperations(bdd(), lignes, "M1", "S1");
    EXPECT_EQ(f.nouvelles, 7);
    EXPECT_EQ(f.modifiees, 4);     // L2, L3, L7 and the second N7
    EXPECT_EQ(f.inchangees, 2);    // L1, and L6 deleted here
    EXPECT_EQ(ecartsComptes(), "");
    EXPECT_EQ(bdd().db().scalaire("SELECT GROUP_CONCAT(iu || ':' || status, ' ') FROM (SELECT iu, status FROM operations ORDER BY iu)").toString().toStdString(),
              "L1:0 L2:1 L3:1 L4:0 L5:0 L6:1 L7:2 N1:0 N2:0 N3:0 N4:0 N5:1 N6:0 N7:1");
    // Known keys keep their own member, amount and currency; the figures follow the live rows.
    EXPECT_EQ(bdd().db().scalaire("SELECT GROUP_CONCAT(iu_membre || ' ' || devise || ' ' || depots || '/' || retraits || '/' || octrois || '/' || rembours "
                                  "|| '/' || penalites || ' #' || lignes, ' | ') FROM (SELECT * FROM operations_membres ORDER BY iu_membre, devise)")
                  .toString()
                  .toStdString(),
              "MB1 FC 512.0/0.0/0.0/0.0/0.0 #2 | MB1 USD 0.0/0.0/0.0/30.0/0.0 #1 | MB2 FC 60.0/0.0/0.0/0.0/0.0 #1 | MB2 USD 300.0/0.0/420.0/0.0/0.0 #3 | "
              "MB4 USD 70.0/0.0/0.0/0.0/0.0 #1");
    EXPECT_EQ(bdd().db().scalaire("SELECT GROUP_CONCAT(numero_compte || ' ' || entree || '/' || sortie || '/' || interet, ' | ') FROM "
                                  "(SELECT * FROM comptes_epargne WHERE status = '0' ORDER BY numero_compte)")
                  .toString()
                  .toStdString(),
              "E1 512.0/0.0/12.0 | E2 300.0/0.0/0.0 | E3 0.0/0.0/0.0 | E4 70.0/0.0/0.0");
    EXPECT_EQ(bdd().db().scalaire("SELECT GROUP_CONCAT(numero_compte || ' ' || octroi || '/' || rembours || '/' || penalite || '/' || taux, ' | ') FROM "
                                  "(SELECT * FROM comptes_credit WHERE status = '0' ORDER BY numero_compte)")
                  .toString()
                  .toStdString(),
              "K1 0.0/30.0/0.0/0.0 | K2 400.0/0.0/0.0/20.0 | K3 0.0/0.0/0.0/0.0");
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
        {"the statistics reloaded", [&] { attendre(s->_chargerStatistiques()); }},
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

namespace {
// The triggers' mark is never trusted across an opening: one left in the file (a write cut short,
// another program's) is gone when the program opens the file again, and the next deposit made
// through the member page moves its account.
TEST_F(TotauxComptesEpargne, AMarkLeftInTheFileIsClearedWhenTheProgramOpensItAgain)
{
    {
        auto s = etat();
        enregistrer(*s, "Epargne", "PE1", "depot", "10");
    }
    ASSERT_EQ(scalaire("SELECT entree FROM comptes_epargne"), 10);
    bdd().db().exec("INSERT INTO totaux_ecriture (id) VALUES (1)");
    // The program ends and starts again on the same folders: every service is made afresh.
    reinitialiserServices();
    ouvrirBase();
    EXPECT_EQ(scalaire("SELECT COUNT(*) FROM totaux_ecriture"), 0);
    auto s = etat();
    enregistrer(*s, "Epargne", "PE1", "depot", "25");
    ASSERT_TRUE(messages.contains("Opération enregistrée avec succès !")) << messages.join('|').toStdString();
    EXPECT_EQ(scalaire("SELECT COUNT(*) FROM operations WHERE operation = 'depot'"), 2);
    EXPECT_EQ(scalaire("SELECT entree FROM comptes_epargne"), 35);
    EXPECT_EQ(s->_statsEpargne.value("FC").total_depot, 35);
    EXPECT_EQ(s->_statsEpargne.value("FC").solde, 35);
    EXPECT_EQ(ecartsComptes(), "");
}

// A database that lost an accounts table gets it back from the member page with its indexes and
// the triggers that keep its totals: the next deposit moves the account made again.
TEST_F(TotauxComptesEpargne, AnAccountsTableMadeAgainByThePageKeepsItsTotals)
{
    bdd().db().exec("DROP TABLE comptes_epargne");
    auto s = etat();
    ASSERT_TRUE(bdd().db().tableExiste("comptes_epargne"));
    EXPECT_EQ(scalaire("SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger' AND tbl_name = 'comptes_epargne'"), 2);
    EXPECT_EQ(scalaire("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name = 'idx_comptes_epargne_compte'"), 1);
    enregistrer(*s, "Epargne", "PE1", "depot", "100");
    enregistrer(*s, "Epargne", "PE1", "retrait", "50");
    EXPECT_EQ(scalaire("SELECT entree - sortie FROM comptes_epargne"), 49);
    EXPECT_EQ(s->_statsEpargne.value("FC").solde, 49);
    EXPECT_EQ(ecartsComptes(), "");
}

// A member's accounts are not synchronised: a device that receives his operations, and never
// opened his accounts, opens them with those operations' sums, so that his page shows them and a
// withdrawal finds the balance; a file of an earlier program whose downloads left operations
// without their account gets them from its upgrade.
TEST_F(TotauxComptesEpargne, TheAccountsReceivedOperationsNameAreOpenedHere)
{
    const auto recue = [](const QString& iu, const char* operation, double montant) {
        return QVariantMap{{"iu", iu},          {"iu_membre", "MB1"}, {"iu_produit", "PE1"}, {"numero_compte", "N7"}, {"type", "Epargne"},
                           {"operation", operation}, {"montant", montant}, {"devise", "FC"}, {"status", "0"},       {"idm", "M1"}, {"id_suc", "S2"}};
    };
    fusionnerOperations(bdd(), {recue("R1", "depot", 1000), recue("R2", "depot", 500), recue("R3", "retrait", 300)}, "M1", "S1");
    EXPECT_EQ(bdd().db().scalaire("SELECT entree || '/' || sortie || '/' || id_suc FROM comptes_epargne WHERE numero_compte = 'N7'").toString(),
              "1500.0/300.0/S2");
    // Received again, nothing more is opened.
    fusionnerOperations(bdd(), {recue("R1", "depot", 1000)}, "M1", "S1");
    EXPECT_EQ(scalaire("SELECT COUNT(*) FROM comptes_epargne"), 1);
    auto s = etat();
    EXPECT_DOUBLE_EQ(s->_statsEpargne.value("FC").solde, 1200);
    enregistrer(*s, "Epargne", "PE1", "retrait", "100");
    EXPECT_TRUE(messages.contains("Opération enregistrée avec succès !")) << messages.join('|').toStdString();
    EXPECT_EQ(ecartsComptes(), "");

    // An earlier program's download: operations here, no account.
    bdd().db().exec("DELETE FROM comptes_epargne");
    bdd().db().exec("DELETE FROM operations WHERE iu <> 'R1'");
    MigrationV75().upgrade(bdd().db(), prefs());
    EXPECT_EQ(bdd().db().scalaire("SELECT entree || '/' || sortie FROM comptes_epargne WHERE numero_compte = 'N7'").toString(), "1000.0/0.0");
    EXPECT_EQ(ecartsComptes(), "");
}
}
