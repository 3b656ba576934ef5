// What meets a long write, on the program's own paths with the event loop running: an import of
// 200,000 products through the products import service, and an inventory's validation of 1,000
// counts on a journal of 2,000,000 movements. Each is timed alone, then again while the other
// writers of the process come during it: the till's quick add, the count screen's page and a count
// saved, two devices' stock updates through the local-network server over loopback, an upload pass
// and a download pass against the demo server in a process of its own. For each pair of runs: the
// long write's time alone and with them (bound 1.5x), the longest stall of the interface thread
// while it runs (a 5 ms timer; bound 0.5 s), and what became of each side writer (written at
// once, refused busy and sent again, or failed) with how long it waited from the moment it came;
// beside them, the same rows written on sqlite3 directly.
//
// The side writers are fired once each, shortly after the long write's first progress report; the
// long write commits in short batches, so each of them waits for one batch at most, in SQLite's
// busy wait. A device answered busy (only when that wait fails) sends again after the delay the
// answer names.
#include "mesures.h"
#include "session_comptee.h"
#include "serveur_enfant.h"
#include "catalogue/import_produits_service.h"
#include "inventaire/inventaire_service.h"
#include "plateforme/horloge.h"
#include "services/api_http.h"
#include "services/auto_sync_service.h"
#include "services/database_service.h"
#include "services/journal_pull_service.h"
#include "services/preferences_service.h"
#include "services/spreadsheet_reader.h"
#include "services/stock_service.h"
#include "services/travail_en_fond.h"
#include "synchronisation/server_api.h"
#include "ventes/ventes_serveur_donnees.h"
#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QTcpServer>
#include <QThreadPool>
#include <QFileInfo>
#include <QTimer>
#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace zolt;

namespace {

const int lignesImport = bench::taille("BENCH_LONGUE_IMPORT", 200'000);
const int produitsBranche = bench::taille("BENCH_LONGUE_PRODUITS", 10'000);
const int nbMouvements = bench::taille("BENCH_LONGUE_MOUVEMENTS", 2'000'000);
const int nbComptes = bench::taille("BENCH_LONGUE_COMPTES", 1'000);
const int tours = bench::taille("BENCH_LONGUE_TOURS", 2);
// A tenth of the branch has no movement yet: the count screen's pages are taken among them, so
// that each product it shows gets its opening balance laid (a write) when the page opens.
const int sansJournal = std::max(1, produitsBranche / 10);
const QString idm = QStringLiteral("M1");
const QString idSuc = QStringLiteral("S1");
constexpr double borneRatio = 1.5;
constexpr double borneArretMs = 500;
// How long the side writers are given, after the long write's end, to conclude.
constexpr double delaiConclusionMs = 120'000;

const QList<QPair<QString, QString>>& reglages()
{
    static const QList<QPair<QString, QString>> r = {
        {"idm", idm},          {"idsuc", idSuc},     {"id", "U7"},          {"nom", "Agent"},          {"email", "agent@exemple.cd"},
        {"role", "Admin"},     {"devise", "FC"},     {"internet_only", "non"}, {"entreprise", "Boutique"}, {"quantite_vente", "one"}};
    return r;
}

QByteArray code(int i) { return QByteArray("6001") + QByteArray::number(i).rightJustified(9, '0'); }
QByteArray nomProduit(int i)
{
    return i < sansJournal ? "Article sans mouvement " + QByteArray::number(i).rightJustified(6, '0') : "Produit " + QByteArray::number(i);
}
// Products are written first into an empty table: the row id of product i is i + 1.
qint64 idProduit(int i) { return i + 1; }

void brut(const char* sql)
{
    char* erreur = nullptr;
    if (sqlite3_exec(bdd().db().handle(), sql, nullptr, nullptr, &erreur) != SQLITE_OK) {
        fprintf(stderr, "%s\n", erreur);
        sqlite3_free(erreur);
        std::abort();
    }
}

// The branch's products, each with 50 in stock as its cached quantity; with `mouvements`, a journal
// over all but the first tenth. Raw statements: the set-up must not dominate the run.
void semer(int mouvements)
{
    brut("BEGIN");
    bench::insererBrut("INSERT INTO produits (produit, barcode, pa, pv, qte, tot_pa, tot_pv, idm, id_suc, status, nature, etat, devise) "
                       "VALUES (?, ?, 2, 3, 50, 100, 150, 'M1', 'S1', '0', 'Produit', 'ok', 'FC')",
                       produitsBranche, [](sqlite3_stmt* st, int i) {
                           bench::lierTexte(st, 1, nomProduit(i));
                           bench::lierTexte(st, 2, code(i));
                       });
    // More comes in than goes out, as in a shop.
    static const char* operations[] = {"Entree", "Entree", "Entree", "Retour", "Sortie", "Perdu", "Transfert"};
    const int avecJournal = produitsBranche - sansJournal;
    bench::insererBrut("INSERT INTO entre_sorties (produit, barcode, operation, qte, pa, status, idm, id_suc, date_operation, iu, num, etat, id_produit) "
                       "VALUES ('P', ?1, ?2, ?3, 2, '0', 'M1', 'S1', ?4, ?5, ?5, 'ok', ?6)",
                       mouvements, [avecJournal](sqlite3_stmt* st, int j) {
                           const int i = sansJournal + j % avecJournal;
                           bench::lierTexte(st, 1, code(i));
                           sqlite3_bind_text(st, 2, operations[j % 7], -1, SQLITE_STATIC);
                           sqlite3_bind_double(st, 3, 1 + j % 5);
                           bench::lierTexte(st, 4, "2026-" + QByteArray::number(1 + j % 12).rightJustified(2, '0') + "-" +
                                                       QByteArray::number(1 + j % 28).rightJustified(2, '0'));
                           bench::lierTexte(st, 5, "ES" + QByteArray::number(j));
                           bench::lierTexte(st, 6, QByteArray::number(idProduit(i)));
                       });
    brut("COMMIT");
    // No ANALYZE: a device's base has no statistics, and its statements are planned without.
    // The seeding's log is laid back into the file before any timed run.
    bdd().db().attendreCopieJournal();
    brut("PRAGMA wal_checkpoint(TRUNCATE)");
}

// No worker nor copy of the log left running from what came before.
void auCalme()
{
    poolTravauxCourts()->waitForDone();
    bdd().db().attendreCopieJournal();
}

// The same, and no upload pass nor scheduler either.
void auRepos()
{
    AutoSyncService::instance().reinitialiser();
    auCalme();
}

QString enMs(double v) { return QLocale(QLocale::French).toString(v, 'f', 0) + QStringLiteral(" ms"); }
QString nombre(qint64 n) { return QLocale(QLocale::French).toString(n); }
void ecrire(const QString& ligne)
{
    std::printf("%s\n", ligne.toUtf8().constData());
    std::fflush(stdout);
}

// ---- A device of the local network: plain sockets in a thread of its own

struct ReponseLocale {
    int statut = 0;
    int apresS = 0;   // Retry-After
};

ReponseLocale demanderLocal(quint16 port, const QByteArray& cle, const QByteArray& chemin)
{
    ReponseLocale r;
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (s < 0 || ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        if (s >= 0) ::close(s);
        return r;
    }
    const QByteArray demande = "GET " + chemin + " HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Zolt-Cle: " + cle + "\r\nContent-Length: 0\r\n\r\n";
    ::send(s, demande.constData(), size_t(demande.size()), MSG_NOSIGNAL);
    QByteArray recu;
    char tampon[4096];
    for (;;) {
        pollfd p{s, POLLIN, 0};
        if (::poll(&p, 1, 300'000) <= 0) break;
        const ssize_t n = ::recv(s, tampon, sizeof tampon, 0);
        if (n <= 0) break;
        recu.append(tampon, int(n));
    }
    ::close(s);
    if (recu.startsWith("HTTP/1.1 ")) r.statut = recu.mid(9, 3).toInt();
    const qsizetype i = recu.indexOf("Retry-After: ");
    if (i >= 0) r.apresS = recu.mid(i + 13, recu.indexOf('\r', i) - i - 13).trimmed().toInt();
    return r;
}

// ---- One run with its side writers

struct Ecrivain {
    QString nom;
    double prevuMs = 0;     // when it comes, on the run's clock
    double retourMs = -1;   // when its call gave the hand back
    double finMs = -1;      // when what it carried was written (or its call failed)
    std::atomic<bool> fini{false};
    QString erreur;         // what its call threw
    int refus = 0;          // answers "busy" before the last one
    int statut = 0;         // the last answer of the local-network server
    bool attendMarques = false;   // the upload: done once its rows are marked sent
    bool passeLancee = false;
    int restantAuRetour = 0;
    QString issue;
};

struct Scene {
    QElapsedTimer horloge;
    double finLongue = -1;
    std::vector<std::unique_ptr<Ecrivain>> ecrivains;
    std::vector<std::thread> fils;
    std::atomic<bool> arret{false};
    // The one side writer fired (its rank in lancerEcrivains), or every one when negative.
    int seul = -1;
    // What the writers work on.
    QVariantMap produitCaisse;
    QString sessionAutre;
    QString barcodeCompte;
    int page = 0;
    Lignes pageLue;
    quint16 port = 0;
    QByteArray cle;
    QByteArray idReseau1, idReseau2;
    QString prefixeEnvoi, prefixeRecu;
    int nbEnvoi = 20, nbRecu = 20;
    double ms() const { return horloge.nsecsElapsed() / 1e6; }
    ~Scene()
    {
        arret = true;
        for (std::thread& f : fils)
            if (f.joinable()) f.join();
    }
};

QString texte(const std::exception& e) { return QString::fromUtf8(e.what()).left(160); }

void finir(Scene& s, Ecrivain& e)
{
    e.retourMs = s.ms();
    e.finMs = e.retourMs;
    e.fini = true;
}

QCoro::Task<> pageComptage(Scene* s, Ecrivain* e)
{
    InventaireService inventaire;
    try {
        auto t = inventaire.produitsPage(s->page, QString(), idSuc);
        s->pageLue = co_await t;
    } catch (const std::exception& x) {
        e->erreur = texte(x);
    }
    finir(*s, *e);
}

QCoro::Task<> ligneComptee(Scene* s, Ecrivain* e)
{
    InventaireService inventaire;
    try {
        auto t = inventaire.sauverLigne(s->sessionAutre, s->barcodeCompte, idSuc, QStringLiteral("Produit compté"), 7, 2, 6);
        co_await t;
    } catch (const std::exception& x) {
        e->erreur = texte(x);
    }
    finir(*s, *e);
}

int envoisEnAttente(const Scene& s)
{
    return bdd().db().scalaire(QStringLiteral("SELECT COUNT(*) FROM ventes WHERE iu LIKE ? AND etat = 'no'"), {s.prefixeEnvoi + QLatin1Char('%')}).toInt();
}

// The upload pass: concluded once its rows are marked sent (watched by the run's loop).
QCoro::Task<> passeEnvoi(Scene* s, Ecrivain* e)
{
    auto& sync = AutoSyncService::instance();
    const int avant = sync.passesEffectuees();
    try {
        auto t = sync.syncNow(true);
        co_await t;
    } catch (const std::exception& x) {
        e->erreur = texte(x);
    }
    e->passeLancee = sync.passesEffectuees() > avant;
    e->restantAuRetour = envoisEnAttente(*s);
    e->retourMs = s->ms();
    e->attendMarques = true;
}

QCoro::Task<> passeReception(Scene* s, Ecrivain* e)
{
    try {
        auto t = JournalPullService::instance().pullDelta(true);
        co_await t;
    } catch (const std::exception& x) {
        e->erreur = texte(x);
    }
    finir(*s, *e);
}

Ecrivain& ajouter(Scene& s, const QString& nom, double prevuMs)
{
    s.ecrivains.push_back(std::make_unique<Ecrivain>());
    Ecrivain& e = *s.ecrivains.back();
    e.nom = nom;
    e.prevuMs = prevuMs;
    return e;
}

// A device that asks `chemin` at `prevuMs` and sends it again after each busy answer.
void appareilReseau(Scene& s, Ecrivain& e, QByteArray chemin)
{
    s.fils.emplace_back([&s, &e, chemin] {
        while (!s.arret && s.ms() < e.prevuMs) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        for (;;) {
            const ReponseLocale r = demanderLocal(s.port, s.cle, chemin);
            if (r.statut != 503 || s.arret) {
                e.statut = r.statut;
                break;
            }
            ++e.refus;
            std::this_thread::sleep_for(std::chrono::seconds(std::max(1, r.apresS)));
        }
        e.retourMs = s.ms();
        e.finMs = e.retourMs;
        e.fini = true;
    });
}

constexpr int nbEcrivains = 7;

// Fired at the long write's first progress report: each side writer comes once, 20 ms after the
// one before, as a user, a device or the scheduler would; or the scene's one writer, at once.
void lancerEcrivains(Scene& s)
{
    const double t0 = s.ms();
    int rang = -1;
    auto venir = [&s, &rang, t0](const QString& nom) -> Ecrivain* {
        ++rang;
        if (s.seul >= 0 && s.seul != rang) return nullptr;
        return &ajouter(s, nom, t0 + (s.seul >= 0 ? 0 : 20 * rang));
    };
    auto aTemps = [&s, t0](Ecrivain* e, std::function<void(Ecrivain&)> f) {
        if (e) QTimer::singleShot(int(e->prevuMs - t0), qApp, [e, f = std::move(f)] { f(*e); });
    };
    aTemps(venir(QStringLiteral("Caisse : ajout rapide")), [&s](Ecrivain& e) {
        try {
            VentesServeurDonnees::ajouterRapide(s.produitCaisse);
        } catch (const std::exception& x) {
            e.erreur = texte(x);
        }
        finir(s, e);
    });
    aTemps(venir(QStringLiteral("Comptage : page de produits")), [&s](Ecrivain& e) { pageComptage(&s, &e); });
    aTemps(venir(QStringLiteral("Comptage : ligne enregistrée")), [&s](Ecrivain& e) { ligneComptee(&s, &e); });
    if (Ecrivain* e = venir(QStringLiteral("Réseau local : /produits/updateStock"))) appareilReseau(s, *e, "/produits/updateStock/" + s.idReseau1 + "/0/0/0");
    if (Ecrivain* e = venir(QStringLiteral("Réseau local : /actualiserStock"))) appareilReseau(s, *e, "/actualiserStock/" + s.idReseau2 + "/1/1/1");
    aTemps(venir(QStringLiteral("Synchronisation : passe d'envoi")), [&s](Ecrivain& e) { passeEnvoi(&s, &e); });
    aTemps(venir(QStringLiteral("Synchronisation : passe de réception")), [&s](Ecrivain& e) { passeReception(&s, &e); });
}

// True too when none came: the long write gave no progress report (it failed at once).
bool tousConclus(Scene& s)
{
    for (const auto& e : s.ecrivains) {
        if (e->fini) continue;
        // The upload pass has given the hand back: it is done once its rows are marked sent.
        if (e->attendMarques && envoisEnAttente(s) == 0) {
            e->finMs = s.ms();
            e->fini = true;
            continue;
        }
        return false;
    }
    return true;
}

// The long write commits in short batches: a side writer is written between two of them, while
// the long write goes on (its "after the return" column then reads negative), unless it waited
// for something else. One that came once the long write was over met nothing.
QString apres(const Scene& s, const Ecrivain& e)
{
    if (e.prevuMs > s.finLongue) return QStringLiteral("(venu après la fin)");
    return e.finMs >= 0 && e.finMs <= s.finLongue ? QStringLiteral("pendant l'écriture") : QStringLiteral("après la fin");
}

// What became of each side writer, read back from the tables it wrote.
void constater(Scene& s)
{
    for (const auto& p : s.ecrivains) {
        Ecrivain& e = *p;
        const QString quand = apres(s, e);
        if (!e.fini) {
            e.issue = QStringLiteral("non conclu %1 après la fin").arg(enMs(delaiConclusionMs));
        } else if (e.nom.startsWith(QStringLiteral("Caisse"))) {
            const Lignes l = bdd().rawQuery(QStringLiteral("SELECT COUNT(*) AS n, COALESCE(SUM(qte), 0) AS q FROM ventes WHERE id_produit = ? AND status = '3'"),
                                            {s.produitCaisse.value(QStringLiteral("id"))});
            const int n = l.value(0).value(QStringLiteral("n")).toInt();
            const double q = l.value(0).value(QStringLiteral("q")).toDouble();
            if (!e.erreur.isEmpty()) e.issue = QStringLiteral("échec : ") + e.erreur;
            else if (n == 1 && q == VentesServeurDonnees::pas()) e.issue = QStringLiteral("écrite une fois ") + quand;
            else e.issue = QStringLiteral("écrite, mais %1 ligne(s) pour %2 pièce(s)").arg(n).arg(q);
        } else if (e.nom.contains(QStringLiteral("page"))) {
            // A product of the page is anchored once its journal holds a movement: the opening
            // balance the page lays, or the entry a product imported meanwhile came with.
            int sansSolde = 0;
            for (const auto& r : std::as_const(s.pageLue))
                if (bdd().db()
                        .scalaire(QStringLiteral("SELECT COUNT(*) FROM entre_sorties WHERE barcode = ? AND idm = ? AND id_suc = ?"),
                                  {r.value(QStringLiteral("barcode")), idm, idSuc})
                        .toInt() == 0)
                    ++sansSolde;
            if (!e.erreur.isEmpty()) e.issue = QStringLiteral("échec : ") + e.erreur;
            else if (s.pageLue.isEmpty()) e.issue = QStringLiteral("page vide");
            else if (sansSolde == 0) e.issue = QStringLiteral("%1 stocks écrits une fois %2").arg(s.pageLue.size()).arg(quand);
            else e.issue = QStringLiteral("échec pour %1 produit(s) sur %2 (stock montré sans mouvement au journal)").arg(sansSolde).arg(s.pageLue.size());
        } else if (e.nom.contains(QStringLiteral("ligne"))) {
            const int n = bdd().db()
                              .scalaire(QStringLiteral("SELECT COUNT(*) FROM inventaire_lignes WHERE code = ? AND barcode = ?"), {s.sessionAutre, s.barcodeCompte})
                              .toInt();
            if (!e.erreur.isEmpty()) e.issue = QStringLiteral("échec : ") + e.erreur;
            else if (n == 1) e.issue = QStringLiteral("écrite une fois ") + quand;
            else e.issue = QStringLiteral("%1 ligne(s) écrite(s)").arg(n);
        } else if (e.nom.startsWith(QStringLiteral("Réseau"))) {
            if (e.statut == 200 && e.refus == 0) e.issue = QStringLiteral("faite du premier coup ") + quand;
            else if (e.statut == 200) e.issue = QStringLiteral("refusée (occupé) %1 fois, renvoyée, faite ").arg(e.refus) + quand;
            else e.issue = QStringLiteral("échec : réponse %1 après %2 refus").arg(e.statut).arg(e.refus);
        } else if (e.nom.contains(QStringLiteral("envoi"))) {
            const int restant = envoisEnAttente(s);
            if (!e.erreur.isEmpty()) e.issue = QStringLiteral("échec : ") + e.erreur;
            else if (!e.passeLancee && e.restantAuRetour == 0) e.issue = QStringLiteral("mesure faussée : lignes envoyées avant l'écriture longue");
            else if (restant > 0) e.issue = QStringLiteral("échec : %1 ligne(s) sur %2 non envoyée(s)").arg(restant).arg(s.nbEnvoi);
            else if (!e.passeLancee) e.issue = QStringLiteral("reportée, envoyée une fois ") + quand;
            else if (e.restantAuRetour == 0) e.issue = QStringLiteral("envoyée une fois ") + quand;
            else e.issue = QStringLiteral("passe en échec (%1 ligne(s) non marquées), envoyée par une passe suivante").arg(e.restantAuRetour);
        } else {
            const int n = bdd().db().scalaire(QStringLiteral("SELECT COUNT(*) FROM ventes WHERE iu LIKE ?"), {s.prefixeRecu + QLatin1Char('%')}).toInt();
            if (!e.erreur.isEmpty()) e.issue = QStringLiteral("échec : ") + e.erreur;
            else if (n == s.nbRecu) e.issue = QStringLiteral("%1 ventes reçues, écrites une fois ").arg(n) + quand;
            else e.issue = QStringLiteral("échec : %1 vente(s) sur %2 reçues — %3").arg(n).arg(s.nbRecu).arg(JournalPullService::instance().dernierResume());
        }
    }
}

// ---- The long write, timed

struct Mesure {
    QElapsedTimer depuis;
    bench::Veilleur* veilleur = nullptr;
    Scene* scene = nullptr;
    double ms = 0, arretPendantMs = 0, arretApresMs = 0;
    double journalMaxMo = 0;   // the log's file at its largest while the long write ran
    bool fini = false;
    QString erreur;
    qint64 lignes = 0;
};

// Taken in the coroutine right after the long write gave its result back, not when the loop that
// waits for it next looks: a side writer's own loop may be the one running then.
void terminer(Mesure* m)
{
    m->ms = m->depuis.nsecsElapsed() / 1e6;
    m->arretPendantMs = m->veilleur->relever();
    if (m->scene) m->scene->finLongue = m->scene->ms();
    m->fini = true;
}

// With BENCH_LONGUE_TRACE set, each statement of the program's connection that runs 20 ms or
// more during a timed run is printed on standard error, with when it ended on the run's clock:
// where the interface thread spends the time it is held.
class TraceLente {
public:
    explicit TraceLente(const QElapsedTimer& horloge)
    {
        if (!qEnvironmentVariableIsSet("BENCH_LONGUE_TRACE")) return;
        _h = bdd().db().handle();
        sqlite3_trace_v2(_h, SQLITE_TRACE_PROFILE, &TraceLente::profil, const_cast<QElapsedTimer*>(&horloge));
    }
    ~TraceLente()
    {
        if (_h) sqlite3_trace_v2(_h, 0, nullptr, nullptr);
    }
    TraceLente(const TraceLente&) = delete;
    TraceLente& operator=(const TraceLente&) = delete;

private:
    static int profil(unsigned, void* horloge, void* st, void* duree)
    {
        const double ms = double(*static_cast<sqlite3_int64*>(duree)) / 1e6;
        if (ms < 20) return 0;
        char* sql = sqlite3_expanded_sql(static_cast<sqlite3_stmt*>(st));
        fprintf(stderr, "LENTE %8.0f ms à %8.0f ms  %.200s\n", ms, static_cast<QElapsedTimer*>(horloge)->nsecsElapsed() / 1e6, sql ? sql : "?");
        sqlite3_free(sql);
        return 0;
    }
    sqlite3* _h = nullptr;
};

using PremierRapport = std::function<void()>;
using Longue = std::function<QCoro::Task<>(Mesure*, PremierRapport)>;

// Runs the long write with the event loop running; with a scene, fires its side writers at the
// first progress report and then waits for each of them to conclude.
Mesure mesurer(const Longue& longue, Scene* scene)
{
    Mesure m;
    bench::Veilleur v;
    m.veilleur = &v;
    m.scene = scene;
    PremierRapport premier;
    if (scene) premier = [scene] { lancerEcrivains(*scene); };
    if (scene) scene->horloge.start();
    m.depuis.start();
    const TraceLente trace(m.depuis);
    // The log's file, looked at every 10 ms while the long write runs.
    const QString cheminJournal = bdd().chemin() + QStringLiteral("-wal");
    QTimer journal;
    QObject::connect(&journal, &QTimer::timeout, [&m, &cheminJournal] {
        if (!m.fini) m.journalMaxMo = std::max(m.journalMaxMo, QFileInfo(cheminJournal).size() / 1048576.0);
    });
    journal.start(10);
    longue(&m, premier);
    while (!m.fini) bench::attendreEvenement();
    journal.stop();
    if (scene) {
        QElapsedTimer regard;
        regard.start();
        while (!tousConclus(*scene) && scene->ms() - scene->finLongue < delaiConclusionMs) {
            bench::attendreEvenement();
            // The upload's marks are looked for a few times a second, not at each tick.
            while (regard.elapsed() < 50) bench::attendreEvenement();
            regard.restart();
        }
        m.arretApresMs = v.relever();
        constater(*scene);
    }
    return m;
}

// Runs the event loop until `fini()`, looking again at least every 50 ms.
template <class F> void boucleJusqua(F&& fini)
{
    QTimer reveil;
    reveil.start(50);
    while (!fini()) bench::attendreEvenement();
}

// Nothing of the scheduler's left running nor armed for a while (its passes, the download steps
// they start, a pass asked again), no worker nor copy of the log either: what follows meets only
// the side writers.
void attendreCalme()
{
    auto& sync = AutoSyncService::instance();
    QElapsedTimer calme;
    calme.start();
    boucleJusqua([&] {
        if (sync.passeEnCours() || sync.debounceArme() || sync.kickArme()) calme.restart();
        return calme.elapsed() >= 2'500;
    });
    auCalme();
}

void attendreTache(QCoro::Task<>&& t) { bench::executer(std::move(t)); }

// The program around the side writers: the demo server in a process of its own, the
// local-network server listening on loopback, and the scheduler started as the program starts
// it, its start-up jobs (the first pass, the stock's healing) let run to their end.
struct Environnement {
    bench::ServeurEnfant serveur;
    quint16 port = 0;
    QByteArray cle;
    Environnement()
    {
        port = [] {
            QTcpServer libre;
            libre.listen(QHostAddress::LocalHost, 0);
            return libre.serverPort();
        }();
        qputenv("ZOLT_PORT_SERVEUR_LOCAL", QByteArray::number(port));
        attendreTache(ServeurLocal::instance().startServer(QStringLiteral("127.0.0.1")));
        cle = bench::executer(ServeurLocal::cleReseau()).toUtf8();
        AutoSyncService::instance().start();
        QElapsedTimer t;
        t.start();
        boucleJusqua([&] { return t.elapsed() >= AutoSyncService::secondJobMs + 1'000; });
        attendreCalme();
    }
    ~Environnement()
    {
        ServeurLocal::instance().stopServer();
        qunsetenv("ZOLT_PORT_SERVEUR_LOCAL");
        auRepos();
    }
};

// Before a run with side writers: the demo server holds sales of another device to download, this
// device holds sales waiting for upload, and a second count session is open.
void preparerScene(Scene& s, const Environnement& env, int numero)
{
    // A product of its own at each run (the till's line of a product is added to), with its 50 in
    // stock: one without a journal, away from the pages the count screen opens.
    s.produitCaisse =
        bdd().rawQuery(QStringLiteral("SELECT * FROM produits WHERE id = ?"), {idProduit(sansJournal - 1 - numero % std::max(1, sansJournal / 2))}).value(0);
    if (s.produitCaisse.isEmpty()) qFatal("le produit de la caisse manque");
    s.idReseau1 = QByteArray::number(idProduit(sansJournal + 2));
    s.idReseau2 = QByteArray::number(idProduit(sansJournal + 3));
    s.barcodeCompte = QString::fromLatin1(code(produitsBranche - 1));
    s.sessionAutre = bench::executer(InventaireService().creer(QStringLiteral("2026-12-15"), idSuc, QStringLiteral("Second comptage")));
    s.page = numero % std::max(1, sansJournal / InventaireService::taillePage);
    s.prefixeEnvoi = QStringLiteral("ENVOI%1_").arg(numero);
    s.prefixeRecu = QStringLiteral("AUTRE%1_").arg(numero);
    s.port = env.port;
    s.cle = env.cle;

    const QString jour = Horloge::maintenant().date().toString(QStringLiteral("yyyy-MM-dd"));
    QJsonArray autres;
    for (int i = 0; i < s.nbRecu; ++i) {
        const int k = sansJournal + 10 + i;
        autres.append(QJsonObject{{"iu", s.prefixeRecu + QString::number(i)}, {"barcode", QString::fromLatin1(code(k))}, {"qte", 1}, {"pv", 3},
                                  {"pa", 2}, {"tot_pv", 3}, {"id_produit", QString::number(idProduit(k))}, {"produit", "P"}, {"status", "0"},
                                  {"idm", idm}, {"id_suc", idSuc}, {"facture", QStringLiteral("FA%1").arg(i)}, {"devise", "FC"},
                                  {"date_operation", jour}, {"_lid", i + 1}});
    }
    const ReponseApi r = bench::executer(ApiHttp::instance().postLecture(
        QStringLiteral("/zolt/mob/api_auto_sync.php"),
        champsDe("action", QStringLiteral("sync_ventes"), "idm", idm, "data", QString::fromUtf8(QJsonDocument(autres).toJson(QJsonDocument::Compact))),
        std::chrono::seconds(60)));
    if (!r.succes()) qFatal("le serveur de démonstration a refusé les ventes de l'autre appareil");
    attendreCalme();

    // Written raw and last, the run following at once: the gateway would tell the scheduler, and
    // a pass before the run would send them.
    brut("BEGIN");
    const QByteArray jourBrut = jour.toLatin1(), prefixe = s.prefixeEnvoi.toLatin1();
    bench::insererBrut("INSERT INTO ventes (produit, barcode, qte, pv, tot_pv, pa, tot_pa, idm, id_suc, status, nature, etat, iu, facture, devise, "
                       "date_operation) VALUES ('P', ?, 1, 3, 3, 2, 2, 'M1', 'S1', '0', 'Produit', 'no', ?, ?, 'FC', ?)",
                       s.nbEnvoi, [&](sqlite3_stmt* st, int i) {
                           bench::lierTexte(st, 1, code(sansJournal + 40 + i));
                           bench::lierTexte(st, 2, prefixe + QByteArray::number(i));
                           bench::lierTexte(st, 3, "FE" + QByteArray::number(i));
                           bench::lierTexte(st, 4, jourBrut);
                       });
    brut("COMMIT");
}

// The table of one run with side writers.
void imprimer(const QString& titre, const Mesure& seule, const Mesure& avec, const Scene& s)
{
    const double ratio = seule.ms > 0 ? avec.ms / seule.ms : 0;
    ecrire(QStringLiteral("  %1 — seule %2, avec les écrivains %3 : x%4 (borne x%5) %6")
               .arg(titre, enMs(seule.ms), enMs(avec.ms), QLocale(QLocale::French).toString(ratio, 'f', 2),
                    QLocale(QLocale::French).toString(borneRatio, 'f', 1), ratio <= borneRatio ? QStringLiteral("— tenue") : QStringLiteral("— DÉPASSÉE")));
    ecrire(QStringLiteral("  journal au plus haut pendant l'écriture : %1 Mo seule, %2 Mo avec les écrivains")
               .arg(QLocale(QLocale::French).toString(seule.journalMaxMo, 'f', 0), QLocale(QLocale::French).toString(avec.journalMaxMo, 'f', 0)));
    ecrire(QStringLiteral("  plus long arrêt de la fenêtre pendant l'écriture : %1 seule, %2 avec les écrivains (borne %3) %4 ; après la fin : %5")
               .arg(enMs(seule.arretPendantMs), enMs(avec.arretPendantMs), enMs(borneArretMs),
                    avec.arretPendantMs <= borneArretMs ? QStringLiteral("— tenue") : QStringLiteral("— DÉPASSÉE"), enMs(avec.arretApresMs)));
    ecrire(QStringLiteral("  %1 %2 %3  %4").arg(QStringLiteral("écrivain").leftJustified(38), QStringLiteral("attente").rightJustified(11),
                                                  QStringLiteral("après retour").rightJustified(13), QStringLiteral("issue")));
    for (const auto& e : s.ecrivains) {
        const double attente = e->finMs >= 0 ? e->finMs - e->prevuMs : -1;
        const double dela = e->finMs - s.finLongue;
        ecrire(QStringLiteral("  %1 %2 %3  %4")
                   .arg(e->nom.leftJustified(38), (attente >= 0 ? enMs(attente) : QStringLiteral("—")).rightJustified(11),
                        (e->finMs >= 0 ? enMs(dela) : QStringLiteral("—")).rightJustified(13), e->issue));
    }
}

// The pairs' figures as counters: the long write's time with the side writers is the run's time.
struct Bilan {
    std::vector<double> seules, avecs, ratios, arrets;
    int echecs = 0;
    double attenteMax = 0;
    void ajouter(const Mesure& seule, const Mesure& avec, const Scene& s)
    {
        seules.push_back(seule.ms);
        avecs.push_back(avec.ms);
        ratios.push_back(seule.ms > 0 ? avec.ms / seule.ms : 0);
        arrets.push_back(avec.arretPendantMs);
        for (const auto& e : s.ecrivains) {
            if (!e->fini || e->issue.contains(QStringLiteral("échec"))) ++echecs;
            if (e->finMs >= 0) attenteMax = std::max(attenteMax, e->finMs - e->prevuMs);
        }
    }
    static double pire(const std::vector<double>& v) { return v.empty() ? 0 : *std::max_element(v.begin(), v.end()); }
    static double milieu(std::vector<double> v)
    {
        if (v.empty()) return 0;
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    }
    void rapporter(benchmark::State& state) const
    {
        state.counters["seule_ms"] = milieu(seules);
        state.counters["avec_ms"] = milieu(avecs);
        state.counters["ratio_max"] = pire(ratios);
        state.counters["cible_ratio"] = borneRatio;
        state.counters["arret_max_ms"] = pire(arrets);
        state.counters["cible_arret_ms"] = borneArretMs;
        state.counters["attente_max_ms"] = attenteMax;
        state.counters["echecs"] = echecs;
    }
};

// Each iteration is a pair of runs made in the same state of the machine: the long write alone,
// then with the side writers of a scene; the iteration's time is the second's.
template <class Seule, class Avec> void paires(benchmark::State& state, const QString& titre, Seule&& seule, Avec&& avec)
{
    Bilan bilan;
    int numero = 0;
    for (auto _ : state) {
        const Mesure m1 = seule();
        Scene s;
        const Mesure m2 = avec(s, numero++);
        ecrire(QStringLiteral("%1 (tour %2)").arg(titre).arg(numero));
        imprimer(titre.section(QLatin1Char(' '), 0, 0), m1, m2, s);
        bilan.ajouter(m1, m2, s);
        state.SetIterationTime(m2.ms / 1e3);
    }
    bilan.rapporter(state);
}

// Each iteration: the long write alone, then once per side writer with that writer alone, so
// that none waits behind another: how long each one waited and what became of it, on its own.
template <class Seule, class Avec> void unParUn(benchmark::State& state, const QString& titre, Seule&& seule, Avec&& avec)
{
    std::vector<double> ratios, arrets;
    double attenteMax = 0;
    int echecs = 0, numero = 0, tour = 0;
    for (auto _ : state) {
        const Mesure m1 = seule();
        double total = 0;
        ecrire(QStringLiteral("%1, un écrivain à la fois (tour %2) — seule %3, plus long arrêt %4")
                   .arg(titre)
                   .arg(++tour)
                   .arg(enMs(m1.ms), enMs(m1.arretPendantMs)));
        ecrire(QStringLiteral("  %1 %2 %3 %4 %5 %6  %7")
                   .arg(QStringLiteral("écrivain").leftJustified(38), QStringLiteral("écriture").rightJustified(11), QStringLiteral("ratio").rightJustified(6),
                        QStringLiteral("arrêt max").rightJustified(10), QStringLiteral("attente").rightJustified(11),
                        QStringLiteral("après retour").rightJustified(13), QStringLiteral("issue")));
        for (int k = 0; k < nbEcrivains; ++k) {
            Scene s;
            s.seul = k;
            const Mesure m2 = avec(s, 200 + numero++);
            total += m2.ms;
            const double ratio = m1.ms > 0 ? m2.ms / m1.ms : 0;
            ratios.push_back(ratio);
            arrets.push_back(m2.arretPendantMs);
            if (s.ecrivains.empty()) {
                ecrire(QStringLiteral("  l'écriture longue n'a donné aucun rapport : aucun écrivain n'est venu"));
                ++echecs;
                continue;
            }
            const Ecrivain& e = *s.ecrivains.front();
            if (!e.fini || e.issue.contains(QStringLiteral("échec"))) ++echecs;
            if (e.finMs >= 0) attenteMax = std::max(attenteMax, e.finMs - e.prevuMs);
            ecrire(QStringLiteral("  %1 %2 %3 %4 %5 %6  %7")
                       .arg(e.nom.leftJustified(38), enMs(m2.ms).rightJustified(11),
                            (QStringLiteral("x") + QLocale(QLocale::French).toString(ratio, 'f', 2)).rightJustified(6),
                            enMs(m2.arretPendantMs).rightJustified(10), (e.finMs >= 0 ? enMs(e.finMs - e.prevuMs) : QStringLiteral("—")).rightJustified(11),
                            (e.finMs >= 0 ? enMs(e.finMs - s.finLongue) : QStringLiteral("—")).rightJustified(13), e.issue));
        }
        state.SetIterationTime(total / 1e3);
    }
    state.counters["ratio_max"] = Bilan::pire(ratios);
    state.counters["cible_ratio"] = borneRatio;
    state.counters["arret_max_ms"] = Bilan::pire(arrets);
    state.counters["cible_arret_ms"] = borneArretMs;
    state.counters["attente_max_ms"] = attenteMax;
    state.counters["echecs"] = echecs;
}

// ---- The products import

// A fresh home holding the branch's products, no journal.
struct Boutique {
    QTemporaryDir dossier;
    Boutique()
    {
        bench::ouvrirMaison(dossier, reglages());
        semer(0);
    }
    ~Boutique() { reinitialiserServices(); }
};

QList<LigneImport> lignesAImporter()
{
    static const char* categories[] = {"Hygiène", "Alimentation", "Boissons", "Fournitures", "Divers"};
    SpreadsheetReader::Table t = ProduitsExcelService::modeleRows().mid(0, 1);
    t.reserve(lignesImport + 1);
    for (int i = 0; i < lignesImport; ++i)
        t << QStringList{QStringLiteral("Article importé %1").arg(i), QString::number(500 + i % 300), QString::number(700 + i % 400),
                         QString::number(1 + i % 60), QString::fromUtf8(categories[i % 5]), QString::number(i % 20), QString(), QStringLiteral("Produit"),
                         QStringLiteral("8%1").arg(i, 12, 10, QLatin1Char('0')), i % 7 == 0 ? QStringLiteral("USD") : QStringLiteral("FC")};
    return ProduitsExcelService::parser(t);
}

QCoro::Task<> importerSuivi(QList<LigneImport> lignes, Mesure* m, PremierRapport premier)
{
    ProduitsExcelService service(DatabaseService::instance());
    bool vu = false;
    try {
        auto t = service.importer(std::move(lignes), [&vu, premier](int, int) {
            if (!vu && premier) premier();
            vu = true;
        });
        const ResultatImport r = co_await t;
        m->lignes = r.imported;
    } catch (const std::exception& e) {
        m->erreur = texte(e);
    }
    terminer(m);
}

Mesure importer(Scene* scene)
{
    QList<LigneImport> lignes = lignesAImporter();
    // A run with side writers keeps the scheduler its environment started, calm since its scene
    // was laid.
    if (scene) auCalme();
    else auRepos();
    return mesurer([&lignes](Mesure* m, PremierRapport p) { return importerSuivi(std::move(lignes), m, std::move(p)); }, scene);
}

void verifierImport(benchmark::State& state, const Mesure& m)
{
    if (!m.erreur.isEmpty()) state.SkipWithError(("l'import a échoué : " + m.erreur).toStdString().c_str());
    else if (m.lignes != lignesImport) state.SkipWithError("l'import n'a pas écrit chaque produit");
}

QString titreImport() { return QStringLiteral("Import de %1 produits dans une branche de %2").arg(nombre(lignesImport), nombre(produitsBranche)); }

Mesure importSeul(benchmark::State& state)
{
    Boutique b;
    const Mesure m = importer(nullptr);
    verifierImport(state, m);
    auRepos();
    return m;
}

Mesure importAvec(benchmark::State& state, Scene& s, int numero)
{
    Boutique b;
    Environnement env;
    preparerScene(s, env, numero);
    const Mesure m = importer(&s);
    verifierImport(state, m);
    return m;
}

void ImportProduits(benchmark::State& state)
{
    paires(
        state, titreImport(), [&state] { return importSeul(state); }, [&state](Scene& s, int numero) { return importAvec(state, s, numero); });
    state.counters["lignes"] = lignesImport;
}

void ImportProduitsUnParUn(benchmark::State& state)
{
    unParUn(
        state, titreImport(), [&state] { return importSeul(state); }, [&state](Scene& s, int numero) { return importAvec(state, s, numero); });
    state.counters["lignes"] = lignesImport;
}

// The floor: the import's durable rows (its categories, every column of each product, an opening
// movement for each) by prepared inserts in one transaction on the program's connection, the
// values already at hand.
void ImportProduitsBrut(benchmark::State& state)
{
    for (auto _ : state) {
        Boutique b;
        auRepos();
        sqlite3* h = bdd().db().handle();
        QElapsedTimer t;
        t.start();
        brut("BEGIN IMMEDIATE");
        brut("INSERT OR REPLACE INTO categories (categorie, etat, id_enligne, idm, status) VALUES ('Hygiène', 'no', 0, 'M1', '0'), "
             "('Alimentation', 'no', 0, 'M1', '0'), ('Boissons', 'no', 0, 'M1', '0'), ('Fournitures', 'no', 0, 'M1', '0'), ('Divers', 'no', 0, 'M1', '0')");
        sqlite3_stmt *p = nullptr, *mv = nullptr;
        sqlite3_prepare_v2(h,
                           "INSERT OR REPLACE INTO produits (barcode, dateexp, devise, emplacement, etat, fournisseur, id_categorie, id_suc, idm, iu, "
                           "nature, pa, point, prix_gros, produit, pv, qte, qte_par_gros, remise, status, stoc_risque, tot_pa, tot_pv, tva, unite_base, "
                           "unite_gros) VALUES (?1, '', ?2, '', 'no', '', '0', 'S1', 'M1', ?3, 'Produit', ?4, 0, 0, ?5, ?6, ?7, 0, 0, '0', ?8, ?9, ?10, 0, '', '')",
                           -1, &p, nullptr);
        sqlite3_prepare_v2(h,
                           "INSERT OR REPLACE INTO entre_sorties (barcode, date_operation, destination, etat, fournisseur, id_suc, id_user, idm, iu, num, "
                           "numero_facture, operation, pa, produit, provenance, pv, qte, qte_detail, qte_gros, qte_par_gros, status, type_entree, user, "
                           "id_produit) VALUES (?1, '2026-12-15', 'S1', 'no', '', 'S1', 'agent@exemple.cd', 'M1', ?2, ?3, ?2, 'Entree', ?4, ?5, 'stock', ?6, "
                           "?7, 0, 0, 0, '0', '', 'Agent', ?8)",
                           -1, &mv, nullptr);
        for (int i = 0; i < lignesImport; ++i) {
            const QByteArray bc = "8" + QByteArray::number(i).rightJustified(12, '0'), nom = "Article importé " + QByteArray::number(i),
                             iu = "IMP" + QByteArray::number(i), e = "E" + QByteArray::number(i), num = "ELagent@exemple.cd_" + QByteArray::number(i);
            const double pa = 500 + i % 300, pv = 700 + i % 400, qte = 1 + i % 60;
            bench::lierTexte(p, 1, bc);
            sqlite3_bind_text(p, 2, i % 7 == 0 ? "USD" : "FC", -1, SQLITE_STATIC);
            bench::lierTexte(p, 3, iu);
            sqlite3_bind_double(p, 4, pa);
            bench::lierTexte(p, 5, nom);
            sqlite3_bind_double(p, 6, pv);
            sqlite3_bind_double(p, 7, qte);
            sqlite3_bind_int(p, 8, i % 20);
            sqlite3_bind_double(p, 9, pa * qte);
            sqlite3_bind_double(p, 10, pv * qte);
            if (sqlite3_step(p) != SQLITE_DONE) std::abort();
            sqlite3_reset(p);
            bench::lierTexte(mv, 1, bc);
            bench::lierTexte(mv, 2, e);
            bench::lierTexte(mv, 3, num);
            sqlite3_bind_double(mv, 4, pa);
            bench::lierTexte(mv, 5, nom);
            sqlite3_bind_double(mv, 6, pv);
            sqlite3_bind_double(mv, 7, qte);
            sqlite3_bind_int64(mv, 8, sqlite3_last_insert_rowid(h));
            if (sqlite3_step(mv) != SQLITE_DONE) std::abort();
            sqlite3_reset(mv);
        }
        sqlite3_finalize(p);
        sqlite3_finalize(mv);
        brut("COMMIT");
        state.SetIterationTime(t.nsecsElapsed() / 1e9);
        bdd().db().attendreCopieJournal();
    }
    state.counters["lignes"] = lignesImport;
}

// ---- The inventory's validation

// One home for every validation run: the branch with its journal of millions of movements.
struct Depot {
    QTemporaryDir dossier;
    Depot()
    {
        bench::ouvrirMaison(dossier, reglages());
        semer(nbMouvements);
        bench::effacerEnSortant(dossier);
    }
};

Depot& depot()
{
    static Depot* d = new Depot;
    return *d;
}

// The products counted at run `tour`: others at each run, among those with a journal (7 is prime
// to their number, so one run's products are distinct).
QString compte(int tour, int k)
{
    const int avecJournal = produitsBranche - sansJournal;
    return QString::fromLatin1(code(sansJournal + int((qint64(tour) * nbComptes + k) * 7 % avecJournal)));
}

// A session of counts, each one more than its product's stock as the count screen shows it (its
// page lays the opening balance and recomputes the stock first), saved as the clerk types them.
QString preparerSession(int tour)
{
    InventaireService inventaire;
    QStringList codes;
    for (int k = 0; k < nbComptes; ++k) codes << compte(tour, k);
    return bench::sessionComptee(inventaire, codes, idSuc, idm);
}

QCoro::Task<> validerSuivi(QString session, Mesure* m, PremierRapport premier)
{
    InventaireService inventaire;
    bool vu = false;
    try {
        auto t = inventaire.valider(session, idSuc, [&vu, premier](int, int) {
            if (!vu && premier) premier();
            vu = true;
        });
        const QVariantMap r = co_await t;
        m->lignes = r.value(QStringLiteral("nb_ecarts")).toInt();
    } catch (const std::exception& e) {
        m->erreur = texte(e);
    }
    terminer(m);
}

int tourInventaire = 0;

// A run alone: the session prepared, then the validation timed once the scheduler is calm.
Mesure validerSeule()
{
    attendreCalme();
    const QString session = preparerSession(tourInventaire++);
    attendreCalme();
    return mesurer([session](Mesure* m, PremierRapport p) { return validerSuivi(session, m, std::move(p)); }, nullptr);
}

void verifierValidation(benchmark::State& state, const Mesure& m)
{
    if (!m.erreur.isEmpty()) state.SkipWithError(("la validation a échoué : " + m.erreur).toStdString().c_str());
    else if (m.lignes != nbComptes) state.SkipWithError("l'inventaire n'a pas ajusté chaque produit compté");
}

QString titreValidation() { return QStringLiteral("Validation de %1 comptages sur %2 mouvements").arg(nombre(nbComptes), nombre(nbMouvements)); }

Mesure validationSeule(benchmark::State& state)
{
    const Mesure m = validerSeule();
    verifierValidation(state, m);
    return m;
}

Mesure validationAvec(benchmark::State& state, const Environnement& env, Scene& s, int numero)
{
    attendreCalme();
    const QString session = preparerSession(tourInventaire++);
    preparerScene(s, env, numero);
    const Mesure m = mesurer([session](Mesure* m, PremierRapport p) { return validerSuivi(session, m, std::move(p)); }, &s);
    verifierValidation(state, m);
    return m;
}

// The environment of the validations is made once, with the base, before any session lays
// opening balances: the scheduler's start-up healing of the stock then has none to weigh (it
// walks the journal once per opening balance laid). Both runs of each pair meet the same
// scheduler, the passes that follow each validation included. Let go of before the program ends.
std::unique_ptr<Environnement> environnementDepot;

Environnement& environnementValidation()
{
    depot();
    if (!environnementDepot) environnementDepot = std::make_unique<Environnement>();
    return *environnementDepot;
}

void ValidationInventaire(benchmark::State& state)
{
    Environnement& env = environnementValidation();
    paires(
        state, titreValidation(), [&state] { return validationSeule(state); },
        [&state, &env](Scene& s, int numero) { return validationAvec(state, env, s, 100 + numero); });
    state.counters["mouvements"] = nbMouvements;
}

void ValidationInventaireUnParUn(benchmark::State& state)
{
    Environnement& env = environnementValidation();
    unParUn(
        state, titreValidation(), [&state] { return validationSeule(state); },
        [&state, &env](Scene& s, int numero) { return validationAvec(state, env, s, 100 + numero); });
    state.counters["mouvements"] = nbMouvements;
}

// The floor: the same rows written on sqlite3, one movement inserted and one stock moved per
// counted product and the session closed, in one transaction, under the same triggers.
void ValidationInventaireBrute(benchmark::State& state)
{
    environnementValidation();
    bench::ValidationBrute validation(bdd().db().handle(), "M1", "S1");
    for (auto _ : state) {
        attendreCalme();
        const int tour = 1'000 + tourInventaire++;
        QElapsedTimer t;
        t.start();
        validation.valider("BEGIN IMMEDIATE", tour, nbComptes, compte);
        state.SetIterationTime(t.nsecsElapsed() / 1e9);
    }
    state.counters["mouvements"] = nbMouvements;
}

const bool enregistres = [] {
    auto manuel = [](const char* nom, void (*f)(benchmark::State&), int n) {
        benchmark::RegisterBenchmark(nom, f)->Unit(benchmark::kMillisecond)->Iterations(n)->UseManualTime();
    };
    manuel("ImportProduits/avec_ecrivains", ImportProduits, tours);
    manuel("ImportProduits/un_ecrivain_a_la_fois", ImportProduitsUnParUn, 1);
    manuel("ImportProduits/sqlite_brut", ImportProduitsBrut, tours);
    manuel("ValidationInventaire/avec_ecrivains", ValidationInventaire, tours);
    manuel("ValidationInventaire/un_ecrivain_a_la_fois", ValidationInventaireUnParUn, 1);
    manuel("ValidationInventaire/sqlite_brut", ValidationInventaireBrute, tours);
    return true;
}();
}

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The demo server's process and the local-network server go with the window's loop still here.
    environnementDepot.reset();
    return 0;
}
