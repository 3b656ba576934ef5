/*
 * Compiles one SQL statement, binds its arguments by position and lets the caller walk the rows:
 * suivante() moves on, and the column readers look at the row it has just reached. Columns count
 * from 0 and hold a value only after suivante() has returned true. A failed prepare, bind or step
 * ends in echouer(), which throws with the connection's error code and message.
 */
#include "proforma/lecture_directe.h"
#include "services/nombres.h"
#include "services/sqlite_db.h"
#include <QByteArray>
#include <sqlite3.h>
#include <stdexcept>

namespace zolt::proforma {

LectureDirecte::LectureDirecte(SqliteDb& db, const QString& sql, const QVariantList& args) : _h(db.handle())
{
    if (!_h) throw std::runtime_error("base de données fermée");
    const QByteArray texteSql = sql.toUtf8();
    if (sqlite3_prepare_v2(_h, texteSql.constData(), int(texteSql.size()), &_st, nullptr) != SQLITE_OK) echouer();
    for (int a = 0; a < args.size(); ++a) {
        const QVariant& v = args[a];
        int rc = SQLITE_OK;
        if (v.isNull()) {
            // SQLite numbers its parameters from 1 and the list starts at 0, so args[0] goes to
            // parameter 1.
            rc = sqlite3_bind_null(_st, a + 1);
        } else if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int) {
            rc = sqlite3_bind_int64(_st, a + 1, v.toLongLong());
        } else if (v.typeId() == QMetaType::Double) {
            rc = sqlite3_bind_double(_st, a + 1, v.toDouble());
        } else {
            const QByteArray t = v.toString().toUtf8();
            // SQLITE_TRANSIENT makes SQLite copy the bytes at once; t is gone at the end of this
            // block, before the first step.
            rc = sqlite3_bind_text(_st, a + 1, t.constData(), int(t.size()), SQLITE_TRANSIENT);
        }
        if (rc != SQLITE_OK) echouer();
    }
}

LectureDirecte::~LectureDirecte() { sqlite3_finalize(_st); }

void LectureDirecte::echouer() const { throw SqliteErreur(sqlite3_errcode(_h), QString::fromUtf8(sqlite3_errmsg(_h))); }

bool LectureDirecte::suivante()
{
    const int rc = sqlite3_step(_st);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    echouer();
}

bool LectureDirecte::estNul(int c) const { return sqlite3_column_type(_st, c) == SQLITE_NULL; }

QString LectureDirecte::texte(int c) const
{
    switch (sqlite3_column_type(_st, c)) {
    case SQLITE_NULL: return {};
    case SQLITE_INTEGER: return QString::number(sqlite3_column_int64(_st, c));
    case SQLITE_FLOAT: return QVariant(sqlite3_column_double(_st, c)).toString();
    default: return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(_st, c)), sqlite3_column_bytes(_st, c));
    }
}

double LectureDirecte::nombre(int c) const
{
    switch (sqlite3_column_type(_st, c)) {
    case SQLITE_NULL: return 0;
    case SQLITE_INTEGER: return double(sqlite3_column_int64(_st, c));
    case SQLITE_FLOAT: return nombres::lireNombreStrict(sqlite3_column_double(_st, c));
    // Text and blob columns are decoded by texte() first, then read by the same strict rule as a
    // stored real.
    default: return nombres::lireNombreStrict(texte(c));
    }
}

QVariant LectureDirecte::valeur(int c) const
{
    switch (sqlite3_column_type(_st, c)) {
    case SQLITE_NULL: return {};
    case SQLITE_INTEGER: return qint64(sqlite3_column_int64(_st, c));
    case SQLITE_FLOAT: return sqlite3_column_double(_st, c);
    // A blob keeps its raw bytes here, where texte() would decode them as UTF-8.
    case SQLITE_BLOB: return QByteArray(reinterpret_cast<const char*>(sqlite3_column_blob(_st, c)), sqlite3_column_bytes(_st, c));
    default: return texte(c);
    }
}
}
