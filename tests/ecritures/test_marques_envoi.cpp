// Every change a device makes goes up, whatever road wrote it: over the write roads of the table,
// each synchronised row a road adds or changes is marked to be sent afterwards, and each row a
// receiving road writes (a download's merge, an import of the server's rows, the marks of what was
// sent) stays marked as sent. No road states what it writes: the synchronised tables are read
// whole before and after it, every row first marked as sent, and each row that differs is checked.
// A road listed in the table is covered.
#include "route_ecriture.h"
#include "services/api_http.h"
#include "services/auto_sync_service.h"
#include "services/receptions_notees.h"
#include "services/sync_registry.h"
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <functional>
#include <QStringList>
#include <gtest/gtest.h>
#include <iostream>
#include <string>

namespace zolt::test::ecritures {

namespace {

// Rows a road does not touch: enough that a road which writes every row of a table is seen.
constexpr int rowsSemees = 12;

// One synchronised table of the file: its upload flag, and the condition of its rows that are
// never sent (a cart still open, an opening balance), whose flag says nothing.
struct TableSuivie {
    QString table;
    QString drapeau;
    QString jamaisEnvoyee;
};

QList<TableSuivie> tablesSuivies(SqliteDb& db)
{
    QHash<QString, QString> jamaisEnvoyees;
    for (const SyncSpec& s : SyncRegistry::specs())
        if (s.extraWhere) jamaisEnvoyees.insert(QString::fromUtf8(s.table), QStringLiteral("NOT (%1)").arg(QString::fromUtf8(s.extraWhere)));
    QList<TableSuivie> r;
    for (const QVariantMap& l : db.query(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"))) {
        const QString table = l.value(QStringLiteral("name")).toString();
        const auto drapeau = SyncRegistry::drapeauDe(table);
        const auto colonnes = DatabaseService::colonnesDe(db, table);
        if (!drapeau || !colonnes || !colonnes->contains(*drapeau)) continue;
        r.append({table, *drapeau, jamaisEnvoyees.value(table)});
    }
    return r;
}

// The figures the server keeps from the rows it holds, which every device works out from the
// rows it holds too (those rows go up themselves): the product's stock from its journal, a hotel
// invoice's paid amount, balance and status from its payments, a learner's and an enrolment's
// paid fees from their payments. Moved by those rows, they are not a change of their holder.
bool figureDuServeur(const QString& table, const QString& colonne)
{
    static const QHash<QString, QSet<QString>> figures{
        {QStringLiteral("produits"), {QStringLiteral("qte"), QStringLiteral("tot_pa"), QStringLiteral("tot_pv")}},
        {QStringLiteral("hotel_factures"), {QStringLiteral("montant_paye"), QStringLiteral("solde"), QStringLiteral("statut")}},
        {QStringLiteral("apprenants"), {QStringLiteral("paye")}},
        {QStringLiteral("inscriptions_ecole"), {QStringLiteral("montant_paye")}}};
    return figures.value(table).contains(colonne);
}

// Every row of each table by its row id, and the ids of those never sent.
struct Photo {
    QHash<QString, QHash<qint64, QVariantMap>> lignes;
    QHash<QString, QSet<qint64>> jamaisEnvoyees;
};

const QString colonneRowid = QStringLiteral("_rowid_photo");

Photo photographier(SqliteDb& db, const QList<TableSuivie>& tables)
{
    Photo p;
    for (const TableSuivie& t : tables) {
        auto& lignes = p.lignes[t.table];
        for (QVariantMap l : db.query(QStringLiteral("SELECT rowid AS %1, * FROM %2").arg(colonneRowid, identifiant(t.table))))
            lignes.insert(l.take(colonneRowid).toLongLong(), l);
        if (!t.jamaisEnvoyee.isEmpty())
            for (const QVariantMap& l : db.query(QStringLiteral("SELECT rowid AS r FROM %1 WHERE %2").arg(identifiant(t.table), t.jamaisEnvoyee)))
                p.jamaisEnvoyees[t.table].insert(l.value(QStringLiteral("r")).toLongLong());
    }
    return p;
}

// The columns whose value differs, but the flag: "colonne: avant → après".
QStringList differences(const QString& table, const QVariantMap& avant, const QVariantMap& apres, const QString& drapeau)
{
    QStringList d;
    for (auto it = apres.cbegin(); it != apres.cend(); ++it) {
        if (it.key() == drapeau || figureDuServeur(table, it.key())) continue;
        const QVariant v = avant.value(it.key());
        if (v == it.value() && v.isNull() == it.value().isNull()) continue;
        d << QStringLiteral("%1: %2 → %3").arg(it.key(), v.isNull() ? QStringLiteral("NULL") : v.toString(),
                                               it.value().isNull() ? QStringLiteral("NULL") : it.value().toString());
    }
    return d;
}

QString nommer(const TableSuivie& t, qint64 rowid, const QVariantMap& l)
{
    const QString iu = l.value(QStringLiteral("iu")).toString();
    return QStringLiteral("%1 #%2%3").arg(t.table).arg(rowid).arg(iu.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(iu));
}

struct Constat {
    QStringList oublis;          // changed, and not marked as the road's kind requires
    QStringList sansChangement;  // marked to go up, nothing of it changed
    int ecrites = 0;             // rows added, changed or marked
};

// What the road did to each table: every row it added or changed carries the flag its kind
// requires ("no" for a change made here, "ok" for a row received). A road that writes may also
// send what it wrote through a script of its own and mark it sent: a row marked "ok" whose key
// the server received during the road is such a row. `envoye(iu)` tells.
Constat constater(const QList<TableSuivie>& tables, const Photo& avant, const Photo& apres, bool recoit,
                  const std::function<bool(const QString&)>& envoye)
{
    Constat c;
    const QString attendu = recoit ? QStringLiteral("ok") : QStringLiteral("no");
    const auto conforme = [&](const QVariantMap& l, const QString& drapeau) {
        if (drapeau == attendu) return true;
        const QString iu = l.value(QStringLiteral("iu")).toString();
        return !recoit && drapeau == QLatin1String("ok") && !iu.isEmpty() && envoye(iu);
    };
    for (const TableSuivie& t : tables) {
        const auto& anciennes = avant.lignes.value(t.table);
        const auto& nouvelles = apres.lignes.value(t.table);
        for (auto it = nouvelles.cbegin(); it != nouvelles.cend(); ++it) {
            if (apres.jamaisEnvoyees.value(t.table).contains(it.key())) continue;
            const auto ancienne = anciennes.constFind(it.key());
            const QString drapeau = it.value().value(t.drapeau).toString();
            if (ancienne == anciennes.cend()) {
                ++c.ecrites;
                if (!conforme(it.value(), drapeau))
                    c.oublis << QStringLiteral("%1 ajoutée, %2 = '%3'").arg(nommer(t, it.key(), it.value()), t.drapeau, drapeau);
                continue;
            }
            const QStringList d = differences(t.table, *ancienne, it.value(), t.drapeau);
            if (d.isEmpty()) {
                if (drapeau != ancienne->value(t.drapeau).toString()) ++c.ecrites;
                if (!recoit && drapeau == QLatin1String("no") && ancienne->value(t.drapeau).toString() != QLatin1String("no"))
                    c.sansChangement << nommer(t, it.key(), it.value());
                continue;
            }
            ++c.ecrites;
            if (!conforme(it.value(), drapeau))
                c.oublis << QStringLiteral("%1 changée (%2), %3 = '%4'").arg(nommer(t, it.key(), it.value()), d.mid(0, 4).join(QStringLiteral(", ")),
                                                                             t.drapeau, drapeau);
        }
    }
    return c;
}

// What the demo server received from the `depuis`-th request on, as one text to look keys up in.
QString recuParLeServeur(const demo::ServeurDemo& s, qsizetype depuis)
{
    QString texte;
    const QList<demo::Requete>& r = s.requetes();
    for (qsizetype i = depuis; i < r.size(); ++i) {
        for (const QString& v : r.at(i).champs) texte += v + QLatin1Char('\n');
        texte += QString::fromUtf8(r.at(i).corps) + QLatin1Char('\n');
    }
    return texte;
}

// Every row marked as sent, as on a device whose every change has gone up.
void toutMarquerEnvoye(SqliteDb& db, const QList<TableSuivie>& tables)
{
    for (const TableSuivie& t : tables)
        db.execute(QStringLiteral("UPDATE %1 SET %2 = 'ok' WHERE %2 IS NOT 'ok'").arg(identifiant(t.table), identifiant(t.drapeau)));
}

// What a road left wrong over its three runs, as the cost check runs it: before each run of a
// road that writes, every row of the file is marked as sent, so that a change it forgets to mark
// is seen; each fault on a line. The rows it marked with nothing changed go to the console.
QStringList oublisDeLaRoute(const Route& route, Banc& b, const demo::ServeurDemo& serveur)
{
    const bool recoit = route.ecritCeQuIlRecoit();
    if (route.preparer) route.preparer(b);
    route.semer(b, 0, rowsSemees);
    AutoSyncService::instance().preparerTables(b.db);
    const QList<TableSuivie> tables = tablesSuivies(b.db);
    EXPECT_FALSE(tables.isEmpty());
    const SynchronisationTenue tenue(route.passeDEnvoi);
    AutoSyncService& sync = AutoSyncService::instance();
    QStringList oublis;
    QSet<QString> sourcesVues;
    for (int k = 0; k < 3; ++k) {
        if (route.avant) route.avant(b, k);
        EXPECT_TRUE(Attente::attendreQue([&] { return !sync.passeEnCours(); }, 120000));
        if (!recoit) toutMarquerEnvoye(b.db, tables);
        const Photo avant = photographier(b.db, tables);
        const qsizetype requetes = serveur.requetes().size();
        ReceptionsNotees::commencer();
        route.parcourir(b, k);
        EXPECT_TRUE(Attente::attendreQue([&] { return !sync.passeEnCours(); }, 120000));
        // What wrote rows received from the server meanwhile: a road that receives names it, and
        // only such a road runs it.
        const QHash<QString, QSet<QString>> notees = ReceptionsNotees::arreter();
        for (auto it = notees.cbegin(); it != notees.cend(); ++it) {
            QStringList t(it.value().cbegin(), it.value().cend());
            t.sort();
            sourcesVues.insert(it.key());
            if (!recoit)
                oublis << QStringLiteral("tour %1 : %2 écrit des lignes reçues (%3), la route ne se dit pas de réception").arg(k).arg(it.key(), t.join(','));
            else if (!route.sources.contains(it.key()))
                oublis << QStringLiteral("tour %1 : %2 écrit des lignes reçues (%3), la route ne le nomme pas").arg(k).arg(it.key(), t.join(','));
        }
        const QString envois = recuParLeServeur(serveur, requetes);
        const Constat c = constater(tables, avant, photographier(b.db, tables), recoit, [&](const QString& iu) { return envois.contains(iu); });
        for (const QString& o : c.oublis) oublis << QStringLiteral("tour %1 : %2").arg(k).arg(o);
        if (!c.sansChangement.isEmpty())
            std::cout << "[ marques ] " << route.nom << " : " << c.sansChangement.size() << " ligne(s) marquée(s) sans changement : "
                      << c.sansChangement.mid(0, 6).join(QStringLiteral(", ")).toStdString() << '\n';
    }
    // A source the road names and never ran: the census of that source proves nothing here.
    for (const QString& source : route.sources)
        if (!sourcesVues.contains(source)) oublis << QStringLiteral("%1, que la route nomme, n'a écrit aucune ligne reçue").arg(source);
    return oublis;
}

class MarquesDEnvoi : public BancDeRoutes, public ::testing::WithParamInterface<Route> {};

// The roads that write only what is never sent (a cart still open, a stock figure) or tables no
// flag sends pass as well: they are covered for the day they write more.
TEST_P(MarquesDEnvoi, ChaqueLigneChangeeEstMarqueeSelonSaRoute)
{
    const Route& route = GetParam();
    Banc b = banc();
    const QStringList oublis = oublisDeLaRoute(route, b, serveur());
    EXPECT_TRUE(oublis.isEmpty()) << (route.ecritCeQuIlRecoit() ? "lignes reçues qui remonteraient :\n" : "changements qui ne remonteront pas :\n")
                                  << oublis.join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Routes, MarquesDEnvoi, ::testing::ValuesIn(toutesLesRoutes()),
                         [](const ::testing::TestParamInfo<Route>& i) { return i.param.nom; });

// The check itself, on roads made for it: a change written by a statement of its own that forgets
// the flag is named, the same change through a transaction is not; a receiving road that writes a
// row received as a change is named, one that writes it as received is not; a row a road sent
// through a script of its own and marked sent passes, one marked sent without being sent does not.
struct RouteEssai {
    const char* nom;
    bool recoit;
    bool fautive;
    std::function<void(Banc&, int k)> parcourir;
};

class ConstatDesMarques : public BancDeRoutes, public ::testing::WithParamInterface<RouteEssai> {};

// A customer of the branch, already sent.
void semerClientsEnvoyes(Banc& b, int debut, int n)
{
    b.semer("clients", debut, n, {{"idm", b.idm}, {"id_suc", b.idsuc}, {"status", "0"}, {"etat", "ok"}},
            {{"client", "'Client ' || i"}, {"iu", "'CL' || i"}});
}

QString cleClientEssai(int k) { return QStringLiteral("CL%1").arg(k); }

const RouteEssai routesEssai[] = {
    {"instruction_sans_drapeau", false, true,
     [](Banc& b, int k) { b.db.execute("UPDATE clients SET tel = '0899' WHERE iu = ?", {cleClientEssai(k)}); }},
    {"instruction_avec_drapeau", false, false,
     [](Banc& b, int k) { b.db.execute("UPDATE clients SET tel = '0899', etat = 'no' WHERE iu = ?", {cleClientEssai(k)}); }},
    {"transaction", false, false,
     [](Banc&, int k) { bdd().transaction([&](Transaction& t) { t.update("clients", {{"tel", "0899"}}, "iu = ?", {cleClientEssai(k)}); }); }},
    {"ajout_marque_envoye", false, true,
     [](Banc&, int k) { bdd().insert("clients", {{"client", "Neuf"}, {"iu", QStringLiteral("NEUF%1").arg(k)}, {"etat", "ok"}}); }},
    {"envoye_pendant_la_route", false, false,
     [](Banc& b, int k) {
         const QString iu = QStringLiteral("ENVOI%1").arg(k);
         bdd().insert("clients", {{"client", "Envoyé"}, {"iu", iu}, {"idm", b.idm}, {"id_suc", b.idsuc}});
         Attente::attendre(ApiHttp::instance().post(QStringLiteral("/zolt/mob/ping.php"), champsDe("iu", iu), std::chrono::seconds(10)));
         b.db.execute("UPDATE clients SET etat = 'ok' WHERE iu = ?", {iu});
     }},
    {"reception_ecrite_comme_changement", true, true,
     [](Banc&, int k) { bdd().transaction([&](Transaction& t) { t.update("clients", {{"tel", "0777"}}, "iu = ?", {cleClientEssai(k)}); }); }},
    {"reception_ecrite_comme_recue", true, false,
     [](Banc&, int k) { bdd().transaction([&](Transaction& t) { t.updateRecu("clients", {{"tel", "0777"}}, "iu = ?", {cleClientEssai(k)}); }); }},
};

TEST_P(ConstatDesMarques, NommeLaLigneOublieeEtElleSeule)
{
    const RouteEssai& e = GetParam();
    Route r{e.nom, {}, semerClientsEnvoyes, {}, e.parcourir};
    r.recoit = e.recoit;
    // The receiving writes of these roads are this file's own.
    if (e.recoit && !e.fautive) r.sources = QStringList{ReceptionsNotees::cheminDansApp(__FILE__)};
    Banc b = banc();
    const QStringList oublis = oublisDeLaRoute(r, b, serveur());
    if (e.fautive)
        EXPECT_EQ(oublis.size(), 3) << oublis.join('\n').toStdString();
    else
        EXPECT_TRUE(oublis.isEmpty()) << oublis.join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Essais, ConstatDesMarques, ::testing::ValuesIn(routesEssai),
                         [](const ::testing::TestParamInfo<RouteEssai>& i) { return std::string(i.param.nom); });

// ---- Every receiving road is in the table ---------------------------------------------------

// How a source of the program writes rows received from a server or a peer: through the receiving
// calls, or by statements and values of its own that write a synchronised row as sent (its upload
// flag "ok" beside other values: the server's copy). A mark of what was sent (the flag alone,
// `UPDATE … SET etat = 'ok' WHERE …`, a map of the flag alone) is not one: it writes none of the
// server's values.
struct EcrituresRecues {
    QSet<QString> parAppel;
    QSet<QString> parValeurs;
};

// The program's sources that write rows received, as their paths from `app/`. The files that define
// the receiving calls are not among them.
EcrituresRecues sourcesQuiRecoivent(const QString& racine)
{
    static const QRegularExpression appel(QStringLiteral(R"(\b(?:insertRecu|updateRecu)\s*\(|\b(?:FusionLignes|EcritureDirecte)\s+[A-Za-z_]\w*\s*[({;]|optional<\s*EcritureDirecte\s*>)"));
    // The flag columns of the synchronised tables, and the flag named through a variable.
    QSet<QString> drapeaux{QStringLiteral("status_sync")};
    for (const SyncSpec& sp : SyncRegistry::specs()) drapeaux.insert(QString::fromUtf8(sp.etatCol));
    const QString d = QStringLiteral("(?:%1)").arg(QStringList(drapeaux.cbegin(), drapeaux.cend()).join(QLatin1Char('|')));
    const QString ok = QStringLiteral(R"((?:QStringLiteral\()?"ok")");
    static const QRegularExpression marqueSeule(QStringLiteral(R"(\{\s*\{\s*(?:QStringLiteral\()?"%1"\)?\s*,\s*%2\)?\s*\}\s*\})").arg(d, ok));
    const QList<QRegularExpression> valeurs{
        // SET …, flag = 'ok' / SET flag = 'ok', … (the flag as a placeholder of the statement's text too)
        QRegularExpression(QStringLiteral(R"(\bSET\s+[^"]*?,\s*(?:%1|%\d)\s*=\s*'ok'|\bSET\s+(?:%1|%\d)\s*=\s*'ok'\s*,)").arg(d)),
        // INSERT … VALUES (…, 'ok')
        QRegularExpression(QStringLiteral(R"(\bINSERT\b[^"]*\bVALUES\s*\([^"]*'ok')")),
        // {"etat", "ok"} beside other values, insert("etat", "ok")
        QRegularExpression(QStringLiteral(R"("%1"\)?\s*,\s*%2)").arg(d, ok)),
        // insert(drapeau, "ok"), insert(*f.drapeau(), "ok")
        QRegularExpression(QStringLiteral(R"(\.insert\(\s*[^,;()]*?(?:[dD]rapeau\w*(?:\(\))?|\*d)\s*,\s*%1)").arg(ok)),
    };
    static const QSet<QString> definitions{QStringLiteral("services/database_service.cpp"), QStringLiteral("services/fusion_lignes.cpp"),
                                           QStringLiteral("services/ecriture_directe.cpp"), QStringLiteral("services/receptions_notees.cpp"),
                                           QStringLiteral("services/sync_mark_util.cpp")};
    const QDir app(racine + QStringLiteral("/app"));
    EcrituresRecues r;
    QDirIterator it(app.path(), {QStringLiteral("*.cpp")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        const QString chemin = app.relativeFilePath(f.fileName());
        if (definitions.contains(chemin) || !f.open(QIODevice::ReadOnly)) continue;
        const QString texte = QString::fromUtf8(f.readAll());
        if (appel.match(texte).hasMatch()) r.parAppel.insert(chemin);
        const QString sansMarques = QString(texte).remove(marqueSeule);
        for (const QRegularExpression& v : valeurs)
            if (v.match(sansMarques).hasMatch()) r.parValeurs.insert(chemin);
    }
    return r;
}

// A road that writes what it receives and is not in the table leaves the source it runs named by no
// road: the census would never run it. So every source that writes received rows, by the receiving
// calls or by statements of its own, is named by a receiving road of the table, whose run the
// census checks (it runs that source, and leaves every row it received marked as sent).
TEST(RecensementDesReceptions, ChaqueSourceQuiEcritDesLignesRecuesEstNommeeParUneRouteDeReception)
{
    QString racine = qEnvironmentVariable("ZOLT_SOURCES");
    if (racine.isEmpty()) racine = QFileInfo(QStringLiteral(__FILE__)).absolutePath() + QStringLiteral("/../..");
    const EcrituresRecues trouvees = sourcesQuiRecoivent(racine);
    ASSERT_TRUE(trouvees.parAppel.contains(QStringLiteral("services/refs_pull_service.cpp"))) << "sources introuvables sous " << racine.toStdString();
    QSet<QString> nommees;
    for (const Route& r : toutesLesRoutes())
        if (r.ecritCeQuIlRecoit())
            for (const QString& s : r.sources) nommees.insert(s);
    QStringList orphelines;
    for (const QString& s : trouvees.parAppel + trouvees.parValeurs)
        if (!nommees.contains(s)) orphelines << s;
    orphelines.sort();
    EXPECT_TRUE(orphelines.isEmpty()) << "sources qui écrivent des lignes reçues sans route de réception au recensement :\n"
                                      << orphelines.join('\n').toStdString();
}

// The census sees a receiving write by what it writes: a source that writes the server's copy as
// sent with a statement or values of its own is found as surely as one that calls the receiving
// writes, and a mark of what was sent is not taken for one.
TEST(RecensementDesReceptions, UneEcritureRecueEstTrouveeParCeQuElleEcritQuelQueSoitLAppel)
{
    QTemporaryDir d;
    ASSERT_TRUE(QDir().mkpath(d.path() + QStringLiteral("/app/essai")));
    const QList<std::pair<const char*, const char*>> sources{
        {"sql.cpp", R"s(t.execute(QStringLiteral("INSERT OR REPLACE INTO taxes (nom, iu, etat) VALUES (?, ?, 'ok')"), v);)s"},
        {"valeurs.cpp", R"s(l.insert(QStringLiteral("etat_sync"), QStringLiteral("ok")); t.insert(table, l);)s"},
        {"maj.cpp", R"s(db.execute("UPDATE tbl SET nom = ?, etat = 'ok' WHERE iu = ?", {n, iu});)s"},
        {"drapeau.cpp", R"s(recu.insert(e.drapeauEnvoi, QStringLiteral("ok")); t.insert(e.table, recu);)s"},
        {"appel.cpp", R"s(bdd().insertRecu("serveurs", v);)s"},
        {"marque.cpp", R"s(db.execute("UPDATE tbl SET etat = 'ok' WHERE id = ?", {id}); bdd().update(t, {{QStringLiteral("etat"), QStringLiteral("ok")}}, w, a);)s"},
        {"lecture.cpp", R"s(db.query("SELECT SUM(qte) FILTER (WHERE etat = 'ok') FROM ventes");)s"},
    };
    for (const auto& [nom, texte] : sources) {
        QFile f(d.path() + QStringLiteral("/app/essai/") + QString::fromLatin1(nom));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(texte);
    }
    const EcrituresRecues r = sourcesQuiRecoivent(d.path());
    EXPECT_EQ(r.parAppel, (QSet<QString>{"essai/appel.cpp"}));
    EXPECT_EQ(r.parValeurs, (QSet<QString>{"essai/sql.cpp", "essai/valeurs.cpp", "essai/maj.cpp", "essai/drapeau.cpp"}));
}
}
}
