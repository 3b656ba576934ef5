// Selling on a large branch (50,000 products, 200,000 sale lines, 100,000 stock movements):
// a barcode scanned into the cash register (the product's look-up, then the add transaction
// with its opening balance and stock recompute; target p95 under 10 ms), the local validation
// of a 20-line part-paid credit sale with a discount and loyalty points, by the checkout and by
// the cash register (under 20 ms), and the shop screen's search and first page; each beside the
// same statements run through raw sqlite3. The machine may be shared: the process CPU time is
// given beside the wall time, so that a wall time stretched by other programs shows as such.
#include "mesures.h"
#include "plateforme/horloge.h"
#include "services/database_service.h"
#include "services/preferences_service.h"
#include "services/sqlite_db.h"
#include "ventes/appercu_ventes.h"
#include "ventes/caisse_service.h"
#include "ventes/ecrans_ventes.h"
#include "ventes/ecritures_ventes.h"
#include <QJsonObject>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QSaveFile>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <ctime>
#include <sqlite3.h>
#include <vector>

using namespace zolt;

namespace {

const int nbProduits = bench::taille("BENCH_VENTE_PRODUITS", 50'000);
const int nbVentes = bench::taille("BENCH_VENTE_LIGNES", 200'000);
const int nbMouvements = bench::taille("BENCH_VENTE_MOUVEMENTS", 100'000);
constexpr int lignesParVente = 20;
const QByteArray idm = "M1", idSuc = "S1";

QByteArray code(int i) { return QByteArray("6002") + QByteArray::number(i).rightJustified(9, '0'); }

double cpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Wall and process CPU time of each timed run, in milliseconds.
class Chrono {
public:
    template <class F> void mesurer(F&& f)
    {
        QElapsedTimer t;
        const double c = cpuMs();
        t.start();
        f();
        _mur.push_back(double(t.nsecsElapsed()) / 1e6);
        _cpu.push_back(cpuMs() - c);
    }
    void rapporter(benchmark::State& state, double cible) const
    {
        state.counters["p95_ms"] = centile(_mur, 0.95);
        state.counters["p50_ms"] = centile(_mur, 0.5);
        state.counters["p95_cpu_ms"] = centile(_cpu, 0.95);
        if (cible > 0) state.counters["cible_ms"] = cible;
    }

private:
    static double centile(std::vector<double> v, double c)
    {
        if (v.empty()) return 0;
        std::sort(v.begin(), v.end());
        return v[std::min(v.size() - 1, size_t(double(v.size()) * c))];
    }
    std::vector<double> _mur, _cpu;
};

void executer(sqlite3* db, const char* sql)
{
    char* erreur = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &erreur) != SQLITE_OK) {
        fprintf(stderr, "%s\n%s\n", sql, erreur);
        sqlite3_free(erreur);
        std::abort();
    }
}

sqlite3_stmt* preparer(sqlite3* db, const char* sql)
{
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) {
        fprintf(stderr, "%s\n%s\n", sql, sqlite3_errmsg(db));
        std::abort();
    }
    return st;
}

void lier(sqlite3_stmt* st, int i, const QByteArray& v) { sqlite3_bind_text(st, i, v.constData(), int(v.size()), SQLITE_TRANSIENT); }

// Steps a statement to its end, reading every column, and resets it.
int derouler(sqlite3_stmt* st)
{
    int n = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        for (int c = 0; c < sqlite3_column_count(st); ++c) benchmark::DoNotOptimize(sqlite3_column_text(st, c));
        ++n;
    }
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    return n;
}

// Rows are written with raw prepared statements: the set-up must not dominate the run.
void remplir(sqlite3* db)
{
    executer(db, "BEGIN");
    sqlite3_stmt* p = preparer(db, "INSERT INTO produits (produit, barcode, pa, pv, qte, idm, id_suc, status, nature, etat, devise, id_categorie, tva, remise) "
                                   "VALUES (?, ?, ?, ?, ?, 'M1', 'S1', '0', ?, 'ok', 'FC', 'C1', 0, 0)");
    for (int i = 0; i < nbProduits; ++i) {
        lier(p, 1, "Article " + QByteArray::number(i) + (i % 3 ? " savon" : " riz"));
        lier(p, 2, code(i));
        sqlite3_bind_double(p, 3, 500 + i % 50);
        sqlite3_bind_double(p, 4, 1000 + i % 90);
        sqlite3_bind_double(p, 5, 100000);
        lier(p, 6, i % 25 ? "Produit" : "Service");
        sqlite3_step(p);
        sqlite3_reset(p);
    }
    sqlite3_finalize(p);
    p = preparer(db, "INSERT INTO entre_sorties (produit, barcode, operation, qte, status, idm, id_suc, date_operation, iu, etat, pa) "
                     "VALUES ('P', ?, ?, ?, '0', 'M1', 'S1', ?, ?, 'ok', 2)");
    static const char* operations[] = {"Entree", "Entree", "Retour", "Sortie", "Perdu", "Inventaire"};
    for (int i = 0; i < nbMouvements; ++i) {
        lier(p, 1, code(i % nbProduits));
        sqlite3_bind_text(p, 2, operations[i % 6], -1, SQLITE_STATIC);
        sqlite3_bind_double(p, 3, 1 + i % 5);
        lier(p, 4, "2026-" + QByteArray::number(1 + i % 12).rightJustified(2, '0') + "-" + QByteArray::number(1 + i % 28).rightJustified(2, '0'));
        lier(p, 5, "ES" + QByteArray::number(i));
        sqlite3_step(p);
        sqlite3_reset(p);
    }
    sqlite3_finalize(p);
    p = preparer(db, "INSERT INTO ventes (produit, barcode, id_produit, qte, pv, pa, tot_pv, remise, tva, status, nature, idm, id_suc, iu, etat, "
                     "date_operation, facture, client, devise) VALUES ('P', ?, ?, ?, 1000, 500, ?, 0, 0, ?, 'Produit', 'M1', 'S1', ?, 'ok', ?, ?, ?, 'FC')");
    static const char* statuts[] = {"0", "0", "0", "5", "0", "1"};
    for (int i = 0; i < nbVentes; ++i) {
        const int produit = (i * 7) % nbProduits;
        lier(p, 1, code(produit));
        sqlite3_bind_int(p, 2, produit + 1);
        sqlite3_bind_double(p, 3, 1 + i % 3);
        sqlite3_bind_double(p, 4, 1000.0 * (1 + i % 3));
        sqlite3_bind_text(p, 5, statuts[i % 6], -1, SQLITE_STATIC);
        lier(p, 6, "V" + QByteArray::number(i));
        lier(p, 7, "2026-" + QByteArray::number(1 + (i / 4) % 12).rightJustified(2, '0') + "-15");
        lier(p, 8, "F" + QByteArray::number(i / 4));
        lier(p, 9, "Client " + QByteArray::number((i / 4) % 2000));
        sqlite3_step(p);
        sqlite3_reset(p);
    }
    sqlite3_finalize(p);
    // The loyal customer of the validations, with a history of points.
    executer(db, "INSERT INTO clients (client, tel, montant, montant_paye, montant_restant, status, idm, id_suc, iu) "
                 "VALUES ('Client Fidele', '0990000000', 0, 0, 0, '0', 'M1', 'S1', 'K0')");
    p = preparer(db, "INSERT INTO gestion_fidelite (client, date_operation, facture, status, idm, id_suc, iu, type, point) "
                     "VALUES (?, '2026-12-01', ?, '0', 'M1', 'S1', ?, 'Entree', 2)");
    for (int i = 0; i < 5000; ++i) {
        lier(p, 1, i % 10 ? "Client " + QByteArray::number(i % 2000) : QByteArray("Client Fidele"));
        lier(p, 2, "F" + QByteArray::number(i));
        lier(p, 3, "G" + QByteArray::number(i));
        sqlite3_step(p);
        sqlite3_reset(p);
    }
    sqlite3_finalize(p);
    executer(db, "COMMIT");
    executer(db, "ANALYZE");
}

// A program home holding the large branch, its cashier signed in.
struct Magasin {
    QTemporaryDir dossier;
    Magasin()
    {
        bench::ouvrirMaison(dossier, {{"id", "U7"}, {"idm", "M1"}, {"idsuc", "S1"}, {"nom", "Awa"}, {"email", "awa@b.cd"}, {"role", "Admin"},
                                      {"devise", "FC"}, {"taux", "2800"}, {"secteur", "PHARMACIE"}, {"internet_only", "non"},
                                      {"fidelite_client", "oui"}, {"ne_pas_considerer_point_par_produit", "oui"}, {"montant_points", "1000"},
                                      {"points_fidelite", "1"}, {"nombre_jour_point", "30"}});
        Horloge::fixer(QDateTime(QDate(2026, 12, 17), QTime(10, 0)));
        remplir(DatabaseService::instance().db().handle());
        bench::tracerRequetesSi("BENCH_VENTE_TRACE");
        bench::effacerEnSortant(dossier);
    }
};

Magasin& magasin()
{
    static Magasin* m = new Magasin;
    return *m;
}

// The products a run picks: spread over the branch, stocked ones only.
int produitNumero(int i)
{
    int n = (i * 7919 + 13) % nbProduits;
    if (n % 25 == 0) ++n;
    return n;
}

// A scan at the cash register: the live product of that code, the stock check, the add.
void ajouterParCode(const QString& c)
{
    const auto produit = CaisseService::produitParCode(c, QStringLiteral("M1"), QStringLiteral("S1"));
    if (!produit) std::abort();
    CaisseService::verifierStockAjout(*produit, 1);
    CaisseService::ajouterLocal(*produit, 1);
}

void viderPanier()
{
    bdd().execute(QStringLiteral("DELETE FROM ventes WHERE status = '3' AND facture = 'U7'"));
}

void AjoutParCode(benchmark::State& state)
{
    magasin();
    Chrono c;
    int i = 0;
    for (auto _ : state) {
        const QString bc = QString::fromLatin1(code(produitNumero(i++)));
        c.mesurer([&] { ajouterParCode(bc); });
        // A cart of a sale's size, as a till sees it.
        if (i % lignesParVente == 0) viderPanier();
    }
    viderPanier();
    c.rapporter(state, 10);
}

// The same scan as the till asks it: its add through the sales' line, as a kind and its values,
// with no long write open (made at once, nothing kept beside the base).
void AjoutParCodeFile(benchmark::State& state)
{
    magasin();
    Chrono c;
    int i = 0;
    for (auto _ : state) {
        const QString bc = QString::fromLatin1(code(produitNumero(i++)));
        c.mesurer([&] {
            const auto produit = CaisseService::produitParCode(bc, QStringLiteral("M1"), QStringLiteral("S1"));
            if (!produit) std::abort();
            CaisseService::verifierStockAjout(*produit, 1);
            bench::executer([](QVariantMap p) -> QCoro::Task<bool> {
                co_await EcrituresVentes::ecrire(QStringLiteral("caisse.ajout"), {{"produit", QJsonObject::fromVariantMap(p)}, {"q", 1}});
                co_return true;
            }(*produit));
        });
        if (i % lignesParVente == 0) viderPanier();
    }
    viderPanier();
    c.rapporter(state, 10);
}

// The same reads and writes as one scan, on raw sqlite3 with statements prepared once.
void AjoutParCodeBrut(benchmark::State& state)
{
    magasin();
    sqlite3* db = DatabaseService::instance().db().handle();
    sqlite3_stmt* produit = preparer(db, "SELECT * FROM produits WHERE barcode = ? AND idm = 'M1' AND id_suc = 'S1' AND status = '0' LIMIT 1");
    sqlite3_stmt* ligne = preparer(db, "SELECT * FROM ventes WHERE id_produit = ? AND status = '3' AND idm = 'M1' AND id_suc = 'S1' AND facture = 'U7' LIMIT 1");
    sqlite3_stmt* report = preparer(db, "SELECT 1 FROM entre_sorties WHERE idm = 'M1' AND id_suc = 'S1' AND barcode = ? AND operation = 'Report initial' LIMIT 1");
    // The stock check reads the product's quantity again, as the register does before its add.
    sqlite3_stmt* stock = preparer(db, "SELECT qte FROM produits WHERE id = ? LIMIT 1");
    // The cart line with every column the register writes, so that the row is as large.
    sqlite3_stmt* ajout = preparer(db, "INSERT INTO ventes (produit, id_produit, qte, pa, pv, mois, annee, id_categorie, facture, client, date_operation, "
                                       "remise, tva, user, status, idm, id_suc, tot_pa, tot_pv, mode_paiement, tel_client, operation, id_user, iu, "
                                       "barcode, nature, devise, qte_par_gros, unite_vente, qte_vente, pv_gros, vendre_sans_stock, etat) "
                                       "VALUES (?4, ?1, 1, 500, 1000, '12', '2026', 'C1', 'U7', NULL, '2026-12-17', 0, 0, 'Awa', '3', 'M1', 'S1', "
                                       "500, 1000, 'Cash', NULL, 'Sortie', 'awa@b.cd', ?3, ?2, 'Produit', 'FC', 0, 'detail', 1, 1000, 'non', 'no')");
    sqlite3_stmt* somme = preparer(db, "SELECT (SELECT COALESCE(SUM(CASE WHEN operation IN ('Entree','Retour','Report initial','Inventaire') THEN qte ELSE -qte END), 0) "
                                       "FROM entre_sorties WHERE idm = 'M1' AND id_suc = 'S1' AND barcode = ?1 AND status = '0') - "
                                       "(SELECT COALESCE(SUM(qte), 0) FROM ventes WHERE idm = 'M1' AND id_suc = 'S1' AND barcode = ?1 AND status <> '1')");
    sqlite3_stmt* maj = preparer(db, "UPDATE produits SET qte = ?1, tot_pa = COALESCE(pa, 0) * ?1, tot_pv = COALESCE(pv, 0) * ?1 "
                                     "WHERE barcode = ?2 AND idm = 'M1' AND id_suc = 'S1'");
    // A product without an opening balance gets one before its first sale, as the register's add
    // writes it: the journal without opening balances, then the row that brings it to the count.
    sqlite3_stmt* sansReport = preparer(db, "SELECT (SELECT COALESCE(SUM(CASE WHEN operation IN ('Entree','Retour','Inventaire') THEN qte ELSE -qte END), 0) "
                                            "FROM entre_sorties WHERE idm = 'M1' AND id_suc = 'S1' AND barcode = ?1 AND status = '0' "
                                            "AND operation <> 'Report initial') - "
                                            "(SELECT COALESCE(SUM(qte), 0) FROM ventes WHERE idm = 'M1' AND id_suc = 'S1' AND barcode = ?1 AND status <> '1')");
    sqlite3_stmt* ouverture = preparer(db, "INSERT INTO entre_sorties (produit, pa, pv, qte, status, barcode, date_operation, num, id_produit, user, id_user, "
                                           "operation, idm, id_suc, iu, new_qte, etat, motif, provenance, destination, type_entree, numero_facture, "
                                           "fournisseur, devise, numero_lot, date_expiration, qte_gros, qte_detail, qte_par_gros) "
                                           "VALUES ('P', 500, 1000, ?1, '0', ?2, '2026-12-17', ?3, ?4, 'systeme', 'systeme', 'Report initial', 'M1', 'S1', "
                                           "?3, 100000, 'ok', 'Report', '', '', '', '', '', '', '', '', 0, 0, 0)");
    Chrono c;
    int i = 0;
    for (auto _ : state) {
        // Products the register's run did not scan: each still lacks its opening balance there too.
        const int n = produitNumero(20'000 + i++);
        const QByteArray bc = code(n);
        c.mesurer([&] {
            lier(produit, 1, bc);
            derouler(produit);
            sqlite3_bind_int(stock, 1, n + 1);
            derouler(stock);
            executer(db, "BEGIN");
            lier(report, 1, bc);
            if (derouler(report) == 0) {
                lier(sansReport, 1, bc);
                sqlite3_step(sansReport);
                const double a = sqlite3_column_double(sansReport, 0);
                sqlite3_reset(sansReport);
                sqlite3_bind_double(ouverture, 1, 100000 - a);
                lier(ouverture, 2, bc);
                lier(ouverture, 3, "REP" + bc);
                sqlite3_bind_int(ouverture, 4, n + 1);
                derouler(ouverture);
            }
            sqlite3_bind_int(ligne, 1, n + 1);
            derouler(ligne);
            sqlite3_bind_int(ajout, 1, n + 1);
            lier(ajout, 2, bc);
            lier(ajout, 3, "BRUT" + QByteArray::number(i));
            lier(ajout, 4, "Article " + QByteArray::number(n) + (n % 3 ? " savon" : " riz"));
            derouler(ajout);
            lier(somme, 1, bc);
            sqlite3_step(somme);
            const double q = sqlite3_column_double(somme, 0);
            sqlite3_reset(somme);
            sqlite3_bind_double(maj, 1, q);
            lier(maj, 2, bc);
            derouler(maj);
            executer(db, "COMMIT");
        });
        if (i % lignesParVente == 0) viderPanier();
    }
    viderPanier();
    for (sqlite3_stmt* st : {produit, stock, ligne, report, ajout, somme, maj, sansReport, ouverture}) sqlite3_finalize(st);
    c.rapporter(state, 0);
}

// The checkout's validation of a 20-line cart, part-paid on credit, with a discount, for a
// loyal customer; a fresh cart and checkout for each run, outside the timing.
void ValidationCredit(benchmark::State& state)
{
    magasin();
    Chrono c;
    int vente = 0;
    for (auto _ : state) {
        ++vente;
        for (int l = 0; l < lignesParVente; ++l) ajouterParCode(QString::fromLatin1(code(produitNumero(vente * 100 + l))));
        // Each sale gets its own minute, as sales at one till do.
        Horloge::fixer(QDateTime(QDate(2026, 12, 17), QTime(8, 0)).addSecs(vente * 60));
        auto* e = new AppercuVentes;
        for (int k = 0; k < 2000 && !e->chargementTermine(); ++k) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (e->ventes().size() != lignesParVente) std::abort();
        e->saisie().montant = QStringLiteral("5000");
        e->saisie().remise = QStringLiteral("100");
        e->saisie().deviseMontant = e->saisie().deviseRemise = QStringLiteral("FC");
        bool enregistree = false;
        c.mesurer([&] { enregistree = bench::executer(e->_handleSave(QStringLiteral("Client Fidele"), QStringLiteral("0990000000"))); });
        if (!enregistree) std::abort();
        delete e;
    }
    c.rapporter(state, 20);
    state.counters["lignes"] = lignesParVente;
}

// The cash register's own validation of such a sale, the points in its transaction.
void ValidationCaisse(benchmark::State& state)
{
    magasin();
    Chrono c;
    int vente = 0;
    for (auto _ : state) {
        ++vente;
        for (int l = 0; l < lignesParVente; ++l) ajouterParCode(QString::fromLatin1(code(produitNumero(vente * 100 + 20 + l))));
        Horloge::fixer(QDateTime(QDate(2026, 12, 17), QTime(14, 0)).addSecs(vente * 60));
        VenteCaisse v;
        v.client = QStringLiteral("Client Fidele");
        v.telephone = QStringLiteral("0990000000");
        v.montantRecu = QStringLiteral("5000");
        v.remise = QStringLiteral("100");
        v.devise = QStringLiteral("FC");
        v.totalTtc = CaisseService::totaux(CaisseService::lignesPanier("U7", "M1", "S1"), 0, false).ttc;
        v.gagnerPoints = true;
        v.points = 20;
        c.mesurer([&] { CaisseService::validerLocal(v); });
    }
    c.rapporter(state, 20);
    state.counters["lignes"] = lignesParVente;
}

// One durable replacement of the preferences file the way a plain program keeps a small settings
// file: the same bytes written to a file beside it, flushed to disk and renamed over it.
void remplacerPreferencesBrut(const QString& chemin, const QByteArray& contenu)
{
    QSaveFile f(chemin);
    if (!f.open(QIODevice::WriteOnly) || f.write(contenu) != contenu.size() || !f.commit()) std::abort();
}

// The same writes as that validation on raw sqlite3: discount line, customer account, the cart
// lines closed, the payment row and the points, in one transaction; then `flushes` replacements
// of a file of the preferences' size, the durable writes the validations make beside the database
// (the checkout one, the cash register two: its keys before the sale, the hand-over after it).
void ValidationCreditBrut(benchmark::State& state, int flushes)
{
    magasin();
    sqlite3* db = DatabaseService::instance().db().handle();
    sqlite3_stmt* remise = preparer(db, "INSERT INTO ventes (produit, id_produit, qte, remise, status, idm, id_suc, facture, client, iu, devise, nature) "
                                        "VALUES ('Remise', 'R88SIR1', 0, 100, '0', 'M1', 'S1', ?1, 'Client Fidele', ?2, 'FC', 'Remise')");
    sqlite3_stmt* client = preparer(db, "SELECT id, montant, montant_paye FROM clients WHERE status = 0 AND client = 'Client Fidele' AND idm = 'M1' ORDER BY id LIMIT 1");
    sqlite3_stmt* compte = preparer(db, "UPDATE clients SET montant = montant + 20000, montant_paye = montant_paye + 5000, numero_ticket = ?1 WHERE id = ?2");
    sqlite3_stmt* fermer = preparer(db, "UPDATE ventes SET status = 5, client = 'Client Fidele', facture = ?1 WHERE idm = 'M1' AND id_suc = 'S1' "
                                        "AND status = '3' AND facture = 'U7'");
    sqlite3_stmt* journal = preparer(db, "INSERT INTO journaliers (client, montant, facture, status, iu, idm, id_suc, devise) "
                                         "VALUES ('Client Fidele', 5000, ?1, '0', ?2, 'M1', 'S1', 'FC')");
    sqlite3_stmt* points = preparer(db, "INSERT INTO gestion_fidelite (client, facture, status, iu, type, point, idm, id_suc) "
                                        "VALUES ('Client Fidele', ?1, '0', ?2, 'Entree', 20, 'M1', 'S1')");
    QFile fichier(PreferencesService::cheminParDefaut());
    if (!fichier.open(QIODevice::ReadOnly)) std::abort();
    const QByteArray contenu = fichier.readAll();
    const QString cheminBrut = PreferencesService::cheminParDefaut() + QStringLiteral(".brut");
    Chrono c;
    int vente = 0;
    for (auto _ : state) {
        ++vente;
        for (int l = 0; l < lignesParVente; ++l) ajouterParCode(QString::fromLatin1(code(produitNumero(vente * 100 + 50 + l))));
        const QByteArray f = "BRUT-F" + QByteArray::number(vente);
        c.mesurer([&] {
            executer(db, "BEGIN");
            lier(remise, 1, f);
            lier(remise, 2, f + "R");
            derouler(remise);
            sqlite3_step(client);
            const qint64 id = sqlite3_column_int64(client, 0);
            sqlite3_reset(client);
            lier(compte, 1, f);
            sqlite3_bind_int64(compte, 2, id);
            derouler(compte);
            lier(fermer, 1, f);
            derouler(fermer);
            lier(journal, 1, f);
            lier(journal, 2, f + "J");
            derouler(journal);
            lier(points, 1, f);
            lier(points, 2, f + "P");
            derouler(points);
            executer(db, "COMMIT");
            for (int k = 0; k < flushes; ++k) remplacerPreferencesBrut(cheminBrut, contenu);
        });
    }
    for (sqlite3_stmt* st : {remise, client, compte, fermer, journal, points}) sqlite3_finalize(st);
    c.rapporter(state, 0);
    state.counters["ecritures_preferences"] = flushes;
    state.counters["preferences_ko"] = double(contenu.size()) / 1024;
}

void ValidationCreditBrutSeule(benchmark::State& state) { ValidationCreditBrut(state, 0); }
void ValidationCreditBrutUnePreference(benchmark::State& state) { ValidationCreditBrut(state, 1); }
void ValidationCreditBrutDeuxPreferences(benchmark::State& state) { ValidationCreditBrut(state, 2); }

VentesScreen& ecranVentes()
{
    magasin();
    static VentesScreen* e = [] {
        auto* v = new VentesScreen;
        v->resize(1366, 800);
        for (int k = 0; k < 4000 && !(v->demarre() && !v->chargement()); ++k) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return v;
    }();
    return *e;
}

const QStringList mots{QStringLiteral("savon"), QStringLiteral("article 123"), QStringLiteral("6002000004"), QStringLiteral("riz"),
                       QStringLiteral("article 4999")};

void Recherche(benchmark::State& state)
{
    auto& e = ecranVentes();
    Chrono c;
    int i = 0, trouves = 0;
    for (auto _ : state) {
        const QString mot = mots[i++ % mots.size()];
        e.recherche()->blockSignals(true);
        e.recherche()->setText(mot);
        e.recherche()->blockSignals(false);
        c.mesurer([&] { bench::executer(e._performSearch(mot)); });
        trouves = int(e.produitsAffiches().size());
    }
    c.rapporter(state, 0);
    state.counters["produits_montres"] = trouves;
}

void RechercheBrut(benchmark::State& state)
{
    magasin();
    sqlite3* db = DatabaseService::instance().db().handle();
    sqlite3_stmt* st = preparer(db, "SELECT * FROM produits WHERE status = '0' AND COALESCE(nature, '') <> 'Consommable' AND idm = 'M1' AND id_suc = 'S1' "
                                    "AND (LOWER(produit) LIKE ?1 OR LOWER(barcode) LIKE ?1) ORDER BY CASE WHEN LOWER(produit) LIKE ?2 THEN 1 "
                                    "WHEN LOWER(barcode) LIKE ?2 THEN 2 ELSE 3 END, produit COLLATE NOCASE ASC LIMIT 200");
    Chrono c;
    int i = 0;
    for (auto _ : state) {
        const QByteArray mot = mots[i++ % mots.size()].toUtf8();
        c.mesurer([&] {
            lier(st, 1, "%" + mot + "%");
            lier(st, 2, mot + "%");
            derouler(st);
        });
    }
    sqlite3_finalize(st);
    c.rapporter(state, 0);
}

void PremierePage(benchmark::State& state)
{
    auto& e = ecranVentes();
    Chrono c;
    for (auto _ : state) c.mesurer([&] { bench::executer(e.refreshData()); });
    c.rapporter(state, 0);
    state.counters["produits_montres"] = int(e.produitsAffiches().size());
}

void PremierePageBrut(benchmark::State& state)
{
    magasin();
    sqlite3* db = DatabaseService::instance().db().handle();
    sqlite3_stmt* st = preparer(db, "SELECT * FROM produits WHERE status = '0' AND COALESCE(nature, '') <> 'Consommable' AND idm = 'M1' AND id_suc = 'S1' "
                                    "ORDER BY qte DESC, produit COLLATE NOCASE ASC LIMIT 20 OFFSET 0");
    Chrono c;
    for (auto _ : state) c.mesurer([&] { derouler(st); });
    sqlite3_finalize(st);
    c.rapporter(state, 0);
}
}

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const auto enregistrer = [](const char* nom, void (*f)(benchmark::State&), int fois) {
        benchmark::RegisterBenchmark(nom, f)->Unit(benchmark::kMillisecond)->Iterations(fois);
    };
    enregistrer("caisse, code scanné : recherche et ajout (cible p95 < 10 ms)", AjoutParCode, 400);
    enregistrer("caisse, code scanné, ajout par la file des ventes (cible p95 < 10 ms)", AjoutParCodeFile, 400);
    enregistrer("caisse, code scanné, sqlite3 brut", AjoutParCodeBrut, 400);
    enregistrer("encaissement de 20 lignes à crédit, remise et points (cible p95 < 20 ms)", ValidationCredit, 40);
    enregistrer("caisse, validation de 20 lignes à crédit, remise et points (cible p95 < 20 ms)", ValidationCaisse, 40);
    enregistrer("encaissement de 20 lignes, sqlite3 brut", ValidationCreditBrutSeule, 40);
    enregistrer("encaissement de 20 lignes, sqlite3 brut + 1 écriture durable des préférences", ValidationCreditBrutUnePreference, 40);
    enregistrer("encaissement de 20 lignes, sqlite3 brut + 2 écritures durables des préférences", ValidationCreditBrutDeuxPreferences, 40);
    enregistrer("ventes, recherche", Recherche, 40);
    enregistrer("ventes, recherche, sqlite3 brut", RechercheBrut, 40);
    enregistrer("ventes, première page", PremierePage, 40);
    enregistrer("ventes, première page, sqlite3 brut", PremierePageBrut, 40);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
