#pragma once
#include "services/database_service.h"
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

// The same for work that awaits while it is held (the pages of an import, the slices of a
// download): the size is set, and given back, on the base's connection open at each end, which
// may have been closed, or opened again, in between.
class CacheAgrandiDeLaBase {
public:
    explicit CacheAgrandiDeLaBase(qint64 kio)
    {
        try {
            auto& d = DatabaseService::instance();
            if (!d.estOuverte()) return;
            SqliteDb& db = d.db();
            const qint64 taille = db.scalaire(QStringLiteral("PRAGMA cache_size")).toLongLong();
            const qint64 page = db.scalaire(QStringLiteral("PRAGMA page_size")).toLongLong();
            if ((taille < 0 ? -taille : taille * page / 1024) >= kio) return;
            db.exec(QStringLiteral("PRAGMA cache_size = -%1").arg(kio));
            _avant = taille;
        } catch (const std::exception&) {
        }
    }
    ~CacheAgrandiDeLaBase()
    {
        if (!_avant) return;
        try {
            auto& d = DatabaseService::instance();
            if (d.estOuverte()) d.db().exec(QStringLiteral("PRAGMA cache_size = %1").arg(*_avant));
        } catch (const std::exception&) {
        }
    }
    CacheAgrandiDeLaBase(const CacheAgrandiDeLaBase&) = delete;
    CacheAgrandiDeLaBase& operator=(const CacheAgrandiDeLaBase&) = delete;

private:
    std::optional<qint64> _avant;
};
}
