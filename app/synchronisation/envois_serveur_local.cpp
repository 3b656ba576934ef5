#include "synchronisation/envois_serveur_local.h"
#include "plateforme/horloge.h"
#include "plateforme/journal.h"
#include "plateforme/secrets.h"
#include "services/database_service.h"
#include "services/journal_attente.h"
#include "services/preferences_service.h"
#include "synchronisation/server_api.h"
#include <QCoreApplication>
#include <QJsonDocument>
#include <algorithm>

namespace zolt {

namespace {
// The outbox's table, made the first time it is needed on this database. Asked before each use
// with a read, so that a count taken while a long write holds the lock never waits for it.
SqliteDb& boiteEnvois()
{
    SqliteDb& db = bdd().db();
    if (!db.tableExiste(QStringLiteral("envois_reseau")))
        db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS envois_reseau (id INTEGER PRIMARY KEY AUTOINCREMENT, methode TEXT NOT NULL, "
                               "chemin TEXT NOT NULL, corps TEXT, cree TEXT)"));
    return db;
}

// The answers after which a request stays queued: none came (a device away, an address that
// does not read), the key was refused (it will be typed again), the serving device is busy.
bool resteEnAttente(const ReponseServeurLocal& r) { return r.statut == 0 || r.statut == 401 || r.statut == 503; }

// A request queued after a long write it waited for, or at the start after a run killed during one.
const InscriptionEcriture mettreEnAttenteApres{"envoi_serveur_local", [](const QJsonObject& d) {
    return QJsonValue(EnvoisServeurLocal::mettreEnAttente(d.value(QStringLiteral("methode")).toString(), d.value(QStringLiteral("chemin")).toString(),
                                                          d.value(QStringLiteral("corps")).toObject()));
}};
}

QJsonObject EnvoisServeurLocal::donneesEnAttente(const QString& methode, const QString& chemin, const QJsonObject& corps)
{
    QJsonObject d{{QStringLiteral("methode"), methode}, {QStringLiteral("chemin"), chemin}};
    if (!corps.isEmpty()) d.insert(QStringLiteral("corps"), corps);
    return d;
}

std::optional<ReponseServeurLocal> EnvoisServeurLocal::Issue::pour(qint64 id) const
{
    if (const auto it = reponses.constFind(id); it != reponses.cend()) return *it;
    return arret;
}

EnvoisServeurLocal& EnvoisServeurLocal::instance()
{
    static EnvoisServeurLocal* s = new EnvoisServeurLocal;   // lives until the process ends
    return *s;
}

EnvoisServeurLocal::EnvoisServeurLocal()
{
    if (QCoreApplication* app = QCoreApplication::instance()) moveToThread(app->thread());
    _minuteur.setSingleShot(true);
    connect(&_minuteur, &QTimer::timeout, this, [this] {
        // Nothing is opened for it: a database closed since (the program leaving) sends nothing.
        if (!DatabaseService::instance().estOuverte()) return;
        envoyer();
    });
    // A database opened anew (another account's, a test's) starts with no timer and no failures:
    // what waits is read from it.
    connect(&DatabaseService::instance(), &DatabaseService::ouverte, this, &EnvoisServeurLocal::reinitialiser);
}

qint64 EnvoisServeurLocal::mettreEnAttente(const QString& methode, const QString& chemin, const QJsonObject& corps)
{
    SqliteDb& db = boiteEnvois();
    db.execute(QStringLiteral("INSERT INTO envois_reseau (methode, chemin, corps, cree) VALUES (?, ?, ?, ?)"),
               {methode, chemin, QString::fromUtf8(QJsonDocument(corps).toJson(QJsonDocument::Compact)), Horloge::maintenant().toString(Qt::ISODate)});
    const qint64 id = db.dernierId();
    emit instance().changement();
    return id;
}

int EnvoisServeurLocal::nombreEnAttente() { return boiteEnvois().scalaire(QStringLiteral("SELECT COUNT(*) FROM envois_reseau")).toInt(); }

QCoro::Task<EnvoisServeurLocal::Issue> EnvoisServeurLocal::envoyer(QString adresse, QString cle)
{
    // The turn goes to the next caller however this sending ends.
    const FileTours::Tour tour = co_await _tours->prendre();
    const int generation = _generation;
    _adresse = adresse;
    _cle = cle;
    _enCours = true;
    Issue issue;
    try {
        for (;;) {
            const Lignes l = boiteEnvois().query(QStringLiteral("SELECT id, methode, chemin, corps FROM envois_reseau ORDER BY id LIMIT 1"));
            if (l.isEmpty()) break;
            const qint64 id = l.first().value(QStringLiteral("id")).toLongLong();
            const QString chemin = l.first().value(QStringLiteral("chemin")).toString();
            const QByteArray methode = l.first().value(QStringLiteral("methode")).toString().toLatin1();
            const QByteArray corps = methode == "GET" ? QByteArray() : l.first().value(QStringLiteral("corps")).toString().toUtf8();
            const ReponseServeurLocal r = co_await client_serveur_local::appeler(adresse, cle, methode, chemin, corps);
            // Forgotten meanwhile (a new run of the tests): the new state owns the outbox.
            if (generation != _generation) co_return issue;
            issue.reponses.insert(id, r);
            if (resteEnAttente(r)) {
                issue.arret = r;
                break;
            }
            // Any other answer would come back the same: it settles the request.
            if (!r.ok()) journal(QStringLiteral("Envoi au serveur local refusé (%1) : %2").arg(r.statut).arg(chemin));
            boiteEnvois().execute(QStringLiteral("DELETE FROM envois_reseau WHERE id = ?"), {id});
            emit changement();
        }
    } catch (const std::exception& e) {
        journal(QStringLiteral("⚠️ Envois au serveur local : ") + QString::fromUtf8(e.what()));
    }
    try {
        issue.restants = nombreEnAttente();
    } catch (const std::exception&) {
        issue.restants = 1;
    }
    _enCours = false;
    planifier(issue);
    emit changement();
    co_return issue;
}

QCoro::Task<EnvoisServeurLocal::Issue> EnvoisServeurLocal::envoyer()
{
    Issue vide;
    const QString adresse = _adresse.isEmpty() ? prefs().texte(QStringLiteral("server_url")) : _adresse;
    if (adresse.isEmpty() || !DatabaseService::instance().estOuverte()) co_return vide;
    vide.restants = nombreEnAttente();
    if (vide.restants == 0) co_return vide;
    if (!_adresse.isEmpty()) co_return co_await envoyer(_adresse, _cle);
    // No temporary inside an awaited expression (g++ 12).
    const QString nom = QString::fromLatin1(ServeurLocal::cleSecrete);
    const int generation = _generation;
    const std::optional<QString> lue = co_await Secrets::lire(nom);
    if (generation != _generation) co_return vide;
    const QString cle = lue.value_or(QString());
    co_return co_await envoyer(adresse, cle);
}

void EnvoisServeurLocal::planifier(const Issue& issue)
{
    if (issue.restants <= 0 || (_adresse.isEmpty() && prefs().texte(QStringLiteral("server_url")).isEmpty())) {
        _echecs = 0;
        _minuteur.stop();
        return;
    }
    int base = delaiMinMs;
    if (issue.arret) {
        ++_echecs;
        base = std::max(delaiMinMs, issue.arret->reessayerApresS * 1000);
    } else {
        _echecs = 0;
    }
    // Doubled at each failure in a row: a serving device away for long is not asked every second.
    const int doublements = std::clamp(_echecs - 1, 0, 10);
    _minuteur.start(int(std::min<qint64>(delaiMaxMs, qint64(base) << doublements)));
}

void EnvoisServeurLocal::relancer()
{
    _echecs = 0;
    if (!_enCours) _minuteur.start(0);
}

void EnvoisServeurLocal::reinitialiser()
{
    ++_generation;
    _minuteur.stop();
    _adresse.clear();
    _cle.clear();
    _echecs = 0;
    _enCours = false;
    // A new run: the sending of the old one, still out, and those waiting behind it are forgotten.
    _tours = std::make_unique<FileTours>();
}
}
