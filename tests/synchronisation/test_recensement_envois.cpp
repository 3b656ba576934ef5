// Every road that posts a table's waiting rows and marks them sent does so within the table's turn
// of the uploads, through the one upload of waiting rows that takes that turn itself: the census
// reads the program's sources, as the census of the receiving roads does, finds each function
// that marks rows sent itself, and names it, with its source, unless the marks are the one
// upload's own or those of a road still listed that takes the turn in its own body.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <algorithm>
#include <string>

namespace {

// A source's text three ways, each of the same length so that a position means the same in all:
// as written, without its comments (a statement's text kept), and without its comments nor the
// contents of its literals (the code's own shape, whose braces and parentheses can be counted).
struct Source {
    QString texte, sansCommentaires, code;
};

Source lire(const QString& texte)
{
    Source s{texte, texte, texte};
    const qsizetype n = texte.size();
    const auto blanchir = [&](QString& t, qsizetype de, qsizetype a) {
        for (qsizetype i = de; i < a && i < n; ++i)
            if (t[i] != QLatin1Char('\n')) t[i] = QLatin1Char(' ');
    };
    qsizetype i = 0;
    while (i < n) {
        const QChar c = texte[i];
        const QChar suivant = i + 1 < n ? texte[i + 1] : QChar();
        if (c == QLatin1Char('/') && suivant == QLatin1Char('/')) {
            const qsizetype fin = texte.indexOf(QLatin1Char('\n'), i);
            const qsizetype a = fin < 0 ? n : fin;
            blanchir(s.sansCommentaires, i, a);
            blanchir(s.code, i, a);
            i = a;
        } else if (c == QLatin1Char('/') && suivant == QLatin1Char('*')) {
            const qsizetype fin = texte.indexOf(QStringLiteral("*/"), i + 2);
            const qsizetype a = fin < 0 ? n : fin + 2;
            blanchir(s.sansCommentaires, i, a);
            blanchir(s.code, i, a);
            i = a;
        } else if (c == QLatin1Char('R') && suivant == QLatin1Char('"') && (i == 0 || !(texte[i - 1].isLetterOrNumber() || texte[i - 1] == QLatin1Char('_')))) {
            // A raw literal runs to its own delimiter.
            const qsizetype ouvre = texte.indexOf(QLatin1Char('('), i + 2);
            if (ouvre < 0) break;
            const QString fermeture = QLatin1Char(')') + texte.mid(i + 2, ouvre - i - 2) + QLatin1Char('"');
            const qsizetype fin = texte.indexOf(fermeture, ouvre);
            const qsizetype a = fin < 0 ? n : fin + fermeture.size();
            blanchir(s.code, i + 1, a - 1);
            i = a;
        } else if (c == QLatin1Char('"') || (c == QLatin1Char('\'') && !(i > 0 && texte[i - 1].isDigit() && suivant.isDigit()))) {
            qsizetype j = i + 1;
            while (j < n && texte[j] != c && texte[j] != QLatin1Char('\n')) j += texte[j] == QLatin1Char('\\') ? 2 : 1;
            blanchir(s.code, i + 1, j);
            i = j + 1;
        } else {
            ++i;
        }
    }
    return s;
}

// Where the marks of rows sent are in a source: a call of the marks of a batch sent, or a statement
// whose only assignment is a flag set to 'ok' (the flag named, or as a placeholder of the
// statement's text). A receiving write sets the server's values beside the flag: it is not one.
QList<qsizetype> marquesDe(const Source& s)
{
    static const QRegularExpression appel(QStringLiteral(R"(\b(?:marquerLotEnvoye|marquerEnvoyesEnUneTransaction)\s*\()"));
    static const QRegularExpression instruction(
        QStringLiteral(R"(\bSET\s+(?:etat|etat_sync|status_sync|%\d)\s*=\s*'ok'\s+(?:FROM\b[^"]*?\s)?WHERE\b)"));
    QList<qsizetype> r;
    for (auto it = appel.globalMatch(s.code); it.hasNext();) r << it.next().capturedStart();
    for (auto it = instruction.globalMatch(s.sansCommentaires); it.hasNext();) r << it.next().capturedStart();
    std::sort(r.begin(), r.end());
    return r;
}

// The position just past what closes the bracket opened at `ouvre`, in the code's shape.
qsizetype fermeture(const QString& code, qsizetype ouvre)
{
    const QChar o = code[ouvre], f = o == QLatin1Char('(') ? QLatin1Char(')') : QLatin1Char('}');
    int profondeur = 0;
    for (qsizetype i = ouvre; i < code.size(); ++i) {
        if (code[i] == o) ++profondeur;
        else if (code[i] == f && --profondeur == 0) return i + 1;
    }
    return code.size();
}

// A road: one function of a source (a definition at namespace or class level, a lambda kept at
// that level too), with where its body runs.
struct Route {
    QString nom;
    qsizetype debut = 0, fin = 0;
};

// The functions defined in a source, from the shape of its code: a block opened at namespace or
// class level whose head ends as a parameter list does (a constructor's initialisers too) is a
// function's body, named by the name before its parameters; a namespace's, a class's or an
// initialiser's block is looked into for the functions it holds.
QList<Route> routesDe(const Source& s)
{
    static const QRegularExpression finDEntete(QStringLiteral(R"(\)\s*(?:const|noexcept|override|final|mutable|\s)*(?:->\s*[\w:<>,\s*&]+)?\s*$)"));
    static const QRegularExpression nomAvantParametres(QStringLiteral(R"(([~\w:]+|\[[^\]]*\])\s*(?:<[^()]*>)?\s*\($)"));
    static const QRegularExpression initialiseurs(QStringLiteral(R"(\)\s*(?:noexcept\s*)?:\s*[\w:]+\s*[({])"));
    const QString& code = s.code;
    QList<Route> r;
    qsizetype debutEntete = 0;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code[i];
        if (c == QLatin1Char(';') || c == QLatin1Char('}')) {
            debutEntete = i + 1;
            continue;
        }
        if (c != QLatin1Char('{')) continue;
        const QString entete = code.mid(debutEntete, i - debutEntete);
        // A member's initialiser in braces, in a constructor's head: its body follows.
        static const QRegularExpression finDInitialiseur(QStringLiteral(R"([\w>]\s*$)"));
        if (initialiseurs.match(entete).hasMatch() && finDInitialiseur.match(entete).hasMatch()) {
            i = fermeture(code, i) - 1;
            continue;
        }
        const bool fonction = !entete.contains(QRegularExpression(QStringLiteral(R"(^\s*(?:namespace|class|struct|union|enum)\b)"))) &&
                              (finDEntete.match(entete).hasMatch() || initialiseurs.match(entete).hasMatch());
        if (!fonction) {
            debutEntete = i + 1;
            continue;
        }
        // The name stands before the head's first parameter list.
        Route route;
        for (qsizetype p = entete.indexOf(QLatin1Char('(')); p >= 0; p = entete.indexOf(QLatin1Char('('), p + 1)) {
            const QRegularExpressionMatch m = nomAvantParametres.match(entete.left(p + 1));
            if (m.hasMatch()) {
                route.nom = m.captured(1).startsWith(QLatin1Char('[')) ? QStringLiteral("lambda") : m.captured(1);
                break;
            }
        }
        if (route.nom.isEmpty()) route.nom = entete.simplified();
        route.debut = i;
        route.fin = fermeture(code, i);
        r << route;
        i = route.fin - 1;
        debutEntete = route.fin;
    }
    return r;
}

// The spans of the arguments of each call of the one upload of waiting rows in a source.
QList<std::pair<qsizetype, qsizetype>> appelsDeLEnvoiUnique(const Source& s)
{
    static const QRegularExpression appel(QStringLiteral(R"(\benvoyerEnAttente\s*\()"));
    QList<std::pair<qsizetype, qsizetype>> r;
    for (auto it = appel.globalMatch(s.code); it.hasNext();) {
        const qsizetype ouvre = it.next().capturedEnd() - 1;
        r.append({ouvre, fermeture(s.code, ouvre)});
    }
    return r;
}

// A road that marks rows sent: its source's path from `app/` and its function's name.
struct RouteQuiMarque {
    QString source, fonction;
    int marques = 0;             // marks it makes itself
    int dansLEnvoiUnique = 0;    // of them, written inside a call of the one upload of waiting rows
    bool prendLeTour = false;    // it takes the table's turn itself
    QString nom() const { return source + QStringLiteral(": ") + fonction; }
};

// The roads of the program's sources (under `app/`) that mark rows sent, each with its marks.
// A mark outside any function (a table's initialiser) is the source's own road.
QList<RouteQuiMarque> routesQuiMarquent(const QString& racine)
{
    const QDir app(racine + QStringLiteral("/app"));
    QList<RouteQuiMarque> r;
    QDirIterator it(app.path(), {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (!f.open(QIODevice::ReadOnly)) continue;
        const Source s = lire(QString::fromUtf8(f.readAll()));
        const QList<qsizetype> marques = marquesDe(s);
        if (marques.isEmpty()) continue;
        const QList<Route> routes = routesDe(s);
        const auto appels = appelsDeLEnvoiUnique(s);
        QMap<QString, RouteQuiMarque> parFonction;
        for (const qsizetype m : marques) {
            QString fonction = QStringLiteral("(hors fonction)");
            qsizetype debut = 0, fin = s.code.size();
            for (const Route& route : routes)
                if (m > route.debut && m < route.fin) {
                    fonction = route.nom;
                    debut = route.debut;
                    fin = route.fin;
                }
            RouteQuiMarque& q = parFonction[fonction];
            q.source = app.relativeFilePath(f.fileName());
            q.fonction = fonction;
            ++q.marques;
            for (const auto& [de, a] : appels)
                if (m > de && m < a) ++q.dansLEnvoiUnique;
            q.prendLeTour = s.code.mid(debut, fin - debut).contains(QRegularExpression(QStringLiteral(R"(\btourEnvoi\s*\()")));
        }
        r += parFonction.values();
    }
    return r;
}

// Where a mark of rows sent is no upload by hand: the marks' and the one upload's own definitions
// and declarations, the background pass (which takes the turn of each table it sends, the other
// holder of the turn), and the schema's steps (an upgrade marks rows as the earlier program left
// them).
bool horsDesEnvoisALaMain(const QString& chemin)
{
    static const QSet<QString> definitions{QStringLiteral("services/envoi_par_lots"), QStringLiteral("services/sync_mark_util"),
                                           QStringLiteral("services/auto_sync_envoi")};
    const QString sansSuffixe = chemin.left(chemin.lastIndexOf(QLatin1Char('.')));
    return definitions.contains(sansSuffixe) || chemin.startsWith(QLatin1String("services/schema/"));
}

// The roads that still post and mark on their own, within the turn they take themselves, each as
// its source and function: each goes onto the one upload, and leaves this list then. A road not
// listed, or listed and not taking the turn, is named.
const QSet<QString>& tourPrisParLaRoute()
{
    static const QSet<QString> l{
    };
    return l;
}

QString racineDesSources()
{
    QString racine = qEnvironmentVariable("ZOLT_SOURCES");
    if (racine.isEmpty()) racine = QFileInfo(QStringLiteral(__FILE__)).absolutePath() + QStringLiteral("/../..");
    return racine;
}

TEST(RecensementDesEnvois, ChaqueRouteQuiEnvoieEtMarqueDesLignesLeFaitDansLeTourDeLaTable)
{
    const QList<RouteQuiMarque> routes = routesQuiMarquent(racineDesSources());
    QSet<QString> noms;
    for (const RouteQuiMarque& r : routes) noms.insert(r.nom());
    ASSERT_TRUE(std::any_of(routes.cbegin(), routes.cend(), [](const RouteQuiMarque& r) { return r.source == QLatin1String("services/envoi_par_lots.cpp"); }))
        << "sources introuvables sous " << racineDesSources().toStdString();
    QStringList horsDuTour, sansTour, migrees;
    for (const RouteQuiMarque& r : routes) {
        if (horsDesEnvoisALaMain(r.source)) continue;
        const QString dit = QStringLiteral("%1 (%2 marque(s), dont %3 dans envoyerEnAttente)").arg(r.nom()).arg(r.marques).arg(r.dansLEnvoiUnique);
        if (!tourPrisParLaRoute().contains(r.nom())) horsDuTour << dit;
        else if (!r.prendLeTour) sansTour << dit;
    }
    for (const QString& s : tourPrisParLaRoute())
        if (!noms.contains(s)) migrees << s;
    horsDuTour.sort();
    sansTour.sort();
    migrees.sort();
    EXPECT_TRUE(horsDuTour.isEmpty()) << "routes qui envoient et marquent des lignes hors de l'envoi unique des lignes en attente "
                                         "(envoyerEnAttente) :\n"
                                      << horsDuTour.join('\n').toStdString();
    EXPECT_TRUE(sansTour.isEmpty()) << "routes qui marquent leurs envois sans prendre le tour de la table :\n" << sansTour.join('\n').toStdString();
    EXPECT_TRUE(migrees.isEmpty()) << "routes passées à l'envoi unique, à retirer de la liste :\n" << migrees.join('\n').toStdString();
}

// The census sees a mark of rows sent by what it writes, whatever the call: a batch's marks, a
// statement setting the flag alone (named or as a placeholder, over a list of ids too) are found;
// a receiving write that sets the server's values beside the flag, a read, and a road that goes
// through the one upload are not.
TEST(RecensementDesEnvois, UneMarqueDEnvoiEstTrouveeParCeQuElleEcrit)
{
    QTemporaryDir d;
    ASSERT_TRUE(QDir().mkpath(d.path() + QStringLiteral("/app/essai")));
    const QList<std::pair<const char*, const char*>> sources{
        {"lot.cpp", R"s(marquerLotEnvoye(bdd().db(), QStringLiteral("ventes"), lignes);)s"},
        {"transaction.cpp", R"s(r.marquees = marquerEnvoyesEnUneTransaction(table, lignes);)s"},
        {"drapeau.cpp", R"s(t.execute(QStringLiteral("UPDATE %1 SET %2 = 'ok' WHERE %2 = 'no' AND ").arg(t, d) + c, a);)s"},
        {"liste.cpp", R"s(db.execute(QStringLiteral("UPDATE operations SET etat = 'ok' FROM json_each(?1) e WHERE operations.id = e.value"), {ids});)s"},
        {"colle.cpp", R"s(const QString marquer = QStringLiteral("UPDATE %1 SET etat='ok' WHERE id=?").arg(table);)s"},
        {"recue.cpp", R"s(db.execute("UPDATE tbl SET nom = ?, etat = 'ok' WHERE iu = ?", {n, iu});)s"},
        {"lecture.cpp", R"s(db.query("SELECT * FROM ventes WHERE etat = 'no'");)s"},
        {"unique.cpp", R"s(co_await envoyerEnAttente(envoi, poster);)s"},
    };
    for (const auto& [nom, texte] : sources) {
        QFile f(d.path() + QStringLiteral("/app/essai/") + QString::fromLatin1(nom));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(texte);
    }
    QStringList trouvees;
    for (const RouteQuiMarque& r : routesQuiMarquent(d.path())) trouvees << r.source;
    trouvees.sort();
    EXPECT_EQ(trouvees, (QStringList{"essai/colle.cpp", "essai/drapeau.cpp", "essai/liste.cpp", "essai/lot.cpp", "essai/transaction.cpp"}));
}

// The census names a road by its function, not by its source: in one source, an export through
// the one upload beside a road that marks what it posted through a helper of its own is named by
// that helper, and one that marks within its own turn by its name; a mark named in a comment or
// a text that is no statement is none, nor braces and parentheses inside literals; a lambda kept
// at the source's level, a constructor and a function of a class body are roads too; a mark
// written inside the one upload's call is counted so.
TEST(RecensementDesEnvois, UneRouteEstNommeeParSaFonction)
{
    QTemporaryDir d;
    ASSERT_TRUE(QDir().mkpath(d.path() + QStringLiteral("/app/essai")));
    const char* texte = R"s(#include "x.h"
namespace zolt {
namespace {
const QString fermer = QStringLiteral("}{)("); // marquerLotEnvoye( in a comment
/* marquerEnvoyesEnUneTransaction(table, l); */
const char ouvre = '{';
const auto garder = [](const Lignes& l) { marquerLotEnvoye(bdd(), QStringLiteral("t"), l); };
}

int Service::marquerEnvoyees(const QString& table, const Lignes& l)
{
    return bdd().transaction([&](Transaction& t) { return t.execute(QStringLiteral("UPDATE %1 SET etat='ok' WHERE id=?").arg(table), {1}); });
}

QCoro::Task<> Service::envoyerUne(QString iu)
{
    const Lignes l = bdd().rawQuery(QStringLiteral("SELECT * FROM t WHERE iu = ? AND x = ')'"), {iu});
    co_await poster(l);
    marquerEnvoyees(QStringLiteral("t"), l);
}

QCoro::Task<bool> Service::exporter() const
{
    const ResultatEnAttente r = co_await envoyerEnAttente(envoi, [](Lignes& l) -> QCoro::Task<QString> {
        if (l.isEmpty()) { co_return QString(R"x(})x"); }
        co_return QString();
    });
    co_return r.lignes > 0;
}

QCoro::Task<> Service::dansSonTour()
{
    const FileTours::Tour tour = co_await tourEnvoi(QStringLiteral("t"));
    marquerEnvoyesEnUneTransaction(QStringLiteral("t"), lignes);
}

Service::Service(int x) : Base(x), _y{x}
{
    bdd().execute("UPDATE t SET etat_sync = 'ok' WHERE id IN (1)");
}

class Interne {
    void poste() { co_await envoyerEnAttente(e, [](Lignes& l) -> QCoro::Task<QString> { marquerLotEnvoye(bdd(), QStringLiteral("t"), l); co_return {}; }); }
};
}
)s";
    QFile f(d.path() + QStringLiteral("/app/essai/service.cpp"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(texte);
    f.close();
    QStringList trouvees;
    for (const RouteQuiMarque& r : routesQuiMarquent(d.path()))
        trouvees << QStringLiteral("%1 %2/%3 %4").arg(r.nom()).arg(r.marques).arg(r.dansLEnvoiUnique).arg(r.prendLeTour ? "tour" : "-");
    trouvees.sort();
    EXPECT_EQ(trouvees, (QStringList{"essai/service.cpp: Service::Service 1/0 -", "essai/service.cpp: Service::dansSonTour 1/0 tour",
                                     "essai/service.cpp: Service::marquerEnvoyees 1/0 -", "essai/service.cpp: lambda 1/0 -",
                                     "essai/service.cpp: poste 1/1 -"}));
}
}
