// Every road that posts a table's waiting rows and marks them sent does so within the table's turn
// of the uploads, through the one upload of waiting rows that takes that turn itself: the census
// reads the program's sources, as the census of the receiving roads does, and names each source
// that marks rows sent outside that call.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <string>

namespace {

// A source marks rows sent when it calls the marks of a batch sent, or runs a statement whose only
// assignment is a flag set to 'ok' (the flag named, or as a placeholder of the statement's text).
// A receiving write sets the server's values beside the flag: it is not one.
bool marqueDesEnvois(const QString& texte)
{
    static const QRegularExpression appel(QStringLiteral(R"(\b(?:marquerLotEnvoye|marquerEnvoyesEnUneTransaction)\s*\()"));
    static const QRegularExpression instruction(
        QStringLiteral(R"(\bSET\s+(?:etat|etat_sync|status_sync|%\d)\s*=\s*'ok'\s+(?:FROM\b[^"]*?\s)?WHERE\b)"));
    return appel.match(texte).hasMatch() || instruction.match(texte).hasMatch();
}

// The program's sources that mark rows sent, as their paths from `app/`, with their text.
QHash<QString, QString> sourcesQuiMarquent(const QString& racine)
{
    const QDir app(racine + QStringLiteral("/app"));
    QHash<QString, QString> r;
    QDirIterator it(app.path(), {QStringLiteral("*.cpp")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (!f.open(QIODevice::ReadOnly)) continue;
        const QString texte = QString::fromUtf8(f.readAll());
        if (marqueDesEnvois(texte)) r.insert(app.relativeFilePath(f.fileName()), texte);
    }
    return r;
}

// Where a mark of rows sent is no upload by hand: the marks' and the one upload's own definitions,
// the background pass (which takes the turn of each table it sends, the other holder of the
// turn), and the schema's steps (an upgrade marks rows as the earlier program left them).
bool horsDesEnvoisALaMain(const QString& chemin)
{
    static const QSet<QString> definitions{QStringLiteral("services/envoi_par_lots.cpp"), QStringLiteral("services/sync_mark_util.cpp"),
                                           QStringLiteral("services/auto_sync_envoi.cpp")};
    return definitions.contains(chemin) || chemin.startsWith(QLatin1String("services/schema/"));
}

// The roads that still post and mark on their own, within the turn they take themselves: each
// goes onto the one upload in its turn, and leaves this list then. A road not listed, or listed and
// not taking the turn, is named.
const QSet<QString>& tourPrisParLaRoute()
{
    static const QSet<QString> l{
        QStringLiteral("abonnes/abonnes_import_export_service.cpp"), QStringLiteral("abonnes/zones_abonnes_screen.cpp"),
        QStringLiteral("change/operations_change.cpp"),
        QStringLiteral("ecole/echange_reseau_ecole.cpp"),            QStringLiteral("ecole/ecran_reference.cpp"),
        QStringLiteral("epargne_carte/epargne_carte_service.cpp"),   QStringLiteral("mobile_money/resaux_echanges.cpp"),
        QStringLiteral("ventes/import_export_ventes.cpp"),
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
    const QHash<QString, QString> sources = sourcesQuiMarquent(racineDesSources());
    ASSERT_TRUE(sources.contains(QStringLiteral("services/auto_sync_envoi.cpp"))) << "sources introuvables sous " << racineDesSources().toStdString();
    QStringList horsDuTour, sansTour, migrees;
    for (auto it = sources.cbegin(); it != sources.cend(); ++it) {
        if (horsDesEnvoisALaMain(it.key())) continue;
        if (!tourPrisParLaRoute().contains(it.key())) horsDuTour << it.key();
        else if (!it.value().contains(QLatin1String("tourEnvoi("))) sansTour << it.key();
    }
    for (const QString& s : tourPrisParLaRoute())
        if (!sources.contains(s)) migrees << s;
    horsDuTour.sort();
    sansTour.sort();
    migrees.sort();
    EXPECT_TRUE(horsDuTour.isEmpty()) << "sources qui envoient et marquent des lignes hors de l'envoi unique des lignes en attente "
                                         "(envoyerEnAttente) :\n"
                                      << horsDuTour.join('\n').toStdString();
    EXPECT_TRUE(sansTour.isEmpty()) << "sources qui marquent leurs envois sans prendre le tour de la table :\n" << sansTour.join('\n').toStdString();
    EXPECT_TRUE(migrees.isEmpty()) << "sources passées à l'envoi unique, à retirer de la liste :\n" << migrees.join('\n').toStdString();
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
    QStringList trouvees = sourcesQuiMarquent(d.path()).keys();
    trouvees.sort();
    EXPECT_EQ(trouvees, (QStringList{"essai/colle.cpp", "essai/drapeau.cpp", "essai/liste.cpp", "essai/lot.cpp", "essai/transaction.cpp"}));
}
}
