// The update script, the fallback descriptor and the packages of the published builds.
#include "scripts_maj.h"
#include "plateforme/horloge.h"
#include "serveur_demo.h"
#include "services/sqlite_db.h"
#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonArray>

namespace demo::maj {

namespace {
// Both tables are created on demand, so each function here that touches them calls this first and
// an empty store answers like one with no builds. The key of maj_versions is platform, channel and
// build together: the same build number can exist once in each channel, and publier relies on that
// key to replace a row rather than add a second one.
void assurerTables(zolt::SqliteDb& db)
{
    db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS maj_versions (plateforme TEXT NOT NULL, canal TEXT NOT NULL, build INTEGER NOT NULL,"
                           " version TEXT, url TEXT, sha256 TEXT, taille INTEGER, notes TEXT, obligatoire INTEGER, build_min INTEGER,"
                           " date TEXT, paquet BLOB, PRIMARY KEY (plateforme, canal, build))"));
    db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS maj_installations (id INTEGER PRIMARY KEY AUTOINCREMENT, plateforme TEXT,"
                           " build INTEGER, build_precedent INTEGER, version TEXT, device TEXT, idm TEXT, idsuc TEXT, username TEXT,"
                           " secteur TEXT, modele TEXT, os TEXT, source TEXT, recu TEXT)"));
}

// Turns one maj_versions row into the JSON object shared by the latest, history and descriptor
// answers. The row must have been selected with the list in colonnes, since a column that was not
// read would silently become an empty text or 0.
QJsonObject enregistrement(const ServeurDemo& s, const QVariantMap& l)
{
    const QString plateforme = l.value(QStringLiteral("plateforme")).toString();
    const qint64 build = l.value(QStringLiteral("build")).toLongLong();
    QString url = l.value(QStringLiteral("url")).toString();
    // An empty url means the package is served by this server, so the address is built at read
    // time from the server's current url instead of being stored.
    if (url.isEmpty()) url = adressePaquet(s, plateforme, build);
    QJsonObject o{{"version", l.value(QStringLiteral("version")).toString()},
                  {"build", build},
                  {"url", url},
                  {"taille", l.value(QStringLiteral("taille")).toLongLong()},
                  {"notes", l.value(QStringLiteral("notes")).toString()},
                  {"obligatoire", l.value(QStringLiteral("obligatoire")).toLongLong() != 0},
                  {"build_min", l.value(QStringLiteral("build_min")).toLongLong()},
                  {"date", l.value(QStringLiteral("date")).toString()},
                  {"canal", l.value(QStringLiteral("canal")).toString()}};
    const QString empreinte = l.value(QStringLiteral("sha256")).toString();
    // A build stored without a digest is sent with a JSON null, so the key is present in each
    // record and an empty text is not mistaken for a digest.
    o.insert(QStringLiteral("sha256"), empreinte.isEmpty() ? QJsonValue() : QJsonValue(empreinte));
    return o;
}

// The paquet blob is left out on purpose: listing builds would otherwise load each package into
// memory. Only telechargement reads it.
const QString colonnes = QStringLiteral("plateforme, canal, build, version, url, sha256, taille, notes, obligatoire, build_min, date");

Reponse scriptMaj(const Requete& r, ServeurDemo& s)
{
    if (r.methode != QLatin1String("GET")) return Reponse::erreur(QStringLiteral("Méthode non autorisée : GET attendu"), 400);
    auto& db = s.stockage();
    assurerTables(db);
    const QString action = r.champ(QStringLiteral("action"));
    const QString plateforme = r.champ(QStringLiteral("plateforme"), QStringLiteral("linux"));
    // Having no build for the platform and channel is not an error: the status stays ok and
    // version is null. Otherwise the highest build number wins, whatever the version text or the
    // date says.
    if (action == QLatin1String("derniere")) {
        const QString canal = r.champ(QStringLiteral("canal"), QStringLiteral("stable"));
        const auto lignes = db.query(QStringLiteral("SELECT ") + colonnes +
                                         QStringLiteral(" FROM maj_versions WHERE plateforme = ? AND canal = ? ORDER BY build DESC LIMIT 1"),
                                     {plateforme, canal});
        return Reponse::json({{"status", "ok"}, {"version", lignes.isEmpty() ? QJsonValue() : QJsonValue(enregistrement(s, lignes.first()))}});
    }
    // Each report adds a row, so repeated reports of one device accumulate. A missing or
    // non-numeric build is stored as 0, and the time of receipt comes from the server's clock in
    // UTC, not from the request.
    if (action == QLatin1String("installee")) {
        db.execute(QStringLiteral("INSERT INTO maj_installations (plateforme, build, build_precedent, version, device, idm, idsuc, username,"
                                  " secteur, modele, os, source, recu) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                   {plateforme, r.champ(QStringLiteral("build")).toLongLong(), r.champ(QStringLiteral("build_precedent")).toLongLong(),
                    r.champ(QStringLiteral("version")), r.champ(QStringLiteral("device")), r.champ(QStringLiteral("idm")),
                    r.champ(QStringLiteral("idsuc")), r.champ(QStringLiteral("username")), r.champ(QStringLiteral("secteur")),
                    r.champ(QStringLiteral("modele")), r.champ(QStringLiteral("os")), r.champ(QStringLiteral("source")),
                    zolt::Horloge::maintenantUtc().toString(Qt::ISODate)});
        return Reponse::json({{"status", "ok"}});
    }
    if (action == QLatin1String("historique")) {
        bool ok = false;
        int limite = r.champ(QStringLiteral("limite")).toInt(&ok);
        // An out-of-range limit falls back to 20 and is not clamped: 100 gives up to 100 rows, but
        // 101, 0 or a non-number gives 20.
        if (!ok || limite < 1 || limite > 100) limite = 20;
        // No channel filter here, unlike the latest-build query: the history mixes the channels of
        // the platform, and each record names its own.
        const auto lignes = db.query(QStringLiteral("SELECT ") + colonnes +
                                         QStringLiteral(" FROM maj_versions WHERE plateforme = ? ORDER BY build DESC LIMIT ?"),
                                     {plateforme, limite});
        QJsonArray versions;
        for (const auto& l : lignes) versions.append(enregistrement(s, l));
        return Reponse::json({{"status", "ok"}, {"versions", versions}});
    }
    return Reponse::erreur(QStringLiteral("Action inconnue"));
}

// Answers a bare object keyed by platform, without the status wrapper that scriptMaj uses, holding
// the newest stable build of each.
Reponse descripteur(const Requete&, ServeurDemo& s)
{
    auto& db = s.stockage();
    assurerTables(db);
    QJsonObject plateformes;
    const auto lignes = db.query(QStringLiteral("SELECT ") + colonnes +
                                 QStringLiteral(" FROM maj_versions WHERE canal = 'stable' ORDER BY plateforme, build DESC"));
    for (const auto& l : lignes) {
        const QString p = l.value(QStringLiteral("plateforme")).toString();
        // Rows arrive with the highest build first within a platform, so the first one seen is
        // kept. With linux builds 12 and 11, build 12 is inserted and 11 is skipped; changing the
        // ORDER BY would break this.
        if (!plateformes.contains(p)) plateformes.insert(p, enregistrement(s, l));
    }
    return Reponse::json(plateformes);
}

Reponse telechargement(const Requete& r, ServeurDemo& s)
{
    auto& db = s.stockage();
    assurerTables(db);
    // The download address carries no channel, so one build published in two channels matches two
    // rows. The comparison canal = 'stable' is 1 or 0 in SQLite, and sorting it downwards puts the
    // stable package first.
    const auto lignes = db.query(QStringLiteral("SELECT paquet FROM maj_versions WHERE plateforme = ? AND build = ? AND paquet IS NOT NULL"
                                                " ORDER BY canal = 'stable' DESC LIMIT 1"),
                                 {r.champ(QStringLiteral("plateforme"), QStringLiteral("linux")), r.champ(QStringLiteral("build")).toLongLong()});
    if (lignes.isEmpty()) return Reponse::erreur(QStringLiteral("Paquet introuvable"), 404);
    return Reponse::brut(lignes.first().value(QStringLiteral("paquet")).toByteArray(), "application/vnd.debian.binary-package");
}

Inscription inscription([](ServeurDemo& s) {
    s.route(QStringLiteral("/zolt/mob/app_update.php"), scriptMaj);
    s.route(QStringLiteral("/zolt/app/version.json"), descripteur);
    s.route(QStringLiteral("/zolt/app/paquet.php"), telechargement);
});
}

// The path and both parameter names must stay in step with the paquet.php route and with what
// telechargement reads from the request.
QString adressePaquet(const ServeurDemo& s, const QString& plateforme, qint64 build)
{
    return s.url() + QStringLiteral("/zolt/app/paquet.php?plateforme=") + plateforme + QStringLiteral("&build=") + QString::number(build);
}

// The content depends only on the build and the size, so calling it again gives the same bytes and
// the same digest. A size shorter than the heading line cuts that line.
QByteArray paquetExemple(qint64 build, int taille)
{
    QByteArray octets = "ZOLT paquet de démonstration, build " + QByteArray::number(build) + '\n';
    // Filler derived from the build, so two builds never share a digest.
    QByteArray graine = QCryptographicHash::hash(QByteArray::number(build), QCryptographicHash::Sha256);
    // Each round adds a 32-byte digest and hashes it to get the next one. The loop may overshoot
    // by up to 31 bytes, which the final left() trims to the exact size.
    while (octets.size() < taille) {
        octets += graine;
        graine = QCryptographicHash::hash(graine, QCryptographicHash::Sha256);
    }
    return octets.left(taille);
}

void publier(ServeurDemo& s, const Publication& p)
{
    auto& db = s.stockage();
    assurerTables(db);
    // Unset and empty differ: an unset sha256 is computed from the package, while an empty text is
    // stored as it is and later read back as null. A test can also pass a digest that does not
    // match the package.
    const QString empreinte = p.sha256 ? *p.sha256 : QString::fromLatin1(QCryptographicHash::hash(p.paquet, QCryptographicHash::Sha256).toHex());
    db.execute(QStringLiteral("INSERT OR REPLACE INTO maj_versions (plateforme, canal, build, version, url, sha256, taille, notes, obligatoire,"
                              " build_min, date, paquet) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
               {p.plateforme, p.canal, p.build, p.version, p.url.value_or(QString()), empreinte, p.taille.value_or(p.paquet.size()), p.notes,
                p.obligatoire ? 1 : 0, p.buildMin, p.date, p.paquet});
}

// Only the published builds are removed; the installation reports in maj_installations stay.
void toutRetirer(ServeurDemo& s)
{
    auto& db = s.stockage();
    assurerTables(db);
    db.exec(QStringLiteral("DELETE FROM maj_versions"));
}
}
