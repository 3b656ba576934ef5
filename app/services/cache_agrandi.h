#pragma once
#include "services/database_service.h"
#include "services/sqlite_db.h"
#include <QString>
#include <QtGlobal>
#include <optional>

namespace zolt {

// Grows the connection's page cache to `kio` kibibytes; gives the size it had, or nothing when
// it was already as large or could not be read (the work is then only slower).
inline std::optional<qint64> agrandirCache(SqliteDb& db, qint64 kio)
{
    try {
        const qint64 taille = db.scalaire(QStringLiteral("PRAGMA cache_size")).toLongLong();
        const qint64 page = db.scalaire(QStringLiteral("PRAGMA page_size")).toLongLong();
        if ((taille < 0 ? -taille : taille * page / 1024) >= kio) return std::nullopt;
        db.exec(QStringLiteral("PRAGMA cache_size = -%1").arg(kio));
        return taille;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

inline void rendreCache(SqliteDb& db, qint64 avant)
{
    try {
        db.exec(QStringLiteral("PRAGMA cache_size = %1").arg(avant));
    } catch (const std::exception&) {
    }
}

// A read of a year of rows fetched through a date index visits each table page many times, in no
// order: with the connection's usual page cache each visit reads the page again from the file.
// While this is held the cache grows to `kio` kibibytes, so that each page is read once; the
// connection's own size comes back after, whatever happens. A cache already as large is left as
// it is; a failure only leaves the work slower.
class CacheAgrandi {
public:
    CacheAgrandi(SqliteDb& db, qint64 kio) : _db(db), _avant(agrandirCache(db, kio)) {}
    ~CacheAgrandi()
    {
        if (_avant) rendreCache(_db, *_avant);
    }
    CacheAgrandi(const CacheAgrandi&) = delete;
    CacheAgrandi& operator=(const CacheAgrandi&) = delete;

private:
    SqliteDb& _db;
    std::optional<qint64> _avant;
};

// The same for work that awaits while it is held (the pages of an import, the slices of a
// download): the size is set, and given back, on the base's connection open at each end, which
// may have been closed, or opened again, in between.
class CacheAgrandiDeLaBase {
public:
    explicit CacheAgrandiDeLaBase(qint64 kio)
    {
        auto& d = DatabaseService::instance();
        if (d.estOuverte()) _avant = agrandirCache(d.db(), kio);
    }
    ~CacheAgrandiDeLaBase()
    {
        auto& d = DatabaseService::instance();
        if (_avant && d.estOuverte()) rendreCache(d.db(), *_avant);
    }
    CacheAgrandiDeLaBase(const CacheAgrandiDeLaBase&) = delete;
    CacheAgrandiDeLaBase& operator=(const CacheAgrandiDeLaBase&) = delete;

private:
    std::optional<qint64> _avant;
};
}
