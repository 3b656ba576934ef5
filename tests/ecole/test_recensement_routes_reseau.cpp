// Every route of the local network's server, read from the program's sources as the census of the
// receiving roads reads them, is in one table that says what it writes: nothing, a figure this
// device works out from its own rows, a table that is never sent, a row this device makes under a
// key of its own, its own deletion, or a peer's row. A peer's row is written only by a call that
// finds the row of its key through the receiving look-up, so that a deletion here stays and a
// change waiting here is not taken for sent (the routes' cases check each). A route not in the
// table, or one that writes a peer's row by another call, is named.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

enum class Ecrit { Rien, Recalcul, HorsSynchronisation, NouvelleLigne, Suppression, LigneDuPair };

struct RouteConnue {
    const char* route;        // "METHOD first-segment"
    Ecrit ecrit;
    const char* appel;        // for a peer's row: the call its handler makes
};

const QList<RouteConnue>& routesConnues()
{
    static const QList<RouteConnue> l = {
        {"GET utilisateurs", Ecrit::Rien, nullptr},
        {"POST utilisateur", Ecrit::Rien, nullptr},
        {"PUT utilisateur", Ecrit::Rien, nullptr},
        {"DELETE utilisateur", Ecrit::Rien, nullptr},
        // The branch's products and their open cart totals, and a product's stock worked out again from
        // this device's own journal (its "updateStock").
        {"GET produits", Ecrit::Recalcul, nullptr},
        {"GET searchProduits", Ecrit::Rien, nullptr},
        {"POST totalPaye", Ecrit::Rien, nullptr},
        // A product's stock worked out again from this device's own journal.
        {"GET actualiserStock", Ecrit::Recalcul, nullptr},
        // The restaurant's holds of a table: a table of this device that is never sent.
        {"POST tables", Ecrit::HorsSynchronisation, nullptr},
        {"GET apprenants", Ecrit::Rien, nullptr},
        {"GET existsApprennat", Ecrit::Rien, nullptr},
        {"GET existsCode", Ecrit::Rien, nullptr},
        {"GET ventes", Ecrit::Rien, nullptr},
        // A payment row numbered and keyed here: it meets no row a peer or the server holds.
        {"POST ventes", Ecrit::NouvelleLigne, nullptr},
        {"DELETE apprenants", Ecrit::Suppression, nullptr},
        {"POST insertApprenant", Ecrit::LigneDuPair, "inserer"},
        {"PUT updateApprenant", Ecrit::LigneDuPair, "modifierApprenant"},
    };
    return l;
}

QString lire(const QString& chemin)
{
    QFile f(chemin);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

struct RouteLue {
    QString route;
    QString gestion;   // the source's text from the route's test to the next one
};

// The routes of one source, in the forms the local server's sources test them.
QList<RouteLue> routesDe(const QString& texte)
{
    static const QList<QRegularExpression> formes{
        QRegularExpression(QStringLiteral(R"re(r\.methode\s*==\s*"(\w+)"\s*&&\s*route\s*==\s*QLatin1String\("(\w+)"\))re")),
        QRegularExpression(QStringLiteral(R"re(\best\("(\w+)",\s*\{"(\w+)")re")),
        QRegularExpression(QStringLiteral(R"re(r\.methode\s*!=\s*"(\w+)"[^;]*?s\[0\]\s*!=\s*QLatin1String\("(\w+)"\))re")),
    };
    QList<QPair<qsizetype, QString>> trouvees;
    for (const QRegularExpression& f : formes) {
        auto it = f.globalMatch(texte);
        while (it.hasNext()) {
            const auto m = it.next();
            trouvees.append({m.capturedStart(), m.captured(1) + QLatin1Char(' ') + m.captured(2)});
        }
    }
    std::sort(trouvees.begin(), trouvees.end());
    QList<RouteLue> r;
    for (qsizetype i = 0; i < trouvees.size(); ++i) {
        const qsizetype fin = i + 1 < trouvees.size() ? trouvees.at(i + 1).first : texte.size();
        r.append({trouvees.at(i).second, texte.mid(trouvees.at(i).first, fin - trouvees.at(i).first)});
    }
    return r;
}

// The body of the function `nom` in the source's text.
QString corpsDe(const QString& texte, const QString& nom)
{
    const QRegularExpression debut(QStringLiteral(R"re(\n[\w:<> ]+\b%1\([^;{]*\)\s*\{)re").arg(nom));
    const auto m = debut.match(texte);
    if (!m.hasMatch()) return {};
    const qsizetype fin = texte.indexOf(QStringLiteral("\n}\n"), m.capturedEnd());
    return texte.mid(m.capturedStart(), fin - m.capturedStart());
}

TEST(RecensementDesRoutesDuReseau, ChaqueRouteEstDansLaTableEtUneLigneDuPairPasseParLaRechercheDeReception)
{
    QString racine = qEnvironmentVariable("ZOLT_SOURCES");
    if (racine.isEmpty()) racine = QFileInfo(QStringLiteral(__FILE__)).absolutePath() + QStringLiteral("/../..");
    const QDir app(racine + QStringLiteral("/app"));
    // The server's own router, and every source that adds routes to it.
    QStringList sources{QStringLiteral("synchronisation/server_api.cpp")};
    QDirIterator it(app.path(), {QStringLiteral("*.cpp")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString chemin = it.next();
        if (lire(chemin).contains(QLatin1String("ServeurLocal::ajouterRoutes("))) sources << app.relativeFilePath(chemin);
    }
    sources.removeDuplicates();
    ASSERT_GE(sources.size(), 3) << "sources introuvables sous " << racine.toStdString();
    const QString donnees = lire(app.filePath(QStringLiteral("ecole/apprenants_reseau_donnees.cpp")));
    QHash<QString, const RouteConnue*> table;
    for (const RouteConnue& r : routesConnues()) table.insert(QString::fromLatin1(r.route), &r);
    QStringList inconnues, horsReception;
    QSet<QString> vues;
    for (const QString& s : sources) {
        const QList<RouteLue> routes = routesDe(lire(app.filePath(s)));
        if (routes.isEmpty()) inconnues << s + QStringLiteral(" : aucune route lisible");
        for (const RouteLue& r : routes) {
            vues.insert(r.route);
            const RouteConnue* connue = table.value(r.route);
            if (!connue) {
                inconnues << s + QStringLiteral(" : ") + r.route;
                continue;
            }
            if (connue->ecrit != Ecrit::LigneDuPair) continue;
            const QString appel = QString::fromLatin1(connue->appel);
            if (!r.gestion.contains(QStringLiteral("::") + appel + QLatin1Char('(')))
                horsReception << QStringLiteral("%1 : %2 n'appelle pas %3").arg(s, r.route, appel);
            else if (!corpsDe(donnees, appel).contains(QLatin1String("FusionLignes::chercherDans(")))
                horsReception << QStringLiteral("%1 : %2 ne cherche pas la ligne par sa clé").arg(appel, r.route);
        }
    }
    QStringList absentes;
    for (const RouteConnue& r : routesConnues())
        if (!vues.contains(QString::fromLatin1(r.route))) absentes << QString::fromLatin1(r.route);
    EXPECT_TRUE(inconnues.isEmpty()) << "routes hors de la table :\n" << inconnues.join('\n').toStdString();
    EXPECT_TRUE(horsReception.isEmpty()) << "routes qui écrivent la ligne d'un pair hors des appels de réception :\n"
                                         << horsReception.join('\n').toStdString();
    EXPECT_TRUE(absentes.isEmpty()) << "routes de la table que les sources ne servent plus :\n" << absentes.join('\n').toStdString();
}

// The census reads each form of route and finds a peer's write made by another call.
TEST(RecensementDesRoutesDuReseau, LesTroisFormesDeRoutesSontLuesAvecLeurGestion)
{
    const QString texte = QStringLiteral(
        "if (r.methode == \"PUT\" && route == QLatin1String(\"updateApprenant\") && n == 2) { a::modifier(id, *m); }\n"
        "if (est(\"GET\", {\"utilisateurs\"}, 1)) return ok;\n"
        "if (r.methode != \"POST\" || s.size() != 2 || s[0] != QLatin1String(\"tables\")) return std::nullopt;\n");
    const QList<RouteLue> r = routesDe(texte);
    ASSERT_EQ(r.size(), 3);
    EXPECT_EQ(r[0].route, "PUT updateApprenant");
    EXPECT_TRUE(r[0].gestion.contains("a::modifier(") && !r[0].gestion.contains("::modifierApprenant("));
    EXPECT_EQ(r[1].route, "GET utilisateurs");
    EXPECT_EQ(r[2].route, "POST tables");
    EXPECT_TRUE(corpsDe(QStringLiteral("\nint f(int x)\n{\n    return FusionLignes::chercherDans(x);\n}\n"), "f").contains("chercherDans("));
}
}
