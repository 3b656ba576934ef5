// The savings office over 1,000,000 operations, one member holding 20,000 of them: that member's
// accounts and statistics as the operations page reads them (target p95 under 50 ms) beside the
// same reads straight on sqlite3; the opening of his page and one deposit on it, each beside its
// raw twin and named with his history's size, so that runs at two sizes read side by side; one
// tick of the home's reload with 5,000 operations today (target p95 under 10 ms) beside its raw
// reads; and the merge of 20,000 downloaded rows, half of them known keys the server deleted,
// half new, beside a raw merge of the same rows: the followed member's, and a shop's spread over
// 5,000 members, their accounts and two currencies, into 200,000 and into 1,000,000 operations
// (the same merge at two sizes: its time must not grow with the file); and downloads merged one
// after another into a cooperative's growing file, beside a raw twin on a plain copy of the table.
#include "mesures.h"
#include "epargne_credit/dashboard_controller.h"
#include "epargne_credit/operations_screen_state.h"
#include "plateforme/horloge.h"
#include "services/database_service.h"
#include "services/schema/totaux_liste.h"
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <qcoro/qcorotask.h>
#include <sqlite3.h>
#include <map>
#include <string>

using namespace zolt;
using zolt::bench::Chrono;

namespace {

const int operations = bench::taille("ZOLT_BENCH_OPERATIONS", 1'000'000);
const int operationsMembre = bench::taille("ZOLT_BENCH_OPERATIONS_MEMBRE", 20'000);
const int operationsDuJour = bench::taille("ZOLT_BENCH_OPERATIONS_JOUR", 5'000);
const int lignesRecues = bench::taille("ZOLT_BENCH_OPERATIONS_RECUES", 20'000);
constexpr int membres = 5'000;
const QString jour = QStringLiteral("2026-12-17");
const QString membreSuivi = QStringLiteral("MB");

void totauxDepuisOperations();

struct Caisse {
    QTemporaryDir dossier;
    Caisse()
    {
        bench::ouvrirMaison(dossier, {{"idm", "M1"}, {"idsuc", "S1"}, {"nom", "Agent"}, {"email", "a@x.cd"}, {"secteur", "EPARGNE ET CREDIT"}});
        // The services' reset frees the clock: the fixed day is set again.
        Horloge::fixer(QDateTime(QDate(2026, 12, 17), QTime(9, 30)));
        // A million rows written under the triggers that keep the accounts would time the seeding
        // itself: the rows go in without them, and the accounts are then set to their sums once.
        bench::sansDeclencheurs({"operations", "comptes_epargne", "comptes_credit"}, [] { remplir(); });
    }

    static void remplir()
    {
        bench::insererBrut("INSERT INTO produit_epargne (produit, iu, pourcentage_retrait, pourcentage_dat, frequence_interet, idm, id_suc, status) "
                           "VALUES ('Epargne libre', 'PE1', 2, 3, 'Mensuelle', 'M1', 'S1', '0')",
                           1, [](sqlite3_stmt*, int) {});
        bench::insererBrut("INSERT INTO membres_epargne (nom, prenom, telephone, type_membre, idm, id_suc, iu, status) VALUES (?, 'Prenom', '0810000000', "
                    "'Personne physique', 'M1', ?, ?, '0')",
                    membres, [](sqlite3_stmt* st, int i) {
                        bench::lierTexte(st, 1, "Membre" + QByteArray::number(i));
                        bench::lierTexte(st, 2, i % 10 == 0 ? "S2" : "S1");
                        bench::lierTexte(st, 3, "MEM" + QByteArray::number(i));
                    });
        // The followed member has two savings accounts and one credit account; every other
        // member one savings account.
        bench::insererBrut("INSERT INTO comptes_epargne (iu_membre, iu_produit, nom_produit, numero_compte, devise, entree, sortie, interet, sys, idm, id_suc, status) "
                    "VALUES (?, 'PE1', 'Epargne libre', ?, ?, 0, 0, 0, '2026-01-01 08:00:00', 'M1', 'S1', '0')",
                    membres + 2, [](sqlite3_stmt* st, int i) {
                        bench::lierTexte(st, 1, i < 2 ? membreSuivi.toUtf8() : "MEM" + QByteArray::number(i));
                        bench::lierTexte(st, 2, "EP" + QByteArray::number(i));
                        bench::lierTexte(st, 3, i == 1 ? "FC" : "USD");
                    });
        bench::insererBrut("INSERT INTO comptes_credit (iu_membre, iu_produit, nom_produit, numero_compte, numero_epargne, devise, octroi, rembours, penalite, sys, "
                    "idm, id_suc, status) VALUES (?, 'PC1', 'Credit scolaire', 'CR0', 'EP0', 'USD', 0, 0, 0, '2026-01-01 08:00:00', 'M1', 'S1', '0')",
                    1, [](sqlite3_stmt* st, int) { bench::lierTexte(st, 1, membreSuivi.toUtf8()); });
        // The followed member's rows cycle through every savings and credit operation; the others
        // are spread over the members and three years, 5,000 of them today at the signed-in
        // user's branch.
        static const char* const epargne[] = {"depot", "retrait", "frais", "interet"};
        static const char* const credit[] = {"octroi", "rembours", "penalite", "Taux interet"};
        bench::insererBrut("INSERT INTO operations (iu_membre, iu_produit, nom_produit, numero_compte, type, montant, devise, operation, sys, id_user, date_operation, "
                    "telephone, depose_par, idm, id_suc, iu, mode_paiement, status) VALUES (?, ?, 'Produit', ?, ?, ?, ?, ?, '2026-01-01 08:00:00', ?, ?, "
                    "'0810000000', 'Lui-meme', 'M1', ?, ?, 'Cash', ?)",
                    operations, [](sqlite3_stmt* st, int i) {
                        const bool suivi = i < operationsMembre;
                        const bool duJour = !suivi && i < operationsMembre + operationsDuJour;
                        const bool enCredit = i % 8 >= 4;
                        const QByteArray devise = i % 3 == 0 ? "FC" : "USD";
                        bench::lierTexte(st, 1, suivi ? membreSuivi.toUtf8() : "MEM" + QByteArray::number(i % membres));
                        bench::lierTexte(st, 2, enCredit ? "PC1" : "PE1");
                        bench::lierTexte(st, 3, suivi ? QByteArray(enCredit ? "CR0" : (devise == "FC" ? "EP1" : "EP0")) : "EP" + QByteArray::number(i % membres));
                        bench::lierTexte(st, 4, enCredit ? "Credit" : "Epargne");
                        sqlite3_bind_double(st, 5, 10 + i % 90);
                        bench::lierTexte(st, 6, enCredit && suivi ? QByteArray("USD") : devise);
                        bench::lierTexte(st, 7, enCredit ? credit[i % 4] : epargne[i % 4]);
                        bench::lierTexte(st, 8, duJour || i % 4 == 0 ? "a@x.cd" : "b@x.cd");
                        bench::lierTexte(st, 9, duJour ? jour.toUtf8()
                                            : QDate(2024, 1, 1).addDays(i % 1080).toString(QStringLiteral("yyyy-MM-dd")).toUtf8());
                        bench::lierTexte(st, 10, i % 10 == 7 ? "S2" : "S1");
                        bench::lierTexte(st, 11, "C" + QByteArray::number(i).rightJustified(8, '0'));
                        bench::lierTexte(st, 12, i % 50 == 49 ? "1" : "0");
                    });
        bench::insererBrut("INSERT INTO depenses (montant, devise, date_operation, idm, id_suc, status, categorie) VALUES (25, 'USD', ?, 'M1', 'S1', '0', 'Divers')",
                    2'000, [](sqlite3_stmt* st, int i) { bench::lierTexte(st, 1, i < 40 ? jour.toUtf8() : QByteArray("2026-06-01")); });
        totauxDepuisOperations();
    }
};

// Each account's totals, the sums of its live operations of its four values, and each member's
// live operations per currency, counted, as the database keeps them.
void totauxDepuisOperations()
{
    // Each account's totals, the sums of its live operations of its four values.
    const auto somme = [](const char* compte, const char* types, const char* codes) {
        return QByteArray("(SELECT TOTAL(o.montant) FROM operations o WHERE o.iu_membre = ") + compte + ".iu_membre AND o.numero_compte = " + compte +
               ".numero_compte AND o.iu_produit = " + compte + ".iu_produit AND o.devise = " + compte + ".devise AND o.status = '0' AND o.type IN (" +
               types + ") AND o.operation IN (" + codes + "))";
    };
    sqlite3* h = bdd().db().handle();
    const char* ep = "'Epargne', 'Cotisation'";
    sqlite3_exec(h, ("UPDATE comptes_epargne SET entree = " + somme("comptes_epargne", ep, "'depot', 'interet'") + ", sortie = " +
                     somme("comptes_epargne", ep, "'retrait', 'frais'") + ", interet = " + somme("comptes_epargne", ep, "'interet'"))
                        .constData(),
                 nullptr, nullptr, nullptr);
    sqlite3_exec(h, ("UPDATE comptes_credit SET octroi = " + somme("comptes_credit", "'Credit'", "'octroi'") + ", rembours = " +
                     somme("comptes_credit", "'Credit'", "'rembours', 'remboursement'") + ", penalite = " + somme("comptes_credit", "'Credit'", "'penalite'") +
                     ", taux = " + somme("comptes_credit", "'Credit'", "'Taux interet'"))
                        .constData(),
                 nullptr, nullptr, nullptr);
    // Each member's live operations per currency, counted (a release without these figures
    // has not the table).
    if (!bdd().db().tableExiste(QStringLiteral("operations_membres"))) return;
    const auto code = [](const char* codes) { return QByteArray("TOTAL(CASE WHEN operation IN (") + codes + ") THEN montant END)"; };
    sqlite3_exec(h, ("DELETE FROM operations_membres; INSERT INTO operations_membres (iu_membre, devise, depots, retraits, octrois, rembours, penalites, "
                     "lignes) SELECT IFNULL(iu_membre, ''), IFNULL(devise, ''), " +
                     code("'depot', 'interet'") + ", " + code("'retrait', 'frais'") + ", " + code("'octroi', 'Taux interet'") + ", " + code("'rembours'") +
                     ", " + code("'penalite'") + ", COUNT(*) FROM operations WHERE status = '0' GROUP BY 1, 2")
                        .constData(),
                 nullptr, nullptr, nullptr);
}

Caisse& caisse()
{
    static Caisse c;
    return c;
}

// The followed member's page as the members register opens it, its first load done.
OperationsScreenState& page()
{
    caisse();
    static OperationsScreenState* s = [] {
        auto* p = new OperationsScreenState({membreSuivi, QStringLiteral("0810000000"), QStringLiteral("Membre suivi"), QStringLiteral("Personne physique"),
                                             QStringLiteral("EPARGNE ET CREDIT"), QStringLiteral("S1"), QStringLiteral("Principale")});
        p->_typeOperation = QStringLiteral("Epargne");
        p->_initialiseControllers();
        bench::executer(p->_initApp());
        bench::tracerRequetesSi("BENCH_EPARGNE_TRACE");
        return p;
    }();
    return *s;
}

void ComptesEtStatistiques(benchmark::State& state)
{
    auto& p = page();
    Chrono c;
    for (auto _ : state)
        c.mesurer([&] {
            bench::executer(p._chargerComptesMembre());
            bench::executer(p._chargerStatistiques());
        });
    bench::rapporterP95(state, c, 50, p._comptesEpargne.size() + p._comptesCredit.size());
    state.counters["devises"] = double(p._statsEpargne.size());
}

// The same reads on sqlite3: the two account lists and the member's totals per currency.
qint64 comptesEtStatistiquesBruts()
{
    const QList<QByteArray> membre{membreSuivi.toUtf8()};
    qint64 n = bench::lignesBrutes("SELECT * FROM comptes_epargne WHERE iu_membre = ? AND status = '0' ORDER BY id ASC", membre);
    n += bench::lignesBrutes("SELECT * FROM comptes_credit WHERE iu_membre = ? AND status = '0' ORDER BY id DESC", membre);
    n += bench::lignesBrutes("SELECT devise, depots, retraits, octrois, rembours, penalites FROM operations_membres WHERE iu_membre = ?", membre);
    return n;
}

void ComptesEtStatistiquesBrut(benchmark::State& state)
{
    page();
    Chrono c;
    qint64 n = 0;
    for (auto _ : state) c.mesurer([&] { n = comptesEtStatistiquesBruts(); });
    bench::rapporterP95(state, c, 0, n);
}

// The followed member's page opened as the members register opens it, its whole load awaited:
// the tables checked, the catalogues, his accounts, his figures, his credit accounts named after
// his savings account, the payment modes.
void OuverturePage(benchmark::State& state)
{
    page();
    Chrono c;
    qint64 n = 0;
    for (auto _ : state)
        c.mesurer([&] {
            OperationsScreenState p({membreSuivi, QStringLiteral("0810000000"), QStringLiteral("Membre suivi"), QStringLiteral("Personne physique"),
                                     QStringLiteral("EPARGNE ET CREDIT"), QStringLiteral("S1"), QStringLiteral("Principale")});
            p._typeOperation = QStringLiteral("Epargne");
            p._initialiseControllers();
            bench::executer(p._initApp());
            n = p._statsEpargne.size() + p._comptesEpargne.size() + p._comptesCredit.size();
        });
    if (n == 0) state.SkipWithError("la page ne montre rien");
    bench::rapporterP95(state, c, 0, n);
}

// The same opening on sqlite3: the two tables looked up, the catalogues, the accounts and the
// totals, the credit accounts' link in its transaction, the payment modes.
void OuverturePageBrute(benchmark::State& state)
{
    page();
    sqlite3* h = bdd().db().handle();
    Chrono c;
    qint64 n = 0;
    const QList<QByteArray> membre{membreSuivi.toUtf8()};
    for (auto _ : state)
        c.mesurer([&] {
            n = 0;
            for (const char* t : {"comptes_epargne", "comptes_credit"})
                n += bench::lignesBrutes("SELECT name FROM sqlite_master WHERE type='table' AND name=?", {t});
            n += bench::lignesBrutes("SELECT * FROM produit_epargne WHERE status = '0' AND idm = ?", {"M1"});
            n += bench::lignesBrutes("SELECT * FROM produit_credit WHERE status = '0' AND idm = ?", {"M1"});
            n += comptesEtStatistiquesBruts();
            sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr);
            n += bench::lignesBrutes("SELECT numero_compte FROM comptes_epargne WHERE iu_membre = ? AND status = '0' LIMIT 1", membre);
            bench::lignesBrutes("UPDATE comptes_credit SET numero_epargne = 'EP0' WHERE iu_membre = ? AND status = '0' AND numero_epargne IS NOT 'EP0' "
                                "AND EXISTS (SELECT 1 FROM operations o WHERE o.iu_membre = comptes_credit.iu_membre AND o.numero_compte = comptes_credit.numero_compte "
                                "AND o.iu_produit = comptes_credit.iu_produit AND o.devise = comptes_credit.devise AND o.type IN ('Credit'))",
                                membre);
            sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
            n += bench::lignesBrutes("SELECT compte FROM compte_tresorerie WHERE idm = ? AND status = '0'", {"M1"});
        });
    bench::rapporterP95(state, c, 0, n);
}

DashboardController& accueil()
{
    caisse();
    static DashboardController* d = [] {
        auto* c = &DashboardController::enregistre();
        // The bench ticks by hand: the home's timer stays off.
        c->onClose();
        while (c->chargementEnCours()) QCoreApplication::processEvents();
        return c;
    }();
    return *d;
}

void TicAccueil(benchmark::State& state)
{
    auto& a = accueil();
    Chrono c;
    for (auto _ : state) c.mesurer([&] { bench::executer(a.tic()); });
    bench::rapporterP95(state, c, 10, a.totalMembres);
    state.counters["devises"] = double(a.soldes.size());
}

void TicAccueilBrut(benchmark::State& state)
{
    accueil();
    Chrono c;
    qint64 n = 0;
    const QList<QByteArray> args{"M1", "S1", jour.toUtf8(), "a@x.cd"};
    for (auto _ : state)
        c.mesurer([&] {
            n = bench::lignesBrutes("SELECT COUNT(*) FROM membres_epargne WHERE status = '0' AND idm = ? AND id_suc = ?", {"M1", "S1"});
            for (const char* ops : {"'depot','rembours'", "'retrait','octroi'"})
                n += bench::lignesBrutes(QByteArray("SELECT devise, SUM(montant) FROM operations WHERE idm = ? AND id_suc = ? AND operation IN (") + ops +
                                             ") AND status = '0' AND date_operation = ? AND id_user = ? GROUP BY devise",
                                         args);
            n += bench::lignesBrutes("SELECT devise, SUM(montant) FROM depenses WHERE idm = ? AND id_suc = ? AND status = '0' AND date_operation = ? GROUP BY devise",
                                     {"M1", "S1", jour.toUtf8()});
        });
    bench::rapporterP95(state, c, 0, n);
}

// One deposit on the followed member's savings account (20,000 operations in his history unless
// ZOLT_BENCH_OPERATIONS_MEMBRE says otherwise), as
// the page records it: the form filled, the amount typed, the recording awaited.
void OperationEpargne(benchmark::State& state)
{
    auto& p = page();
    const auto n = [] { return bdd().db().scalaire(QStringLiteral("SELECT COUNT(*) FROM operations")).toLongLong(); };
    if (p._typeOperation != QStringLiteral("Epargne")) p._onTypeOperationChange(QStringLiteral("Epargne"));
    for (const auto& produit : p.produitsDuType())
        if (produit.value(QStringLiteral("iu")).toString() == QStringLiteral("PE1")) p.choisirProduit(produit);
    p.choisirOperation(QStringLiteral("depot"));
    p.choisirDevise(QStringLiteral("USD"));
    const qint64 avant = n();
    Chrono c;
    for (auto _ : state)
        c.mesurer([&] {
            p._montantController->setText(QStringLiteral("25"));
            bench::executer(p._enregistrerOperation());
        });
    const qint64 ecrites = n() - avant;
    if (ecrites != qint64(state.iterations())) state.SkipWithError("le dépôt n'a pas été écrit à chaque tour");
    bench::rapporterP95(state, c, 0, ecrites);
}

// The same deposit on sqlite3: one prepared insert of the operation in its own transaction,
// under the same triggers.
void OperationEpargneBrute(benchmark::State& state)
{
    page();
    bench::insertionBruteParTour(state,
                       "INSERT INTO operations (iu_membre, iu_produit, nom_produit, numero_compte, type, montant, devise, operation, sys, id_user, "
                       "date_operation, telephone, depose_par, idm, id_suc, iu, mode_paiement, status) VALUES (?, 'PE1', 'Epargne libre', 'EP0', 'Epargne', "
                       "25, 'USD', 'depot', '2026-12-17 09:30:00', 'a@x.cd', '2026-12-17', '0810000000', 'Lui-meme', 'M1', 'S1', ?, 'Cash', '0')",
                                 [](sqlite3_stmt* st, int tour) {
                                     bench::lierTexte(st, 1, membreSuivi.toUtf8());
                                     bench::lierTexte(st, 2, "BRUT" + QByteArray::number(tour));
                                 });
}

// The rows of one download: half the keys already held, live here and deleted on the server
// (other rows at each run, so that each run deletes as many: a deletion is final, a key deleted
// by one run would stay so), half new keys of this run.
Lignes telechargement(int tour)
{
    Lignes l;
    l.reserve(lignesRecues);
    for (int i = 0; i < lignesRecues; ++i) {
        const bool connue = i % 2 == 0;
        const int rang = operationsMembre + operationsDuJour + (tour % 40) * lignesRecues + i;
        l << QVariantMap{{"iu", connue ? QStringLiteral("C%1").arg(rang, 8, 10, QLatin1Char('0')) : QStringLiteral("N%1-%2").arg(tour).arg(i)},
                         {"iu_membre", membreSuivi}, {"iu_produit", "PE1"}, {"nom_produit", "Produit"}, {"numero_compte", "EP0"}, {"type", "Epargne"},
                         {"montant", 15}, {"devise", "USD"}, {"operation", "depot"}, {"sys", "2026-12-17 09:00:00"}, {"id_user", "c@x.cd"},
                         {"date_operation", jour}, {"telephone", "0810000000"}, {"depose_par", "Lui-meme"}, {"mode_paiement", "Cash"},
                         {"idm", "M1"}, {"id_suc", "S2"}, {"status", connue ? QStringLiteral("1") : QStringLiteral("0")}};
    }
    return l;
}

void Fusion(benchmark::State& state)
{
    page();
    Chrono c;
    int tour = 0;
    FusionOperations f;
    for (auto _ : state) {
        state.PauseTiming();
        const Lignes recues = telechargement(tour++);
        state.ResumeTiming();
        c.mesurer([&] { f = fusionnerOperations(DatabaseService::instance(), recues, QStringLiteral("M1"), QStringLiteral("S1")); });
    }
    bench::rapporterP95(state, c, 0, f.nouvelles + f.modifiees + f.inchangees);
    state.counters["nouvelles"] = f.nouvelles;
    state.counters["modifiees"] = f.modifiees;
}

// The merge's account statements on sqlite3, savings then credit: the rows added (past
// rowid ?1) move their accounts, or set those none of whose operations was here before; then the
// status changes (the JSON object ?1 of keys, merchant ?2) move theirs by their difference.
struct CompteBrut {
    const char* table;
    const char* types;
    QList<std::pair<const char*, const char*>> colonnes;
};
const QList<CompteBrut> comptesBruts{
    {"comptes_epargne", "'Epargne', 'Cotisation'", {{"entree", "'depot', 'interet'"}, {"sortie", "'retrait', 'frais'"}, {"interet", "'interet'"}}},
    {"comptes_credit",
     "'Credit'",
     {{"octroi", "'octroi'"}, {"rembours", "'rembours', 'remboursement'"}, {"penalite", "'penalite'"}, {"taux", "'Taux interet'"}}}};

QByteArray partBrute(const QByteArray& statut, const char* codes)
{
    return "CASE WHEN " + statut + " = '0' AND o.operation IN (" + codes + ") THEN IFNULL(o.montant, 0) ELSE 0 END";
}

QByteArray ajoutsBruts(const CompteBrut& c)
{
    const QByteArray t = c.table;
    QByteArray sommes, set, bouge, differe;
    for (const auto& [col, codes] : c.colonnes) {
        const QByteArray k = col;
        sommes += ", TOTAL(" + partBrute("o.status", codes) + ") AS " + k;
        set += QByteArray(set.isEmpty() ? "" : ", ") + k + " = CASE WHEN d.deja THEN IFNULL(" + t + "." + k + ", 0) + d." + k + " ELSE d." + k + " END";
        bouge += QByteArray(bouge.isEmpty() ? "" : " OR ") + "d." + k + " <> 0";
        differe += QByteArray(differe.isEmpty() ? "" : " OR ") + t + "." + k + " IS NOT d." + k;
    }
    return "WITH o AS MATERIALIZED (SELECT iu_membre, numero_compte, iu_produit, devise, status, operation, montant FROM operations WHERE rowid > ?1 "
           "AND type IN (" + QByteArray(c.types) + ")) UPDATE " + t + " SET " + set +
           " FROM (SELECT o.iu_membre, o.numero_compte, o.iu_produit, o.devise, EXISTS (SELECT 1 FROM operations p " +
           "WHERE p.iu_membre = o.iu_membre AND p.numero_compte = o.numero_compte AND p.iu_produit = o.iu_produit AND p.devise = o.devise " +
           "AND p.type IN (" + c.types + ") AND p.rowid <= ?1) AS deja" + sommes + " FROM o GROUP BY o.iu_membre, o.numero_compte, o.iu_produit, o.devise) d WHERE " + t + ".status = '0' AND " + t + ".iu_membre = d.iu_membre AND " +
           t + ".numero_compte = d.numero_compte AND " + t + ".iu_produit = d.iu_produit AND " + t + ".devise = d.devise AND CASE WHEN d.deja THEN (" +
           bouge + ") ELSE (" + differe + ") END";
}

const char* const changeesBrutes = "json_each(?1) j CROSS JOIN operations o ON o.iu = j.key AND o.idm = ?2 AND o.status IS NOT j.value AND o.status IS NOT '1'";

QByteArray statutsBruts(const CompteBrut& c)
{
    const QByteArray t = c.table;
    QByteArray sommes, set, bouge;
    for (const auto& [col, codes] : c.colonnes) {
        const QByteArray k = col;
        sommes += ", TOTAL(" + partBrute("j.value", codes) + " - (" + partBrute("o.status", codes) + ")) AS " + k;
        set += QByteArray(set.isEmpty() ? "" : ", ") + k + " = IFNULL(" + t + "." + k + ", 0) + d." + k;
        bouge += QByteArray(bouge.isEmpty() ? "" : " OR ") + "d." + k + " <> 0";
    }
    return "UPDATE " + t + " SET " + set + " FROM (SELECT o.iu_membre, o.numero_compte, o.iu_produit, o.devise" + sommes + " FROM " + changeesBrutes +
           " WHERE o.type IN (" + c.types + ") GROUP BY o.iu_membre, o.numero_compte, o.iu_produit, o.devise) d WHERE " + t + ".status = '0' AND " + t +
           ".iu_membre = d.iu_membre AND " + t + ".numero_compte = d.numero_compte AND " + t + ".iu_produit = d.iu_produit AND " + t +
           ".devise = d.devise AND (" + bouge + ")";
}

void executerBrut(sqlite3* h, const QByteArray& sql, const QList<QByteArray>& textes, qint64 entier = -1)
{
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(h, sql.constData(), -1, &st, nullptr);
    if (entier >= 0) sqlite3_bind_int64(st, 1, entier);
    for (int i = 0; i < textes.size(); ++i) bench::lierTexte(st, i + 1, textes[i]);
    sqlite3_step(st);
    sqlite3_finalize(st);
}

const QList<std::pair<const char*, const char*>>& colonnesMembres()
{
    static const QList<std::pair<const char*, const char*>> c{{"depots", "'depot', 'interet'"}, {"retraits", "'retrait', 'frais'"},
                                                              {"octrois", "'octroi', 'Taux interet'"}, {"rembours", "'rembours'"}, {"penalites", "'penalite'"}};
    return c;
}

// The members' figures moved by the operations past row ?1, each member's currency by their sums
// and count.
QByteArray membresBruts()
{
    QByteArray noms, sommes, maj;
    for (const auto& [col, codes] : colonnesMembres()) {
        const QByteArray k = col;
        noms += k + ", ";
        sommes += "TOTAL(CASE WHEN s.operation IN (" + QByteArray(codes) + ") THEN IFNULL(s.montant, 0) ELSE 0 END), ";
        maj += k + " = IFNULL(" + k + ", 0) + excluded." + k + ", ";
    }
    return "WITH s AS MATERIALIZED (SELECT rowid AS rang_, status, iu_membre, devise, operation, montant FROM operations WHERE rowid > ?1) "
           "INSERT INTO operations_membres (iu_membre, devise, " + noms + "lignes) SELECT IFNULL(s.iu_membre, ''), IFNULL(s.devise, ''), " + sommes +
           "COUNT(*) FROM s WHERE s.status = '0' GROUP BY 1, 2 ON CONFLICT (iu_membre, devise) DO UPDATE SET " + maj +
           "lignes = IFNULL(lignes, 0) + excluded.lignes";
}

// The members' figures moved by the difference the statuses of the JSON object ?1 (merchant ?2)
// make: each row counted out as it is and in with its new status; the keys it wrote returned.
QByteArray membresStatutsBruts()
{
    QByteArray noms, sommes, maj;
    for (const auto& [col, codes] : colonnesMembres()) {
        const QByteArray k = col;
        noms += k + ", ";
        sommes += "TOTAL(v.signe_ * (CASE WHEN v.operation IN (" + QByteArray(codes) + ") THEN IFNULL(v.montant, 0) ELSE 0 END)), ";
        maj += k + " = IFNULL(" + k + ", 0) + excluded." + k + ", ";
    }
    return QByteArray("WITH c AS MATERIALIZED (SELECT o.rowid AS rang_, o.status, o.iu_membre, o.devise, o.operation, o.montant, (j.value) AS nouveau_ FROM ") +
           changeesBrutes + "), v AS (SELECT -1 AS signe_, rang_, status, iu_membre, devise, operation, montant FROM c UNION ALL "
           "SELECT 1, rang_, nouveau_ AS status, iu_membre, devise, operation, montant FROM c) "
           "INSERT INTO operations_membres (iu_membre, devise, " + noms + "lignes) SELECT IFNULL(v.iu_membre, ''), IFNULL(v.devise, ''), " + sommes +
           "SUM(v.signe_) FROM v WHERE v.status = '0' GROUP BY 1, 2 ON CONFLICT (iu_membre, devise) DO UPDATE SET " + maj +
           "lignes = IFNULL(lignes, 0) + excluded.lignes RETURNING iu_membre, devise, lignes";
}

// The program's merge on sqlite3: the keys' statuses read in chunks of 500, one prepared insert
// run per new row (member by member) under the mark that sets the totals' triggers aside, then the
// program's account and members' statements and its one status update, with the page cache the
// program takes for it. The rows that took part.
qint64 fusionBrute(const Lignes& recues)
{
    sqlite3* h = bdd().db().handle();
    // The page cache the program's merge takes, given back after.
    sqlite3_exec(h, "PRAGMA cache_size = -131072", nullptr, nullptr, nullptr);
    sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr);
    // The accounts' triggers set aside while the rows go in, as the program's merge does.
    sqlite3_exec(h, "INSERT OR IGNORE INTO totaux_ecriture (id) VALUES (1)", nullptr, nullptr, nullptr);
    QHash<QString, QString> locaux;
    for (int debut = 0; debut < recues.size(); debut += 500) {
        const int fin = std::min<int>(int(recues.size()), debut + 500);
        QByteArray sql = "SELECT iu, status FROM operations WHERE idm = 'M1' AND iu IN (";
        for (int i = debut; i < fin; ++i) sql += i == debut ? "?" : ",?";
        sql += ")";
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(h, sql.constData(), -1, &st, nullptr);
        for (int i = debut; i < fin; ++i) bench::lierTexte(st, i - debut + 1, recues[i].value(QStringLiteral("iu")).toString().toUtf8());
        while (sqlite3_step(st) == SQLITE_ROW)
            locaux.insert(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))),
                          QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 1))));
        sqlite3_finalize(st);
    }
    sqlite3_stmt* dernier = nullptr;
    sqlite3_prepare_v2(h, "SELECT IFNULL(MAX(rowid), 0) FROM operations", -1, &dernier, nullptr);
    sqlite3_step(dernier);
    const qint64 avant = sqlite3_column_int64(dernier, 0);
    sqlite3_finalize(dernier);
    sqlite3_stmt* ajout = nullptr;
    sqlite3_prepare_v2(h,
                       "INSERT INTO operations (iu_membre, iu_produit, nom_produit, numero_compte, type, montant, operation, sys, id_user, "
                       "date_operation, telephone, depose_par, mode_paiement, devise, idm, id_suc, iu, status) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                       -1, &ajout, nullptr);
    QJsonObject statuts;
    qint64 n = 0;
    QList<const QVariantMap*> nouvelles;
    for (const auto& l : recues) {
        const QString iu = l.value(QStringLiteral("iu")).toString(), statut = l.value(QStringLiteral("status")).toString();
        const auto local = locaux.constFind(iu);
        if (local != locaux.constEnd() && *local == statut) continue;
        if (local != locaux.constEnd()) statuts.insert(iu, statut);
        else nouvelles << &l;
        locaux.insert(iu, statut);
        ++n;
    }
    // The new rows member by member, in the order received within each, as the program adds them.
    std::stable_sort(nouvelles.begin(), nouvelles.end(), [](const QVariantMap* a, const QVariantMap* b) {
        return a->value(QStringLiteral("iu_membre")).toString() < b->value(QStringLiteral("iu_membre")).toString();
    });
    for (const QVariantMap* l : nouvelles) {
        int col = 1;
        for (const char* k : {"iu_membre", "iu_produit", "nom_produit", "numero_compte", "type", "montant", "operation", "sys", "id_user",
                              "date_operation", "telephone", "depose_par", "mode_paiement", "devise", "idm", "id_suc", "iu", "status"})
            bench::lierTexte(ajout, col++, l->value(QString::fromLatin1(k)).toString().toUtf8());
        sqlite3_step(ajout);
        sqlite3_reset(ajout);
    }
    sqlite3_finalize(ajout);
    for (const CompteBrut& compte : comptesBruts) executerBrut(h, ajoutsBruts(compte), {}, avant);
    // The members' figures by the rows added (a release without them has not the table).
    const bool membres = bdd().db().tableExiste(QStringLiteral("operations_membres"));
    if (membres) executerBrut(h, membresBruts(), {}, avant);
    const QByteArray liste = QJsonDocument(statuts).toJson(QJsonDocument::Compact);
    // The members' figures moved by the difference the new statuses make, the keys emptied taken
    // away.
    if (membres) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(h, membresStatutsBruts().constData(), -1, &st, nullptr);
        bench::lierTexte(st, 1, liste);
        bench::lierTexte(st, 2, "M1");
        QJsonArray vides;
        while (sqlite3_step(st) == SQLITE_ROW)
            if (sqlite3_column_double(st, 2) <= 0)
                vides.append(QJsonArray{QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))),
                                        QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)))});
        sqlite3_finalize(st);
        if (!vides.isEmpty())
            executerBrut(h, "DELETE FROM operations_membres WHERE lignes <= 0 AND (iu_membre, devise) IN (SELECT json_extract(j.value, '$[0]'), "
                            "json_extract(j.value, '$[1]') FROM json_each(?1) j)",
                         {QJsonDocument(vides).toJson(QJsonDocument::Compact)});
    }
    for (const CompteBrut& compte : comptesBruts) executerBrut(h, statutsBruts(compte), {liste, "M1"});
    executerBrut(h, QByteArray("WITH x AS MATERIALIZED (SELECT o.rowid AS r, j.value AS v FROM ") + changeesBrutes +
                        ") UPDATE operations SET status = x.v FROM x WHERE operations.rowid = x.r",
                 {liste, "M1"});
    sqlite3_exec(h, "DELETE FROM totaux_ecriture", nullptr, nullptr, nullptr);
    sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_exec(h, "PRAGMA cache_size = -2000", nullptr, nullptr, nullptr);
    return n;
}

// The same merge on sqlite3.
void FusionBrute(benchmark::State& state)
{
    page();
    Chrono c;
    int tour = 20;
    qint64 n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const Lignes recues = telechargement(tour++);
        state.ResumeTiming();
        c.mesurer([&] { n = fusionBrute(recues); });
    }
    bench::rapporterP95(state, c, 0, n);
}

// ---- A download merged into a shop's file -----------------------------------------------------

// A savings office as a shop holds it: `taille` operations spread over 5,000 members, each with a
// savings and a credit account in each of two currencies, every kind of operation, a few
// "Produit" ones on no account, one in fifty deleted.
constexpr int membresRepartis = 5'000;

struct OperationRepartie {
    QByteArray membre, compte, produit, type, operation, devise;
};

OperationRepartie operationRepartie(int i)
{
    static const char* const epargne[] = {"depot", "retrait", "frais", "interet", "depot"};
    static const char* const credit[] = {"octroi", "rembours", "Taux interet"};
    const int m = i % membresRepartis;
    const QByteArray devise = (i / membresRepartis) % 2 == 0 ? "USD" : "FC";
    const int k = i % 9;
    const QByteArray membre = "MR" + QByteArray::number(m), fin = QByteArray::number(m) + devise.left(1);
    if (k < 5) return {membre, "ER" + fin, "PE1", "Epargne", epargne[k], devise};
    if (k < 8) return {membre, "CR" + fin, "PC1", "Credit", credit[k - 5], devise};
    return {membre, "", "PE1", "Produit", "depot", devise};
}

QString cleRepartie(int i) { return QStringLiteral("R%1").arg(i, 8, 10, QLatin1Char('0')); }

struct Bureau {
    QTemporaryDir dossier;
    const int taille;
    explicit Bureau(int n) : taille(n)
    {
        ouvrir();
        bench::effacerEnSortant(dossier);
        bench::sansDeclencheurs({"operations", "comptes_epargne", "comptes_credit"}, [this] { remplir(); });
        // The seeding's log copied into the file now, not while the merges are timed.
        sqlite3_exec(bdd().db().handle(), "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
    }
    void ouvrir()
    {
        bench::ouvrirMaison(dossier, {{"idm", "M1"}, {"idsuc", "S1"}, {"nom", "Agent"}, {"email", "a@x.cd"}, {"secteur", "EPARGNE ET CREDIT"}});
        Horloge::fixer(QDateTime(QDate(2026, 12, 17), QTime(9, 30)));
    }
    void remplir() const
    {
        for (const char* table : {"comptes_epargne", "comptes_credit"}) {
            const bool credit = QByteArray(table) == "comptes_credit";
            const QByteArray sql = QByteArray("INSERT INTO ") + table + " (iu_membre, iu_produit, nom_produit, numero_compte, devise, sys, idm, id_suc, status) "
                                   "VALUES (?, ?, 'Produit', ?, ?, '2026-01-01 08:00:00', 'M1', 'S1', '0')";
            bench::insererBrut(sql.constData(), membresRepartis * 2, [credit](sqlite3_stmt* st, int i) {
                const int m = i / 2;
                const QByteArray devise = i % 2 == 0 ? "USD" : "FC";
                bench::lierTexte(st, 1, "MR" + QByteArray::number(m));
                bench::lierTexte(st, 2, credit ? "PC1" : "PE1");
                bench::lierTexte(st, 3, (credit ? "CR" : "ER") + QByteArray::number(m) + devise.left(1));
                bench::lierTexte(st, 4, devise);
            });
        }
        bench::insererBrut("INSERT INTO operations (iu_membre, iu_produit, nom_produit, numero_compte, type, montant, devise, operation, sys, id_user, "
                           "date_operation, telephone, depose_par, idm, id_suc, iu, mode_paiement, status) VALUES (?, ?, 'Produit', ?, ?, ?, ?, ?, "
                           "'2026-01-01 08:00:00', 'a@x.cd', ?, '0810000000', 'Lui-meme', 'M1', ?, ?, 'Cash', ?)",
                           taille, [](sqlite3_stmt* st, int i) {
                               const OperationRepartie o = operationRepartie(i);
                               bench::lierTexte(st, 1, o.membre);
                               bench::lierTexte(st, 2, o.produit);
                               bench::lierTexte(st, 3, o.compte);
                               bench::lierTexte(st, 4, o.type);
                               sqlite3_bind_double(st, 5, 10 + i % 90);
                               bench::lierTexte(st, 6, o.devise);
                               bench::lierTexte(st, 7, o.operation);
                               bench::lierTexte(st, 8, QDate(2024, 1, 1).addDays(i % 1080).toString(QStringLiteral("yyyy-MM-dd")).toUtf8());
                               bench::lierTexte(st, 9, i % 10 == 7 ? "S2" : "S1");
                               bench::lierTexte(st, 10, cleRepartie(i).toUtf8());
                               bench::lierTexte(st, 11, i % 50 == 49 ? "1" : "0");
                           });
        totauxDepuisOperations();
    }
};

// One office per size, its home opened again when another size's was the last used.
Bureau& bureau(int taille)
{
    static std::map<int, Bureau*> bureaux;
    static int ouvert = 0;
    Bureau*& b = bureaux[taille];
    if (!b) b = new Bureau(taille);
    else if (ouvert != taille) b->ouvrir();
    if (ouvert != taille) bench::tracerRequetesSi("BENCH_EPARGNE_TRACE");
    ouvert = taille;
    return *b;
}

// What the server gives back for many members at once (a branch's day on other devices): half
// new operations of every kind, spread over the members, accounts and currencies as the file is;
// half keys held here, live, that the server has deleted (other keys at each run, spread over the
// whole file, since a deleted key stays deleted).
Lignes telechargementReparti(int taille, int tour)
{
    Lignes l;
    l.reserve(lignesRecues);
    const int pas = std::max(1, taille / (lignesRecues / 2));
    for (int i = 0; i < lignesRecues; ++i) {
        const bool connue = i % 2 == 0;
        const int rang = connue ? (i / 2) * pas + tour % pas : 7 * i + tour;
        const OperationRepartie o = operationRepartie(rang);
        l << QVariantMap{{"iu", connue ? cleRepartie(rang) : QStringLiteral("T%1-%2").arg(tour).arg(i)},
                         {"iu_membre", QString::fromUtf8(o.membre)}, {"iu_produit", QString::fromUtf8(o.produit)}, {"nom_produit", "Produit"},
                         {"numero_compte", QString::fromUtf8(o.compte)}, {"type", QString::fromUtf8(o.type)}, {"montant", 10 + i % 70},
                         {"devise", QString::fromUtf8(o.devise)}, {"operation", QString::fromUtf8(o.operation)}, {"sys", "2026-12-17 09:00:00"},
                         {"id_user", "c@x.cd"}, {"date_operation", jour}, {"telephone", "0810000000"}, {"depose_par", "Lui-meme"},
                         {"mode_paiement", "Cash"}, {"idm", "M1"}, {"id_suc", i % 3 == 0 ? "S2" : "S1"}, {"status", connue ? QStringLiteral("1") : QStringLiteral("0")}};
    }
    return l;
}

template <int Taille>
void FusionRepartie(benchmark::State& state)
{
    bureau(Taille);
    Chrono c;
    int tour = 0;
    FusionOperations f;
    for (auto _ : state) {
        state.PauseTiming();
        const Lignes recues = telechargementReparti(Taille, tour++);
        state.ResumeTiming();
        c.mesurer([&] { f = fusionnerOperations(DatabaseService::instance(), recues, QStringLiteral("M1"), QStringLiteral("S1")); });
    }
    bench::rapporterP95(state, c, 0, f.nouvelles + f.modifiees + f.inchangees);
    state.counters["nouvelles"] = f.nouvelles;
    state.counters["modifiees"] = f.modifiees;
    // The merge is only worth its time with every figure right.
    if (!totaux::ecarts(bdd().db()).isEmpty()) state.SkipWithError("un total ne vaut plus la somme de ses lignes");
}

template <int Taille>
void FusionRepartieBrute(benchmark::State& state)
{
    bureau(Taille);
    Chrono c;
    int tour = 10;   // other keys than the program's runs
    qint64 n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const Lignes recues = telechargementReparti(Taille, tour++);
        state.ResumeTiming();
        c.mesurer([&] { n = fusionBrute(recues); });
    }
    bench::rapporterP95(state, c, 0, n);
}

// ---- Downloads merged one after another into a cooperative's growing file ------------------------

// A savings cooperative of 100 members, each with a savings and a credit account in each of two
// currencies (400 accounts), its operations spread over them and three years, one in twenty
// deleted here. Downloads of `recuesCoop` operations are merged at each plateau of operations
// already here: a tenth are keys deleted here that the server still holds live (their deletion is
// sent again), a tenth known keys received with the other status (none into an empty file), a
// tenth new and deleted, a quarter new on accounts never opened here, the rest new on the
// accounts. The raw twin merges the same downloads into a plain copy of `operations` with the
// program's own indexes and no trigger: each key looked up, then updated or inserted, in one
// transaction. The merge's time must grow as its twin's does.
const int recuesCoop = bench::taille("ZOLT_BENCH_COOP_RECUES", 50'000);
constexpr int membresCoop = 100;

QList<int> paliersCoop()
{
    QList<int> p;
    const QByteArray v = qgetenv("ZOLT_BENCH_COOP_PALIERS");
    for (const QByteArray& x : (v.isEmpty() ? QByteArray("0,50000,100000,150000,200000") : v).split(','))
        if (!x.trimmed().isEmpty()) p << x.trimmed().toInt();
    return p;
}

struct OperationCoop {
    QByteArray membre, compte, produit, type, operation, devise;
};

// The operation of rank s, on one of its member's four accounts.
OperationCoop operationCoop(int s)
{
    static const char* const codes[] = {"depot", "retrait", "frais", "interet", "octroi", "rembours", "penalite", "Taux interet"};
    const int m = s % membresCoop, k = (s / membresCoop) % 8;
    const QByteArray devise = (s / (membresCoop * 8)) % 2 == 0 ? "USD" : "FC";
    const bool credit = k >= 4;
    return {"MC" + QByteArray::number(m), (credit ? "CC" : "EC") + QByteArray::number(m) + devise.left(1), credit ? "PC1" : "PE1",
            credit ? "Credit" : "Epargne", codes[k], devise};
}

QByteArray cleCoop(int s) { return "S" + QByteArray::number(s).rightJustified(9, '0'); }
bool supprimeeIci(int s) { return s % 20 == 19; }

const char* const colonnesCoop = "iu_membre, iu_produit, nom_produit, numero_compte, type, montant, devise, operation, sys, id_user, date_operation, "
                                 "telephone, depose_par, idm, id_suc, iu, mode_paiement, status, etat";
const char* const marquesCoop = "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?";

void lierOperationCoop(sqlite3_stmt* st, int s)
{
    const OperationCoop o = operationCoop(s);
    int c = 1;
    for (const QByteArray& v : {o.membre, o.produit, QByteArray("Produit"), o.compte, o.type}) bench::lierTexte(st, c++, v);
    sqlite3_bind_double(st, c++, 10 + s % 90);
    for (const QByteArray& v : {o.devise, o.operation, QByteArray("2026-01-01 08:00:00"), QByteArray("a@x.cd"),
                                QDate(2024, 1, 1).addDays(s % 1080).toString(QStringLiteral("yyyy-MM-dd")).toUtf8(), QByteArray("0810000000"),
                                QByteArray("Lui-meme"), QByteArray("M1"), QByteArray("S1"), cleCoop(s), QByteArray("Cash"),
                                QByteArray(supprimeeIci(s) ? "1" : "0"), QByteArray("ok")})
        bench::lierTexte(st, c++, v);
}

// The download merged at plateau `d`, its known keys picked from the file `h` holds now, spread
// over the whole file (rows a former download brought included): a tenth deleted here, received
// live; a tenth live here, received deleted.
Lignes telechargementCoop(sqlite3* h, int d)
{
    Lignes l;
    l.reserve(recuesCoop);
    const auto ligne = [&](const QString& iu, const OperationCoop& o, const QString& compte, const char* statut, int j) {
        l << QVariantMap{{"iu", iu}, {"iu_membre", QString::fromUtf8(o.membre)}, {"iu_produit", QString::fromUtf8(o.produit)}, {"nom_produit", "Produit"},
                         {"numero_compte", compte}, {"type", QString::fromUtf8(o.type)}, {"montant", 10 + j % 70}, {"devise", QString::fromUtf8(o.devise)},
                         {"operation", QString::fromUtf8(o.operation)}, {"sys", "2026-12-17 09:00:00"}, {"id_user", "c@x.cd"}, {"date_operation", jour},
                         {"telephone", "0810000000"}, {"depose_par", "Lui-meme"}, {"mode_paiement", "Cash"}, {"idm", "M1"},
                         {"id_suc", j % 3 == 0 ? "S2" : "S1"}, {"status", statut}};
    };
    const auto connues = [&](const char* statut) {
        QList<std::pair<QString, OperationCoop>> c;
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(h,
                           "SELECT iu, iu_membre, numero_compte, iu_produit, type, operation, devise FROM operations WHERE status = ?1 "
                           "ORDER BY (rowid * 7919 + ?2) % 1000003 LIMIT ?3",
                           -1, &st, nullptr);
        bench::lierTexte(st, 1, statut);
        sqlite3_bind_int(st, 2, d * 104729);
        sqlite3_bind_int(st, 3, recuesCoop / 10);
        const auto texte = [st](int i) { return QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(st, i))); };
        while (sqlite3_step(st) == SQLITE_ROW) c.push_back({QString::fromUtf8(texte(0)), OperationCoop{texte(1), texte(2), texte(3), texte(4), texte(5), texte(6)}});
        sqlite3_finalize(st);
        return c;
    };
    const auto supprimees = connues("1"), vivantes = connues("0");
    for (int j = 0; j < recuesCoop; ++j) {
        const int g = j % 20, rang = (j / 20) * 2 + g % 2;
        if (g < 2 && rang < supprimees.size()) {
            ligne(supprimees[rang].first, supprimees[rang].second, QString::fromUtf8(supprimees[rang].second.compte), "0", j);
        } else if (g >= 2 && g < 4 && rang < vivantes.size()) {
            ligne(vivantes[rang].first, vivantes[rang].second, QString::fromUtf8(vivantes[rang].second.compte), "1", j);
        } else {
            const OperationCoop o = operationCoop(j * 13 + d);
            const QString iu = QStringLiteral("T%1-%2").arg(d).arg(j);
            if (g >= 6 && g < 11) ligne(iu, o, QStringLiteral("JN%1-%2").arg(d).arg(QString::fromUtf8(o.compte)), "0", j);
            else ligne(iu, o, QString::fromUtf8(o.compte), g < 6 ? "1" : "0", j);
        }
    }
    return l;
}

// Each plateau's download, made once from the file the first of the two merges finds and given to
// the other: the program and its twin merge the same rows.
Lignes telechargementDuPalier(sqlite3* h, int d)
{
    static QMap<int, Lignes> faits;
    if (faits.contains(d)) return faits.take(d);
    const Lignes l = telechargementCoop(h, d);
    faits.insert(d, l);
    return l;
}

struct Cooperative {
    QTemporaryDir dossier;
    sqlite3* brut = nullptr;
    int semeesProgramme = 0, semeesBrut = 0;
    Cooperative()
    {
        ouvrir();
        bench::effacerEnSortant(dossier);
        bench::sansDeclencheurs({"comptes_epargne", "comptes_credit"}, [] {
            for (const char* table : {"comptes_epargne", "comptes_credit"}) {
                const bool credit = QByteArray(table) == "comptes_credit";
                const QByteArray sql = QByteArray("INSERT INTO ") + table +
                                       " (iu_membre, iu_produit, nom_produit, numero_compte, devise, sys, idm, id_suc, status) "
                                       "VALUES (?, ?, 'Produit', ?, ?, '2026-01-01 08:00:00', 'M1', 'S1', '0')";
                bench::insererBrut(sql.constData(), membresCoop * 2, [credit](sqlite3_stmt* st, int i) {
                    const QByteArray devise = i % 2 == 0 ? "USD" : "FC";
                    bench::lierTexte(st, 1, "MC" + QByteArray::number(i / 2));
                    bench::lierTexte(st, 2, credit ? "PC1" : "PE1");
                    bench::lierTexte(st, 3, (credit ? "CC" : "EC") + QByteArray::number(i / 2) + devise.left(1));
                    bench::lierTexte(st, 4, devise);
                });
            }
        });
        // The twin: the program's table and indexes as the program made them, without its triggers.
        sqlite3_open((dossier.path() + "/brut.db").toUtf8().constData(), &brut);
        sqlite3_exec(brut, "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL; PRAGMA cache_size = -131072", nullptr, nullptr, nullptr);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(bdd().db().handle(),
                           "SELECT sql FROM sqlite_master WHERE tbl_name = 'operations' AND type IN ('table', 'index') AND sql IS NOT NULL "
                           "ORDER BY type = 'index'",
                           -1, &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW) sqlite3_exec(brut, reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), nullptr, nullptr, nullptr);
        sqlite3_finalize(st);
    }
    QString chemin() const { return dossier.path() + "/data"; }
    void ouvrir()
    {
        bench::ouvrirMaison(dossier, {{"idm", "M1"}, {"idsuc", "S1"}, {"nom", "Agent"}, {"email", "a@x.cd"}, {"secteur", "EPARGNE ET CREDIT"}});
        Horloge::fixer(QDateTime(QDate(2026, 12, 17), QTime(9, 30)));
    }
    static qint64 compter(sqlite3* h)
    {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(h, "SELECT COUNT(*) FROM operations", -1, &st, nullptr);
        sqlite3_step(st);
        const qint64 n = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
        return n;
    }
    // The program's file topped up to `palier` operations, its figures set to their sums.
    void remplirProgramme(int palier)
    {
        if (!DatabaseService::instance().estOuverte() || !DatabaseService::instance().chemin().startsWith(chemin())) ouvrir();
        const int n = int(palier - compter(bdd().db().handle()));
        if (n <= 0) return;
        const int debut = semeesProgramme;
        bench::sansDeclencheurs({"operations", "comptes_epargne", "comptes_credit"}, [&] {
            const QByteArray sql = QByteArray("INSERT INTO operations (") + colonnesCoop + ") VALUES (" + marquesCoop + ")";
            bench::insererBrut(sql.constData(), n, [debut](sqlite3_stmt* st, int i) { lierOperationCoop(st, debut + i); });
            totauxDepuisOperations();
        });
        semeesProgramme += n;
        sqlite3_exec(bdd().db().handle(), "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
    }
    void remplirBrut(int palier)
    {
        const int n = int(palier - compter(brut));
        if (n <= 0) return;
        sqlite3_exec(brut, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(brut, (QByteArray("INSERT INTO operations (") + colonnesCoop + ") VALUES (" + marquesCoop + ")").constData(), -1, &st, nullptr);
        for (int i = 0; i < n; ++i) {
            lierOperationCoop(st, semeesBrut + i);
            sqlite3_step(st);
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        sqlite3_exec(brut, "COMMIT", nullptr, nullptr, nullptr);
        semeesBrut += n;
        sqlite3_exec(brut, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
    }
    // The twin's merge: each key looked up; a known key with another status takes it (one deleted
    // here waits to be sent again instead), an unknown one is inserted. The rows that took part.
    qint64 fusionBrute(const Lignes& recues) const
    {
        sqlite3_stmt *cherche = nullptr, *statut = nullptr, *renvoi = nullptr, *ajout = nullptr;
        sqlite3_prepare_v2(brut, "SELECT status FROM operations WHERE iu = ?1 AND idm = ?2", -1, &cherche, nullptr);
        sqlite3_prepare_v2(brut, "UPDATE operations SET status = ?1 WHERE iu = ?2 AND idm = ?3", -1, &statut, nullptr);
        sqlite3_prepare_v2(brut, "UPDATE operations SET etat = 'no' WHERE iu = ?1 AND idm = ?2 AND etat IS NOT 'no'", -1, &renvoi, nullptr);
        sqlite3_prepare_v2(brut, (QByteArray("INSERT INTO operations (") + colonnesCoop + ") VALUES (" + marquesCoop + ")").constData(), -1, &ajout, nullptr);
        const auto executer = [](sqlite3_stmt* st) {
            sqlite3_step(st);
            sqlite3_reset(st);
        };
        qint64 n = 0;
        sqlite3_exec(brut, "BEGIN", nullptr, nullptr, nullptr);
        for (const QVariantMap& l : recues) {
            const QByteArray iu = l.value(QStringLiteral("iu")).toString().toUtf8(), recu = l.value(QStringLiteral("status")).toString().toUtf8();
            bench::lierTexte(cherche, 1, iu);
            bench::lierTexte(cherche, 2, "M1");
            const bool connue = sqlite3_step(cherche) == SQLITE_ROW;
            const QByteArray local = connue ? QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(cherche, 0))) : QByteArray();
            sqlite3_reset(cherche);
            if (connue && local == recu) continue;
            ++n;
            if (connue && local == "1") {
                bench::lierTexte(renvoi, 1, iu);
                bench::lierTexte(renvoi, 2, "M1");
                executer(renvoi);
            } else if (connue) {
                bench::lierTexte(statut, 1, recu);
                bench::lierTexte(statut, 2, iu);
                bench::lierTexte(statut, 3, "M1");
                executer(statut);
            } else {
                int c = 1;
                for (const char* k : {"iu_membre", "iu_produit", "nom_produit", "numero_compte", "type"})
                    bench::lierTexte(ajout, c++, l.value(QString::fromLatin1(k)).toString().toUtf8());
                sqlite3_bind_double(ajout, c++, l.value(QStringLiteral("montant")).toDouble());
                for (const char* k : {"devise", "operation", "sys", "id_user", "date_operation", "telephone", "depose_par", "idm", "id_suc", "iu",
                                      "mode_paiement", "status"})
                    bench::lierTexte(ajout, c++, l.value(QString::fromLatin1(k)).toString().toUtf8());
                bench::lierTexte(ajout, c, "ok");
                executer(ajout);
            }
        }
        sqlite3_exec(brut, "COMMIT", nullptr, nullptr, nullptr);
        for (sqlite3_stmt* st : {cherche, statut, renvoi, ajout}) sqlite3_finalize(st);
        return n;
    }
};

Cooperative& cooperative()
{
    static Cooperative* c = new Cooperative;
    return *c;
}

void FusionCooperative(benchmark::State& state, int palier, int d)
{
    Cooperative& coop = cooperative();
    FusionOperations f;
    Chrono c;
    qint64 ici = 0;
    for (auto _ : state) {
        state.PauseTiming();
        coop.remplirProgramme(palier);
        ici = Cooperative::compter(bdd().db().handle());
        const Lignes recues = telechargementDuPalier(bdd().db().handle(), d);
        state.ResumeTiming();
        c.mesurer([&] { f = fusionnerOperations(DatabaseService::instance(), recues, QStringLiteral("M1"), QStringLiteral("S1")); });
    }
    bench::rapporterP95(state, c, 0, f.nouvelles + f.modifiees + f.inchangees);
    state.counters["ici"] = double(ici);
    state.counters["nouvelles"] = f.nouvelles;
    state.counters["modifiees"] = f.modifiees;
    state.counters["inchangees"] = f.inchangees;
    if (!totaux::ecarts(bdd().db()).isEmpty()) state.SkipWithError("un total ne vaut plus la somme de ses lignes");
}

void FusionCooperativeBrute(benchmark::State& state, int palier, int d)
{
    Cooperative& coop = cooperative();
    Chrono c;
    qint64 n = 0, ici = 0;
    for (auto _ : state) {
        state.PauseTiming();
        coop.remplirBrut(palier);
        ici = Cooperative::compter(coop.brut);
        const Lignes recues = telechargementDuPalier(coop.brut, d);
        state.ResumeTiming();
        c.mesurer([&] { n = coop.fusionBrute(recues); });
    }
    bench::rapporterP95(state, c, 0, n);
    state.counters["ici"] = double(ici);
}
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    Horloge::fixer(QDateTime(QDate(2026, 12, 17), QTime(9, 30)));
    const auto enregistrer = bench::enregistrerMs;
    // The followed member's history in the names: a run at each size reads side by side.
    static const std::string historique = QLocale(QLocale::French).toString(operationsMembre).toStdString() + " opérations";
    static const std::string comptes = "comptes et statistiques d'un membre de " + historique + " sur 1 000 000 (cible p95 < 50 ms)";
    static const std::string depot = "dépôt d'épargne d'un membre de " + historique + " sur 1 000 000";
    static const std::string ouverture = "ouverture de la page d'un membre de " + historique + " sur 1 000 000";
    enregistrer(comptes.c_str(), ComptesEtStatistiques, 40);
    enregistrer("comptes et statistiques d'un membre, sqlite3 brut", ComptesEtStatistiquesBrut, 40);
    enregistrer("tic de l'accueil, 5 000 opérations du jour (cible p95 < 10 ms)", TicAccueil, 100);
    enregistrer("tic de l'accueil, sqlite3 brut", TicAccueilBrut, 100);
    enregistrer(ouverture.c_str(), OuverturePage, 200);
    enregistrer("ouverture de la page d'un membre, sqlite3 brut", OuverturePageBrute, 200);
    enregistrer(depot.c_str(), OperationEpargne, 200);
    enregistrer("dépôt d'épargne d'un membre, sqlite3 brut", OperationEpargneBrute, 200);
    enregistrer("fusion de 20 000 opérations téléchargées", Fusion, 5);
    enregistrer("fusion de 20 000 opérations téléchargées, sqlite3 brut", FusionBrute, 5);
    // Last: each size opens its own file.
    enregistrer("fusion de 20 000 opérations de 5 000 membres dans 200 000", FusionRepartie<200'000>, 5);
    enregistrer("fusion de 20 000 opérations de 5 000 membres dans 200 000, sqlite3 brut", FusionRepartieBrute<200'000>, 5);
    enregistrer("fusion de 20 000 opérations de 5 000 membres dans 1 000 000", FusionRepartie<1'000'000>, 5);
    enregistrer("fusion de 20 000 opérations de 5 000 membres dans 1 000 000, sqlite3 brut", FusionRepartieBrute<1'000'000>, 5);
    // After every other: the cooperative's file grows from one plateau to the next, each
    // download merged by the program and then by its twin.
    static std::vector<std::string> noms;
    const QList<int> paliers = paliersCoop();
    noms.reserve(paliers.size() * 2);
    const std::string recues = QLocale(QLocale::French).toString(recuesCoop).toStdString();
    for (int d = 0; d < paliers.size(); ++d) {
        const std::string dans = " opérations téléchargées d'une coopérative dans " + QLocale(QLocale::French).toString(paliers[d]).toStdString();
        noms.push_back("fusion de " + recues + dans);
        benchmark::RegisterBenchmark(noms.back().c_str(), FusionCooperative, paliers[d], d)
            ->Unit(benchmark::kMillisecond)->Iterations(1)->MeasureProcessCPUTime()->UseRealTime();
        noms.push_back("fusion de " + recues + dans + ", sqlite3 brut");
        benchmark::RegisterBenchmark(noms.back().c_str(), FusionCooperativeBrute, paliers[d], d)
            ->Unit(benchmark::kMillisecond)->Iterations(1)->MeasureProcessCPUTime()->UseRealTime();
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
