// The learners of a school's local network on a branch of 20,000 learners and 200,000 fee
// payments: the serving device's search at each keystroke, as its screen lives it (the search,
// the list refilled, laid out and drawn) and as the data alone, and the client's list route over
// loopback, its first page as a client asks for it (target p95 under 30 ms) and whole, beside the
// same query on raw sqlite3 and the former ways; the collection list of a 300-learner class for a
// fee other than the school fee (PDF included) and the merge of a 10,000-learner download.
#include "mesures.h"
#include "components/icone.h"
#include "ecole/apprenants_reseau_donnees.h"
#include "ecole/apprenants_reseau_screen.h"
#include "ecole/rapport_ecole.h"
#include "plateforme/horloge.h"
#include "plateforme/secrets.h"
#include "services/database_service.h"
#include "services/sync_json.h"
#include "synchronisation/client_serveur_local.h"
#include "synchronisation/server_api.h"
#include <QApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QListView>
#include <QStandardItemModel>
#include <QTcpServer>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <functional>
#include <qcoro/qcorotask.h>
#include <sqlite3.h>

using namespace zolt;
using zolt::bench::Chrono;

namespace {

constexpr int apprenants = 20'000;
constexpr int paiements = 200'000;
// Names and a phone number typed letter by letter, then a sex and a class. Six of the twelve texts
// have fewer than three characters and cannot use the index of pieces; six can. Sixty rounds run
// each text five times.
const QStringList frappes{"N", "No", "Nom", "Nom1", "Nom12", "Nom123", "Nom1234", "0", "08", "081", "M", "C3"};

struct Ecole {
    QTemporaryDir dossier;
    // Set by the constructor and read by RouteListe to address and call the server.
    quint16 port = 0;
    QString cle;
    // The order matters: the database is opened and filled first, then a port is chosen and
    // published in the environment, and only then does the server start.
    Ecole()
    {
        bench::ouvrirMaison(dossier, {{"idm", "M1"}, {"idsuc", "S1"}, {"nom", "Agent"}, {"devise", "USD"}, {"annee", "2025-2026"}});
        DatabaseService::instance().transaction([](Transaction& t) {
            auto& db = t.db();
            // Three hundred learners to a class: a / 300 gives C0 to C66, the last with 200. Here
            // iu differs from code (IU7 and MAT000007), and FusionTelechargement builds its
            // records with the same two forms.
            for (int a = 0; a < apprenants; ++a)
                db.execute(QStringLiteral("INSERT INTO apprenants (nom, postnom, prenom, sexe, classe, section, optiona, code, iu, idm, id_suc, tot_frais, "
                                          "tel_tutaire, status) VALUES (?, ?, ?, ?, ?, 'SC', 'BIO', ?, ?, 'M1', 'S1', 500, ?, '0')"),
                           {QStringLiteral("Nom%1").arg(a), QStringLiteral("Post%1").arg(a % 311), QStringLiteral("Prenom%1").arg(a % 977),
                            a % 2 ? QStringLiteral("M") : QStringLiteral("F"), QStringLiteral("C%1").arg(a / 300),
                            QStringLiteral("MAT%1").arg(a, 6, 10, QLatin1Char('0')), QStringLiteral("IU%1").arg(a),
                            QStringLiteral("08%1").arg(a, 8, 10, QLatin1Char('0'))});
            // Ten payments of 10 per learner, all in 2025-2026. Where a is a multiple of 3, four
            // of them are TRANS, which makes 40; the other learners have three, which makes 30.
            for (int p = 0; p < paiements; ++p)
                db.execute(QStringLiteral("INSERT INTO ventes (iu, facture, barcode, id_categorie, operation, pv, tot_pv, devise, nature, date_operation, "
                                          "idm, id_suc, status) VALUES (?, ?, ?, ?, '2025-2026', 10, 10, 'USD', 'PAIEMENT FRAIS', '2025-10-01', 'M1', 'S1', 0)"),
                           {QStringLiteral("V%1").arg(p), QStringLiteral("FS%1").arg(p), QStringLiteral("MAT%1").arg(p % apprenants, 6, 10, QLatin1Char('0')),
                            p % 3 ? QStringLiteral("FRSC") : QStringLiteral("TRANS")});
            // Defines the fee that RecouvrementAutreFrais asks for. Against its amount of 40, one
            // learner in three has paid in full and the others still owe 10.
            db.execute(QStringLiteral("INSERT INTO fraisAutres (code, nom, montant, idm, id_suc, status, iu) VALUES ('TRANS', 'Transport', 40, 'M1', 'S1', '0', 'F1')"));
        });
        QTcpServer libre;
        // Port 0 lets the system pick a free port, so a run does not collide with a server already
        // listening on a fixed one.
        libre.listen(QHostAddress::LocalHost, 0);
        port = libre.serverPort();
        // The port number is read before this close, since a closed QTcpServer reports 0, and the
        // port is released so that the local server can bind it.
        libre.close();
        qputenv("ZOLT_PORT_SERVEUR_LOCAL", QByteArray::number(port));
        bench::executer(ServeurLocal::instance().startServer(QStringLiteral("127.0.0.1")));
        cle = bench::executer(Secrets::lire(QString::fromLatin1(ServeurLocal::cleSecrete))).value_or(QString());
    }
};

Ecole& ecole()
{
    // Created on first use, after main has built the QApplication that the server's sockets and
    // event loop need. Later benchmarks share the same database and server.
    static Ecole e;
    return e;
}

// Tests the condition first, so one that already holds returns at once, then again after each
// wait. There is no time limit: the condition must be one that the event loop will make true.
void attendreQue(const std::function<bool()>& condition)
{
    while (!condition()) bench::attendreEvenement();
}

// A keystroke in the serving device's search field until its list is drawn again.
void FrappeEcran(benchmark::State& state)
{
    ecole();
    ApprenantsServeurScreen ecran;
    ecran.resize(1366, 800);
    ecran.show();
    // The screen's first load is awaited outside the measure; otherwise it could be taken for the
    // answer to the first keystroke.
    attendreQue([&] { return ecran.chargements() > 0; });
    // Found by object name, so renaming the field in the screen means changing the name here too.
    auto* champ = ecran.findChild<QLineEdit*>(QStringLiteral("champRecherche"));
    Chrono c;
    qint64 n = 0;
    int i = 0;
    for (auto _ : state)
        c.mesurer([&] {
            // Read before the text changes, so that a load which ends inside setText is still
            // counted as new.
            const int avant = ecran.chargements();
            // QLineEdit signals a change only when the text differs. Neighbouring texts in frappes
            // must therefore differ, the last and the first included, or no new load would come
            // and the wait would not end.
            champ->setText(frappes[i++ % frappes.size()]);
            attendreQue([&] { return ecran.chargements() > avant; });
            QCoreApplication::processEvents();
            // repaint draws at once, whereas update would only queue the drawing and leave it out
            // of the measure.
            ecran.vueListe()->viewport()->repaint();
            n = ecran.vueListe()->model()->rowCount();
        });
    bench::rapporterP95(state, c, 30, n);
}

// The former keystroke, for comparison: every matching row read whole, then one item a card with
// its text and icon, the view sizing each card.
void FrappeAncienne(benchmark::State& state)
{
    ecole();
    // Declared before the view so that it is destroyed after it: setModel does not give the view
    // ownership.
    QStandardItemModel modele;
    QListView vue;
    vue.setModel(&modele);
    vue.setSpacing(4);
    vue.setWordWrap(true);
    vue.resize(1366, 700);
    vue.show();
    Chrono c;
    qint64 n = 0;
    int i = 0;
    for (auto _ : state)
        c.mesurer([&] {
            // The whole rows are read here, and the loop below creates an item for each match,
            // even those far outside the visible part of the list.
            const Lignes liste = apprenants_reseau::rechercher(QStringLiteral("M1"), QStringLiteral("S1"), frappes[i++ % frappes.size()]);
            modele.clear();
            for (const auto& l : liste) {
                const QString nom = nomCompletReseau(l);
                auto* carte = new QStandardItem(icone(QStringLiteral("person"), QColor(0x75, 0x75, 0x75)),
                                                nom + QLatin1Char('\n') + texteEcole(l, "section") + QStringLiteral(" / ") + texteEcole(l, "optiona")
                                                    + QStringLiteral(" / ") + texteEcole(l, "classe") + QStringLiteral(" \n") + texteEcole(l, "code")
                                                    + QStringLiteral("   ·   ") + texteEcole(l, "tel_tutaire"));
                carte->setData(nom, Qt::AccessibleTextRole);
                // The model takes ownership of the item, and the clear at the next round deletes
                // it.
                modele.appendRow(carte);
            }
            QCoreApplication::processEvents();
            vue.viewport()->repaint();
            // Twenty rounds over twelve texts run the first eight twice and the last four once,
            // ending on "0", which matches all learners because the phone numbers start with 08.
            n = modele.rowCount();
        });
    bench::rapporterP95(state, c, 0, n);
}

// The list route's JSON as it was written before, for comparison: each key and each value made a
// QString and encoded again, row by row.
void JsonAncien(benchmark::State& state)
{
    ecole();
    Chrono c;
    qint64 n = 0;
    int i = 0;
    for (auto _ : state)
        c.mesurer([&] {
            const QByteArray motif = "%" + frappes[i++ % frappes.size()].toUtf8() + "%";
            QByteArray out("[");
            bool premiere = true;
            QStringList conditions;
            // One test per searched column, all on the numbered parameter ?1, so the pattern is
            // bound once however many columns there are. The raw statements further down number it
            // ?3 instead.
            for (const char* col : apprenants_reseau::colonnesRecherche) conditions << QString::fromLatin1(col) + QStringLiteral(" LIKE ?1");
            bdd().db().parcourir(QStringLiteral("SELECT * FROM apprenants WHERE idm = ?2 AND id_suc = ?3 AND status = '0' AND (") + conditions.join(QStringLiteral(" OR ")) + QLatin1Char(')'),
                                 {QString::fromUtf8(motif), QStringLiteral("M1"), QStringLiteral("S1")}, [&](sqlite3_stmt* st) {
                                     // The comma goes before every object but the first, so a
                                     // search without a match gives a plain [].
                                     if (!premiere) out += ',';
                                     premiere = false;
                                     out += '{';
                                     for (int col = 0; col < sqlite3_column_count(st); ++col) {
                                         if (col) out += ',';
                                         ecrireTexteJson(out, QString::fromUtf8(sqlite3_column_name(st, col)));
                                         out += ':';
                                         // The case follows the type stored in this row and not
                                         // the column's declared type, so a text '0' is written as
                                         // a string and an integer 0 as a number. NULL and blobs
                                         // both become null.
                                         switch (sqlite3_column_type(st, col)) {
                                         case SQLITE_INTEGER: out += QByteArray::number(sqlite3_column_int64(st, col)); break;
                                         case SQLITE_FLOAT: ecrireValeurJson(out, sqlite3_column_double(st, col)); break;
                                         case SQLITE_TEXT:
                                             ecrireTexteJson(out, QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, col)), sqlite3_column_bytes(st, col)));
                                             break;
                                         default: out += "null"; break;
                                         }
                                     }
                                     out += '}';
                                 });
            out += ']';
            // Bytes of JSON, not rows; Json reports the same unit, so the two can be set side by
            // side.
            n = out.size();
        });
    bench::rapporterP95(state, c, 0, n);
}

// The list route's JSON as the route writes it now.
void Json(benchmark::State& state)
{
    ecole();
    Chrono c;
    qint64 n = 0;
    int i = 0;
    for (auto _ : state)
        c.mesurer([&] { n = apprenants_reseau::rechercherEnJson(QStringLiteral("M1"), QStringLiteral("S1"), frappes[i++ % frappes.size()]).size(); });
    bench::rapporterP95(state, c, 0, n);
}

// The search alone: the whole rows (as the list route reads them) or their ids (as the serving
// device's screen reads them, each shown row then read by its id).
void Frappe(benchmark::State& state, bool lignesEntieres)
{
    ecole();
    Chrono c;
    qint64 n = 0;
    int i = 0;
    for (auto _ : state)
        c.mesurer([&] {
            const QString texte = frappes[i++ % frappes.size()];
            // Both forms run the same search on the same texts; the gap between them is the cost
            // of reading whole rows rather than ids. n counts matches in both cases.
            n = lignesEntieres ? apprenants_reseau::rechercher(QStringLiteral("M1"), QStringLiteral("S1"), texte).size()
                               : apprenants_reseau::rechercherIds(QStringLiteral("M1"), QStringLiteral("S1"), texte).size();
        });
    bench::rapporterP95(state, c, 0, n);
}

// The eleven columns' tests of the raw statements, the text's pattern their third parameter.
constexpr const char* conditions = "(sexe LIKE ?3 OR postnom LIKE ?3 OR prenom LIKE ?3 OR code LIKE ?3 OR tel_mere LIKE ?3 OR tel_pere LIKE ?3 OR nom LIKE ?3 "
                                   "OR tel_tutaire LIKE ?3 OR section LIKE ?3 OR classe LIKE ?3 OR optiona LIKE ?3)";

// No index can serve a pattern with a leading %, so each learner of the branch is tested. The last
// of the 60 rounds searches C3, so n is 3,300: classes C3 and C30 to C39, eleven times 300
// learners.
void FrappeBrute(benchmark::State& state)
{
    ecole();
    Chrono c;
    qint64 n = 0;
    int i = 0;
    for (auto _ : state)
        c.mesurer([&] {
            const QByteArray motif = "%" + frappes[i++ % frappes.size()].toUtf8() + "%";
            n = bench::lignesBrutes(QByteArray("SELECT * FROM apprenants WHERE idm = ?1 AND id_suc = ?2 AND status = '0' AND ") + conditions,
                                    {"M1", "S1", motif});
        });
    bench::rapporterP95(state, c, 0, n);
}

// The same on raw sqlite3 through the index of the learners' pieces where the text allows it
// (three characters or more, no wildcard), as the search reads it.
void FrappeBruteFragments(benchmark::State& state)
{
    ecole();
    Chrono c;
    qint64 n = 0;
    int i = 0;
    for (auto _ : state)
        c.mesurer([&] {
            // The size is in bytes, which equals the number of characters here because the texts
            // in frappes are plain ASCII.
            const QByteArray texte = frappes[i++ % frappes.size()].toUtf8();
            const QByteArray motif = "%" + texte + "%";
            // The index narrows the candidates and the LIKE tests then check each one. The double
            // quotes make the text one phrase for MATCH instead of query syntax. ORDER BY id fixes
            // the order, which the subquery does not guarantee.
            n = texte.size() >= 3 ? bench::lignesBrutes(QByteArray("SELECT * FROM apprenants WHERE id IN (SELECT rowid FROM apprenants_fragments WHERE "
                                                                   "apprenants_fragments MATCH ?4) AND idm = ?1 AND id_suc = ?2 AND status = '0' AND ")
                                                            + conditions + " ORDER BY id",
                                                        {"M1", "S1", motif, "\"" + texte + "\""})
                                  : bench::lignesBrutes(QByteArray("SELECT * FROM apprenants WHERE idm = ?1 AND id_suc = ?2 AND status = '0' AND ") + conditions,
                                                        {"M1", "S1", motif});
        });
    bench::rapporterP95(state, c, 0, n);
}

// What the serving device's screen reads at a keystroke, on raw sqlite3: a page of the matching
// learners' ids (through the index of pieces where the text allows it), then the whole rows of
// the cards a screen shows.
void PremierePageBrute(benchmark::State& state)
{
    ecole();
    Chrono c;
    qint64 n = 0;
    int i = 0;
    // Taken after ecole(), which opens the database.
    sqlite3* db = bdd().db().handle();
    for (auto _ : state)
        c.mesurer([&] {
            const QByteArray texte = frappes[i++ % frappes.size()].toUtf8();
            const QByteArray motif = "%" + texte + "%";
            const bool fragments = texte.size() >= 3;
            // The statement depends on the text's length, so it is built and prepared again in
            // each round, inside the measure.
            const QByteArray sql = QByteArray("SELECT id FROM apprenants WHERE ")
                                   + (fragments ? "id IN (SELECT rowid FROM apprenants_fragments WHERE apprenants_fragments MATCH ?4) AND " : "")
                                   + "idm = ?1 AND id_suc = ?2 AND status = '0' AND " + conditions + " ORDER BY id LIMIT "
                                   + QByteArray::number(apprenants_reseau::pageListe);
            sqlite3_stmt* st = nullptr;
            sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &st, nullptr);
            bench::lierTexte(st, 1, "M1");
            bench::lierTexte(st, 2, "S1");
            bench::lierTexte(st, 3, motif);
            // ?4 exists only in the indexed form of the statement, so it is bound only there.
            if (fragments) bench::lierTexte(st, 4, "\"" + texte + "\"");
            QByteArray ids("[");
            n = 0;
            while (sqlite3_step(st) == SQLITE_ROW) {
                // Only the first 64 ids go into the array, for the cards on screen, while n counts
                // the whole page. Ids 5 and 9 give [5,9 and the bracket is closed below; no match
                // gives [] and no rows.
                if (n < 64) ids += (n ? "," : "") + QByteArray::number(sqlite3_column_int64(st, 0));
                ++n;
            }
            sqlite3_finalize(st);
            // json_each numbers the array's elements in key, so ordering by it returns the rows in
            // the order of the ids found above.
            bench::lignesBrutes("SELECT a.* FROM json_each(?) j JOIN apprenants a ON a.id = j.value ORDER BY j.key", {ids + "]"});
        });
    bench::rapporterP95(state, c, 0, n);
}

// The list route as a client device asks for it at each keystroke (its first page), or whole.
void RouteListe(benchmark::State& state, bool entiere)
{
    Ecole& e = ecole();
    const QString adresse = QStringLiteral("http://127.0.0.1:%1").arg(e.port);
    Chrono c;
    qint64 n = 0;
    int i = 0;
    for (auto _ : state)
        c.mesurer([&] {
            // The path ends with the searched text for the whole list; a further /0 asks for the
            // first page.
            const QString chemin = QStringLiteral("/apprenants/M1/S1/") + client_serveur_local::segment(frappes[i++ % frappes.size()])
                                   + (entiere ? QString() : QStringLiteral("/0"));
            const ReponseServeurLocal r = bench::executer(client_serveur_local::appeler(adresse, e.cle, "GET", chemin));
            // Size of the reply's body in bytes, not a number of learners.
            n = r.corps.size();
        });
    bench::rapporterP95(state, c, entiere ? 0 : 30, n);
}

void RecouvrementAutreFrais(benchmark::State& state)
{
    ecole();
    Chrono c;
    qint64 n = 0;
    // C7 is learners 2100 to 2399. By the seeding, 100 of them have paid the whole 40 for TRANS
    // and 200 have paid 30.
    for (auto _ : state) c.mesurer([&] { n = rapportRecouvrementReseau("BIO", "SC", "C7", "0", "TRANS", "2025-2026").rangs.size(); });
    bench::rapporterP95(state, c, 0, n);
}

void FusionTelechargement(benchmark::State& state)
{
    ecole();
    QJsonArray data;
    // Even numbers only, 0 to 19998, so each record carries the code and iu of a seeded learner:
    // the merge meets existing rows, with a first name that differs from the seeded one.
    for (int a = 0; a < 10'000; ++a)
        data.append(QJsonObject{{"code", QStringLiteral("MAT%1").arg(a * 2, 6, 10, QLatin1Char('0'))}, {"iu", QStringLiteral("IU%1").arg(a * 2)}, {"idm", "M1"}, {"id_suc", "S1"},
                                {"nom", QStringLiteral("Nom%1").arg(a * 2)}, {"prenom", "P"}, {"status", "0"}, {"tot_frais", 500}});
    Chrono c;
    qint64 n = 0;
    // The same records are merged in each round, so from the second round on they meet the rows
    // left by the first.
    for (auto _ : state) c.mesurer([&] { n = fusionnerApprenantsReseau(data); });
    bench::rapporterP95(state, c, 0, n);
}
}

int main(int argc, char** argv)
{
    // Set before QApplication reads it; a platform chosen by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Horloge::fixer(QDateTime(QDate(2026, 3, 15), QTime(9, 30)));
    // Takes plain benchmark functions only. Frappe and RouteListe need a further bool argument, so
    // they are registered directly with the same unit and a fixed iteration count.
    const auto enregistrer = [](const char* nom, void (*f)(benchmark::State&), int iterations) {
        benchmark::RegisterBenchmark(nom, f)->Unit(benchmark::kMillisecond)->Iterations(iterations);
    };
    enregistrer("serveur local, frappe dans l'écran jusqu'à la liste dessinée, 20 000 apprenants (cible p95 < 30 ms)", FrappeEcran, 60);
    benchmark::RegisterBenchmark("serveur local, recherche seule, lignes entières", Frappe, true)->Unit(benchmark::kMillisecond)->Iterations(60);
    benchmark::RegisterBenchmark("serveur local, recherche seule, identifiants", Frappe, false)->Unit(benchmark::kMillisecond)->Iterations(60);
    enregistrer("serveur local, recherche à chaque frappe, sqlite3 brut", FrappeBrute, 60);
    enregistrer("serveur local, recherche à chaque frappe par l'index des fragments, sqlite3 brut", FrappeBruteFragments, 60);
    enregistrer("serveur local, première page à chaque frappe (identifiants, puis les lignes d'un écran), sqlite3 brut", PremierePageBrute, 60);
    enregistrer("serveur local, frappe à l'ancienne (lignes entières, un élément par carte), pour comparer", FrappeAncienne, 20);
    benchmark::RegisterBenchmark("client, route /apprenants/ sur la boucle locale, première page (cible p95 < 30 ms)", RouteListe, false)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(60);
    benchmark::RegisterBenchmark("client, route /apprenants/ sur la boucle locale, liste entière", RouteListe, true)->Unit(benchmark::kMillisecond)->Iterations(60);
    enregistrer("route /apprenants/, JSON seul", Json, 60);
    enregistrer("route /apprenants/, JSON écrit à l'ancienne, pour comparer", JsonAncien, 20);
    enregistrer("recouvrement d'un autre frais, classe de 300 apprenants (lignes et PDF)", RecouvrementAutreFrais, 5);
    // Registered last because it writes to the learners that the other benchmarks read.
    enregistrer("fusion d'un téléchargement de 10 000 apprenants", FusionTelechargement, 3);
    // Takes Google Benchmark's own options out of the arguments; QApplication has already removed
    // Qt's.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
