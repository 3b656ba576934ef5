/*
 * Runs a prepared SQLite lookup again and again with new bound texts, and derives the spellings
 * under which a name may be stored. The constructor compiles the statement, lier fills its
 * parameters and can be chained, and trouver steps through the rows, then resets the statement for
 * the next round. A prepare, bind or step that fails ends in a SqliteErreur.
 */
#include "ecran_import/recherche_import.h"
#include "services/sqlite_db.h"
#include <QList>
#include <sqlite3.h>

namespace zolt {

RechercheImport::RechercheImport(SqliteDb& db, const char* sql) : _db(db)
{
    const int rc = sqlite3_prepare_v3(db.handle(), sql, -1, SQLITE_PREPARE_PERSISTENT, &_st, nullptr);
    if (rc != SQLITE_OK) {
        // The message is copied before the finalize, which may replace the connection's error
        // text. The finalize has to be here: no destructor runs for an object whose constructor
        // throws.
        const QString message = QString::fromUtf8(sqlite3_errmsg(db.handle()));
        sqlite3_finalize(_st);
        _st = nullptr;
        throw SqliteErreur(rc, message + QStringLiteral(" — ") + QString::fromUtf8(sql).left(200));
    }
}

RechercheImport::~RechercheImport() { sqlite3_finalize(_st); }

RechercheImport& RechercheImport::lier(int position, const QString& texte)
{
    const int rc = sqlite3_bind_text16(_st, position, texte.utf16(), int(texte.size() * 2), SQLITE_TRANSIENT);
    if (rc != SQLITE_OK) throw SqliteErreur(rc, QString::fromUtf8(sqlite3_errmsg(_db.handle())));
    return *this;
}

RechercheImport& RechercheImport::lier(int position, const QByteArray& utf8)
{
    const int rc = sqlite3_bind_text(_st, position, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    if (rc != SQLITE_OK) throw SqliteErreur(rc, QString::fromUtf8(sqlite3_errmsg(_db.handle())));
    return *this;
}

bool RechercheImport::trouver(const std::function<bool(sqlite3_stmt*)>& retenir)
{
    int rc;
    bool retenue = false;
    while (!retenue && (rc = sqlite3_step(_st)) == SQLITE_ROW) retenue = !retenir || retenir(_st);
    // The reset lets the parameters be bound again; without it the next bind fails.
    sqlite3_reset(_st);
    if (!retenue && rc != SQLITE_DONE)
        throw SqliteErreur(rc, QString::fromUtf8(sqlite3_errmsg(_db.handle())) + QStringLiteral(" — ") + QString::fromUtf8(sqlite3_sql(_st)).left(200));
    return retenue;
}

QString RechercheImport::texte(sqlite3_stmt* st, int colonne)
{
    // The text is fetched before its byte count, so the count is that of the UTF-16 form.
    const auto* t = static_cast<const QChar*>(sqlite3_column_text16(st, colonne));
    return t ? QString(t, sqlite3_column_bytes16(st, colonne) / 2) : QString();
}

QStringList formesCasse(const QString& texte, int maxFormes)
{
    QStringList formes{texte};
    for (qsizetype i = 0; i < texte.size(); ++i) {
        const QChar c = texte.at(i);
        // ASCII letters are the index's to fold; a surrogate pair's halves have no case of their own.
        if (c.unicode() < 0x80 || c.isSurrogate()) continue;
        QList<QChar> autres;
        for (const QChar f : {c.toLower(), c.toUpper(), c.toTitleCase()})
            if (f != c && !autres.contains(f)) autres.append(f);
        if (autres.isEmpty()) continue;
        // With 16 forms allowed, four letters of two cases fit (2, 4, 8, 16); a fifth would make
        // 32 and ends the loop.
        if (formes.size() * (autres.size() + 1) > maxFormes) break;
        const qsizetype avant = formes.size();
        for (const QChar f : std::as_const(autres))
            for (qsizetype k = 0; k < avant; ++k) {
                QString autre = formes.at(k);
                autre[i] = f;
                formes.append(autre);
            }
    }
    return formes;
}

QString majusculesAscii(const QString& texte)
{
    QString r = texte;
    for (QChar& c : r)
        if (c.unicode() >= u'a' && c.unicode() <= u'z') c = QChar(char16_t(c.unicode() - (u'a' - u'A')));
    return r;
}
}
