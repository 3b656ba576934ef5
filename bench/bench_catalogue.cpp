// The products catalogue on a large branch (50,000 live products): "eau minérale" typed one key at
// a time through the catalogue screen's own search (target p95 under 50 ms per key), the first
// page through the screen and the hundredth page through its query (under 10 ms each), each beside
// the same reading through raw sqlite3; a 20,000-row workbook read, parsed and written by the
// import service (at least 10,000 rows a second) beside raw prepared inserts of the same rows;
// a 500,000-row sheet imported as the screen does while the window keeps answering (no gap of
// its event loop over 100 ms); 1,000 labels of 50 x 30 mm through the label PDF builder in runs of 200 (under 2 s, under 3 MB
// more resident memory). Other programs may load the machine: the process CPU time is reported
// beside the wall time.
#include "mesures.h"
#include "catalogue/etiquettes.h"
#include "catalogue/import_produits_service.h"
#include "catalogue/produits_donnees.h"
#include "catalogue/produits_screen.h"
#include "plateforme/horloge.h"
#include "services/database_service.h"
#include "services/preferences_service.h"
#include "services/spreadsheet_reader.h"
#include "services/sqlite_db.h"
#include "services/travail_en_fond.h"
#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <numeric>
#include <optional>
#include <string>
#include <qcoro/qcorotask.h>
#include <sqlite3.h>
#include <time.h>
#include <vector>

using namespace zolt;

namespace {

const int nbProduits = bench::taille("BENCH_CATALOGUE_PRODUITS", 50'000);
// BENCH_LIGNES_IMPORT shortens the import for a run under a profiler.
const int lignesImport = bench::taille("BENCH_LIGNES_IMPORT", 20'000);
const QString idm = QStringLiteral("M1");
const QString idSuc = QStringLiteral("S1");
const QString idSucImport = QStringLiteral("S2");

// CPU time of the calling thread, in milliseconds.
double cpuFilMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

double cpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// Wall and process CPU time of each timed run, in milliseconds.
class Chronos {
public:
    template <class F> void mesurer(F&& f)
    {
        const double c0 = cpuMs();
        QElapsedTimer t;
        t.start();
        f();
        _mur.push_back(t.nsecsElapsed() / 1e6);
        _cpu.push_back(cpuMs() - c0);
    }
    static double centile(std::vector<double> v, double q)
    {
        if (v.empty()) return 0;
        std::sort(v.begin(), v.end());
        return v[std::min(v.size() - 1, size_t(double(v.size()) * q))];
    }
    void rapporter(benchmark::State& state, double cible) const
    {
        state.counters["p95_ms"] = centile(_mur, 0.95);
        state.counters["p50_ms"] = centile(_mur, 0.5);
        state.counters["cpu_p95_ms"] = centile(_cpu, 0.95);
        if (cible > 0) state.counters["cible_ms"] = cible;
    }
    double totalMur() const { return std::accumulate(_mur.begin(), _mur.end(), 0.0); }
    double totalCpu() const { return std::accumulate(_cpu.begin(), _cpu.end(), 0.0); }

private:
    std::vector<double> _mur, _cpu;
};

void executer(sqlite3* db, const char* sql)
{
    char* erreur = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &erreur) != SQLITE_OK) {
        fprintf(stderr, "%s\n", erreur);
        sqlite3_free(erreur);
        std::abort();
    }
}

// Names as a shop holds them: a few thousand of the 50,000 hold "eau", a few hundred "eau minérale".
QByteArray nomProduit(int i)
{
    static const char* bases[] = {"Eau minérale", "Savon de toilette", "Riz parfumé", "Sucre en poudre", "Huile végétale", "Farine de maïs",
                                  "Jus d'orange", "Lait en poudre", "Cahier", "Stylo", "Bougie", "Eau de javel", "Biscuit", "Café moulu",
                                  "Thé vert", "Piles", "Allumettes", "Dentifrice", "Shampooing", "Beurre de karité"};
    constexpr int n = sizeof bases / sizeof *bases;
    return QByteArray(bases[(i * 7) % n]) + ' ' + QByteArray::number(i);
}

QByteArray codeBarre(int i) { return QByteArray("6001") + QByteArray::number(i).rightJustified(9, '0'); }

// The branch is written with raw prepared statements: the set-up must not dominate the run.
void remplir(sqlite3* db)
{
    executer(db, "BEGIN");
    executer(db, "INSERT INTO succursal (id_suc, nom_succursal, idm) VALUES ('S1', 'Centre', 'M1'), ('S2', 'Dépôt', 'M1')");
    sqlite3_stmt* p = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO produits (produit, barcode, pa, pv, qte, idm, id_suc, status, nature, etat, devise) "
                       "VALUES (?, ?, 800, 1000, ?, 'M1', 'S1', ?, 'Produit', 'ok', 'FC')",
                       -1, &p, nullptr);
    for (int i = 0; i < nbProduits; ++i) {
        const QByteArray nom = nomProduit(i), bc = codeBarre(i);
        sqlite3_bind_text(p, 1, nom.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(p, 2, bc.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_double(p, 3, (i * 13) % 500);
        sqlite3_bind_text(p, 4, "0", -1, SQLITE_STATIC);
        sqlite3_step(p);
        sqlite3_reset(p);
    }
    sqlite3_finalize(p);
    executer(db, "COMMIT");
    executer(db, "ANALYZE");
}

struct Magasin {
    QTemporaryDir dossier;
    Magasin()
    {
        bench::ouvrirMaison(dossier, {{"idm", idm}, {"idsuc", idSuc}, {"role", "Admin"}, {"nom", "Agent"}, {"email", "agent@exemple.cd"},
                                      {"id", "U7"}, {"entreprise", "Boutique"}, {"devise", "FC"}, {"internet_only", "non"}});
        remplir(DatabaseService::instance().db().handle());
        bench::effacerEnSortant(dossier);
    }
};

Magasin& magasin()
{
    static Magasin* m = new Magasin;
    return *m;
}

ProduitsScreen& ecran()
{
    magasin();
    static ProduitsScreen* e = [] {
        auto* p = new ProduitsScreen;
        p->resize(1366, 800);
        p->show();
        for (int i = 0; i < 20000 && !p->demarre(); ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (!p->demarre()) std::abort();
        return p;
    }();
    return *e;
}

// Reads every column of every row of a query through raw sqlite3; the floor of each reading.
int lireBrut(const char* sql, const QList<QByteArray>& textes, const QList<qint64>& entiers = {})
{
    sqlite3* db = DatabaseService::instance().db().handle();
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) return -1;
    int i = 1;
    for (const QByteArray& t : textes) sqlite3_bind_text(st, i++, t.constData(), int(t.size()), SQLITE_TRANSIENT);
    for (qint64 n : entiers) sqlite3_bind_int64(st, i++, n);
    int n = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        for (int c = 0; c < sqlite3_column_count(st); ++c) benchmark::DoNotOptimize(sqlite3_column_text(st, c));
        ++n;
    }
    sqlite3_finalize(st);
    return n;
}

const QString saisie = QStringLiteral("eau minérale");

void RechercheFrappe(benchmark::State& state)
{
    auto& p = ecran();
    Chronos c;
    qsizetype lignes = 0;
    for (auto _ : state) {
        // One search per key, as the field's pause would run it after each keystroke.
        for (int k = 1; k <= saisie.size(); ++k)
            c.mesurer([&] {
                bench::executer(p._performSearch(saisie.left(k)));
                lignes = p.produitsAffiches().size();
            });
    }
    c.rapporter(state, 50);
    state.counters["lignes_derniere"] = double(lignes);
    bench::executer(p._performSearch(QString()));
}

void RechercheFrappeBrut(benchmark::State& state)
{
    magasin();
    Chronos c;
    int lignes = 0;
    for (auto _ : state) {
        for (int k = 1; k <= saisie.size(); ++k) {
            const QByteArray q = saisie.left(k).toLower().toUtf8();
            c.mesurer([&] {
                lignes = lireBrut("SELECT p.* FROM (SELECT id, CASE WHEN produit LIKE ?4 THEN 1 WHEN barcode LIKE ?4 THEN 2 ELSE 3 END AS rang, "
                                  "produit AS nom FROM produits WHERE status = '0' AND idm = ?1 AND id_suc = ?2 AND "
                                  "(produit LIKE ?3 OR barcode LIKE ?3) ORDER BY rang, nom COLLATE NOCASE, id LIMIT 200) k "
                                  "CROSS JOIN produits p ON p.id = k.id ORDER BY k.rang, k.nom COLLATE NOCASE, k.id",
                                  {idm.toUtf8(), idSuc.toUtf8(), "%" + q + "%", q + "%"});
            });
        }
    }
    c.rapporter(state, 0);
    state.counters["lignes_derniere"] = lignes;
}

void PremierePage(benchmark::State& state)
{
    auto& p = ecran();
    Chronos c;
    for (auto _ : state) {
        c.mesurer([&] { bench::executer(p._loadInitialData(true)); });
        // The branch's count follows the page shown; it is let to end outside the page's time.
        while (p.comptageEnCours()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    c.rapporter(state, 10);
    state.counters["lignes"] = double(p.produits().size());
    state.counters["total"] = p.totalProduits();
}

void PageCent(benchmark::State& state)
{
    magasin();
    Chronos c;
    qsizetype lignes = 0;
    for (auto _ : state) c.mesurer([&] { lignes = produits_donnees::page(idm, idSuc, 99).size(); });
    c.rapporter(state, 10);
    state.counters["lignes"] = double(lignes);
}

void PageBrut(benchmark::State& state)
{
    magasin();
    const qint64 numero = state.range(0);
    Chronos c;
    int lignes = 0;
    for (auto _ : state)
        c.mesurer([&] {
            lignes = lireBrut("SELECT * FROM produits WHERE status = '0' AND idm = ? AND id_suc = ? "
                              "ORDER BY qte DESC, produit COLLATE NOCASE ASC, id ASC LIMIT 20 OFFSET ?",
                              {idm.toUtf8(), idSuc.toUtf8()}, {numero * 20});
        });
    c.rapporter(state, 0);
    state.counters["lignes"] = lignes;
}

// The workbook a shop would bring: a title row, then varied goods, some with an expiry serial, a
// few services, every third without a barcode.
const QString& classeurImport()
{
    static const QString chemin = [] {
        SpreadsheetReader::Table t = ProduitsExcelService::modeleRows().mid(0, 1);
        static const char* categories[] = {"Hygiène", "Alimentation", "Boissons", "Fournitures", "Divers"};
        for (int i = 0; i < lignesImport; ++i)
            t << QStringList{QStringLiteral("Article importé %1").arg(i), QString::number(500 + i % 300), QString::number(700 + i % 400),
                             QString::number(i % 9 == 0 ? 0 : 1 + i % 60), QString::fromUtf8(categories[i % 5]), QString::number(i % 20),
                             i % 4 == 0 ? QString::number(46000 + i % 900) : QString(), i % 50 == 0 ? "Service" : "Produit",
                             i % 3 == 0 ? QString() : QStringLiteral("7%1").arg(i, 12, 10, QLatin1Char('0')), i % 7 == 0 ? "USD" : "FC"};
        static QTemporaryDir dossier;
        const QString c = dossier.path() + QStringLiteral("/import.xlsx");
        QFile f(c);
        if (!f.open(QIODevice::WriteOnly) || f.write(SpreadsheetReader::buildXlsxBytes(t, QStringLiteral("Produits"))) <= 0) std::abort();
        return c;
    }();
    return chemin;
}

void viderImport()
{
    auto& d = DatabaseService::instance();
    d.execute(QStringLiteral("DELETE FROM produits WHERE id_suc = ?"), {idSucImport});
    d.execute(QStringLiteral("DELETE FROM entre_sorties WHERE id_suc = ?"), {idSucImport});
    // The categories the import creates, so that each run creates them again.
    d.execute(QStringLiteral("DELETE FROM categories WHERE idm = ? AND categorie IN ('Hygiène', 'Alimentation', 'Boissons', 'Fournitures', 'Divers')"),
              {idm});
    // Each run, the import's and its raw twin's, starts from an empty log: a log the previous run
    // left long or short would make the next one slower or faster by itself.
    d.db().query(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
}

// How many products and movements the import's branch holds, that the two sides can be compared.
void compterEcrits(benchmark::State& state)
{
    auto& d = DatabaseService::instance();
    state.counters["produits_ecrits"] = d.db().scalaire(QStringLiteral("SELECT COUNT(*) FROM produits WHERE id_suc = ?"), {idSucImport}).toDouble();
    state.counters["mouvements_ecrits"] = d.db().scalaire(QStringLiteral("SELECT COUNT(*) FROM entre_sorties WHERE id_suc = ?"), {idSucImport}).toDouble();
}

// The value of the task, or nothing once the benchmark is marked failed with the message of what
// it threw.
template <class T> std::optional<T> attendre(QCoro::Task<T> tache, benchmark::State& state)
{
    std::string erreur;
    try {
        return bench::executer(std::move(tache));
    } catch (const std::exception& e) {
        erreur = e.what();
        if (erreur.empty()) erreur = "exception sans message";
    } catch (...) {
        erreur = "exception inconnue";
    }
    state.SkipWithError(erreur.c_str());
    return std::nullopt;
}

void rapporterDebit(benchmark::State& state, const Chronos& c, int lignes, int iterations, double cible)
{
    state.counters["lignes_s"] = lignes * iterations / (c.totalMur() / 1e3);
    state.counters["lignes_s_cpu"] = lignes * iterations / (c.totalCpu() / 1e3);
    if (cible > 0) state.counters["cible_lignes_s"] = cible;
}

void Import(benchmark::State& state)
{
    // The store's own home and branch, even when this benchmark runs alone.
    magasin();
    const QString chemin = classeurImport();
    auto& prefs = PreferencesService::instance().init();
    prefs.setString(QStringLiteral("idsuc"), idSucImport);
    ProduitsExcelService service(DatabaseService::instance());
    Chronos c, lecture, analyse, ecriture;
    ResultatImport r;
    int iterations = 0;
    for (auto _ : state) {
        bool echec = false;
        c.mesurer([&] {
            std::optional<SpreadsheetReader::Table> table;
            std::optional<ResultatImport> fait;
            lecture.mesurer([&] { table = attendre(SpreadsheetReader::readRows(chemin), state); });
            if (!table) return void(echec = true);
            QList<LigneImport> lignes;
            analyse.mesurer([&] { lignes = ProduitsExcelService::parser(*table); });
            ecriture.mesurer([&] { fait = attendre(service.importer(lignes, [](int, int) {}), state); });
            // The screen keeps the rows for its preview, then frees them this way.
            libererEnFond(std::move(lignes));
            if (!fait) return void(echec = true);
            r = *fait;
        });
        if (echec) break;
        ++iterations;
        state.PauseTiming();
        compterEcrits(state);
        viderImport();
        state.ResumeTiming();
    }
    prefs.setString(QStringLiteral("idsuc"), idSuc);
    if (iterations == 0) return;
    rapporterDebit(state, c, lignesImport, iterations, 10'000);
    state.counters["lecture_ms"] = lecture.totalMur() / iterations;
    state.counters["analyse_ms"] = analyse.totalMur() / iterations;
    state.counters["ecriture_ms"] = ecriture.totalMur() / iterations;
    state.counters["importes"] = r.imported;
    state.counters["ignores"] = r.ignored;
}

// A 500,000-row sheet taken the way the import screen takes it (read and parsed by a worker,
// then written by the service's worker), while a 10 ms timer on the interface thread records how
// long the window could not answer: the largest gap between two of its ticks (target under 100 ms),
// and beside it the CPU time the interface thread spent between two ticks, which is what the
// import itself leaves on that thread whatever the load of the machine.
void ImportFenetreReactive(benchmark::State& state)
{
    magasin();
    // A CSV: the same rows as a workbook would pass the 100 MB a workbook part may hold.
    static const QString chemin = [] {
        const int n = qEnvironmentVariableIsSet("BENCH_LIGNES_GRAND_IMPORT") ? qEnvironmentVariableIntValue("BENCH_LIGNES_GRAND_IMPORT") : 500'000;
        QByteArray texte = ProduitsExcelService::modeleRows().first().join(',').toUtf8() + '\n';
        for (int i = 0; i < n; ++i)
            texte += QStringList{QStringLiteral("Grand import %1").arg(i), QString::number(500 + i % 300), QString::number(700 + i % 400),
                                 QString::number(1 + i % 60), QStringLiteral("Divers"), QString::number(i % 20), QString(), "Produit",
                                 QStringLiteral("8%1").arg(i, 12, 10, QLatin1Char('0')), i % 7 == 0 ? "USD" : "FC"}
                         .join(',')
                         .toUtf8() +
                     '\n';
        static QTemporaryDir dossier;
        const QString c = dossier.path() + QStringLiteral("/grand_import.csv");
        QFile f(c);
        if (!f.open(QIODevice::WriteOnly) || f.write(texte) <= 0) std::abort();
        return c;
    }();
    auto& prefs = PreferencesService::instance().init();
    prefs.setString(QStringLiteral("idsuc"), idSucImport);
    ProduitsExcelService service(DatabaseService::instance());
    // Between two ticks: the wall time, and the CPU time the interface thread itself spent. A gap
    // of wall time without CPU time is the thread waiting for a core of a loaded machine.
    std::vector<double> ecarts, travaux;
    ResultatImport r;
    double totalS = 0;
    for (auto _ : state) {
        ecarts.clear();
        travaux.clear();
        QElapsedTimer depuis, total;
        QTimer horloge;
        horloge.setInterval(10);
        double cpuAvant = cpuFilMs();
        QObject::connect(&horloge, &QTimer::timeout, [&] {
            ecarts.push_back(depuis.nsecsElapsed() / 1e6);
            const double cpu = cpuFilMs();
            travaux.push_back(cpu - cpuAvant);
            cpuAvant = cpu;
            depuis.restart();
        });
        total.start();
        depuis.start();
        horloge.start();
        // The rows stay with the caller while they are written, as the screen keeps them for its
        // preview, and are then freed the way the screen frees them.
        std::optional<QList<LigneImport>> lignes = attendre(ProduitsExcelService::lireFichier(chemin), state);
        std::optional<ResultatImport> fait;
        if (lignes) fait = attendre(service.importer(*lignes, [](int, int) {}), state);
        if (lignes) libererEnFond(std::move(*lignes));
        horloge.stop();
        if (!fait) break;
        r = *fait;
        totalS += total.nsecsElapsed() / 1e9;
        state.PauseTiming();
        viderImport();
        state.ResumeTiming();
    }
    prefs.setString(QStringLiteral("idsuc"), idSuc);
    state.counters["ecart_max_ms"] = Chronos::centile(ecarts, 1);
    state.counters["ecart_p99_ms"] = Chronos::centile(ecarts, 0.99);
    state.counters["cpu_ecart_max_ms"] = Chronos::centile(travaux, 1);
    state.counters["cpu_ecart_p99_ms"] = Chronos::centile(travaux, 0.99);
    state.counters["cible_ecart_ms"] = 100;
    state.counters["duree_s"] = totalS / double(state.iterations());
    state.counters["importes"] = r.imported;
}

// The reading alone: unpacking and parsing the workbook in the reader's worker thread.
void Lecture(benchmark::State& state)
{
    const QString chemin = classeurImport();
    Chronos c;
    qsizetype lignes = 0;
    int iterations = 0;
    for (auto _ : state) {
        std::optional<SpreadsheetReader::Table> table;
        c.mesurer([&] { table = attendre(SpreadsheetReader::readRows(chemin), state); });
        if (!table) break;
        lignes = table->size();
        ++iterations;
    }
    if (iterations == 0) return;
    rapporterDebit(state, c, lignesImport, iterations, 0);
    state.counters["lignes_lues"] = double(lignes);
}

// The rows the import of classeurImport() stores, their values already at hand: every column of
// each product, an opening movement for goods with a quantity, the five categories it creates.
struct LigneBrute {
    QByteArray nom, code, dateexp, devise, nature, iu, iuMouvement, num;
    double pa, pv, qte;
    int seuil;
    bool mouvement;
};

const std::vector<LigneBrute>& lignesBrutes()
{
    static const std::vector<LigneBrute> lignes = [] {
        std::vector<LigneBrute> r;
        const qint64 debut = zolt::Horloge::msDepuisEpoque() * 1000;
        for (int i = 0; i < lignesImport; ++i) {
            LigneBrute l;
            l.nom = "Article importé " + QByteArray::number(i);
            l.code = i % 3 == 0 ? QByteArray::number(debut + i).right(13) : "7" + QByteArray::number(i).rightJustified(12, '0');
            l.dateexp = i % 4 == 0 ? QDate(1899, 12, 30).addDays(46000 + i % 900).toString(Qt::ISODate).toUtf8() : QByteArray();
            l.devise = i % 7 == 0 ? "USD" : "FC";
            l.nature = i % 50 == 0 ? "Service" : "Produit";
            l.iu = "VEKU7" + QByteArray::number(debut / 1000) + "AB12";
            l.iuMouvement = "E" + QByteArray::number(debut + i);
            l.num = "ELagent@exemple.cd_" + QByteArray::number(debut + i);
            l.pa = 500 + i % 300;
            l.pv = 700 + i % 400;
            l.qte = i % 9 == 0 ? 0 : 1 + i % 60;
            l.seuil = i % 20;
            l.mouvement = l.qte > 0 && i % 50 != 0;
            r.push_back(std::move(l));
        }
        return r;
    }();
    return lignes;
}

// The floor: the same durable writes as the import (its categories, products and opening
// movements, every column, INSERT OR REPLACE as it writes them) by prepared inserts in one
// transaction, the values already at hand.
void ImportBrut(benchmark::State& state)
{
    magasin();
    sqlite3* db = DatabaseService::instance().db().handle();
    const std::vector<LigneBrute>& lignes = lignesBrutes();
    auto texte = [](sqlite3_stmt* st, int n, const QByteArray& t) { sqlite3_bind_text(st, n, t.constData(), int(t.size()), SQLITE_STATIC); };
    Chronos c;
    int iterations = 0;
    for (auto _ : state) {
        c.mesurer([&] {
            executer(db, "BEGIN IMMEDIATE");
            executer(db, "INSERT OR REPLACE INTO categories (categorie, etat, id_enligne, idm, status) VALUES ('Hygiène', 'no', 0, 'M1', '0'), "
                         "('Alimentation', 'no', 0, 'M1', '0'), ('Boissons', 'no', 0, 'M1', '0'), ('Fournitures', 'no', 0, 'M1', '0'), "
                         "('Divers', 'no', 0, 'M1', '0')");
            sqlite3_stmt* p = nullptr;
            sqlite3_stmt* m = nullptr;
            sqlite3_prepare_v2(db,
                               "INSERT OR REPLACE INTO produits (barcode, dateexp, devise, emplacement, etat, fournisseur, id_categorie, id_suc, "
                               "idm, iu, nature, pa, point, prix_gros, produit, pv, qte, qte_par_gros, remise, status, stoc_risque, tot_pa, "
                               "tot_pv, tva, unite_base, unite_gros) "
                               "VALUES (?1, ?2, ?3, '', 'no', '', '0', 'S2', 'M1', ?4, ?5, ?6, 0.0, 0.0, ?7, ?8, ?9, 0.0, 0.0, '0', ?10, ?11, "
                               "?12, 0.0, '', '')",
                               -1, &p, nullptr);
            sqlite3_prepare_v2(db,
                               "INSERT OR REPLACE INTO entre_sorties (barcode, date_operation, destination, etat, fournisseur, id_suc, id_user, "
                               "idm, iu, num, numero_facture, operation, pa, produit, provenance, pv, qte, qte_detail, qte_gros, qte_par_gros, "
                               "status, type_entree, user, id_produit) "
                               "VALUES (?1, '2026-12-17', 'S2', 'no', '', 'S2', 'agent@exemple.cd', 'M1', ?2, ?3, ?2, 'Entree', ?4, ?5, "
                               "'stock', ?6, ?7, 0.0, 0.0, 0.0, '0', '', 'Agent', ?8)",
                               -1, &m, nullptr);
            for (const LigneBrute& l : lignes) {
                texte(p, 1, l.code);
                texte(p, 2, l.dateexp);
                texte(p, 3, l.devise);
                texte(p, 4, l.iu);
                texte(p, 5, l.nature);
                sqlite3_bind_double(p, 6, l.pa);
                texte(p, 7, l.nom);
                sqlite3_bind_double(p, 8, l.pv);
                sqlite3_bind_double(p, 9, l.qte);
                sqlite3_bind_int64(p, 10, l.seuil);
                sqlite3_bind_double(p, 11, l.pa * l.qte);
                sqlite3_bind_double(p, 12, l.pv * l.qte);
                if (sqlite3_step(p) != SQLITE_DONE) std::abort();
                sqlite3_reset(p);
                if (!l.mouvement) continue;
                texte(m, 1, l.code);
                texte(m, 2, l.iuMouvement);
                texte(m, 3, l.num);
                sqlite3_bind_double(m, 4, l.pa);
                texte(m, 5, l.nom);
                sqlite3_bind_double(m, 6, l.pv);
                sqlite3_bind_double(m, 7, l.qte);
                sqlite3_bind_int64(m, 8, sqlite3_last_insert_rowid(db));
                if (sqlite3_step(m) != SQLITE_DONE) std::abort();
                sqlite3_reset(m);
            }
            sqlite3_finalize(p);
            sqlite3_finalize(m);
            executer(db, "COMMIT");
        });
        ++iterations;
        state.PauseTiming();
        compterEcrits(state);
        viderImport();
        state.ResumeTiming();
    }
    rapporterDebit(state, c, lignesImport, iterations, 0);
}

// Peak resident memory since the last reset, in megabytes; the reset makes the peak of one
// benchmark its own.
void remettrePointe()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly)) f.write("5");
}

void Etiquettes(benchmark::State& state)
{
    magasin();
    etiquettes::Parametres par;
    par.largeur = 50;
    par.hauteur = 30;
    par.largeurUtile = 50;
    par.nombre = etiquettes::nombreEtiquettes(QStringLiteral("1000"));   // the sheet caps a run at 200
    par.barcode = QStringLiteral("6001000012345");
    const QString textes[][2] = {{QStringLiteral("code"), par.barcode},
                                 {QStringLiteral("nom"), QStringLiteral("Eau minérale 1,5 L")},
                                 {QStringLiteral("prix"), etiquettes::textePrix(1200, QStringLiteral("FC"))},
                                 {QStringLiteral("entreprise"), QStringLiteral("Boutique du Centre")}};
    for (const auto& t : textes) {
        etiquettes::TexteEtiquette l;
        l.cle = t[0];
        l.contenu = t[1];
        l.taille = 8;
        par.lignes << l;
    }
    constexpr int voulues = 1000;
    // The first run also loads the fonts, once for the program: its peak is reported apart.
    remettrePointe();
    const double avantPremiere = bench::pointeMemoireMo();
    benchmark::DoNotOptimize(etiquettes::construirePdf(par).size());
    state.counters["pointe_premiere_Mo"] = bench::pointeMemoireMo() - avantPremiere;
    Chronos c;
    double pointe = 0;
    qsizetype octets = 0;
    for (auto _ : state) {
        remettrePointe();
        const double avant = bench::pointeMemoireMo();
        octets = 0;
        c.mesurer([&] {
            for (int fait = 0; fait < voulues; fait += par.nombre) octets += etiquettes::construirePdf(par).size();
        });
        pointe = std::max(pointe, bench::pointeMemoireMo() - avant);
    }
    c.rapporter(state, 2000);
    state.counters["etiquettes"] = voulues;
    state.counters["pointe_en_plus_Mo"] = pointe;
    state.counters["pdf_Mo"] = double(octets) / (1024 * 1024);
}
}

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const auto enregistrer = [](const char* nom, void (*f)(benchmark::State&), int iterations) {
        return benchmark::RegisterBenchmark(nom, f)->Unit(benchmark::kMillisecond)->Iterations(iterations)->UseRealTime();
    };
    enregistrer("catalogue, 1000 étiquettes 50x30 mm (cible < 2000 ms, < 3 Mo)", Etiquettes, 3);
    enregistrer("catalogue, recherche touche par touche dans 50000 produits (cible p95 < 50 ms)", RechercheFrappe, 5);
    enregistrer("catalogue, recherche touche par touche, sqlite3 brut", RechercheFrappeBrut, 5);
    enregistrer("catalogue, première page par l'écran (cible < 10 ms)", PremierePage, 30);
    enregistrer("catalogue, page 100 (cible < 10 ms)", PageCent, 30);
    enregistrer("catalogue, page n, sqlite3 brut", PageBrut, 30)->Arg(0)->Arg(99);
    enregistrer("catalogue, import xlsx 20000 lignes (cible >= 10000 lignes/s)", Import, 3);
    enregistrer("catalogue, import 20000 lignes, inserts préparés sqlite3 bruts", ImportBrut, 3);
    enregistrer("catalogue, lecture seule du classeur de 20000 lignes", Lecture, 3);
    enregistrer("catalogue, import de 500000 lignes, fenêtre qui répond (cible écart max < 100 ms)", ImportFenetreReactive, 1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
