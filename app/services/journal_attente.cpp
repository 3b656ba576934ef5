#include "services/journal_attente.h"
#include "plateforme/horloge.h"
#include "plateforme/journal.h"
#include "services/database_service.h"
#include "services/sqlite_db.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonDocument>
#include <QSet>
#include <QUuid>
#include <memory>
#include <sqlite3.h>
#include <stdexcept>

namespace zolt {

namespace {

struct Etat {
    QHash<QString, JournalAttente::Appliqueur> appliqueurs;
    // The side file's own connection: never the program's, so that no long write's lock and no
    // wait of the program's connection ever stands in its way.
    std::unique_ptr<SqliteDb> fichier;
    // The entries of this run still waiting for their turn, by side file: a replay meanwhile
    // leaves them to their waiter.
    QHash<QString, QSet<qint64>> vivantes;
    std::function<void(const JournalAttente::Entree&)> apresValidation;
};

Etat& etat()
{
    static Etat* e = new Etat;   // lives until the process ends
    return *e;
}

const QString tableFaites = QStringLiteral("ecritures_attente_faites");

SqliteDb& fichierOuvert(const QString& chemin)
{
    Etat& e = etat();
    if (e.fichier && e.fichier->estOuverte() && e.fichier->chemin() == chemin) return *e.fichier;
    auto db = std::make_unique<SqliteDb>();
    QDir().mkpath(QFileInfo(chemin).absolutePath());
    db->ouvrir(chemin);
    db->query(QStringLiteral("PRAGMA journal_mode = WAL"));
    // Every commit on the disk before it returns: what is kept here is what the screen promised.
    db->exec(QStringLiteral("PRAGMA synchronous = FULL"));
    db->exec(QStringLiteral("CREATE TABLE IF NOT EXISTS attente (id INTEGER PRIMARY KEY AUTOINCREMENT, genre TEXT NOT NULL, "
                            "donnees TEXT NOT NULL, cle TEXT NOT NULL UNIQUE, cree TEXT)"));
    e.fichier = std::move(db);
    return *e.fichier;
}

QString fichierDeLaBase() { return JournalAttente::fichierPour(bdd().db().chemin()); }

// The made keys' table, on a database whose schema has not made it yet.
void assurerTableFaites(SqliteDb& db)
{
    if (!db.tableExiste(tableFaites)) db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS ecritures_attente_faites (cle TEXT PRIMARY KEY)"));
}

JournalAttente::Appliqueur appliqueur(const QString& genre)
{
    const auto it = etat().appliqueurs.constFind(genre);
    if (it == etat().appliqueurs.cend()) throw std::logic_error(("écriture en attente d'un genre inconnu : " + genre).toStdString());
    return *it;
}

// The entry's key and rows in one transaction. False when its key was already there.
bool faireUneFois(const JournalAttente::Entree& e, QJsonValue& resultat)
{
    const JournalAttente::Appliqueur a = appliqueur(e.genre);
    SqliteDb& db = bdd().db();
    assurerTableFaites(db);
    // Its commit is flushed to the disk before the entry leaves its own (flushed) file: with the
    // database's usual setting, a power cut could undo the commit after the removal was kept.
    const bool seule = !db.dansTransaction();
    if (seule) db.exec(QStringLiteral("PRAGMA synchronous = FULL"));
    struct Remettre {
        SqliteDb& db;
        bool seule;
        ~Remettre()
        {
            if (!seule) return;
            try {
                db.exec(QStringLiteral("PRAGMA synchronous = NORMAL"));
            } catch (const std::exception&) {
            }
        }
    } remettre{db, seule};
    bool faite = false;
    bdd().transaction([&](Transaction&) {
        if (db.execute(QStringLiteral("INSERT OR IGNORE INTO ecritures_attente_faites (cle) VALUES (?)"), {e.cle}) == 0) return;
        resultat = a(e.donnees);
        faite = true;
    });
    return faite;
}

void retirer(const JournalAttente::Entree& e)
{
    try {
        fichierOuvert(e.fichier).execute(QStringLiteral("DELETE FROM attente WHERE id = ?"), {e.id});
    } catch (const std::exception& x) {
        // Made and still listed: the next start finds its key and only removes it.
        journal(QStringLiteral("⚠️ Écriture en attente faite, non retirée de son fichier : ") + QString::fromUtf8(x.what()));
    }
}

void lacher(const JournalAttente::Entree& e)
{
    auto it = etat().vivantes.find(e.fichier);
    if (it == etat().vivantes.end()) return;
    it->remove(e.id);
    if (it->isEmpty()) etat().vivantes.erase(it);
}

// Failures after which the write may well succeed at another start.
bool aRetenter(const SqliteErreur& x)
{
    const int c = x.code() & 0xff;
    return c == SQLITE_BUSY || c == SQLITE_LOCKED || c == SQLITE_FULL || c == SQLITE_IOERR || c == SQLITE_CANTOPEN || c == SQLITE_READONLY;
}
}

void JournalAttente::inscrire(const QString& genre, Appliqueur a) { etat().appliqueurs.insert(genre, std::move(a)); }
bool JournalAttente::connait(const QString& genre) { return etat().appliqueurs.contains(genre); }

QString JournalAttente::fichierPour(const QString& cheminBase)
{
    const QFileInfo f(cheminBase);
    return f.absolutePath() + QLatin1Char('/') + f.completeBaseName() + QStringLiteral("-attente.db");
}

QJsonValue JournalAttente::appliquer(const QString& genre, const QJsonObject& donnees) { return appliqueur(genre)(donnees); }

JournalAttente::Entree JournalAttente::garder(const QString& genre, const QJsonObject& donnees)
{
    // A kind nobody makes would be promised and never made.
    appliqueur(genre);
    Entree e;
    e.genre = genre;
    e.donnees = donnees;
    e.cle = QUuid::createUuid().toString(QUuid::WithoutBraces);
    e.fichier = fichierDeLaBase();
    SqliteDb& f = fichierOuvert(e.fichier);
    f.execute(QStringLiteral("INSERT INTO attente (genre, donnees, cle, cree) VALUES (?, ?, ?, ?)"),
              {genre, QString::fromUtf8(QJsonDocument(donnees).toJson(QJsonDocument::Compact)), e.cle,
               Horloge::maintenant().toString(Qt::ISODate)});
    e.id = f.dernierId();
    etat().vivantes[e.fichier].insert(e.id);
    return e;
}

QJsonValue JournalAttente::appliquer(const Entree& e)
{
    struct Lacher {
        const Entree& e;
        ~Lacher() { lacher(e); }
    } lache{e};
    // Another database opened while it waited: it stays in its own file for that database's
    // next start.
    if (e.fichier != fichierDeLaBase()) throw std::runtime_error("base de données changée pendant l'attente");
    // Inside a transaction the caller commits, the key is not on disk when this returns: the
    // entry stays listed and the next start settles it by its key.
    const bool dansUneAutre = bdd().db().dansTransaction();
    QJsonValue r;
    try {
        faireUneFois(e, r);
    } catch (...) {
        if (!dansUneAutre) retirer(e);
        throw;
    }
    if (!dansUneAutre) {
        if (etat().apresValidation) etat().apresValidation(e);
        retirer(e);
    }
    return r;
}

void JournalAttente::oublier(const Entree& e)
{
    lacher(e);
    retirer(e);
}

JournalAttente::Bilan JournalAttente::rejouer()
{
    Bilan b;
    const QString fichier = fichierDeLaBase();
    if (!QFile::exists(fichier)) return b;
    SqliteDb& f = fichierOuvert(fichier);
    SqliteDb& db = bdd().db();
    const QSet<qint64> vivantes = etat().vivantes.value(fichier);
    const Lignes lues = f.query(QStringLiteral("SELECT id, genre, donnees, cle FROM attente ORDER BY id"));
    const bool tableLa = db.tableExiste(tableFaites);
    bool arret = false;
    for (const Ligne& l : lues) {
        Entree e;
        e.id = l.value(QStringLiteral("id")).toLongLong();
        if (vivantes.contains(e.id)) continue;
        if (arret) {
            ++b.restees;
            continue;
        }
        e.genre = l.value(QStringLiteral("genre")).toString();
        e.donnees = QJsonDocument::fromJson(l.value(QStringLiteral("donnees")).toString().toUtf8()).object();
        e.cle = l.value(QStringLiteral("cle")).toString();
        e.fichier = fichier;
        if (tableLa && db.scalaire(QStringLiteral("SELECT COUNT(*) FROM ecritures_attente_faites WHERE cle = ?"), {e.cle}).toInt() > 0) {
            retirer(e);
            ++b.dejaFaites;
            continue;
        }
        try {
            QJsonValue r;
            if (faireUneFois(e, r)) ++b.faites;
            else ++b.dejaFaites;
            if (etat().apresValidation) etat().apresValidation(e);
            retirer(e);
        } catch (const SqliteErreur& x) {
            if (aRetenter(x)) {
                // The ones after it wait behind it, in their order.
                journal(QStringLiteral("⚠️ Écriture en attente remise au prochain démarrage (") + e.genre + QStringLiteral(") : ") + QString::fromUtf8(x.what()));
                ++b.restees;
                arret = true;
                continue;
            }
            journal(QStringLiteral("❌ Écriture en attente refusée (") + e.genre + QStringLiteral(") : ") + QString::fromUtf8(x.what()));
            retirer(e);
            ++b.echouees;
        } catch (const std::logic_error& x) {
            // No area of this build makes it: kept for a build that does.
            journal(QStringLiteral("⚠️ Écriture en attente gardée : ") + QString::fromUtf8(x.what()));
            ++b.restees;
            arret = true;
        } catch (const std::exception& x) {
            journal(QStringLiteral("❌ Écriture en attente refusée (") + e.genre + QStringLiteral(") : ") + QString::fromUtf8(x.what()));
            retirer(e);
            ++b.echouees;
        }
    }
    // Only the keys of entries still listed are of use: the others were settled.
    if (db.tableExiste(tableFaites)) {
        QSet<QString> listees;
        for (const Ligne& l : f.query(QStringLiteral("SELECT cle FROM attente")))
            listees.insert(l.value(QStringLiteral("cle")).toString());
        if (listees.isEmpty()) {
            if (db.scalaire(QStringLiteral("SELECT EXISTS (SELECT 1 FROM ecritures_attente_faites)")).toInt() > 0)
                db.execute(QStringLiteral("DELETE FROM ecritures_attente_faites"));
        } else {
            for (const Ligne& l : db.query(QStringLiteral("SELECT cle FROM ecritures_attente_faites"))) {
                const QString cle = l.value(QStringLiteral("cle")).toString();
                if (!listees.contains(cle)) db.execute(QStringLiteral("DELETE FROM ecritures_attente_faites WHERE cle = ?"), {cle});
            }
        }
    }
    if (b.faites + b.dejaFaites + b.echouees + b.restees > 0)
        journal(QStringLiteral("📝 Écritures en attente reprises : %1 faites, %2 déjà faites, %3 refusées, %4 remises")
                    .arg(b.faites)
                    .arg(b.dejaFaites)
                    .arg(b.echouees)
                    .arg(b.restees));
    return b;
}

int JournalAttente::nombre()
{
    const QString fichier = fichierDeLaBase();
    if (!QFile::exists(fichier)) return 0;
    return fichierOuvert(fichier).scalaire(QStringLiteral("SELECT COUNT(*) FROM attente")).toInt();
}

void JournalAttente::setApresValidation(std::function<void(const Entree&)> f) { etat().apresValidation = std::move(f); }
}
