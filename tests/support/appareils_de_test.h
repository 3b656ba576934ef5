#pragma once
#include "demarrage/reinitialisation.h"
#include "services/database_service.h"
#include "services/migration_service.h"
#include "serveur_demo.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QDir>
#include <QMap>
#include <QString>
#include <QStringList>

namespace zolt::test {

// Several devices of one merchant in one test, all talking to the test's one demo server: each
// device has its own data and configuration folders under the test's folder, so its own
// database and preferences. Switching closes the current device's services (its database
// connection included) and points the next opens at the other device's folders; nothing of the
// previous device may stay open (close its screens first).
class AppareilsDeTest {
public:
    explicit AppareilsDeTest(QString racine) : _racine(std::move(racine)) {}

    // Makes `nom` the current device; true when it is the device's first use (its preferences
    // are still to be set).
    bool passerA(const QString& nom)
    {
        const QString d = _racine + QStringLiteral("/appareils/") + nom;
        const bool nouveau = !QDir(d).exists();
        QDir().mkpath(d + QStringLiteral("/data"));
        QDir().mkpath(d + QStringLiteral("/config"));
        reinitialiserServices();
        qputenv("XDG_DATA_HOME", (d + QStringLiteral("/data")).toUtf8());
        qputenv("XDG_CONFIG_HOME", (d + QStringLiteral("/config")).toUtf8());
        _courant = nom;
        return nouveau;
    }
    const QString& courant() const { return _courant; }

private:
    QString _racine;
    QString _courant;
};

// The databases the next opens make are those of the program of that schema version: its steps
// up to that version only (a previous release's file, as it left it).
inline void programmeDeLaVersion(int version)
{
    DatabaseService::instance().setFabriqueMigrations([version] {
        std::vector<std::unique_ptr<Migration>> etapes;
        for (auto& e : migrationsDuProgramme())
            if (e->version() <= version) etapes.push_back(std::move(e));
        return std::make_unique<MigrationService>(std::move(etapes));
    });
}

// The row keys posted to the demo server `s`'s script `script` (under /zolt/mob/), in its form
// field `champ`, since its request `depuis` (the number of requests it had kept then), in the
// order they went.
inline QStringList clesPosteesDepuis(demo::ServeurDemo& s, const QString& script, const QString& champ, qsizetype depuis)
{
    QStringList cles;
    const QString chemin = QStringLiteral("/zolt/mob/") + script;
    for (qsizetype i = depuis; i < s.requetes().size(); ++i) {
        const demo::Requete& q = s.requetes().at(i);
        if (q.chemin != chemin) continue;
        const QJsonArray lignes = QJsonDocument::fromJson(q.champ(champ).toUtf8()).array();
        for (const QJsonValue& l : lignes) cles << l.toObject().value("iu").toString();
    }
    return cles;
}

// The row keys the background uploads sent to the demo server `s` since its request `depuis`,
// sorted.
inline QStringList clesEnvoyeesDepuis(demo::ServeurDemo& s, qsizetype depuis)
{
    QStringList cles = clesPosteesDepuis(s, QStringLiteral("api_auto_sync.php"), QStringLiteral("data"), depuis);
    cles.sort();
    return cles;
}

// Key → status of the current device's rows of `table` with those keys: "absent" when missing,
// "double" when the key is held twice.
inline QMap<QString, QString> statutsParCle(const QString& table, const QStringList& cles)
{
    QMap<QString, QString> r;
    for (const QString& c : cles) {
        const Lignes l = DatabaseService::instance().rawQuery(QStringLiteral("SELECT status FROM %1 WHERE iu = ?").arg(table), {c});
        r.insert(c, l.isEmpty() ? QStringLiteral("absent") : l.size() > 1 ? QStringLiteral("double") : l.first().value("status").toString());
    }
    return r;
}
}
