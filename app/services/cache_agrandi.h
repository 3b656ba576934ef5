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

// A setting of the base's connection held for work that awaits while it is held (the pages of an
// import, the slices of a download): set on the connection open at the start, given back on the
// one open at the end, which may have been closed, or opened again, in between. `poser` gives the
// value to give back, or nothing when it changed nothing.
class ReglageDeLaBase {
public:
    ReglageDeLaBase(const ReglageDeLaBase&) = delete;
    ReglageDeLaBase& operator=(const ReglageDeLaBase&) = delete;

protected:
    using Rendre = void (*)(SqliteDb&, qint64);
    template <class Poser> ReglageDeLaBase(Poser&& poser, Rendre rendre) : _rendre(rendre)
    {
        auto& d = DatabaseService::instance();
        if (d.estOuverte()) _avant = poser(d.db());
    }
    ~ReglageDeLaBase()
    {
        auto& d = DatabaseService::instance();
        if (_avant && d.estOuverte()) _rendre(d.db(), *_avant);
    }

private:
    Rendre _rendre;
    std::optional<qint64> _avant;
};

// The grown page cache of `CacheAgrandi`, held that way.
class CacheAgrandiDeLaBase : public ReglageDeLaBase {
public:
    explicit CacheAgrandiDeLaBase(qint64 kio) : ReglageDeLaBase([kio](SqliteDb& db) { return agrandirCache(db, kio); }, rendreCache) {}
};

// Keeps the connection's temporary storage in memory; gives the setting it had, or nothing when
// it was already there or could not change (only inside a transaction).
inline std::optional<qint64> stockageTemporaireEnMemoire(SqliteDb& db)
{
    try {
        const qint64 avant = db.scalaire(QStringLiteral("PRAGMA temp_store")).toLongLong();
        if (avant == 2) return std::nullopt;
        db.exec(QStringLiteral("PRAGMA temp_store = MEMORY"));
        return avant;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

inline void rendreStockageTemporaire(SqliteDb& db, qint64 avant)
{
    try {
        db.exec(QStringLiteral("PRAGMA temp_store = %1").arg(avant));
    } catch (const std::exception&) {
    }
}

// Inside a transaction, a row written to a table with triggers and constraints that may stop the
// statement first copies every page it changes (the sales have some thirty indexes) to a journal
// of its own, so as to undo itself alone. Past 64 KiB that journal goes to a temporary file,
// written again for every row: nearly half the time of the import's sales. While this is held,
// temporary storage stays in memory, and the journal with it: hold it around transactions that
// write rows one statement each, so that it holds one row's pages at a time. It is taken before
// the transaction begins (the setting only changes outside one) and given back after it ends;
// changing it drops the connection's temporary tables, which their users make again when
// missing. Where it cannot change, the work is only slower.
class JournauxEnMemoire : public ReglageDeLaBase {
public:
    explicit JournauxEnMemoire(bool voulu)
        : ReglageDeLaBase([voulu](SqliteDb& db) { return voulu ? stockageTemporaireEnMemoire(db) : std::nullopt; }, rendreStockageTemporaire)
    {
    }
};
}
