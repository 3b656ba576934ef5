#pragma once
#include "services/sqlite_db.h"
#include <QString>
#include <QtGlobal>
#include <optional>

namespace zolt {

// A read of a year of rows fetched through a date index visits each table page many times, in no
// order: with the connection's usual page cache each visit reads the page again from the file.
// While this is held the cache grows to `kio` kibibytes, so that each page is read once; the
// connection's own size comes back after, whatever happens. A cache already as large is left as
// it is; a failure only leaves the work slower.
class CacheAgrandi {
public:
    CacheAgrandi(SqliteDb& db, qint64 kio) : _db(db)
    {
        try {
            const qint64 taille = _db.scalaire(QStringLiteral("PRAGMA cache_size")).toLongLong();
            const qint64 page = _db.scalaire(QStringLiteral("PRAGMA page_size")).toLongLong();
            if ((taille < 0 ? -taille : taille * page / 1024) >= kio) return;
            _db.exec(QStringLiteral("PRAGMA cache_size = -%1").arg(kio));
            _avant = taille;
        } catch (const std::exception&) {
        }
    }
    ~CacheAgrandi()
    {
        if (!_avant) return;
        try {
            _db.exec(QStringLiteral("PRAGMA cache_size = %1").arg(*_avant));
        } catch (const std::exception&) {
        }
    }
    CacheAgrandi(const CacheAgrandi&) = delete;
    CacheAgrandi& operator=(const CacheAgrandi&) = delete;

private:
    SqliteDb& _db;
    std::optional<qint64> _avant;
};
}
