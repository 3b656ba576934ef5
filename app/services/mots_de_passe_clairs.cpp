/*
 * Replaces the clear passwords of the `login` table, one time per database. The entry point checks
 * that the table exists and that the marker row is absent, then runs the rewrite inside a
 * savepoint. The marker is written in that same savepoint, so it stands only with the changes it
 * vouches for.
 */
#include "services/mots_de_passe_clairs.h"
#include "plateforme/journal.h"
#include "services/mot_de_passe.h"
#include "services/sqlite_db.h"
#include <QSet>

namespace zolt {

namespace {
const QString cleEffacement = QStringLiteral("mots_de_passe_clairs_effaces");

bool dejaFait(SqliteDb& db)
{
    // The table is tested first because a query on a missing `_zolt_meta` is an SQL error.
    return db.tableExiste(QStringLiteral("_zolt_meta")) &&
           !db.query(QStringLiteral("SELECT 1 FROM _zolt_meta WHERE cle = ?"), {cleEffacement}).isEmpty();
}

void effacerDansLaTransaction(SqliteDb& db)
{
    QSet<QString> colonnes;
    for (const auto& c : db.query(QStringLiteral("PRAGMA table_info(login)"))) colonnes.insert(c.value(QStringLiteral("name")).toString());
    int haches = 0;
    if (colonnes.contains(QStringLiteral("mdp"))) {
        for (const auto& l : db.query(QStringLiteral("SELECT rowid AS ligne, mdp FROM login WHERE mdp IS NOT NULL AND mdp <> ''"))) {
            const QString mdp = l.value(QStringLiteral("mdp")).toString();
            // A value already in hash form is left alone: hashed again, it would no longer match
            // the user's password.
            if (MotDePasse::estEmpreinte(mdp)) continue;
            db.execute(QStringLiteral("UPDATE login SET mdp = ? WHERE rowid = ?"), {MotDePasse::hacher(mdp), l.value(QStringLiteral("ligne"))});
            ++haches;
        }
    }
    int videes = 0;
    // A placeholder cannot stand for a column name, so the name is put into the SQL text; it comes
    // from these two literals.
    for (const QString& colonne : {QStringLiteral("password"), QStringLiteral("mdp_admin")})
        if (colonnes.contains(colonne))
            videes += db.execute(QStringLiteral("UPDATE login SET %1 = '' WHERE %1 IS NOT NULL AND %1 <> ''").arg(colonne));
    db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS _zolt_meta (cle TEXT PRIMARY KEY, valeur TEXT)"));
    db.execute(QStringLiteral("INSERT OR REPLACE INTO _zolt_meta (cle, valeur) VALUES (?, '1')"), {cleEffacement});
    if (haches > 0 || videes > 0)
        journal(QStringLiteral("🔐 Mots de passe en clair effacés : %1 haché(s), %2 valeur(s) vidée(s)").arg(haches).arg(videes));
}
}

void effacerMotsDePasseClairs(SqliteDb& db)
{
    try {
        if (!db.tableExiste(QStringLiteral("login")) || dejaFait(db)) return;
        db.pointDeSauvegarde(QStringLiteral("zolt_mots_de_passe"), [&db] { effacerDansLaTransaction(db); });
    } catch (const std::exception& e) {
        journal(QStringLiteral("⚠️ Effacement des mots de passe en clair reporté au prochain lancement : ") + QString::fromUtf8(e.what()));
    }
}
}
