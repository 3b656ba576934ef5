#include "services/journal_attente.h"
#include "plateforme/journal.h"
#include "services/database_service.h"
#include "services/sqlite_db.h"
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonDocument>
#include <memory>
#include <sqlite3.h>
#include <stdexcept>

namespace zolt {

namespace {

struct Etat {
    QHash<QString, JournalAttente::Appliqueur> appliqueurs;
    std::function<void(const JournalAttente::Entree&)> apresValidation;
};

Etat& etat()
{
    static Etat* e = new Etat;   // lives until the process ends
    return *e;
}

const QString tableFaites = QStringLiteral("ecritures_attente_faites");

JournalAttente::Appliqueur appliqueur(const QString& genre)
{
    const auto it = etat().appliqueurs.constFind(genre);
    if (it == etat().appliqueurs.cend()) throw std::logic_error(("écriture d'un genre inconnu : " + genre).toStdString());
    return *it;
}

// The entry's key and rows in one transaction. False when its key was already there.
bool faireUneFois(const JournalAttente::Entree& e)
{
    const JournalAttente::Appliqueur a = appliqueur(e.genre);
    SqliteDb& db = bdd().db();
    if (!db.tableExiste(tableFaites)) db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS ecritures_attente_faites (cle TEXT PRIMARY KEY)"));
    // Its commit is flushed to the disk before the entry leaves its own (flushed) file: with the
    // database's usual setting, a power cut could undo the commit after the removal was kept.
    db.exec(QStringLiteral("PRAGMA synchronous = FULL"));
    struct Remettre {
        SqliteDb& db;
        ~Remettre()
        {
            try {
                db.exec(QStringLiteral("PRAGMA synchronous = NORMAL"));
            } catch (const std::exception&) {
            }
        }
    } remettre{db};
    bool faite = false;
    bdd().transaction([&](Transaction&) {
        if (db.execute(QStringLiteral("INSERT OR IGNORE INTO ecritures_attente_faites (cle) VALUES (?)"), {e.cle}) == 0) return;
        a(e.donnees);
        faite = true;
    });
    return faite;
}

void retirer(SqliteDb& fichier, const JournalAttente::Entree& e)
{
    try {
        fichier.execute(QStringLiteral("DELETE FROM attente WHERE id = ?"), {e.id});
    } catch (const std::exception& x) {
        // Made and still listed: the next start finds its key and only removes it.
        journal(QStringLiteral("⚠️ Écriture en attente faite, non retirée de son fichier : ") + QString::fromUtf8(x.what()));
    }
}

// Failures after which the write may well succeed at another start.
bool aRetenter(const SqliteErreur& x)
{
    const int c = x.code() & 0xff;
    return c == SQLITE_BUSY || c == SQLITE_LOCKED || c == SQLITE_FULL || c == SQLITE_IOERR || c == SQLITE_CANTOPEN || c == SQLITE_READONLY;
}

// The entries still listed, in the order asked; nothing when the file holds no such table.
Lignes entreesListees(SqliteDb& f)
{
    if (!f.tableExiste(QStringLiteral("attente"))) return {};
    return f.query(QStringLiteral("SELECT id, genre, donnees, cle FROM attente ORDER BY id"));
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

JournalAttente::Bilan JournalAttente::rejouer()
{
    Bilan b;
    SqliteDb& db = bdd().db();
    const QString chemin = fichierPour(db.chemin());
    if (!QFile::exists(chemin)) {
        // Removed after its last entry was made, before the keys were forgotten.
        if (db.tableExiste(tableFaites) && db.scalaire(QStringLiteral("SELECT EXISTS (SELECT 1 FROM ecritures_attente_faites)")).toInt() > 0)
            db.execute(QStringLiteral("DELETE FROM ecritures_attente_faites"));
        return b;
    }
    {
        // Its own connection, closed before the file is removed.
        SqliteDb f;
        f.ouvrir(chemin);
        f.exec(QStringLiteral("PRAGMA synchronous = FULL"));
        const Lignes lues = entreesListees(f);
        bool arret = false;
        for (const Ligne& l : lues) {
            if (arret) {
                ++b.restees;
                continue;
            }
            Entree e;
            e.id = l.value(QStringLiteral("id")).toLongLong();
            e.genre = l.value(QStringLiteral("genre")).toString();
            e.donnees = QJsonDocument::fromJson(l.value(QStringLiteral("donnees")).toString().toUtf8()).object();
            e.cle = l.value(QStringLiteral("cle")).toString();
            e.fichier = chemin;
            bool reglee = false;
            try {
                if (faireUneFois(e)) ++b.faites;
                else ++b.dejaFaites;
                reglee = true;
            } catch (const SqliteErreur& x) {
                if (aRetenter(x)) {
                    // The ones after it wait behind it, in their order.
                    journal(QStringLiteral("⚠️ Écriture en attente remise au prochain démarrage (") + e.genre + QStringLiteral(") : ") +
                            QString::fromUtf8(x.what()));
                    ++b.restees;
                    arret = true;
                    continue;
                }
                journal(QStringLiteral("❌ Écriture en attente refusée (") + e.genre + QStringLiteral(") : ") + QString::fromUtf8(x.what()));
                retirer(f, e);
                ++b.echouees;
            } catch (const std::logic_error& x) {
                // No area of this build makes it: kept for a build that does.
                journal(QStringLiteral("⚠️ Écriture en attente gardée : ") + QString::fromUtf8(x.what()));
                ++b.restees;
                arret = true;
            } catch (const std::exception& x) {
                journal(QStringLiteral("❌ Écriture en attente refusée (") + e.genre + QStringLiteral(") : ") + QString::fromUtf8(x.what()));
                retirer(f, e);
                ++b.echouees;
            }
            if (!reglee) continue;
            if (etat().apresValidation) etat().apresValidation(e);
            retirer(f, e);
        }
    }
    if (b.faites + b.dejaFaites + b.echouees + b.restees > 0)
        journal(QStringLiteral("📝 Écritures en attente reprises : %1 faites, %2 déjà faites, %3 refusées, %4 remises")
                    .arg(b.faites)
                    .arg(b.dejaFaites)
                    .arg(b.echouees)
                    .arg(b.restees));
    if (b.restees > 0) return b;
    // Every entry settled: the file goes (its log and index went with its last connection), then
    // the keys, which only an entry still listed would name.
    for (const QString& suffixe : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
        if (QFile::exists(chemin + suffixe) && !QFile::remove(chemin + suffixe))
            journal(QStringLiteral("⚠️ Fichier des écritures en attente non supprimé : ") + chemin + suffixe);
    if (!QFile::exists(chemin) && db.tableExiste(tableFaites)) db.execute(QStringLiteral("DELETE FROM ecritures_attente_faites"));
    return b;
}

void JournalAttente::setApresValidation(std::function<void(const Entree&)> f) { etat().apresValidation = std::move(f); }
}
